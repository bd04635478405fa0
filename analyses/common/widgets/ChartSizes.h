// The least size at which an analysis chart stays readable: its axis labels, a few grid
// lines and a trace one can follow. A window keeps its charts at least this large and
// lets the main window's panel scroll instead when the screen is smaller (a laptop's
// 1024 x 600).
#pragma once

namespace vx {

inline constexpr int kReadableChartWidth = 300;
inline constexpr int kReadableChartHeight = 120;
// A statistics panel's small bar chart under its title bar: its bars, their numbers and
// the cylinders under them.
inline constexpr int kReadableBarChartHeight = 80;

}  // namespace vx
