// The markers, their readouts and the debug points on a real oscilloscope window, offscreen:
// a recorded signal is put into the series, the marker is dragged with the mouse, the
// readouts and the marker-position box follow; debug points are drawn on the chart and go
// with the signal. Pictures go to the test output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <vector>

#include "app/Broadcast.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

// Fixture with a real TfmOsc window over a unit built from a temporary program folder. Tests drive
// it through mouse clicks and through Probe, which reaches the window's inner controls, and read
// the results from labels, marker values and the chart image. Every code the window broadcasts
// lands in codes_, where Count looks it up.
class OscMarkerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the unit is built, so that its constructor already sees the temporary folder.
        config_.ProgramFolder = dir_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        // Error messages are swallowed here; a test doesn't fail just because the window reports
        // one.
        env.ErrorBox = [](const std::string&, const std::string&) {};
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, env);
        win_->resize(1000, 460);
        win_->show();
        // A fatal failure in SetUp keeps the test body from running, so no test clicks on a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    }
    // codes_ is declared after win_ and would be destroyed before it. Resetting the window here
    // keeps its Broadcast callback from outliving the vector it writes to.
    void TearDown() override { win_.reset(); }

    // Two seconds of a recorded signal on channel 1, 1 ms apart.
    void LoadSignal() {
        // 2001 samples at 0.001 s run from 0 to exactly 2 s, the same range the scroll bar model
        // gets below.
        std::vector<double> y(2001);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::sin(static_cast<double>(i) * 0.01);
        Probe(*win_).srCh[0]->SetValues(0, 0.001, std::move(y));
        unit_->State.CurSignalMode = TSignalMode::Osc;
        Probe(*win_).cscbMain->Model().SetDataRange(false, 0, 2, 0.01, 2);
        Probe(*win_).cscbMain->Model().SetView(0, 2);
        Paint();
    }
    // repaint() draws at once instead of queueing, so icon rectangles, axis positions and the
    // chart image are current when this returns. Call it after a change and before reading any of
    // them.
    void Paint() {
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        QApplication::processEvents();
    }
    // Column first, then row: T1 is (0, 0), T2 is (0, 1), the interval is (1, 0) and the frequency
    // (1, 1).
    std::string Cell(int c, int r) {
        TGridBoxCell cell;
        EXPECT_TRUE(Probe(*win_).MarkerPosBox->GetCell(c, r, cell));
        return cell.Text;
    }
    std::string Text(const QLabel* l) { return l->text().toStdString(); }
    // Expected times come from the axis's own formatter, so the tests demand that a readout agrees
    // with the axis without fixing the number of digits.
    std::string AxisText(double x) {
        return Probe(*win_).cscbMain->Model().FormatAxisValue(true, false, x);
    }
    // Checks only that the picture could be saved; its content is not compared with anything.
    void Shot(QWidget* w, const char* name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name));
    }
    int Count(std::uint8_t code) const {
        return static_cast<int>(std::count(codes_.begin(), codes_.end(), code));
    }

    QtMainThread main_;
    ThreadJoiner joiner_;
    test::TempDir dir_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::uint8_t> codes_;
};

