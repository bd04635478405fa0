// The main window's close query reaches the oscilloscope: its unsaved-signal flag and its
// Save button. The query needs the save's outcome before it lets the program close, while
// the save runs on a worker under its progress dialog; the Save here waits for it, keeping
// the GUI responsive.
#pragma once

#include <functional>

namespace vx {

class TfmOsc;
class TOscFileMenu;
struct TMainFormHooks;

// Presses Save (the dialog, then the background write) and returns once it has ended: true
// only when the signal went into a data file.
bool SaveSignalAndWait(TOscFileMenu& menu);

// Sets the close query's SignalUnsaved, SaveSignal and StopRegistration; osc gives the
// window (nullptr while there is none: nothing unsaved, nothing to save, nothing to stop).
void ConnectOscCloseQuery(TMainFormHooks& hooks, std::function<TfmOsc*()> osc);

}  // namespace vx
