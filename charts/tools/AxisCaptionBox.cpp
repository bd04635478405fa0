/*
 * Shows an axis number and caption in a small box, level or turned to read upwards. The thickness
 * of the box sets the font, and the font sets the least length, which UpdateLayout works out again
 * after a change of text, visibility or direction. The setters mirror their state into menu
 * options 13 to 16, from which the popup takes its check marks. Draw repeats the font and the
 * spacing of the layout, so the two must be changed together.
 */
#include "charts/tools/AxisCaptionBox.h"

#include <algorithm>

#include "charts/pack/Chart.h"
#include "charts/tools/AxisBoxPopupMenu.h"
#include "toolkit/GeneralCanvas.h"

namespace vx {

TAxisCaptionBox::TAxisCaptionBox(TAxisControlToolEx* owner) : TCustomAxisPrmBox(owner, abCaption) {
    setObjectName("CaptionBox");
    EnabledMove = false;
    SnapToRect = false;
    SnapToPoint = true;
    Height = 13;
    // Must start as false: SetMenuOption ignores a direction already set, so vertical could not be
    // chosen otherwise.
    StoreMenuOption(16, false);
}

TFont TAxisCaptionBox::TextFont(int thickness) {
    TFont f;
    f.Name = "Arial";
    f.Style = 0;
    f.SetHeight(-std::max(thickness - 2, 1));
    return f;
}

bool TAxisCaptionBox::RightOfPlotMiddle() const {
    TChart* c = ParentChart();
    if (!c) return false;
    const TRect plot = c->ChartRect();
    return LeftEx + Width / 2 > (plot.Left + plot.Right) / 2;
}

void TAxisCaptionBox::SetNumber(const std::string& value) {
    if (value == number_) return;
    number_ = value;
    // A hidden number needs no new layout now, since SetVisibleNumber does one when it is shown.
    if (!visibleNumber_) return;
    UpdateLayout(true);
    Changed();
}

void TAxisCaptionBox::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    if (!visibleCaption_) return;
    UpdateLayout(true);
    Changed();
}

void TAxisCaptionBox::SetVisibleNumber(bool value) {
    visibleNumber_ = value;
    StoreMenuOption(13, value);
    UpdateLayout(true);
    if (!number_.empty()) Changed();
}

void TAxisCaptionBox::SetVisibleCaption(bool value) {
    visibleCaption_ = value;
    StoreMenuOption(14, value);
    UpdateLayout(true);
    if (!caption_.empty()) Changed();
}

// Swaps the sides even if the direction is already the current one, so callers check for that
// first.
void TAxisCaptionBox::SetAlignment(TCaptionAlignment value) {
    alignment_ = value;
    StoreMenuOption(15, value == caHorizontal);
    StoreMenuOption(16, value == caVertical);
    // Has to come before the swap. At LeftEx 500 with 60 x 13 the box moves to 547, and its new
    // width of 13 ends at 560 as before.
    if (ParentChart() && RightOfPlotMiddle()) LeftEx += Width - Height;  // right edge stays
    std::swap(Width, Height);
    UpdateLayout(false);
    Changed();
}

void TAxisCaptionBox::SetMenuOption(int index, bool value) {
    if (index < 13 || index > 16) return;
    // The two directions are radio items: choosing the current one changes nothing.
    if (index == 15 && GetMenuOption(15)) return;
    // Tested before the option is stored, or the test would see the new value.
    if (index == 16 && GetMenuOption(16)) return;
    StoreMenuOption(index, value);
    switch (index) {
        case 13:
            SetVisibleNumber(value);
            break;
        case 14:
            SetVisibleCaption(value);
            break;
        case 15:
            StoreMenuOption(16, false);
            SetAlignment(caHorizontal);
            break;
        default:
            StoreMenuOption(15, false);
            SetAlignment(caVertical);
            break;
    }
}

