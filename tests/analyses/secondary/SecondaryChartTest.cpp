// The secondary main chart offscreen with an analysis of the simulator's ignition record:
// the parade draws each slot in its cylinder's colour inside its band, the view keys and
// buttons lay out without redrawing what needs no redraw, the last cylinder tick stays, the
// frame keys and the bar's frame buttons step frames, and a fetch that fails leaves nothing
// stale. The pictures of the four views are kept in test-output/.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "analyses/common/ReplaySource.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecSettings.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Unpack.h"
#include "platform/IniFile.h"
#include "tests/analyses/secondary/SecondaryFileCalc.h"
#include "tests/analyses/secondary/SecondaryFixture.h"
#include "tests/platform/TempDir.h"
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
        a = std::make_unique<TSecAnalysis>(list);
        a->Engine().BufferElements = 1 << 22;
        rec->SetUp(a->Engine());
        test::RunRecord(*a);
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
        EXPECT_NEAR(chart->BoxLeft(i),
                    PixelX(chart->SlotOffsets()[static_cast<std::size_t>(i)]) + 2, 1);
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

    // In the compact parade the labels and markers read true degrees, written as degrees.
    const TSecSlotScale s = chart->SlotScales()[1];
    double x = (s.X0 + s.X1) / 2;
    const std::string label = chart->cscbMain->Model().AxisLabelText(x);
    EXPECT_FALSE(std::isnan(chart->MapChartX(x)));
    EXPECT_NEAR(x, (s.Deg0 + s.Deg1) / 2, 1e-6);
    EXPECT_EQ(label, chart->FormatDegrees(x, false));
    EXPECT_NE(label.find("°"), std::string::npos) << label;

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
    for (int j = 1; j < 4; ++j)
        QTest::mouseClick(chart->cbCylinders[static_cast<std::size_t>(j)], Qt::LeftButton);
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

    // The bar's frame buttons page through the frames as the keys do.
    shownFrames.clear();
    const auto click = [this](TBarChild b) {
        QWidget* w = chart->cscbMain->Child(b);
        EXPECT_TRUE(w->isEnabled()) << b;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    };
    EXPECT_FALSE(chart->cscbMain->Child(bcPrev)->isEnabled());
    click(bcNext);
    click(bcLast);
    click(bcPrev);
    click(bcFirst);
    EXPECT_EQ(shownFrames, (std::vector<int>{2, count, count - 1, 1}));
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
    TSecAnalysis a(list);
    a.Engine().BufferElements = 1 << 22;
    rec.SetUp(a.Engine(), true);
    a.Engine().Input.Settings.Polarity = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    test::RunRecord(a);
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
    TSecAnalysis a(list);
    a.Engine().BufferElements = 1 << 22;
    rec.SetUp(a.Engine());
    a.Engine().Input.CalcAvail = 0;
    a.Engine().Input.OwnHeader = rec.Header();
    ASSERT_TRUE(a.Prepare(a.Engine().Input).Result.Going);
    a.Begin({current});
    TReplaySource replay(rec.Source());
    current = replay.Grown(1500000);
    a.Feed({current});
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

// A box height from a workspace or "Vexor4.ini" is limited while it is still the number
// read: far beyond the int range it is the largest height, far below it the smallest, and
// what is not a finite number keeps the chart's own.
TEST(SecChartAlone, BoxHeightsFarOutOfRangeTakeTheNearestLimit) {
    TSecMainChart fresh;
    const int own = fresh.boxes[0]->Height;
    const struct {
        const char* Value;
        int Height;
    } cases[] = {{"1e308", 40}, {"1,7E308", 40}, {"3e9", 40},  {"-1e308", 10},
                 {"-3e9", 10},  {"NaN", own},    {"inf", own}, {"-inf", own}};
    for (const auto& c : cases) {
        IniFile ini;
        ini.LoadFromText(std::string("[Sec]\r\n") + SecBoxName(0) + ".Height=" + c.Value + "\r\n");
        TSecWindowSettings s;
        ReadSecSettings(ini, s);
        TSecMainChart chart;
        chart.ApplyState(s.Chart);
        EXPECT_EQ(chart.boxes[0]->Height, c.Height) << c.Value;
    }
}

