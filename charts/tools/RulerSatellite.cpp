/*
 * Ties the satellite boxes to the ruler that is their QObject parent. OwnerRuler looks it up
 * afresh at each call, so no pointer to it is stored, and TRulerSatelliteBox builds its overrides
 * on the rulersat helpers. For boxes placed by ruler values, LayoutByPositions converts between
 * values and pixels, and BoundToSignal supplies the horizontal drag limits.
 */
#include "charts/tools/RulerSatellite.h"

#include <QWidget>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/RulerSatelliteMath.h"
#include "charts/tools/RulerToolEx.h"

namespace vx {

namespace rulersat {

TRulerToolEx* OwnerRuler(const QObject* box) {
    return box ? dynamic_cast<TRulerToolEx*>(box->parent()) : nullptr;
}

// Without a ruler, cycle stays as the caller passed it.
bool OwnerCycle(const QObject* box, TRulerCycleInfo& cycle) {
    const TRulerToolEx* ruler = OwnerRuler(box);
    return ruler && ruler->GetCycleInfo(cycle);
}

bool RulerInBringToTop(const TRulerToolEx& ruler) {
    return ruler.InBringToTop;
}

void RulerGroupToTop(TRulerToolEx& ruler, TCustomBoxToolEx& box, bool& cancel) {
    ruler.SatelliteBringToTop(&box, cancel);
}

void FollowOwner(TCustomBoxToolEx& box, bool horizontal) {
    const TRulerToolEx* ruler = OwnerRuler(&box);
    const TChart* c = box.ParentChart();
    if (!ruler || !c) return;
    FollowRuler(box, *ruler, horizontal, c->width(), c->height());
}

namespace {

// The ruler when positions apply: engine-cycle owner, chart, bottom axis with a range.
const TRulerToolEx* PositionRuler(const TCustomBoxToolEx& box) {
    TRulerCycleInfo cycle;
    const TRulerToolEx* ruler = OwnerRuler(&box);
    const TChart* c = box.ParentChart();
    if (!ruler || !c || !ruler->GetCycleInfo(cycle)) return nullptr;
    const TChartAxis* axis = c->BottomAxis();
    // An axis with equal ends has no scale to convert with.
    if (!axis || axis->Minimum() == axis->Maximum()) return nullptr;
    return ruler;
}

}  // namespace

// start and end are input and output. Normally the pixels are computed from them, so the box
// follows a zoom; in a drag they are first read from the pixels.
void LayoutByPositions(TCustomBoxToolEx& box, double& start, double& end, bool capturing) {
    const TRulerToolEx* ruler = PositionRuler(box);
    if (!ruler) return;
    // A ruler of at most 1 pixel gives no usable scale, so a drag then keeps the old values;
    // capturing bypasses this test.
    if ((box.DragMode != dmNone && ruler->BoxRect.Width() > 1) || capturing) {
        start = ruler->PixelToValue(box.BoxRect.Left);
        end = ruler->PixelToValue(box.BoxRect.Right);
    }
    box.BoxRect.Left = ruler->ValueToPixel(start);
    box.BoxRect.Right = ruler->ValueToPixel(end);
    box.LeftEx = box.BoxRect.Left;
    box.Width = box.BoxRect.Right - box.BoxRect.Left;
}

// Replaces left and right only; top and bottom stay the caller's.
void BoundToSignal(const TCustomBoxToolEx& box, TRect& rect) {
    const TRulerToolEx* ruler = PositionRuler(box);
    if (!ruler) return;
    const TChartAxis* axis = box.ParentChart()->BottomAxis();
    rect.Left = axis->Map().ToPixel(ruler->SigMin());
    rect.Right = axis->Map().ToPixel(ruler->SigMax());
}

// In nested calls the inner one finds repaints off and leaves them off, so the outermost alone
// turns them on again.
void RestoreQuietly(TCustomBoxToolEx& box, const std::function<void()>& restore) {
    TChartToolsEx* list = box.Tools();
    if (!list) return;  // the defaults are laid out against a chart
    const bool autoRepaint = list->AutoRepaint;
    list->SetAutoRepaint(false);
    restore();
    if (autoRepaint) list->SetAutoRepaint(true);
}

}  // namespace rulersat

TRulerSatelliteBox::TRulerSatelliteBox(QObject* owner, const char* name) : TCustomBoxToolEx(owner) {
    setObjectName(QString::fromUtf8(name));
    SnapToRect = true;
}

void TRulerSatelliteBox::SetSnapToRect(bool value) {
    if (value == SnapToRect) return;
    SnapToRect = value;
    Changed();
}

// The template argument has to be the base class: deduced as this class, the helper's qualified
// call would come back here and recurse.
void TRulerSatelliteBox::BringToTop() {
    rulersat::BringSatelliteToTop<TCustomBoxToolEx>(*this, BringToTopRequested);
}

void TRulerSatelliteBox::RestoreDefaults() {
    rulersat::RestoreQuietly(*this, [this] {
        RestoreOwnDefaults();
        TCustomBoxToolEx::RestoreDefaults();
    });
}

void TRulerSatelliteBox::DoSize() {
    TCustomBoxToolEx::DoSize();
    // With LeftEx 50 and width 100, a left-edge drag that AdjustSize widens to 120 moves LeftEx to
    // 30, so the right edge remains at 150.
    const int w0 = Width;
    const int h0 = Height;
    AdjustSize();
    // The edge the user drags stays where the mouse put it.
    if (DragEdges & esLeft) LeftEx += w0 - Width;
    if (DragEdges & esTop) TopEx += h0 - Height;
}

void TRulerSatelliteBox::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    // Set after the base call, so the click counts as handled even when no menu can be shown.
    handled = true;
    TRulerToolEx* ruler = Ruler();
    TChart* c = ParentChart();
    if (!ruler || !c) return;
    const QPoint screen = c->mapToGlobal(QPoint(x, y));
    ruler->ShowSatelliteMenu(this, {screen.x(), screen.y()});
}

void TRulerSatelliteBox::DoHint(std::string& text, bool& handled) {
    // Filled in before the base call, which thus has the last word on text and handled.
    text = RulerSatelliteHintText;
    handled = true;
    TCustomBoxToolEx::DoHint(text, handled);
}

void TRulerSatelliteBox::DrawJointLine(TCanvas& canvas, TColor color) const {
    const TRulerToolEx* ruler = Ruler();
    if (!ruler) return;
    rulersat::TJoint j;
    // False means there is no joint to draw; otherwise j holds the line's ends and height.
    if (!rulersat::JointLine(*this, ruler->BoxRect, BoxRect.Left, BoxRect.Right, j)) return;
    canvas.Pen = {color, 1, psSolid, pmCopy};
    canvas.MoveTo(j.X1, j.Y);
    canvas.LineTo(j.X2, j.Y);
}

}  // namespace vx
