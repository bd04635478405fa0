// The recording mode: how a signal was (or will be) registered. One value serves the
// current signal (CurSignalMode, None when there is none), the mode the mode buttons
// chose for the next registration (ModeMet, never None), an analysis's snapshot and a
// data file's content. Its numbers are those of the view block's tag; the workspace's
// "ModeMet" key counts from 0 and is converted where the window's settings are read.
#pragma once

#include <cstdint>

namespace vx {

enum class TSignalMode : std::uint8_t { None = 0, Osc = 1, Frames = 2, Recorder = 3 };

}  // namespace vx
