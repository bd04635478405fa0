/*
 * Sizes, paints and places the menus of the catalogue boxes. Estimate shows or hides the
 * categories and adds up the size, and PlaceCatalogueMenu uses that result to choose a side of the
 * control. MeasureItem serves both the estimate and the menu itself, so the two agree on row
 * heights.
 */
#include "catalogue/widgets/CatalogueMenu.h"

#include <algorithm>

#include "catalogue/widgets/ButtonLook.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

TMenuPlacement PlaceCatalogueMenu(TPoint anchor, int controlHeight, const TMenuEstimate& size,
                                  TSize screen) {
    TMenuPlacement p;
    int x = anchor.X;
    // Keeps 4 pixels free at the right: on a screen 1920 wide, a menu of 200 at x = 1800 moves to
    // 1716.
    if (x + size.Width > screen.cx - 4) x = std::max(0, screen.cx - size.Width - 4);
    // With heights 300 and 60, anchor 700 and a control of 25 the sum is 1085; on a screen 1080
    // high that does not fit, so the menu's bottom goes to 699.
    if (size.Height + size.FixedHeight + anchor.Y + controlHeight < screen.cy) {
        p.At = {x, anchor.Y + controlHeight + 1};
    } else {
        p.At = {x, anchor.Y - 1};
        p.Above = true;
    }
    return p;
}

bool TCatalogueMenuPainter::IsFixed(const TMenuItem& item) const {
    return std::find(Fixed.begin(), Fixed.end(), &item) != Fixed.end();
}

void TCatalogueMenuPainter::MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) {
    if (IsFixed(item)) {
        MeasureMenuItemEx(item, canvas, width, nullptr, ImageWidth + 4, height);
        if (item.IsLine()) height = 4;
    } else {
        height = ImageHeight + 4;
    }
    // Replaces the width the shared measurer gave a fixed entry; only its height is kept.
    width = RowWidth - (item.Count() == 0 ? 12 : 0);
}

void TCatalogueMenuPainter::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect,
                                     bool selected) {
    const bool fixed = IsFixed(item);
    TMenuExLook& look = MenuExLook();
    // The look is shared by other menus, so the darker shade for odd rows is set for one call and
    // restored at once.
    const TColor keep = look.ItemBackground;
    const TMenuItem* parent = item.Parent();
    if (!fixed && parent && parent->IndexOf(&item) % 2 == 1)
        look.ItemBackground = ShiftColor(keep, -10);
    DrawMenuItemEx(item, canvas, rect, nullptr, nullptr, true, selected, ImageWidth + 4);
    look.ItemBackground = keep;
    if (fixed) return;
    canvas.Font = look.Font;
    // The caption is centred in what remains beside the picture column, less 12 pixels at the
    // right for a row with a submenu.
    const TRect text{rect.Left + ImageWidth + 4, rect.Top, rect.Right - (item.Count() > 0 ? 12 : 0),
                     rect.Bottom};
    DrawCenteredText(canvas, item.Caption(), text);
}

TMenuEstimate TCatalogueMenuPainter::Estimate(TMenuItem& root,
                                              const std::vector<bool>& categoryVisible,
                                              TMenuItem& separator) {
    int n = 0;
    for (int i = 0; i < root.Count(); ++i) {
        TMenuItem* it = root.Items(i);
        if (IsFixed(*it)) break;
        // A category beyond the end of the flags counts as hidden.
        const bool visible =
            static_cast<std::size_t>(i) < categoryVisible.size() && categoryVisible[i];
        it->SetVisible(visible);
        n += visible ? 1 : 0;
    }
    TMenuEstimate e;
    e.Width = 2 * kDialogFrameHeight + RowWidth + (n > 0 ? 12 : 0);
    // Three visible categories with pictures 24 high add 3 * 28 = 84 to the frame.
    e.Height = 2 * kDialogFrameHeight + n * (ImageHeight + 4);
    TBitmap scratch(1, 1);
    // With no category above it the separator has nothing to divide. This must be settled before
    // the loop, which skips hidden entries.
    separator.SetVisible(n > 0);
    for (TMenuItem* item : Fixed) {
        if (!item->Visible()) continue;
        int w = e.Width, h = 0;
        MeasureItem(*item, scratch.Canvas(), w, h);
        e.Width = std::max(e.Width, w);
        if (item == &separator)
            e.Height += h;
        else
            e.FixedHeight += h;
    }
    return e;
}

}  // namespace vx
