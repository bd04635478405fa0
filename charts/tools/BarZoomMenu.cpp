/*
 * Shows the model's zoom list as a popup of owner-drawn radio items and passes the pick back to
 * the model. Popup brings the items up to date, estimates their height and places the menu above
 * or below the button; MeasureItem and DrawItem then serve the painting. An item's Tag is its
 * index in ZoomLens, and measuring, drawing and choosing all look the value up again through it. A
 * change to the list must therefore set ZoomMenuDirty, or the items no longer match.
 */
#include "charts/tools/BarZoomMenu.h"

#include <array>
#include <cmath>

#include "charts/framework/MenuEx.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

constexpr const char* kZoomItemHint =
    "Выберите масштаб оси X. Выбрать масштаб по умолчанию - выберете пункт меню удерживая Ctrl";

enum class TZoomGlyph { In, Out, Undo };

// The magnifier glyphs of the first and last entries and the return arrow of the default
// entry, 13 x 13 pixels centred on (cx, cy).
void DrawZoomGlyph(TCanvas& c, TZoomGlyph glyph, int cx, int cy) {
    // A default pen clears the width and style left by earlier drawing.
    c.Pen = TPen{};
    c.Pen.Color = clMenuShortCut;
    c.Brush.Style = bsClear;
    if (glyph == TZoomGlyph::Undo) {
        c.Arc(cx - 5, cy - 4, cx + 6, cy + 7, cx - 5, cy + 1, cx + 5, cy + 1);
        const std::array<TPoint, 3> head = {TPoint{cx - 6, cy - 2}, TPoint{cx - 2, cy + 2},
                                            TPoint{cx - 6, cy + 3}};
        c.Brush.Style = bsSolid;
        c.Brush.Color = clMenuShortCut;
        c.Polygon(head);
        return;
    }
    c.Brush.Style = bsSolid;
    c.Brush.Color = clWhite;
    c.Ellipse(cx - 6, cy - 6, cx + 3, cy + 3);
    c.Pen.Width = 2;
    c.MoveTo(cx + 2, cy + 2);
    c.LineTo(cx + 6, cy + 6);
    c.Pen.Width = 1;
    c.MoveTo(cx - 4, cy - 2);
    c.LineTo(cx + 1, cy - 2);
    // The horizontal stroke above is common to both magnifiers; this second one turns the minus
    // into a plus.
    if (glyph == TZoomGlyph::In) {
        c.MoveTo(cx - 2, cy - 4);
        c.LineTo(cx - 2, cy + 1);
    }
}

}  // namespace

TZoomMenuPlacement PlaceZoomMenu(const TRect& b, int menuHeight) {
    const int cx = (b.Left + b.Right) / 2;
    // The menu opens upwards unless the room above the button is too small. With a menu height of
    // 200 and a frame of 3, a Top of 205 opens it below and 206 above.
    if (b.Top < menuHeight + 2 * kDialogFrameHeight) return {{cx, b.Bottom}, false};
    return {{cx, b.Top}, true};
}

TBarZoomMenu::TBarZoomMenu(TScrollBarModel& model, QWidget* owner) : model_(model), menu_(owner) {
    menu_.SetOwnerDraw(true);
}

// Text can only be measured through a canvas, so a 1 x 1 bitmap supplies one. Halves round to even
// in the default mode: a text height of 10 gives 12.5 and so 12. Estimate, measurement and icon
// column share this value and so agree.
int TBarZoomMenu::ItemHeight() {
    TBitmap probe(1, 1);
    probe.Canvas().Font = MenuExLook().Font;
    return static_cast<int>(std::nearbyint(1.25 * probe.Canvas().TextHeight("W")));
}

void TBarZoomMenu::Rebuild() {
    if (model_.ZoomMenuDirty) {
        model_.ZoomMenuDirty = false;
        menu_.Items().Clear();
        // Gaps get an item too, which keeps the Tag equal to the list index.
        for (std::size_t i = 0; i < model_.ZoomLens.size(); ++i) {
            auto& item = menu_.Items().Add(model_.FormatLength(true, model_.ZoomLens[i]));
            item.SetRadioItem(true);
            item.Tag = static_cast<std::int32_t>(i);
            item.Hint = kZoomItemHint;
            item.Painter = this;
            item.OnClick = [this](TMenuItem& it) { Choose(it.Tag); };
        }
    }
    // Done on each call, since the current entry can change while the list stays the same. With no
    // entry at that index nothing is checked.
    if (auto* item = menu_.Items().Items(model_.ZoomIndex)) item->SetChecked(true);
}

