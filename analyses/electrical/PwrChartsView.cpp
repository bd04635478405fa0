// What the electrical window's charts show beside the analysis' points: their empty state,
// the markers' read-outs, the zoom of the cranking, the starting-ability map and the
// charging read-out.
#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {

// The look without a result. ClearAnalysis calls it ahead of a run, so these values also remain
// for charts the run does not fill.
void TfmPwr::ResetCharts() {
    for (TFastLineSeries* s : {srStrA, srStrV, srChrIdle, srChrWork, srChrLoad, srGlw}) s->Clear();
    analysisStartTime_ = 0;
    // Must match the left axis maximum set below, as ZoomCranking takes the two for the same.
    currentAxisMax_ = 500;
    charge_ = {};
    chStr->LeftAxis()->SetMinMax(0, 500);
    chStr->RightAxis()->SetMinMax(0, 14);
    cscbStr->Model().SetDataRange(false, 0, 1, 0.001, 1);
    cscbStr->Model().SetView(0, 1);
    // The ends of the map's grid: charge 20..100 % and temperature -30..30 degrees, the range
    // PwrMapHint clamps to.
    chAcc->LeftAxis()->SetMinMax(20, 100);
    chAcc->BottomAxis()->SetMinMax(-30, 30);
    chChr->LeftAxis()->SetMinMax(13.3, 14.7);
    cscbChr->Model().SetDataRange(false, 0, 0.1, 0.001, 0.1);
    cscbChr->Model().SetView(0, 0.1);
    chGlw->LeftAxis()->SetMinMax(0, 40);
    cscbGlw->Model().SetDataRange(false, 0, 10, 0.1, 10);
    cscbGlw->Model().SetView(0, 10);
    for (TChart* c : charts_) c->Invalidate();
}

std::string TfmPwr::OscAxisDimension() const {
    const std::optional<TOscView> view = host_.OscView();
    return view ? view->AxisDimension : std::string("с");
}

void TfmPwr::ChangeMarkerPos() {
    TScrollBarModel& bar = cscbStr->Model();
    const double t1 = mrtxM1->Value(), t2 = mrtxM2->Value();
    lbT1->setText(QString::fromStdString("T1=" + bar.FormatAxisValue(true, false, t1)));
    lbT2->setText(QString::fromStdString("T2=" + bar.FormatAxisValue(true, false, t2)));
    const std::string dimension = OscAxisDimension();
    // The difference keeps its sign: it is negative when the second marker stands before the
    // first.
    lbInterval->setText(QString::fromStdString(
        "T=" + FormatSI(0, nullptr, -3, t2 - t1, true, " ", 1e-15, false) + dimension));
}

// Carries both markers over to the oscillogram. Their values count from the analysis start, so
// with a start of 12.4 markers at 0.1 and 0.35 become 12.5 and 12.75. The marker clicked is passed
// first, its number and its time alike.
void TfmPwr::DblClickMarker(TMarkerToolEx* marker) {
    if (!state_.Valid || !(analysisStartTime_ > 0)) return;
    const double t1 = analysisStartTime_ + mrtxM1->Value();
    const double t2 = analysisStartTime_ + mrtxM2->Value();
    if (marker == mrtxM2)
        host_.SetOscMarkers(2, 1, t2, t1, 1);
    else
        host_.SetOscMarkers(1, 2, t1, t2, 1);
}

// 1 is the relay, 2 the inrush, any other value the whole cranking. False means that nothing was
// changed; the first check also makes Results[0] below valid.
bool TfmPwr::ZoomCranking(int which) {
    if (!state_.Valid || state_.Results.empty() || srStrA->Count() == 0) return false;
    TPwrZoom z;
    if (which == 1) {
        // The zooms change only the axis maximum, so the minimum read here is the same after an
        // earlier zoom and repeating the zoom gives the same view.
        if (!PwrRelayZoom(state_.Results[0], chStr->LeftAxis()->Minimum(), z)) return false;
    } else if (which == 2) {
        z = PwrInrushZoom(currentAxisMax_);
    } else {
        z = {currentAxisMax_, cscbStr->Model().DataMin, cscbStr->Model().DataMax};
    }
    chStr->LeftAxis()->SetMaximum(z.AxisMax);
    cscbStr->Model().SetView(z.ViewMin, z.ViewMax);
    chStr->Invalidate();
    return true;
}