// A short fuzz run of the boxes' heights as a workspace holds them: values that bite on
// random boxes, applied one after the other to one chart; every box keeps to its limits.
TEST(SecChartAlone, ShortFuzzRunOfBoxHeights) {
    const char* const values[] = {"1e308",  "-1e308", "NaN", "inf", "2147483648", "-2147483649",
                                  "1E-300", "25",     "x",   "",    "40,5",       "9,99"};
    std::mt19937_64 rng(59);
    TSecMainChart chart;
    for (int i = 0; i < 200 && !HasFailure(); ++i) {
        std::string text = "[Sec]\r\n";
        for (int k = 0; k < 4; ++k)
            text += SecBoxName(static_cast<int>(rng() % kSecBoxCount)) +
                    ".Height=" + values[rng() % std::size(values)] + "\r\n";
        IniFile ini;
        ini.LoadFromText(text);
        TSecWindowSettings s;
        ReadSecSettings(ini, s);
        chart.ApplyState(s.Chart);
        for (int b = 0; b < kSecBoxCount; ++b) {
            const int h = chart.boxes[static_cast<std::size_t>(b)]->Height;
            EXPECT_TRUE(h >= 10 && h <= 40) << text << " box " << b << ": " << h;
        }
    }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The markers report their positions once after a new frame's first paint and whenever they
// move; a double click on one hands both positions on; the read-out times follow the slot
// under the position (raster and overlay: the first drawn slot); the copy items follow the
// selection tool.
TEST_F(SecChart, MarkersReportAndJumpAndTheSelectionCopies) {
    std::vector<std::pair<double, double>> moved;
    std::vector<std::array<double, 3>> clicked;
    chart->MarkersChanged = [&](double x1, double x2) { moved.push_back({x1, x2}); };
    chart->MarkerDblClick = [&](int m, double x1, double x2) {
        clicked.push_back({double(m), x1, x2});
    };
    chart->ShowFrameNumber(3);
    chart->chMain->grab();
    ASSERT_FALSE(moved.empty());
    EXPECT_DOUBLE_EQ(moved.back().first, chart->mrtxM1->Value());
    EXPECT_DOUBLE_EQ(moved.back().second, chart->mrtxM2->Value());
    const std::size_t reported = moved.size();
    chart->chMain->grab();
    EXPECT_EQ(moved.size(), reported) << "once per frame";
    chart->mrtxM1->ChangeValue(chart->mrtxM1->Value() + 5);
    EXPECT_EQ(moved.size(), reported + 1);

    const TRect r = chart->chMain->ChartRect();
    // The chart reads a double click's place from the cursor.
    const QPoint at(chart->mrtxM2->MarkerPos(), (r.Top + r.Bottom) / 2);
    QCursor::setPos(chart->chMain->mapToGlobal(at));
    QTest::mouseMove(chart->chMain, at);
    QTest::mouseDClick(chart->chMain, Qt::LeftButton, {}, at);
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0][0], 2);
    // Both positions as the markers stand (within a pixel: a paint puts them on pixels).
    const double pixel = 720.0 / r.Width();
    EXPECT_NEAR(clicked[0][1], chart->mrtxM1->Value(), pixel);
    EXPECT_NEAR(clicked[0][2], chart->mrtxM2->Value(), pixel);

    // Times: the slot under the position in the parade, the first slot in the raster.
    for (int view : {svParade, svRaster}) {
        chart->ChangeViewMode(view);
        const TSecSlotScale& s = chart->SlotScales()[view == svParade ? 2 : 0];
        ASSERT_TRUE(s.Valid);
        const double t = chart->MarkerTime((s.X0 + s.X1) / 2);
        EXPECT_NEAR(t, (s.Time0 + s.Time1) / 2, 1e-9) << view;
    }

    EXPECT_FALSE(chart->HasSelection());
    const double lo = chart->cscbMain->Model().DataMin, hi = chart->cscbMain->Model().DataMax;
    chart->stxMain->SetSelection(true, lo + (hi - lo) / 4, lo + (hi - lo) / 2);
    EXPECT_TRUE(chart->HasSelection());
    QApplication::clipboard()->clear();
    chart->CopySelection(2);
    const QStringList rows = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    EXPECT_GT(rows.size(), 10) << "a header and the selected points";
    chart->stxMain->SetSelected(false);
    EXPECT_FALSE(chart->HasSelection());

    chart->SetMarkerCells({"A1=1", "A2=2", "@DA=1", "T1=-", "T2=-", "@DT=-"});
    TGridBoxCell cell;
    ASSERT_TRUE(chart->MarkerPosBox->GetCell(0, 2, cell));
    EXPECT_EQ(cell.Text, "@DA=1");
    ASSERT_TRUE(chart->MarkerPosBox->GetCell(1, 0, cell));
    EXPECT_EQ(cell.Text, "T1=-");
    bool shown = false;
    chart->MarkerBoxVisibleChanged = [&](bool v) { shown = v; };
    chart->MarkerPosBox->SetVisible(true);
    EXPECT_TRUE(shown);
}

