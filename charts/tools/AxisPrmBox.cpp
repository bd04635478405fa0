/*
 * Places, sizes and colours the boxes that stand beside an axis. The first paint with a bound axis
 * moves a box to its default place and sets Placed; after that, outside DesignTime, painting
 * leaves its position alone. Sizing starts from the height: the row count limits Height, Height
 * gives the scale, and the scale gives the width limits. Draw copies the colours of chart and axis
 * while the two flags are on.
 */
#include "charts/tools/AxisPrmBox.h"

#include <QPoint>
#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisBoxPopupMenu.h"
#include "charts/tools/AxisControlToolEx.h"

namespace vx {

namespace axisbox {

int AxisBoxMargin() {
    return axisctl::HandleSizes()[axisctl::hZero].W;
}

// With s = 100, e = 300, g = 7 and height 50 the middle is 200: the signal box starts at 143 and
// ends 7 pixels above the middle, the marker box starts at 207.
TPoint DefaultBoxPos(TAxisBoxKind kind, int s, int e, const TRect& plot, bool rightSide, int width,
                     int height, int g) {
    const int m = (s + e) / 2;
    TPoint p;
    p.Y = kind == abCaption ? s : kind == abSignal ? m - g - height : m + g;
    p.X = rightSide ? plot.Right - width - g : plot.Left + g;
    return p;
}

// The cap acts on a width that grew: 80 to 120 with aMax 90 gives 90, while 100 to 120 gives 100,
// so a box that was already wider is not forced down. aMin comes last and wins if the limits
// cross.
int AdjustedWidth(int width, int widthBefore, int aMin, int aMax) {
    if (widthBefore < width && aMax < width) width = std::max(widthBefore, aMax);
    return std::max(width, aMin);
}

}  // namespace axisbox

TCustomAxisPrmBox::TCustomAxisPrmBox(TAxisControlToolEx* owner, TAxisBoxKind kind)
    : TCustomBoxToolEx(owner), owner_(owner), kind_(kind) {
    menuOptions_.fill(true);
    TCustomBoxToolEx::SetVisible(false);
    SetBgTransparency(10);
}

void TCustomAxisPrmBox::SetBgColorAsChart(bool value) {
    bgColorAsChart_ = value;
    if (value && ParentChart()) SetBgColor(ParentChart()->Color());
}

void TCustomAxisPrmBox::SetRectColorAsAxis(bool value) {
    rectColorAsAxis_ = value;
    if (value && owner_) SetRectColor(owner_->Color());
}

bool TCustomAxisPrmBox::GetMenuOption(int index) const {
    if (index < 0 || index >= axisbox::kMenuOptionCount) return false;
    return menuOptions_[static_cast<std::size_t>(index)];
}

void TCustomAxisPrmBox::SetMenuOption(int index, bool value) {
    if (index < 0 || index >= axisbox::kMenuOptionCount) return;
    menuOptions_[static_cast<std::size_t>(index)] = value;
}

void TCustomAxisPrmBox::UpdateLayout(bool) {
    ClampHeight();
    AdjustWidth();
}

void TCustomAxisPrmBox::PreparePopupMenu() {}

double TCustomAxisPrmBox::RowScale() const {
    const int rows = std::max<int>(rowCount_, 1);
    const int h = BoxRect.Bottom > BoxRect.Top ? BoxRect.Bottom - BoxRect.Top : Height;
    return static_cast<double>(h - 2 * rows) / (10.0 * rows);
}

void TCustomAxisPrmBox::ClampHeight() {
    const int rows = std::max<int>(rowCount_, 1);
    Height = std::clamp(Height, rows * 10, rows * 40);
}

void TCustomAxisPrmBox::AdjustWidth() {
    const int rows = std::max<int>(rowCount_, 1);
    const double s = static_cast<double>(Height) / (rows * 10);
    // The scale is 1 at 10 pixels a row, so 4 rows in 60 pixels give 1.5 and a maximum of 90. A
    // handler may change both limits.
    int aMin = ContentWidth() + 5;
    int aMax = static_cast<int>(std::lround(60 * s));
    if (OnAdjustWidth) OnAdjustWidth(this, s, aMin, aMax);
    Width = axisbox::AdjustedWidth(Width, PrevWidth, aMin, aMax);
}

void TCustomAxisPrmBox::ChangeRowCount(int oldCount, int newCount) {
    if (oldCount == newCount) return;
    // Keeps the height per row: 53 pixels for 4 rows become 40 for 3. From zero rows there is no
    // ratio, so just the clamp acts; it reads rowCount_, which must already hold newCount.
    if (oldCount > 0) Height = static_cast<int>(std::lround(double(newCount) * Height / oldCount));
    ClampHeight();
    if (TChart* c = ParentChart(); c && TopEx + Height > c->height()) TopEx = c->height() - Height;
}

bool TCustomAxisPrmBox::DefaultPos(TPoint& p) const {
    TChart* chart = ParentChart();
    TChartAxis* axis = owner_ ? owner_->Axis() : nullptr;
    if (!chart || !axis) return false;
    p = axisbox::DefaultBoxPos(kind_, axis->IStartPos(), axis->IEndPos(), chart->ChartRect(),
                               axis->OtherSide(), Width, Height, axisbox::AxisBoxMargin());
    return true;
}

void TCustomAxisPrmBox::ShowBoxPopupMenu(int screenX, int screenY) {
    axisbox::TBoxPopupMenu& m = axisbox::TBoxPopupMenu::Instance();
    m.Prepare(this);
    if (OnPopupMenu) OnPopupMenu(this);
    m.Menu().PopupNonModal({screenX, screenY}, TPM_LEFTALIGN, {});
}

void TCustomAxisPrmBox::SaveDefaults() {
    defBgColorAsChart_ = bgColorAsChart_;
    defRectColorAsAxis_ = rectColorAsAxis_;
    TCustomBoxToolEx::SaveDefaults();
}

void TCustomAxisPrmBox::RestoreDefaults() {
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list && list->AutoRepaint;
    if (list) list->SetAutoRepaint(false);
    // A visible box counts as placed; otherwise the next DoBeforeDraw would move it to the default
    // place over the restored one.
    if (Visible()) Placed = true;
    if (Placed) PositionRestored = true;
    SetBgColorAsChart(defBgColorAsChart_);
    SetRectColorAsAxis(defRectColorAsAxis_);
    TCustomBoxToolEx::RestoreDefaults();
    if (list && autoRepaint) list->SetAutoRepaint(true);
}

void TCustomAxisPrmBox::DoSize() {
    TCustomBoxToolEx::DoSize();
    // Sizes before the layout rules: if a left-edge drag to 120 is cut to 90, LeftEx moves right
    // by 30 and the right edge stays put.
    const int w = Width, h = Height;
    UpdateLayout(false);
    // The edge the user holds moves; the far one stays.
    if (DragEdges & esLeft) LeftEx += w - Width;
    if (DragEdges & esTop) TopEx += h - Height;
}

void TCustomAxisPrmBox::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    handled = true;
    QPoint screen(x, y);
    if (TChart* c = ParentChart()) screen = c->mapToGlobal(screen);
    ShowBoxPopupMenu(screen.x(), screen.y());
}

