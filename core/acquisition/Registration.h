// A registration: one uninterrupted stream of sample packets from the measuring unit,
// run by three threads (TThreadReadAdc, TThreadWriteAdc, TThreadControl) and reported to
// the oscilloscope's event method in the main thread:
//   1 triggered, 2 the recorder stream grew, 3 a frame is complete,
//   0 the registration ended with an error (right before 4), 4 the registration ended.
//
// The program keeps one TRegistration beside its link; tests make fresh ones. All calls
// are made in the main thread. The owner keeps the main thread serving calls until
// event 4; a registration destroyed while it runs stops at once without further events
// (never destroy it from inside its event method, except on event 4).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/samples/AdcPrm.h"
#include "core/acquisition/AdcRing.h"
#include "core/acquisition/MainThread.h"
#include "core/acquisition/RegState.h"
#include "core/acquisition/SeqTracker.h"

namespace vx {

class DevLink;

// What the oscilloscope copies of the running header: the header with its counts, and
// where the samples are (Place.Memory in Frame, or Place.File for a recorder).
struct TRunningCopy {
    TAdcPrm Header;
    TAdcPlace Place;
    std::shared_ptr<TFrameBuffer> Frame;  // keeps Place.Memory valid
};

class TRegistration {
public:
    TRegistration(DevLink& link, MainThread& main, TRegistrationOptions options = {});
    ~TRegistration();
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    // Starts a registration from the oscilloscope's header h and writes back the achieved
    // rate, the synchronisation rate, the payload and S. With a file name the temporary
    // file is created anew and its handle given in place.File (the caller owns it: in a
    // recorder registration it is a second handle, for reading, while the writer appends
    // through its own). Returns the error byte: 0 when the threads run, else 100-104 and
    // nothing runs.
    std::uint8_t StartAdc(TAdcPrm& h, TAdcPlace& place, const std::string& fileName,
                          TDeviceEvent onEvent);
    // Asks the registration to end; the end comes later as event 4. Never lost: a stop
    // before the threads are under way ends them as soon as they are.
    void StopAdc();
    // The next frame, with the trigger settings (bytes 58-70) of the oscilloscope's
    // header. Frame buffers are shared, so the writer simply lets go of the finished
    // one; whoever still holds it keeps it.
    void RequestRestart(const TAdcPrm& oscHeader);
    // The running header under the spin lock, with the current frame buffer or the
    // recorder file.
    TRunningCopy CopyRunningHeader() const;
    // The oscilloscope's own failure during a registration (140): ends it like a thread
    // error. The first code set stays; cause goes to the log.
    void SetError(std::uint8_t code, std::string_view cause = {});

    // The error byte of the last registration (0: none) and the socket error number kept
    // with codes 110-113, 115, 118 and 120.
    std::uint8_t Error() const;
    int SocketError() const;
    // From a successful StartAdc until event 4.
    bool Running() const;
    TRegStats Stats() const;
    // The start block and clock settings of the last StartAdc.
    TStartTiming Timing() const;

private:
    void JoinPrevious();
    std::uint8_t Refuse(TRegRun& run, std::uint8_t code, std::string_view cause = {});
    bool CreateFile(TRegRun& run, const std::string& name, bool recorder, TAdcPlace& place);

    DevLink& link_;
    MainThread& main_;
    const TRegistrationOptions options_;
    std::shared_ptr<TRegRun> run_;
};

}  // namespace vx
