// A box tool's place, size and switches kept in an ini section under a prefix, as the
// oscilloscope keeps its marker-position box: every window reads and writes its boxes here
// itself, with or without an oscilloscope window.
#pragma once

#include <string>

#include "app/RulerKeys.h"

namespace vx {

class IniFile;
class TCustomBoxToolEx;

// The place, size and snapping a box's keys share, for the full and the grid box key sets.
template <class Box, class Keys>
void CaptureBoxPlace(const Box& box, Keys& k) {
    k.Visible = box.Visible();
    k.LeftEx = box.LeftEx;
    k.TopEx = box.TopEx;
    k.Width = box.Width;
    k.Height = box.Height;
    k.EnabledMove = box.EnabledMove;
    k.EnabledSize = box.EnabledSize;
    k.AutoAnchors = box.AutoAnchors;
    k.Anchors = box.Anchors;
    k.SnapToChartRect = box.SnapToChartRect;
    k.SnapToBounds = box.SnapToBounds;
}

// The move, size and snap switches back from the keys.
template <class Box, class Keys>
void ApplyBoxSwitches(Box& box, const Keys& k) {
    box.EnabledMove = k.EnabledMove;
    box.EnabledSize = k.EnabledSize;
    box.AutoAnchors = k.AutoAnchors;
    box.Anchors = k.Anchors;
    box.SnapToChartRect = k.SnapToChartRect;
    box.SnapToBounds = k.SnapToBounds;
}

TGridBoxKeys GridBoxKeysOf(const TCustomBoxToolEx& box);

// loaded: the window has been laid out, so the stored place applies to the chart's size
// now (else it waits for the box's next layout).
void LoadBoxPlace(const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                  const std::string& prefix, int chartWidth, int chartHeight, bool loaded);
void SaveBoxPlace(IniFile& ini, const std::string& section, const TCustomBoxToolEx& box,
                  const std::string& prefix);

}  // namespace vx