// Drags marker 1 by its icon and checks that the label, the position box and the marker's value
// tell the same time.
TEST_F(OscMarkerWindow, MarkerBoxFollowsAMarkerDraggedWithTheMouse) {
    LoadSignal();
    TOscMarkerBox& m = win_->Markers();
    QTest::mouseClick(m.btMarkerPosBox, Qt::LeftButton);
    EXPECT_TRUE(Probe(*win_).MarkerPosBox->Visible());
    Paint();
    const TRect icon = Probe(*win_).mrtxM1->IconRect();
    ASSERT_GT(icon.Right, icon.Left) << "marker 1 painted";
    // The middle of the icon, as found by the last paint, is where the mouse takes hold of the
    // marker.
    const QPoint from((icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2);
    const double before = Probe(*win_).mrtxM1->Value();
    QTest::mousePress(Probe(*win_).chMain, Qt::LeftButton, {}, from);
    // The drag goes in twelve steps of 10 pixels with the button held, ending where the release
    // happens.
    for (int d = 10; d <= 120; d += 10) QTest::mouseMove(Probe(*win_).chMain, from + QPoint(d, 0));
    QTest::mouseRelease(Probe(*win_).chMain, Qt::LeftButton, {}, from + QPoint(120, 0));
    Paint();
    const double t1 = Probe(*win_).mrtxM1->Value();
    // With 2 s across a plot no wider than the 1000-pixel window, 120 pixels are at least 0.24 s,
    // so the bound of 0.1 leaves room for margins.
    EXPECT_GT(t1, before + 0.1);
    EXPECT_EQ(Text(m.lbM1Time), AxisText(t1));
    EXPECT_EQ(Cell(0, 0), "T1=" + AxisText(t1));
    EXPECT_EQ(Cell(0, 1), "T2=" + AxisText(Probe(*win_).mrtxM2->Value()));
    // Only the prefix is compared here; the interval's own text is not checked in this cell.
    EXPECT_EQ(Cell(1, 0).substr(0, 4), "@DT=");
    EXPECT_EQ(Cell(1, 1), "F=" + Text(m.lbFrec));
    EXPECT_EQ(Count(ncode::SelectionChanged), 0) << "markers are no selection";
    Shot(win_.get(), "osc_marker_box.png");

    // The box's own button hides it again; the box going away lifts the button.
    Probe(*win_).MarkerPosBox->SetVisible(false);
    // The box was hidden directly and not through its button, so this proves that the button
    // follows the box's state.
    EXPECT_FALSE(m.btMarkerPosBox->isChecked());

    // The guide line across the plot, half-way up, with its button.
    EXPECT_FALSE(Probe(*win_).mrtxLine->Visible());
    QTest::mouseClick(m.btLine, Qt::LeftButton);
    Paint();
    ASSERT_TRUE(Probe(*win_).mrtxLine->Visible());
    const TRect plot = Probe(*win_).chMain->ChartRect();
    // Two pixels of slack for rounding the middle of the plot.
    EXPECT_NEAR(Probe(*win_).mrtxLine->MarkerPos(), (plot.Top + plot.Bottom) / 2, 2);
}

// The ruler's band lies along the chart's top, as wide as the view; in a short chart the
// marker-position box comes up there too. Shown, the box stays in front of the band with its
// T1 line, whichever of the two came first.
TEST_F(OscMarkerWindow, TheRulerBandLeavesTheMarkerBoxT1LineInSight) {
    LoadSignal();
    TRulerVtToolEx& ruler = *win_->Ruler().rvtxMain;
    // Paints first, because BoxRect has to be current, then grabs only the upper half of the box,
    // which holds the T1 row of its two rows.
    const auto t1Line = [&] {
        Paint();
        const TRect& b = Probe(*win_).MarkerPosBox->BoxRect;
        return Probe(*win_)
            .chMain->grab(QRect(b.Left, b.Top, b.Right - b.Left, (b.Bottom - b.Top) / 2))
            .toImage();
    };
    QTest::mouseClick(win_->Markers().btMarkerPosBox, Qt::LeftButton);
    Probe(*win_).MarkerPosBox->SetLeftEx(100);
    Probe(*win_).MarkerPosBox->SetTopEx(0);
    // The reference picture, taken before the ruler has been shown. Both orders below must
    // reproduce it pixel for pixel.
    const QImage alone = t1Line();
    // The first pass finds the box already shown and adds the ruler. The second hides the box,
    // shows the ruler and then brings the box back.
    for (const bool rulerFirst : {false, true}) {
        SCOPED_TRACE(rulerFirst ? "ruler shown first" : "box shown first");
        if (rulerFirst) {
            Probe(*win_).MarkerPosBox->SetVisible(false);
            QTest::mouseClick(win_->Ruler().btRulerVt, Qt::LeftButton);
            QTest::mouseClick(win_->Markers().btMarkerPosBox, Qt::LeftButton);
        } else {
            QTest::mouseClick(win_->Ruler().btRulerVt, Qt::LeftButton);
        }
        ruler.SetPositions(0, 1, false);
        ASSERT_TRUE(ruler.Visible());
        EXPECT_TRUE(t1Line() == alone) << "the ruler covers the T1 line";
        Shot(Probe(*win_).chMain,
             rulerFirst ? "osc_marker_box_ruler_first.png" : "osc_marker_box_under_ruler.png");
        // The second click on the toggle hides the ruler, so the next pass starts with the box
        // alone again.
        QTest::mouseClick(win_->Ruler().btRulerVt, Qt::LeftButton);
        ASSERT_FALSE(ruler.Visible());
    }
}

// Follows the group from selection mode to marker mode, then its frequency label from hertz to
// crank speed.
TEST_F(OscMarkerWindow, SelectionModeAndTheGroupCaption) {
    LoadSignal();
    TOscMarkerBox& m = win_->Markers();
    unit_->Options.MarkerOrSelect = true;
    // From 0.25 to 0.75 s is an interval of 0.5 s, hence the 2 Hz expected below.
    Probe(*win_).stxMain->SetSelection(true, 0.25, 0.75);
    EXPECT_EQ(m.gbMarker->title(), " Выделенный участок ");
    EXPECT_EQ(Text(m.lbM1Time), AxisText(0.25));
    EXPECT_EQ(Text(m.lbM21Time), "0,5 с");
    EXPECT_EQ(Text(m.lbFrec), "2 Гц");
    // At least one, since the number of broadcasts per selection change is not part of the rule.
    EXPECT_GE(Count(ncode::SelectionChanged), 1);

    // A click below the caption line does nothing; on it the mode switches.
    QTest::mouseClick(m.gbMarker, Qt::LeftButton, {}, QPoint(20, 30));
    EXPECT_TRUE(unit_->Options.MarkerOrSelect);
    QTest::mouseClick(m.gbMarker, Qt::LeftButton, {}, QPoint(20, 6));
    EXPECT_FALSE(unit_->Options.MarkerOrSelect);
    EXPECT_EQ(m.gbMarker->title(), " Положение маркеров ");

    // The frequency label switches to the crank speed, whose menu picks the angle.
    QTest::mouseClick(m.lbFrec, Qt::LeftButton);
    EXPECT_EQ(unit_->Options.EquivalentBand, 1);
    EXPECT_EQ(Text(m.lbFrecCaption), "RPM=");
    TMenuItem& root = m.pmRpmAngle().Items();
    root.Items(1)->Click();  // 360°
    EXPECT_EQ(unit_->Options.EquivRpmAngle, 360);
    // Opening the menu is what brings its check marks in line with the angle chosen above.
    m.PopupRpmAngle();
    EXPECT_TRUE(root.Items(1)->Checked());
    // Item 2, two cylinders, also stands for 360° but is never checked; only item 1 shows that
    // angle.
    EXPECT_FALSE(root.Items(2)->Checked());
    EXPECT_NE(m.lbFrec->toolTip().toStdString().find("для 360°"), std::string::npos);
}

TEST_F(OscMarkerWindow, SetMarkersAndShowPlacesMarkersAndTheView) {
    unit_->Options.MrDblClickWin = true;
    win_->SetMarkersAndShow(1, 2, 1.0, 1.5, 1);
    EXPECT_NE(Probe(*win_).mrtxM1->Value(), 1.0) << "nothing without recorded data";
    LoadSignal();
    // A view far from both markers, so that the expected one can only come from the call below.
    Probe(*win_).cscbMain->Model().SetView(0, 0.2);
    win_->SetMarkersAndShow(1, 2, 1.0, 1.5, 1);
    // A reference to the live model, so the later checks through bar see the view after the second
    // call too.
    const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    // The markers are 0.5 s apart and the view adds a tenth of that on each side: 1.0 - 0.05 and
    // 1.5 + 0.05.
    EXPECT_NEAR(bar.ViewMin, 0.95, 1e-9);
    EXPECT_NEAR(bar.ViewMax, 1.55, 1e-9);
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM1->Value(), 1.0);
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM2->Value(), 1.5);
    EXPECT_EQ(Text(win_->Markers().lbM21Time), "0,5 с");
    Paint();
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM1->Value(), 1.0) << "kept by the next paint";

    // Marker 1 alone; a time outside the view lands on its nearer edge.
    unit_->Options.MrDblClickWin = false;
    win_->SetMarkersAndShow(1, 0, 0.5, 0.5, 1);
    // With the zoom option off the view keeps its length of 0.6 s and is centred on marker 1: 0.5
    // - 0.3 to 0.5 + 0.3.
    EXPECT_NEAR(bar.ViewMin, 0.2, 1e-9);
    EXPECT_NEAR(bar.ViewMax, 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM1->Value(), 0.5);
    EXPECT_DOUBLE_EQ(Probe(*win_).mrtxM2->Value(), 1.5) << "marker 2 untouched";
    EXPECT_EQ(Count(ncode::SelectionChanged), 0);
}