void TCustomAxisPrmBox::DoHint(std::string& text, bool& handled) {
    text =
        "Всплывающее меню - щелчок правой кнопкой. Переместить / изменить размер - щелчок левой "
        "кнопкой / над кромкой и не отпуская левою кнопку передвигайте мышь";
    handled = true;
    TCustomBoxToolEx::DoHint(text, handled);
}

void TCustomAxisPrmBox::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
    if (Placed && !DesignTime) return;
    if (!owner_ || !ParentChart() || !owner_->Axis()) return;
    // Must come before DefaultPos, which needs the final Width for an axis on the right.
    if (kind_ == abCaption) UpdateLayout(true);
    TPoint p;
    if (!DefaultPos(p)) return;
    LeftEx = p.X;
    TopEx = p.Y;
    // The caller's rect has to follow the move, or this paint would still go to the old place.
    rect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
    Placed = true;
}

void TCustomAxisPrmBox::Draw(TChart& chart, TCanvas& canvas) {
    // Plain assignments: the colours follow the chart and the axis without events.
    if (bgColorAsChart_ && ParentChart()) AssignBgColor(chart.Color());
    if (rectColorAsAxis_ && owner_) AssignRectColor(owner_->Color());
    TCustomBoxToolEx::Draw(chart, canvas);
    SnapRect = {};
    if (!owner_ || kind_ == abCaption) return;
    const auto boxes = owner_->Boxes();
    for (TCustomAxisPrmBox* other : boxes)
        if (other->Kind() == (kind_ == abSignal ? abMarker : abSignal) && other->Visible())
            SnapRect = other->BoxRect;
}

void TCustomAxisPrmBox::BringToTop() {
    Raising = true;
    // Normally the whole tool is raised. While the tool is itself in BringToTop just this box is
    // raised, so the call does not go back to the tool.
    if (!owner_ || owner_->InBringToTop)
        TCustomBoxToolEx::BringToTop();
    else
        owner_->BringToTop();
    Raising = false;
}

}  // namespace vx