// The chart's workspace keys go into the section under their components' names and come
// back into a fresh chart; unreadable values keep what the chart has.
TEST_F(SecChart, WorkspaceKeysCarryTheComponentsNamesThroughTheSection) {
    chart->axes[3]->SetMinMax(-7.5, 12.25);
    chart->axes[3]->SetSDS(0.5, 0.25, 0.75);
    chart->axes[15]->SetVisibleLabel(false);
    chart->boxes[13]->SetHeight(25);
    TScrollBarModel& bar = chart->cscbMain->Model();
    bar.SetGridStatic(true);
    bar.SetGridIncAuto(false);
    bar.SetGridInc(30);
    bar.FrameDelay = 250;
    TSecWindowSettings s;
    s.Chart = chart->State();
    IniFile ini("");
    WriteSecSettings(ini, s);
    const struct {
        const char* Key;
        const char* Value;
    } written[] = {{"actxCp3.Minimum", "-7,5"}, {"actxCp3.Maximum", "12,25"},
                   {"actxCp3.Scale", "0,75"},   {"actxCw2.VisibleLabel", "0"},
                   {"btxCw2.Height", "25"},     {"cscbMain.GridStatic", "1"},
                   {"cscbMain.GridInc", "30"},  {"cscbMain.FrameDelay", "250"}};
    for (const auto& w : written) EXPECT_EQ(ini.ReadString("Sec", w.Key, "?"), w.Value) << w.Key;

    TSecWindowSettings back;
    ReadSecSettings(ini, back);
    TSecMainChart other;
    other.ApplyState(back.Chart);
    EXPECT_DOUBLE_EQ(other.axes[3]->Minimum(), -7.5);
    EXPECT_DOUBLE_EQ(other.axes[3]->Maximum(), 12.25);
    EXPECT_DOUBLE_EQ(other.axes[3]->Scale(), 0.75);
    EXPECT_FALSE(other.axes[15]->VisibleLabel());
    EXPECT_EQ(other.boxes[13]->Height, 25);
    EXPECT_TRUE(other.cscbMain->Model().GridStatic());
    EXPECT_DOUBLE_EQ(other.cscbMain->Model().GridInc(), 30);
    EXPECT_EQ(other.cscbMain->Model().FrameDelay, 250);
    EXPECT_EQ(other.State().Keys, s.Chart.Keys);

    // Damaged values keep the chart's own.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"actxCp3.Minimum", "abc"},
                                                          {"actxCp3.Maximum", "-100"},
                                                          {"cscbMain.FrameDelay", "-5"},
                                                          {"btxCw2.Height", "x"},
                                                          {"actxCp3.Scale", "0"}}) {
        TSecChartState damaged = back.Chart;
        damaged.Keys[key] = value;
        TSecMainChart c;
        c.ApplyState(back.Chart);
        c.ApplyState(damaged);
        EXPECT_EQ(c.State().Keys, s.Chart.Keys) << key << "=" << value;
    }
}

