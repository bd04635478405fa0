// The zoom menu of the scroll bar: one radio item per zoom length, painted by the bar
// itself (entries shorter and longer than the view in two tints, the default length and
// the next length marked), opened centred under or over the zoom button.
#pragma once

#include <functional>

#include "charts/tools/ScrollBarModel.h"
#include "toolkit/Canvas.h"
#include "toolkit/Menus.h"

namespace vx {

inline constexpr TColor clZoomEntryBelow = 0xF4F4FF;  // entries shorter than the view
inline constexpr TColor clZoomEntryAbove = 0xFFF4F4;  // entries longer than the view
inline constexpr int kZoomMenuWidth = 72;
inline constexpr int kZoomGapHeight = 4;

struct TZoomMenuPlacement {
    TPoint Point;  // horizontal centre; top edge, or bottom edge when Upward
    bool Upward;
};
// The menu opens downward from the button's bottom edge when there is not room for it
// above the button's top (screen coordinates), otherwise upward from the top edge.
TZoomMenuPlacement PlaceZoomMenu(const TRect& buttonOnScreen, int menuHeight);

class TBarZoomMenu final : public TMenuItemPainter {
public:
    explicit TBarZoomMenu(TScrollBarModel& model, QWidget* owner = nullptr);

    TPopupMenu& Menu() { return menu_; }
    // Builds the items again when the model marked the menu; the current entry is checked.
    void Rebuild();
    // Sum of the item heights as measured, for the placement.
    int EstimatedHeight();
    // Rebuilds and opens the menu at the zoom button.
    void Popup(const TRect& buttonOnScreen);
    // After a choice the bar takes the focus.
    std::function<void()> OnChosen;

    // The height of a text line of the menu font and the width of the icon column.
    int ItemHeight();

    void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) override;
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override;

private:
    void Choose(int index);

    TScrollBarModel& model_;
    TPopupMenu menu_;
};

}  // namespace vx
