/*
 * Connects a chart's mouse and hint events to the model that edits a curve. Each event reaches the
 * model with the curve and a fresh set of axis conversions, and the model's outcome decides on
 * cursor, repaint and recalculation. The base class always handles the event first.
 */
#include "analyses/spectrum/FltEditTool.h"

#include "analyses/common/Progress.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "toolkit/Cursors.h"

namespace vx {

TFltEditTool::TFltEditTool(QObject* owner) : TChartCustomToolEx(owner) {}

// The functions keep plain axis pointers, so the result is for use within the same event. Without
// a chart they stay empty, which is why both callers test for one first.
TFltAxes TFltEditTool::Axes() const {
    TFltAxes a;
    TChart* chart = ParentChart();
    if (!chart) return a;
    const TChartAxis* x = chart->BottomAxis();
    const TChartAxis* y = chart->RightAxis();
    a.FreqToPix = [x](double f) { return x->CalcPosValue(f); };
    a.GainToPix = [y](double g) { return y->CalcPosValue(g); };
    a.PixToFreq = [x](int p) { return x->CalcPosPoint(p); };
    a.PixToGain = [y](int p) { return y->CalcPosPoint(p); };
    const TRect r = chart->ChartRect();
    a.Left = r.Left;
    a.Top = r.Top;
    a.Right = r.Right;
    a.Bottom = r.Bottom;
    a.DataMax = DataMax;
    return a;
}

void TFltEditTool::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                              int x, int y, int wheelDelta, bool& handled) {
    TChartCustomToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    TChart* chart = ParentChart();
    // A curve needs two points to be edited.
    if (!Enabled || !Curve || !chart || Curve->Count() < 2) return;
    const std::int64_t now = Clock ? Clock() : SteadyMilliseconds();
    const TFltEditOutcome o = model_.Mouse(*Curve, Axes(), kind, button == mbLeft, x, y, now);
    if (o.Cursor != 0) SetControlCursor(*chart, o.Cursor);
    // Listeners hear of the change before the chart is redrawn.
    if (o.Repaint) {
        if (OnCurveChanged) OnCurveChanged();
        chart->Invalidate();
    }
    if (o.Recalc && OnRecalc) OnRecalc();
    if (o.Handled) handled = true;
}

void TFltEditTool::GetHint(int x, int y, std::string& text, bool& handled) {
    TChartCustomToolEx::GetHint(x, y, text, handled);
    if (!Enabled || !Curve || !ParentChart()) return;
    std::string hint = model_.Hint(*Curve, Axes(), x, y);
    // An empty hint leaves the base class's text and handled flag untouched.
    if (hint.empty()) return;
    text = std::move(hint);
    handled = true;
}

}  // namespace vx
