// The secondary main chart offscreen with an analysis of the simulator's ignition record:
// the parade draws each slot in its cylinder's colour inside its band, the view keys and
// buttons lay out without redrawing what needs no redraw, the last cylinder tick stays, the
// frame keys step frames, and a fetch that fails leaves nothing stale. The pictures of the
// four views are kept in test-output/.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analyses/common/ReplaySource.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "core/samples/Unpack.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/analyses/SecondaryFixture.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

bool Key(TSecMainChart& c, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, mods);
    return c.HandleKey(&e);
}

QRgb Rgb(TColor c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

class SecChart : public ::testing::Test {
protected:
    TResultList list;
    std::unique_ptr<test::TSecRecord> rec;
    std::unique_ptr<TSecAnalysis> a;
    std::unique_ptr<TSecMainChart> chart;
    std::vector<int> shownFrames;

    void SetUp() override {
        SecondaryIgnition p;
        p.Seconds = 3;
        rec = std::make_unique<test::TSecRecord>(MakeSecondaryIgnition(p), 1e6);
        ASSERT_TRUE(rec->Ok());
        TSecHooks h;
        h.Now = [] { return std::string("12:00:00"); };
        a = std::make_unique<TSecAnalysis>(list, TSecDriverHooks{}, h);
        a->Engine().BufferElements = 1 << 22;
        rec->SetUp(a->Engine());
        a->Engine().CalcClick(false, false);
        for (const std::string& line : list.Lines()) SCOPED_TRACE(line);
        ASSERT_EQ(a->Engine().HasResults, 1) << (list.Lines().empty() ? "" : list.Lines().back());
        ASSERT_GE(a->Engine().Prm.Results.FrameCount, 3);
        chart = std::make_unique<TSecMainChart>();
        chart->resize(1000, 520);
        chart->FrameChanged = [this](int f) { shownFrames.push_back(f); };
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        chart->SetAnalysis(a.get());
        chart->ShowFrameNumber(2);
        QApplication::processEvents();
    }
    QImage Grab() { return chart->chMain->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    int PixelX(double x) { return chart->chMain->BottomAxis()->CalcXPosValue(x); }
};

TEST_F(SecChart, ParadeDrawsEachSlotInItsColourInsideItsBand) {
    ASSERT_TRUE(chart->FrameDrawn());
    const QImage img = Grab();
    SaveShot(*chart, "secondary-chart-parade.png");
    const TRect r = chart->chMain->ChartRect();
    const std::array<int, 4> order{1, 3, 4, 2};
    for (int i = 0; i < 4; ++i) {
        const TSecSlotScale& s = chart->SlotScales()[static_cast<std::size_t>(i)];
        ASSERT_TRUE(s.Valid) << i;
        const int x0 = PixelX(s.X0) - 1, x1 = PixelX(s.X1) + 1;
        const QRgb c = Rgb(SecMainColour(order[static_cast<std::size_t>(i)]));
        int inside = 0, outside = 0;
        for (int y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int x = r.Left + 1; x < r.Right - 1; ++x)
                if (img.pixel(x, y) == c) ++(x >= x0 && x <= x1 ? inside : outside);
        EXPECT_GT(inside, 20) << i;
        // Cylinder 1's colour is also the common axis' colour at the chart's edge.
        if (i > 0) {
            EXPECT_EQ(outside, 0) << i;
        }
        EXPECT_FALSE(std::isnan(chart->BoxValues().Breakdown[static_cast<std::size_t>(i)]));
        // The box sits right of its spark.
        EXPECT_NEAR(chart->BoxLeft(i), PixelX(chart->SlotOffsets()[static_cast<std::size_t>(i)]) + 2, 1);
    }
    EXPECT_NE(chart->lbRPM->text(), QString("-   "));
    EXPECT_NEAR(chart->lbRPM->text().toDouble(), 800, 20);
}

TEST_F(SecChart, ViewKeysAndButtons) {
    const char* shots[] = {"secondary-chart-parade-key.png", "secondary-chart-compact.png",
                           "secondary-chart-raster.png", "secondary-chart-overlay.png"};
    for (int v = 0; v < 4; ++v) {
        EXPECT_TRUE(Key(*chart, Qt::Key_F1 + v));
        EXPECT_EQ(chart->Layout().ViewMode, v);
        QApplication::processEvents();
        SaveShot(*chart, shots[v]);
    }
    // Raster and overlay draw the same curves: no new drawing between them.
    const int drawn = chart->DrawCount();
    EXPECT_TRUE(Key(*chart, Qt::Key_F3));
    EXPECT_TRUE(Key(*chart, Qt::Key_F4));
    EXPECT_EQ(chart->DrawCount(), drawn);
    EXPECT_TRUE(Key(*chart, Qt::Key_F2));
    EXPECT_EQ(chart->DrawCount(), drawn + 1);
    EXPECT_TRUE(chart->btCompactParade->Down());

    // In the compact parade the labels and markers read true degrees.
    const TSecSlotScale s = chart->SlotScales()[1];
    double x = (s.X0 + s.X1) / 2;
    EXPECT_FALSE(std::isnan(chart->MapChartX(x)));
    EXPECT_NEAR(x, (s.Deg0 + s.Deg1) / 2, 1e-6);

    EXPECT_TRUE(chart->pnCylinder->isVisible());
    EXPECT_TRUE(Key(*chart, Qt::Key_C));
    EXPECT_FALSE(chart->pnCylinder->isVisible());
    EXPECT_TRUE(Key(*chart, Qt::Key_I));
    EXPECT_TRUE(chart->LargeBoxes());
    EXPECT_EQ(chart->boxes[0]->Height, 100);
    EXPECT_EQ(chart->boxes[0]->Width, 66);
    QApplication::processEvents();
    SaveShot(*chart, "secondary-chart-large-boxes.png");
    EXPECT_TRUE(Key(*chart, Qt::Key_I));
    EXPECT_EQ(chart->boxes[5]->Height, 20);
    EXPECT_TRUE(Key(*chart, Qt::Key_W));
    EXPECT_TRUE(chart->btWasteSpark->Down());
    EXPECT_FALSE(Key(*chart, Qt::Key_Q));

    // The workspace state round-trips through a fresh chart.
    const TSecChartState st = chart->State();
    TSecMainChart other;
    other.ApplyState(st);
    EXPECT_EQ(other.State().ViewMode, svCompact);
    EXPECT_EQ(other.State().Keys, st.Keys);
    EXPECT_DOUBLE_EQ(other.axes[0]->Maximum(), chart->axes[0]->Maximum());
    EXPECT_NE(chart->axes[0]->Maximum(), 20);  // fitted to the frame, not the designed range
    EXPECT_FALSE(other.State().CylinderPanel);
}

TEST_F(SecChart, TheLastCylinderTickStaysAndFramesStep) {
    Key(*chart, Qt::Key_F3);
    for (int j = 1; j < 4; ++j) QTest::mouseClick(chart->cbCylinders[static_cast<std::size_t>(j)], Qt::LeftButton);
    EXPECT_FALSE(chart->cbCylinders[1]->isChecked());
    EXPECT_FALSE(chart->axes[static_cast<std::size_t>(SecMainAxis(1))]->Visible());
    QTest::mouseClick(chart->cbCylinders[0], Qt::LeftButton);
    EXPECT_TRUE(chart->cbCylinders[0]->isChecked());
    EXPECT_TRUE(chart->axes[static_cast<std::size_t>(SecMainAxis(0))]->Visible());

    const int count = chart->cscbMain->FrameCount();
    EXPECT_TRUE(Key(*chart, Qt::Key_End));
    EXPECT_TRUE(Key(*chart, Qt::Key_End, Qt::ControlModifier));
    EXPECT_TRUE(Key(*chart, Qt::Key_Home));
    EXPECT_TRUE(Key(*chart, Qt::Key_Home, Qt::ControlModifier));
    EXPECT_EQ(shownFrames, (std::vector<int>{3, count, count - 1, 1}));
    EXPECT_EQ(chart->cscbMain->FrameCurrent(), 1);
}

TEST_F(SecChart, AFailedFetchLeavesNothingStale) {
    const double lo = chart->cscbMain->Model().DataMin;
    const int drawn = chart->DrawCount();
    // The record is gone: nothing can be unpacked any more.
    a->Engine().Prm.Work.Source = TSignalSource{};
    chart->ShowFrameNumber(3);
    EXPECT_EQ(chart->DrawCount(), drawn + 1);
    EXPECT_FALSE(chart->FrameDrawn());
    EXPECT_DOUBLE_EQ(chart->cscbMain->Model().DataMin, lo);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isnan(chart->BoxValues().Breakdown[static_cast<std::size_t>(i)]));
        EXPECT_FALSE(chart->SlotScales()[static_cast<std::size_t>(i)].Valid);
    }
    double x = 100;
    EXPECT_TRUE(std::isnan(chart->MapChartX(x)));
    QApplication::processEvents();
    chart->chMain->grab();
    // The parade boxes of undrawn slots are placed off the chart.
    EXPECT_EQ(chart->BoxLeft(0), chart->chMain->width());
    // A frame outside the result draws nothing at all.
    chart->ShowFrameNumber(100000);
    EXPECT_EQ(chart->DrawCount(), drawn + 1);
}

