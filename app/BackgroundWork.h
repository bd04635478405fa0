// Work the GUI thread must not wait for (file writes, encoding, the network): run on the
// program's worker pool (not Qt's global pool, which the GUI's painting shares out and
// waits for), with an optional continuation in the GUI thread. The program waits
// for the pool only after its event loop has ended.
#pragma once

#include <functional>
#include <string>

namespace vx {

// done runs in the GUI thread after work, through the application's event loop; it is
// dropped when the application has gone. The caller guards what done touches.
void RunInBackground(std::function<void()> work, std::function<void()> done = {});
// Replaces the file (temporary file and rename) on the pool; a failure is ignored.
void WriteFileInBackground(std::string path, std::string bytes);
// Waits until the pool is idle (after the event loop, and in tests).
void WaitForBackgroundWork();

}  // namespace vx