// Draws the legend, then the map's cells, then the marker. The legend appears even without a valid
// map.
void TfmPwr::PaintMap(TCanvas& canvas) {
    TChart& c = *chAcc;
    const TRect plot = c.ChartRect();
    // The legend in the top margin: "5" .. "1" from the right.
    const int side = std::max(6, plot.Top - 2);
    int x = plot.Right;
    canvas.Font.Color = clBlack;
    for (int grade = 9; grade >= 5; --grade) {
        // Going left from the plot's edge with a gap of 2: for a right edge of 300 and a side of
        // 12 the squares start at 288, 274, 260 and so on.
        x -= side;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = PwrGradeColour(grade);
        canvas.FillRect({x, 1, x + side, 1 + side});
        const std::string label = std::to_string(grade - 4);
        // Keeps the label's background from painting over the coloured square.
        canvas.Brush.Style = bsClear;
        canvas.TextOut(x + (side - canvas.TextWidth(label)) / 2, 1, label);
        x -= 2;
    }
    if (!state_.MapValid) return;
    // Grid index to pixel: t = 20 is 10 degrees and, in yAt, j = 9 is 65 %. The clamp keeps cells
    // inside the plot when an axis shows less than the grid.
    const auto xAt = [&](int t) {
        return std::clamp(c.BottomAxis()->CalcPosValue(-30 + 2 * t), plot.Left, plot.Right);
    };
    const auto yAt = [&](int j) {
        return std::clamp(c.LeftAxis()->CalcPosValue(20 + 5 * j), plot.Top, plot.Bottom);
    };
    canvas.Brush.Style = bsSolid;
    // A cell spans two neighbouring nodes, so the loops stop one short. It takes the grade of its
    // node of lower temperature and charge; the last row and column of nodes have no cell of their
    // own.
    for (int t = 0; t < kStartMapTemps - 1; ++t) {
        for (int j = 0; j < kStartMapCharges - 1; ++j) {
            canvas.Brush.Color = PwrGradeColour(
                state_.Map[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)]);
            // Pixel rows grow downwards, so the higher charge, j + 1, gives the upper edge; the
            // min and max below hold whichever way an axis runs.
            const int x0 = xAt(t), x1 = xAt(t + 1), y0 = yAt(j + 1), y1 = yAt(j);
            canvas.FillRect(
                {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
    }
    const int mt = state_.MarkerT, mj = state_.MarkerJ;
    // Marker indexes outside the grid mean no marker, and the check also guards the Map access
    // below.
    if (mt >= 0 && mt < kStartMapTemps && mj >= 0 && mj < kStartMapCharges) {
        const int cx = xAt(mt), cy = yAt(mj);
        // Half a cell, measured on the first one, but at least 2 pixels so that the marker stays
        // visible on a small chart.
        const int rx = std::max(2, std::abs(xAt(1) - xAt(0)) / 2);
        const int ry = std::max(2, std::abs(yAt(0) - yAt(1)) / 2);
        // Filled with its own node's grade, which may differ from the cells around it; the black
        // outline sets it off.
        canvas.Brush.Color =
            PwrGradeColour(state_.Map[static_cast<std::size_t>(mt)][static_cast<std::size_t>(mj)]);
        canvas.Pen.Color = clBlack;
        canvas.Ellipse(cx - rx, cy - ry, cx + rx, cy + ry);
    }
}

// Writes the ripple values along the plot's bottom edge, from the right: load, work, idle, in
// their series' colours.
void TfmPwr::DrawChargeReadout(TCanvas& canvas) {
    const TRect plot = chChr->ChartRect();
    std::vector<std::string> texts = PwrChargeReadout(charge_, true);
    int width = 0;
    for (const std::string& t : texts) width += canvas.TextWidth(t);
    // All texts share one line, so when they do not fit with labels the values stand alone.
    if (width > plot.Width()) texts = PwrChargeReadout(charge_, false);
    // Same order as the rows in PwrChargeReadout; the pairing below depends on it.
    const TColor colours[] = {srChrLoad->SeriesColor(), srChrWork->SeriesColor(),
                              srChrIdle->SeriesColor()};
    const TPwrPoints* points[] = {&charge_.Load, &charge_.Work, &charge_.Idle};
    int x = plot.Right;
    // Printed, the text keeps the height of the last screen drawing.
    if (printing_ && screenReadoutHeight_ > 0) canvas.Font.SetHeight(screenReadoutHeight_);
    // Measured after the font height is set, so the line sits on the plot's bottom edge in print
    // too.
    const int textHeight = canvas.TextHeight("Wg");
    if (!printing_) screenReadoutHeight_ = textHeight;
    const int y = plot.Bottom - textHeight;
    std::size_t k = 0;
    for (int s = 0; s < 3 && k < texts.size(); ++s) {
        // PwrChargeReadout leaves out series without points, so k moves only past drawn ones: with
        // no work points, idle is s = 2 but texts[1].
        if (points[s]->Empty()) continue;
        const std::string& t = texts[k++];
        // Moves left by the text's own width before drawing, so the first text ends at the right
        // edge and the next ends where it began.
        x -= canvas.TextWidth(t);
        canvas.Font.Color = colours[s];
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = chChr->Color();
        canvas.TextOut(x, y, t);
    }
}

}  // namespace vx