// A DIS pair on two channels: without the waste curves the chart draws the channels'
// difference, with them the main curve comes from the position's channel and the waste
// curve shows in its blended colour.
TEST(SecChartDis, WasteCurvesAndTheChannelDifference) {
    SecondaryIgnition p;
    p.Seconds = 3;
    p.DisPair = true;
    p.Polarity = "++--";
    test::TSecRecord rec(MakeSecondaryIgnition(p), 1e6);
    ASSERT_TRUE(rec.Ok());
    TResultList list;
    TSecHooks h;
    h.Now = [] { return std::string("12:00:00"); };
    TSecAnalysis a(list, TSecDriverHooks{}, h);
    a.Engine().BufferElements = 1 << 22;
    rec.SetUp(a.Engine(), true);
    a.Engine().Input.Settings.Polarity = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    a.Engine().CalcClick(false, false);
    ASSERT_EQ(a.Engine().HasResults, 1) << (list.Lines().empty() ? "" : list.Lines().back());
    TSecMainChart c;
    c.resize(1000, 520);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    c.SetAnalysis(&a);
    c.ShowFrameNumber(2);
    ASSERT_TRUE(c.FrameDrawn());
    EXPECT_EQ(c.Layout().Axes[static_cast<std::size_t>(SecMainAxis(0))].Caption, "1+");
    EXPECT_EQ(c.series[kSecAxisCwx]->Count(), 0);
    // The difference: every breakdown points up, whichever channel took it.
    EXPECT_GT(c.series[kSecAxisCpx]->MaxYValue(), 5);
    EXPECT_GT(c.series[kSecAxisCpx]->MaxYValue(), -c.series[kSecAxisCpx]->MinYValue());
    EXPECT_TRUE(Key(c, Qt::Key_W));
    ASSERT_TRUE(c.FrameDrawn());
    EXPECT_GT(c.series[kSecAxisCwx]->Count(), 0);
    EXPECT_TRUE(c.axes[kSecAxisCwx]->Visible());
    EXPECT_EQ(c.Layout().Axes[static_cast<std::size_t>(SecWasteAxis(2))].Caption, "4'-");
    // Main curves: position 0 ("+") from the positive channel, its spark upright.
    EXPECT_GT(c.series[kSecAxisCpx]->MaxYValue(), 5);
    QApplication::processEvents();
    const QImage img = c.chMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveShot(c, "secondary-chart-dis-waste.png");
    const QRgb waste = Rgb(SecWasteColour(3));
    int found = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) found += img.pixel(x, y) == waste;
    EXPECT_GT(found, 50);
}