TEST_F(OscMarkerWindow, DebugPointsOnTheChartGoWithTheSignal) {
    LoadSignal();
    // The range of -2 to 2 keeps both points, at 1.0 and -1.0, inside the plot.
    win_->ChannelAxis(0)->SetMinMax(-2, 2);
    win_->AddDbgPoint(0, "пик", 1, 3, 0, clRed, 1.0, 0.5);
    win_->AddDbgPoint(0, "", 1, 4, 0, clBlue, -1.0, 1.5);
    Paint();
    const TChartAxis* a = win_->ChannelAxis(0)->Axis();
    const TBitmap& img = Probe(*win_).chMain->ChartImage();
    const int x1 = Probe(*win_).chMain->BottomAxis()->CalcXPosValue(0.5);
    const int x2 = Probe(*win_).chMain->BottomAxis()->CalcXPosValue(1.5);
    // The signal is about -0.96 at 0.5 s and 0.65 at 1.5 s, far from both points, so the colour
    // found here is the point's and not the curve's.
    EXPECT_EQ(img.Pixel(x1, a->CalcYPosValue(1.0)), clRed);
    EXPECT_EQ(img.Pixel(x2, a->CalcYPosValue(-1.0)), clBlue);
    Shot(Probe(*win_).chMain, "osc_window_dbg_points.png");

    // Addresses the red point by the 3 it was added with; the blue one was added with 4.
    win_->SetDbgPointsVisible(3, 0);
    Paint();
    EXPECT_NE(Probe(*win_).chMain->ChartImage().Pixel(x1, a->CalcYPosValue(1.0)), clRed);
    win_->Control().ClearData(false);
    // The list itself must be empty, so the hidden point has to go as well as the visible one.
    EXPECT_TRUE(win_->DbgPoints().Points().empty()) << "cleared with the signal";
}

}  // namespace
}  // namespace vx
