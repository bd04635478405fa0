// What the sensor box and the option box share about their menus: the owner-drawn rows
// (picture column, caption centred by the box, every other row a shade darker), the size
// estimate made before the menu is shown, and the below-or-above placement.
#pragma once

#include <vector>

#include "toolkit/Geometry.h"
#include "toolkit/Menus.h"

namespace vx {

struct TMenuEstimate {
    int Width = 0;
    int Height = 0;       // frame and category rows (and the separator when shown)
    int FixedHeight = 0;  // the fixed entries after the separator
};

struct TMenuPlacement {
    TPoint At;           // top-left, or bottom-left when Above
    bool Above = false;  // TPM_BOTTOMALIGN
};

// anchor: the control's client point (-1, 0) on the screen.
TMenuPlacement PlaceCatalogueMenu(TPoint anchor, int controlHeight, const TMenuEstimate& size,
                                  TSize screen);

// Measures and draws the rows of a catalogue menu. Fixed entries (separator, default, setup)
// are measured and captioned by the shared menu painter; the other rows are ImageHeight + 4
// high and their captions are drawn centred by this painter.
class TCatalogueMenuPainter final : public TMenuItemPainter {
public:
    int ImageHeight = 24;
    int ImageWidth = 24;
    int RowWidth = 100;  // width of the control the menu opens for
    std::vector<TMenuItem*> Fixed;

    bool IsFixed(const TMenuItem& item) const;
    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;

    // Shows each category submenu of root (all entries before the first fixed one) as its
    // visible flag says and returns the estimate for the menu.
    TMenuEstimate Estimate(TMenuItem& root, const std::vector<bool>& categoryVisible,
                           TMenuItem& separator);
};

}  // namespace vx