// During a live diagnosis a frame whose samples the analysis' buffers still hold is drawn
// from them; the same frame unpacked from the record draws the same points. (The engine
// releases its samples soon after the chain passes them, so the buffers are refilled here
// with the frame's samples, placed as the engine places them.)
TEST(SecChartLive, TheBufferFetchEqualsTheUnpackedOne) {
    SecondaryIgnition p;
    p.Seconds = 2;
    test::TSecRecord rec(MakeSecondaryIgnition(p), 1e6);
    ASSERT_TRUE(rec.Ok());
    TResultList list;
    TSignalSource current = rec.Source();
    current.Header.Samples = 0;
    current.Header.Packets = 0;
    bool running = false;
    TSecDriverHooks d;
    d.CurrentSignal = [&] { return current; };
    d.RegistrationRunning = [&] { return running; };
    TSecHooks h;
    h.Now = [] { return std::string("12:00:00"); };
    h.RegistrationBusy = [&] { return running; };
    h.StartRegistration = [&] { return running = true; };
    h.CurrentSamples = [&] { return std::int64_t{current.Header.Samples}; };
    TSecAnalysis a(list, d, h);
    a.Engine().BufferElements = 1 << 22;
    rec.SetUp(a.Engine());
    a.Engine().Input.CalcAvail = 0;
    a.Engine().Input.OwnHeader = rec.Header();
    ASSERT_TRUE(a.Engine().CalcClick(true, false));
    TReplaySource replay(rec.Source());
    current = replay.Grown(1500000);
    a.CalcLiveStep();
    ASSERT_GT(a.Engine().Prm.Results.FrameCount, 1);
    TSecWork& w = a.Engine().Prm.Work;
    ASSERT_TRUE(w.RawNeg.Reserved());
    const int last = static_cast<int>(a.Engine().Prm.Results.FrameCount);
    const TSecFrame& f = a.Engine().Prm.Results.Frames.back();
    // The frame's samples with a margin, at an element base that is not the record's start.
    const std::int64_t from = f.WinStart[0] - 777, to = f.WinEnd[3] + 555;
    ASSERT_LE(to - from, w.Committed);
    TUnpackPrm u = w.Unpack;
    u.First = from;
    u.End = to;
    u.Buffers.fill(nullptr);
    u.SyncBuffer = nullptr;
    u.Wanted.fill(0);
    u.Wanted[0] = 1;
    TUnpackResult r;
    ASSERT_TRUE(Unpack(w.Source, u, r));
    ASSERT_EQ(r.Count, to - from);
    std::copy(r.Values[0].begin(), r.Values[0].end(), reinterpret_cast<double*>(w.RawNeg.Data()));
    w.BaseIndex = from;
    w.KeptBase = 0;
    w.WritePos = to - from;

    TSecMainChart c;
    c.resize(800, 400);
    c.SetAnalysis(&a);  // draws the newest frame
    ASSERT_EQ(c.cscbMain->FrameCurrent(), last);
    ASSERT_TRUE(c.FrameDrawn());
    const int fetches = c.BufferFetches();
    EXPECT_EQ(fetches, 1);
    const auto points = [&] {
        std::vector<double> v;
        const TFastLineSeries& s = *c.series[kSecAxisCpx];
        for (int i = 0; i < s.Count(); ++i) v.push_back(s.YValues[i]);
        return v;
    };
    const std::vector<double> live = points();
    // One sample less held: the record is unpacked instead.
    w.WritePos -= 556;
    c.ShowFrameNumber(last);
    ASSERT_TRUE(c.FrameDrawn());
    EXPECT_EQ(c.BufferFetches(), fetches);
    EXPECT_EQ(points(), live);
    EXPECT_GT(live.size(), 1000u);
}

TEST(SecChartAlone, WithoutAResult) {
    TSecMainChart c;
    c.resize(800, 400);
    double x = 10;
    EXPECT_TRUE(std::isnan(c.MapChartX(x)));
    EXPECT_EQ(x, 10);
    EXPECT_TRUE(c.cscbMain->Model().FixedRange);
    EXPECT_DOUBLE_EQ(c.cscbMain->Model().DataMin, -90);
    EXPECT_EQ(c.lbRPM->text(), QString("-   "));
    EXPECT_DOUBLE_EQ(c.axes[0]->Minimum(), -20);
    EXPECT_DOUBLE_EQ(c.axes[0]->Shift(), 0.875);
}

}  // namespace
}  // namespace vx