// Works on the two sides through references, so one calculation serves both directions. With fit
// the length aims at number and caption; without it the caption is not counted and the plot size
// is the limit.
void TAxisCaptionBox::UpdateLayout(bool fit) {
    TChart* chart = ParentChart();
    if (!chart) return;
    const bool horizontal = alignment_ == caHorizontal;
    int& across = horizontal ? Height : Width;
    int& along = horizontal ? Width : Height;
    const int alongBefore = horizontal ? PrevWidth : PrevHeight;
    // Limited before the font is made, because the font height follows from it.
    across = std::clamp(across, 10, 40);
    const TFont font = TextFont(across);
    const TTextMetrics& m = DefaultTextMetrics();
    int c = 0;
    const bool number = visibleNumber_ && !number_.empty();
    if (number) c += m.TextWidth(font, number_) + 4;
    // The caption starts 6 pixels after the number cell: room for that and 2 at the end.
    if (fit && visibleCaption_ && !caption_.empty())
        c += m.TextWidth(font, caption_) + (number ? 8 : 4);
    c = std::max(c, 8);
    const TRect plot = chart->ChartRect();
    const int limit = fit ? c : horizontal ? plot.Right - plot.Left : plot.Bottom - plot.Top;
    const int old = along;
    // Takes back recent growth only, and no further than the previous length. With fit, a previous
    // 40, a current 100 and a need of 60 give 60; a previous 80 gives 80. If the length has not
    // grown since, it stays at 100.
    if (alongBefore < along && limit < along) along = std::max(alongBefore, limit);
    along = std::max(along, c);
    // Right of the middle the box grows to the left, so its right edge holds: from 60 to 80 it
    // moves by 20. The test already sees the new width, as along refers to Width.
    if (horizontal && fit && along != old && Placed && RightOfPlotMiddle()) LeftEx -= along - old;
}

void TAxisCaptionBox::PreparePopupMenu() {
    axisbox::TBoxPopupMenu& m = axisbox::TBoxPopupMenu::Instance();
    for (int i = 0; i <= 16; ++i) m.Item(i)->SetVisible(i >= 13);
    m.Item(axisbox::kItemSnap * 256 + 2)->SetVisible(false);
}

void TAxisCaptionBox::SaveDefaults() {
    defVisibleNumber_ = visibleNumber_;
    defVisibleCaption_ = visibleCaption_;
    defAlignment_ = alignment_;
    TCustomAxisPrmBox::SaveDefaults();
}

void TAxisCaptionBox::RestoreDefaults() {
    SetVisibleNumber(defVisibleNumber_);
    SetVisibleCaption(defVisibleCaption_);
    // Needs the check, since SetAlignment would turn the box even for an equal value.
    if (defAlignment_ != alignment_) SetAlignment(defAlignment_);
    TCustomAxisPrmBox::RestoreDefaults();
}

void TAxisCaptionBox::Draw(TChart& chart, TCanvas& canvas) {
    TCustomAxisPrmBox::Draw(chart, canvas);
    const TRect r = BoxRect;
    const bool horizontal = alignment_ == caHorizontal;
    const int thickness = horizontal ? r.Bottom - r.Top : r.Right - r.Left;
    canvas.Font = TextFont(thickness);
    canvas.Font.Color = RectColor();
    canvas.Brush = {clWhite, bsClear};
    const bool number = visibleNumber_ && !number_.empty();
    const int nw = number ? canvas.TextWidth(number_) + 4 : 0;
    if (horizontal) {
        int x = r.Left + 2;
        if (number) {
            FillCanvasRectAlpha(canvas, {r.Left, r.Top, r.Left + nw, r.Bottom}, RectColor(), 90);
            canvas.TextRect(r, r.Left + 2, r.Top, number_);
            x = r.Left + nw + 6;
        }
        if (visibleCaption_) canvas.TextRect(r, x, r.Top, caption_);
        return;
    }
    // Upwards from the bottom edge.
    int y = r.Bottom - 2;
    const unsigned flags = DT_LEFT | DT_SINGLELINE | DT_NOCLIP;
    // The text is drawn with DT_NOCLIP, so this clip is what keeps a long caption inside the box.
    // It has to be removed at the end.
    canvas.SetClipRect(r);
    if (number) {
        FillCanvasRectAlpha(canvas, {r.Left, r.Bottom - nw, r.Right, r.Bottom}, RectColor(), 90);
        TRect t{r.Left, y, r.Left + 1000, y + thickness};
        DrawRotatedText(canvas, number_, t, 90, flags);
        // The same gap of 6 after the number cell as in the horizontal case, measured upwards.
        y = r.Bottom - nw - 6;
    }
    if (visibleCaption_) {
        TRect t{r.Left, y, r.Left + 1000, y + thickness};
        DrawRotatedText(canvas, caption_, t, 90, flags);
    }
    canvas.RemoveClip();
}

}  // namespace vx
