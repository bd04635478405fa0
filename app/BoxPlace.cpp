/*
 * Carries a box tool's place, size and switches between the box and an ini section through one
 * TGridBoxKeys record. Loading captures the box, lets the reader change the record and puts it
 * back; saving captures the box and writes the record with the chart's present size.
 */
#include "app/BoxPlace.h"

#include <cmath>

#include "charts/framework/GridBoxToolEx.h"
#include "platform/IniFile.h"

namespace vx {

TGridBoxKeys GridBoxKeysOf(const TCustomBoxToolEx& box) {
    TGridBoxKeys k;
    CaptureBoxPlace(box, k);
    // Other boxes have no corner flag, so theirs keeps the record's default.
    if (auto* grid = dynamic_cast<const TCustomGridBoxToolEx*>(&box))
        k.AtCorner = grid->PlaceAtCorner;
    return k;
}

void LoadBoxPlace(const IniFile& ini, const std::string& section, TCustomBoxToolEx& box,
                  const std::string& prefix, int chartWidth, int chartHeight, bool loaded) {
    TGridBoxKeys k = GridBoxKeysOf(box);
    ReadGridBoxKeys(ini, section, prefix, chartWidth, chartHeight, loaded, k);
    box.SetVisible(k.Visible);
    if (k.Positioned) {
        box.SetLeftEx(k.LeftEx);
        box.SetTopEx(k.TopEx);
        if (auto* grid = dynamic_cast<TCustomGridBoxToolEx*>(&box)) grid->PlaceAtCorner = false;
        // NaN marks a missing coordinate; a pending place is taken only as a complete pair.
        if (!std::isnan(k.PendingLeft) && !std::isnan(k.PendingTop)) {
            box.PendingRelLeft = k.PendingLeft;
            box.PendingRelTop = k.PendingTop;
        }
    }
    if (k.Relayout) box.PositionRestored = true;
    box.SetSize(k.Width, k.Height);
    ApplyBoxSwitches(box, k);
}

void SaveBoxPlace(IniFile& ini, const std::string& section, const TCustomBoxToolEx& box,
                  const std::string& prefix) {
    const TRect chart = box.ChartBoundsRect();
    WriteGridBoxKeys(ini, section, prefix, GridBoxKeysOf(box), chart.Width(), chart.Height());
}

}  // namespace vx