// The sequential mode's panel shows the firing order with the marker under the current
// cylinder and the timer in red (absence) or green (presence).
TEST(SecChartAlone, TheSequentialPanelShowsTheAnalysisModel) {
    TSecMainChart c;
    c.resize(800, 400);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    TSecSettings s;
    s.CylinderCount = 4;
    s.FiringOrder = {1, 3, 4, 2};
    TContiguousPanel p;
    c.LayoutContiguous(p, s);
    EXPECT_EQ(p.OrderText, "1  3  4  2");
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(p.MarkerX[static_cast<std::size_t>(i)],
                  p.MarkerX[static_cast<std::size_t>(i + 1)]);
    EXPECT_GT(p.MarkerX[0], 300) << "the order is centred in the chart's width";
    EXPECT_FALSE(c.pnContiguous->isVisible());
    for (bool green : {false, true}) {
        p.Visible = true;
        p.MarkerText = "4";
        p.MarkerLeft = p.MarkerX[2];
        p.TimeCaption = green ? "Время присутствия сигнала  " : "Время отсутствия сигнала  ";
        p.TimerText = "3 сек  из  10 сек";
        p.Green = green;
        c.ShowContiguous(p);
        QApplication::processEvents();
        ASSERT_TRUE(c.pnContiguous->isVisible());
        EXPECT_EQ(c.lbContiguousCylinderOrder->text(), QString("1  3  4  2"));
        EXPECT_EQ(c.lbContiguousCylinderMarker->text(), QString("4"));
        EXPECT_EQ(c.lbContiguousCylinderMarker->x(), p.MarkerX[2]);
        EXPECT_EQ(c.lbContiguousTimer->palette().color(QPalette::WindowText),
                  green ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0));
        SaveShot(c, green ? "secondary-chart-sequential-presence.png"
                          : "secondary-chart-sequential-absence.png");
    }
    p.Visible = false;
    c.ShowContiguous(p);
    EXPECT_FALSE(c.pnContiguous->isVisible());
}

// The same record saved by the program's writer and analysed again from the file: every
// frame shown draws the same pixels in each view.
TEST(SecChartFile, ASavedRecordReopenedDrawsTheSamePixels) {
    const std::vector<std::string_view> preset{
        "secondary", "--sim", "--signal 0=secondary", "--rate", "1000000", "--seconds", "3"};
    test::TSecFileCalc first;
    ASSERT_EQ(first.Run(preset), "");
    const std::string bytes = first.SavedBytes();
    ASSERT_FALSE(bytes.empty());
    test::TempDir dir;
    const std::string path = dir / "вторичка.vx4";
    test::TempDir::WriteBytes(path, bytes);
    test::TSecFileCalc again;
    ASSERT_EQ(again.Run({"secondary", path}), "");
    const auto count = first.A->Engine().Prm.Results.FrameCount;
    ASSERT_GT(count, 3);
    ASSERT_EQ(again.A->Engine().Prm.Results.FrameCount, count);

    TSecMainChart a, b;
    for (TSecMainChart* c : {&a, &b}) {
        c->resize(900, 480);
        c->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c));
    }
    a.SetAnalysis(first.A.get());
    b.SetAnalysis(again.A.get());
    for (int view = svParade; view <= svOverlay; ++view)
        for (int frame : {1, static_cast<int>(count / 2), static_cast<int>(count)}) {
            SCOPED_TRACE(testing::Message() << "view " << view << " frame " << frame);
            for (TSecMainChart* c : {&a, &b}) {
                c->ChangeViewMode(view);
                c->ShowFrameNumber(frame);
                ASSERT_TRUE(c->FrameDrawn());
            }
            QApplication::processEvents();
            const QImage x = a.chMain->grab().toImage(), y = b.chMain->grab().toImage();
            EXPECT_EQ(x, y);
            if (view == svParade && frame == 1) SaveShot(b, "secondary-chart-reopened.png");
        }
}

}  // namespace
}  // namespace vx
