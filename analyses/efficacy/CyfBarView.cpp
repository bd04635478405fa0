// The three bar graphs of the efficacy window's statistics area: idle, load, compression.
#include <QColorDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/StatPanel.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

const char* const kBarChartNames[3] = {"chIdle", "chWork", "chCmps"};
const char* const kBarSeriesNames[3] = {"srIdle", "srWork", "srCmps"};
// Idle, load and compression keep this order in the three tables and in chBars, srBars and the
// window's panels, so one index 0 .. 2 picks the same graph everywhere. ScaleBars starts from
// these ranges.
constexpr TCyfBarRange kBarDefaults[3] = {kCyfIdleDefault, kCyfWorkDefault, kCyfCmpsDefault};

void SetupBarChart(TChart& c) {
    c.SetColor(clWhite);
    c.ExportWithoutBevel = true;
    c.MarginBottom = 0;
    c.MarginLeft = 0;
    c.MarginRight = 0;
    c.MarginTop = 10;
    c.SetMarginLeftMin(10);
    c.SetMarginRightMin(10);
    for (TChartAxis* a : {c.LeftAxis(), c.BottomAxis()}) {
        a->AxisPen.Width = 1;
        a->Grid.Color = clSilver;
        a->Grid.Style = psDot;
        a->MinorGrid.Visible = true;
        a->MinorGrid.Color = clSilver;
        a->MinorGrid.Style = psDot;
        a->SetAutomaticMinorTickCount(true);
    }
    c.LeftAxis()->Labels = false;
    c.BottomAxis()->LabelsFont.Style = fsBold;
}

}  // namespace

void TCyfViews::BuildBars() {
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        QWidget* body = w_.pnBarBodies[i];
        auto* l = new QVBoxLayout(body);
        l->setContentsMargins(0, 0, 0, 0);
        auto* chart = new TChart(body);
        chart->setObjectName(kBarChartNames[c]);
        SetupBarChart(*chart);
        auto* bars = chart->AddSeries<TBarSeries>();
        bars->Name = kBarSeriesNames[c];
        bars->BarWidthPercent = 90;
        bars->Pen.Style = psClear;
        // The panel's index is captured by value, since the handler runs at paint time, long after
        // the loop has ended.
        chart->OnAfterDraw = [this, c](TChart&, TCanvas& canvas) { BarAfterDraw(c, canvas); };
        l->addWidget(chart);
        chBars[i] = chart;
        srBars[i] = bars;
    }
    // A press on the compression panel's caption chooses the average line's colour.
    w_.pnBarTitles[2]->installEventFilter(this);
    w_.btAxisLabel->OnClick = [this] {
        for (TChart* c : chBars) {
            c->LeftAxis()->Labels = w_.btAxisLabel->Down();
            c->Invalidate();
        }
    };
    // Nothing is stored here: BarAfterDraw looks at the button itself on the repaint.
    w_.btBarValue->OnClick = [this] {
        for (TChart* c : chBars) c->Invalidate();
    };
    w_.btStatPanelAlign->OnClick = [this] {
        if (w_.StatPanel() != nullptr) w_.StatPanel()->ResetSizes();
    };
    // The click handler above does not run for the state the button already has, so that state is
    // applied once here.
    for (TChart* c : chBars) c->LeftAxis()->Labels = w_.btAxisLabel->Down();
}

// Lays out one bar of height 0 per cylinder. A bar's x is its place in the firing order and its
// label the cylinder number: with the order 1-3-4-2 the bar at x = 1 is labelled 3. ShowResults
// later fills in heights by the same places.
void TCyfViews::ResetBars() {
    const TCyfPanelPrm& run = w_.RunPrm();
    const int n = Cylinders();
    for (int c = 0; c < 3; ++c) {
        TBarSeries* s = srBars[static_cast<std::size_t>(c)];
        s->Clear();
        for (int k = 0; k < n; ++k) {
            const int cyl = run.Order[static_cast<std::size_t>(k)];
            s->AddXY(k, 0, std::to_string(cyl), CylinderColour(cyl));
        }
        // Half a place of room on both sides shows the outer bars whole: four cylinders give -0.5
        // .. 3.5.
        chBars[static_cast<std::size_t>(c)]->BottomAxis()->SetMinMax(-0.5, n - 0.5);
    }
    ScaleBars();
}

