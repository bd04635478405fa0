// The hooks through which a window keeps a box tool's keys (visibility, place, size,
// anchors) in an ini section under a prefix, as the oscilloscope keeps those of its own.
#pragma once

#include <functional>
#include <string>

namespace vx {

class IniFile;
class TCustomBoxToolEx;

// Reads the box's keys (loaded: the window has been laid out, so the stored place applies
// to the chart's size now).
using TLoadBoxToolHook =
    std::function<void(const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                       const std::string& prefix, int chartWidth, int chartHeight, bool loaded)>;
using TSaveBoxToolHook = std::function<void(IniFile& ini, const std::string& section,
                                            const TCustomBoxToolEx& box, const std::string& prefix)>;

}  // namespace vx
