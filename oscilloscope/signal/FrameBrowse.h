// The registration mode switch and the reading of frame n of a frames file (the
// temporary file of a frame registration, or a data file holding frames).
#pragma once

#include <cstdint>
#include <functional>

#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

struct TMetModeResult {
    // The running oscilloscope registration must end; its stop event restarts it in the
    // new mode.
    bool EndRegistration = false;
};

// A mode button went down. changeControlPrm rebuilds the header and the run buttons (it
// does nothing while the controls are being updated). Frames and the recorder have no
// single shot: a down Run-single gives way to Run.
TMetModeResult ChangeMetMode(TOscState& state, TOscControls& controls, TSignalMode mode,
                             const std::function<void()>& changeControlPrm);

enum class TFrameShow {
    Ignored,         // not frame mode, or no such frame: nothing changed
    Shown,           // the frame's header and packets are in AdcPrmFrame: unpack them
    Empty,           // the frame holds no packets
    HeaderFailed,    // its header could not be read
    ExtentMismatch,  // its header does not describe the bytes the frame takes
    AllocFailed,     // no memory for its packets
    PacketsFailed,   // its packets could not be read
};

// Reads frame n (1-based) of the frames file of AdcPrmFrame's place into AdcPrmFrame.
// Anything but Ignored leaves the chart to be cleared; only Shown has something to
// unpack. Whatever happens, the frame header keeps the file and its data offset, so the
// next frame change can succeed.
TFrameShow ShowFrame(TOscState& state, int n);

}  // namespace vx