void TCyfViews::ScaleBars() {
    for (int c = 0; c < 3; ++c) {
        const TBarSeries* s = srBars[static_cast<std::size_t>(c)];
        std::vector<double> values;
        for (int k = 0; k < s->Count(); ++k) values.push_back(s->YValues.Value(k));
        // Bars that only stand in for the cylinders (no result) do not widen the range.
        const bool result = HasResult();
        const TCyfBarRange r = CyfScaleBar(kBarDefaults[c], result ? values : std::vector<double>{},
                                           result, w_.btAutoScale->Down(), c == 2);
        TChart* chart = chBars[static_cast<std::size_t>(c)];
        // An axis needs some height, so a range with equal ends is widened by 1 each way: 5 .. 5
        // becomes 4 .. 6.
        if (r.Max > r.Min)
            chart->LeftAxis()->SetMinMax(r.Min, r.Max);
        else
            chart->LeftAxis()->SetMinMax(r.Min - 1, r.Max + 1);
        chart->Invalidate();
    }
}

void TCyfViews::BarAfterDraw(int c, TCanvas& canvas) {
    TChart* chart = chBars[static_cast<std::size_t>(c)];
    const TRect rc = chart->ChartRect();
    const bool bright = ColorBrightness(chart->Color()) > 128;
    const int zero = chart->LeftAxis()->CalcYPosValue(0);
    // A zero line that falls on the edge of the plot or outside it is left out.
    if (zero > rc.Top && zero < rc.Bottom) {
        canvas.Pen.Color = bright ? clBlack : clWhite;
        canvas.Pen.Width = 1;
        canvas.Pen.Style = psSolid;
        canvas.MoveTo(rc.Left, zero);
        canvas.LineTo(rc.Right, zero);
    }
    if (!w_.btBarValue->Down()) return;
    const TBarSeries* s = srBars[static_cast<std::size_t>(c)];
    const TChartAxis* x = chart->BottomAxis();
    // The pixels that 0.9 of a place takes up, the same share as BarWidthPercent 90 in BuildBars;
    // the font height follows from it and must be set before the text is measured.
    const double barWidth = std::abs(x->CalcXPosValue(0.45) - x->CalcXPosValue(-0.45));
    canvas.Font.Name = "Arial";
    canvas.Font.Style = 0;
    canvas.Font.Size = -CyfBarFontHeight(barWidth);
    const int fh = canvas.TextHeight("0");
    const int bandBottom = rc.Bottom - 2, bandTop = bandBottom - fh;
    canvas.Brush.Style = bsClear;
    for (int k = 0; k < s->Count(); ++k) {
        const double v = s->YValues.Value(k);
        const int left = x->CalcXPosValue(k - 0.45), right = x->CalcXPosValue(k + 0.45);
        const int y0 = chart->LeftAxis()->CalcYPosValue(0),
                  y1 = chart->LeftAxis()->CalcYPosValue(v);
        const int barTop = std::min(y0, y1), barBottom = std::max(y0, y1);
        // Pixels of the text band covered by the bar, 0 when they do not meet. With the band at
        // 180 .. 192 and a bar at 100 .. 186 the overlap is 6 of 12, from which the text colour is
        // chosen.
        const int overlap =
            std::max(0, std::min(barBottom, bandBottom) - std::max(barTop, bandTop));
        canvas.Font.Color = CyfBarTextColor(s->PointColor(k), overlap, fh, !bright);
        const std::string text = CyfBarText(v, c == 2);
        const int tw = canvas.TextWidth(text);
        canvas.TextOut((left + right - tw) / 2, bandTop, text);
    }
    // The clear brush was for the text's background; later drawing on this canvas gets a solid one
    // again.
    canvas.Brush.Style = bsSolid;
}

}  // namespace vx
