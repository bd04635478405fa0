// The chart part of the settings dialog against the real chart: reading the working copy
// from a chart context, the ruler's and the axis tools' saved defaults, and applying the
// copy back on OK in a fixed order (the ruler last, its scale made continuous first).
#pragma once

#include <vector>

#include "app/OptionsTypes.h"

namespace vx {

TViewOptions ReadViewOptions(const TOptionsContext& context);
TRulerOptions ReadRulerOptions(TRulerVtToolEx* ruler);
// Every ruler field from what the ruler saved as its defaults.
TRulerOptions RulerDefaultOptions(TRulerVtToolEx* ruler);
void ApplyViewOptions(const TViewOptions& view, const TOptionsContext& context);
void ApplyRulerOptions(const TRulerOptions& options);

// ---- Axis part ----

// The chart's axis tools in list order, then sorted by InitOrder (neighbours swap only
// when the later one is smaller, so equal orders keep the list order).
std::vector<TAxisControlToolEx*> SortedAxisTools(TChart& chart);
TAxisViewOptions ReadAxis(TAxisControlToolEx* tool);
TBoxViewOptions ReadAxisBox(const TCustomAxisPrmBox& box);
void ApplyAxis(const TAxisViewOptions& entry);
void ApplyAxisBox(const TBoxViewOptions& view, TCustomAxisPrmBox& box);
// Every per-axis field from the tool's saved defaults.
void DefaultAxis(TAxisViewOptions& entry);
// The box settings from the box's saved defaults; the colour stays for the caller.
void DefaultBoxSettings(TBoxViewOptions& view, const TCustomAxisPrmBox& box);
// The box's saved default background: clNone when it takes the chart's colour.
TColor DefaultBoxColor(const TCustomAxisPrmBox& box);

}  // namespace vx
