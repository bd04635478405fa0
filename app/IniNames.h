// The names the settings files store sets under. They are part of the file format: every
// window and the oscilloscope read and write these very lists, so a rename cannot make one
// of them read what another wrote differently.
#pragma once

#include <string_view>

namespace vx {

// A box's anchors, bit k = name k.
inline constexpr std::string_view kAnchorNames[] = {"akLeft", "akTop", "akRight", "akBottom"};
// What a channel's signal box shows.
inline constexpr std::string_view kSignalOptionNames[] = {"soMaximum", "soMinimum", "soDC",  "soAC",
                                                          "soFreq",    "soDuty",    "soTimp"};
// What a channel's marker box shows.
inline constexpr std::string_view kMarkerOptionNames[] = {"moMarker1", "moMarker2", "moMarker12"};

}  // namespace vx