// Adds up the heights MeasureItem will report, because the placement is needed before the menu is
// laid out. Four lengths and one gap give 4 * h + kZoomGapHeight.
int TBarZoomMenu::EstimatedHeight() {
    const int h = ItemHeight();
    int sum = 0;
    for (double v : model_.ZoomLens) sum += std::isnan(v) ? kZoomGapHeight : h;
    return sum;
}

void TBarZoomMenu::Popup(const TRect& buttonOnScreen) {
    Rebuild();
    const TZoomMenuPlacement p = PlaceZoomMenu(buttonOnScreen, EstimatedHeight());
    // The point is the middle of the menu's bottom edge when it opens upwards, and of its top edge
    // otherwise.
    menu_.PopupNonModal(p.Point, TPM_CENTERALIGN | (p.Upward ? TPM_BOTTOMALIGN : 0), {});
}

void TBarZoomMenu::Choose(int index) {
    // Ctrl is read at the moment of the choice. The model is updated before OnChosen, so the
    // listener sees the new state.
    model_.ChooseZoomEntry(index, (KeyboardShiftState() & ssCtrl) != 0);
    if (OnChosen) OnChosen();
}

void TBarZoomMenu::MeasureItem(TMenuItem& item, TCanvas&, int& width, int& height) {
    width = kZoomMenuWidth;
    // A negative Tag becomes a huge unsigned number, so the single upper test rejects it as well.
    const auto i = static_cast<std::size_t>(item.Tag);
    const bool gap = i < model_.ZoomLens.size() && std::isnan(model_.ZoomLens[i]);
    height = gap ? kZoomGapHeight : ItemHeight();
}

void TBarZoomMenu::DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) {
    const int index = item.Tag;
    const auto i = static_cast<std::size_t>(index);
    // An index outside the list gives NaN and is drawn like a gap.
    const double value = i < model_.ZoomLens.size() ? model_.ZoomLens[i] : kBarNaN;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    // The item is composed off screen and copied in one step at the end, which avoids flicker; all
    // coordinates up to there start at 0.
    TBitmap off(w, h);
    TCanvas& c = off.Canvas();
    c.Font = MenuExLook().Font;
    const int r = ItemHeight();
    const TRect all{0, 0, w, h};
    const bool checked = index == model_.ZoomIndex;
    if (selected) {
        DrawMenuHighlightFrame(c, all, true);
    } else {
        c.Brush.Style = bsSolid;
        // The first match wins: current entry, default entry, then below or above the current one.
        c.Brush.Color = checked                        ? clInfoBk
                        : index == model_.ZoomDefIndex ? MenuExLook().ItemBackground
                        : index < model_.ZoomIndex     ? clZoomEntryBelow
                                                       : clZoomEntryAbove;
        c.FillRect(all);
        DrawMenuIconColumn(c, all, r);
    }
    if (std::isnan(value)) {
        c.Pen = TPen{};
        c.Pen.Color = clMenuSeparator;
        c.MoveTo(r + 2, 2);
        c.LineTo(w - 1, 2);
    } else {
        const int m = r / 2;
        c.Pen = TPen{};
        c.Pen.Color = clHighlight;
        c.Brush.Style = bsSolid;
        c.Brush.Color = selected ? clMenuCheckFillSelected : clMenuCheckFill;
        const int last = static_cast<int>(model_.ZoomLens.size()) - 1;
        // An entry that fits several cases shows only the first mark, so the first entry gets a
        // circle and not the magnifier while it is current.
        if (checked) {
            c.Ellipse(m - 5, m - 5, m + 5, m + 5);
        } else if (index == model_.ZoomNextIndex) {
            const std::array<TPoint, 3> t = {TPoint{m - 4, m - 4}, TPoint{m + 5, m},
                                             TPoint{m - 4, m + 4}};
            c.Polygon(t);
        } else if (index == 0) {
            DrawZoomGlyph(c, TZoomGlyph::In, m, m);
        } else if (index == last) {
            DrawZoomGlyph(c, TZoomGlyph::Out, m, m);
        } else if (index == model_.ZoomDefIndex) {
            DrawZoomGlyph(c, TZoomGlyph::Undo, m, m);
        }
        // The margin of 0.1 percent absorbs rounding: with MinLen 10 a value of 9.99 still counts
        // as inside. Entries outside are only greyed here, not disabled.
        const bool inLimits = value >= 0.999 * model_.MinLen && value <= 1.001 * model_.MaxLen;
        c.Font.Style = checked ? fsBold : 0;
        c.Font.Color = inLimits ? clMenuCaption : clGrayText;
        c.Brush.Style = bsClear;
        TRect text{r + 2, 0, w, h};
        c.DrawText(item.Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    canvas.Draw(rect.Left, rect.Top, off);
}

}  // namespace vx
