// The secondary window's statistics side on a screen (offscreen): an analysis of a
// generated record with misfires fills the five panels, the cycle-time page and the pie;
// keys, the misfire reset, the storage unit, double clicks, the panels' layout and the
// workspace keys; screenshots with pixel probes.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "app/StatPanel.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/PieSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/analyses/secondary/SecondaryFixture.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
}

QColor Q(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool Key(TSecStatSide& side, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    return side.HandleKey(&ev);
}

// A 4-cylinder record of 5 s at 1000 rpm with a stretched interval and a dropped spark, analysed
// as a recorded signal.
struct TStatRun {
    TResultList List;
    std::unique_ptr<test::TSecRecord> Rec;
    std::unique_ptr<TSecAnalysis> A;
    TSecStatSide* Side = nullptr;

    void Run(TSecStatSide& side) {
        Side = &side;
        SecondaryIgnition p;
        p.Seconds = 5;
        p.Rpm = 1000;
        p.StretchedSpark = 30;
        p.Stretch = 0.12;
        p.Dropped = {60};
        Rec = std::make_unique<test::TSecRecord>(MakeSecondaryIgnition(p), 1e6);
        ASSERT_TRUE(Rec->Ok());
        A = std::make_unique<TSecAnalysis>(List);
        A->StatOptions.FailRpmIdle = true;
        A->StorageUnit = static_cast<TStorageUnit>(Side->State().StorageUnit);
        A->Engine().BufferElements = 1 << 22;
        Rec->SetUp(A->Engine());
        test::RunRecord(*A);
        ASSERT_EQ(A->Engine().HasResults, 1);
        ASSERT_GT(A->Engine().Prm.Results.FrameCount, 30);
        side.SetAnalysis(A.get());
    }
    const TSecStatistics& St() const { return A->Stats; }
    std::int64_t Frames() const { return A->Engine().Prm.Results.FrameCount; }
};

class SecStatSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(420, 760);
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        side = new TSecStatSide(host.get(), timers);
        layout->addWidget(side);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        QApplication::processEvents();
    }
    void TearDown() override { host.reset(); }

    TManualTimers timers;
    std::unique_ptr<QWidget> host;
    TSecStatSide* side = nullptr;
    TStatRun run;
};

TEST_F(SecStatSideTest, ACalcFillsBarsHistoriesPageAndPie) {
    run.Run(*side);
    const TSecStatistics& st = run.St();
    for (int p = 0; p < kSecStatPanels; ++p) {
        SCOPED_TRACE(p);
        TChart* bars = side->BarChart(p);
        ASSERT_EQ(bars->Series(0)->Count(), 4);
        for (int j = 0; j < 4; ++j) {
            const auto s = static_cast<std::size_t>(j);
            if (p < 4) {
                const TSecBar& b = st.Bars[static_cast<std::size_t>(p)][s];
                ASSERT_TRUE(b.Valid);
                EXPECT_DOUBLE_EQ(bars->Series(0)->YValues.Value(j), b.Min);
                EXPECT_DOUBLE_EQ(bars->Series(1)->YValues.Value(j), b.Mean - b.Min);
                EXPECT_DOUBLE_EQ(bars->Series(2)->YValues.Value(j), b.Max - b.Mean);
            } else {
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(bars->Series(k)->YValues.Value(j),
                              static_cast<double>(st.MisfireBars[static_cast<std::size_t>(k)][s]));
            }
            EXPECT_EQ(side->LineChart(p)->Series(j)->Count(),
                      static_cast<int>(st.Lines[static_cast<std::size_t>(p)][s].size()));
        }
        // The history's rpm line: one point a frame.
        EXPECT_EQ(side->LineChart(p)->Series(kSecSlots)->Count(), run.Frames());
    }
    std::int64_t misfires = 0;
    for (const auto& cls : st.MisfireBars)
        for (std::int64_t v : cls) misfires += v;
    EXPECT_GT(misfires, 0);
    // The page: the deviation series and the speed.
    EXPECT_EQ(side->StatRpmChart()->Series(kSecSlots)->Count(),
              static_cast<int>(st.StatD[0].size()));
    // The pie of all frames: the unevenness shares when none is 0.
    TChartSeries* pie = side->PieChart()->Series(0);
    ASSERT_EQ(pie->Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pie->YValues.Value(i), st.Unevenness[static_cast<std::size_t>(i)]);
        EXPECT_EQ(pie->ValueColor(i), CylinderColour(i == 0 ? 1 : i == 1 ? 3 : i == 2 ? 4 : 2));
    }
    // A second fill adds nothing twice.
    side->ResultsChanged();
    EXPECT_EQ(side->LineChart(0)->Series(kSecSlots)->Count(), run.Frames());

    // Pixels: each bar's lower part in the darkened cylinder colour; the uniform colours
    // with H.
    const auto probe = [&](bool uniform) {
        TChart* c = side->BarChart(0);
        QApplication::processEvents();
        const QImage img = c->grab().toImage();
        for (int j = 0; j < 4; ++j) {
            const TSecBar& b = st.Bars[0][static_cast<std::size_t>(j)];
            const int x = c->BottomAxis()->CalcXPosValue(j);
            const int y = c->LeftAxis()->CalcYPosValue(b.Min / 2);
            const TColor want =
                BarColor(bkMin, CylinderColour(std::array{1, 3, 4, 2}[static_cast<std::size_t>(j)]),
                         uniform);
            EXPECT_EQ(img.pixelColor(x, y), Q(want)) << j << (uniform ? " uniform" : "");
        }
    };
    probe(false);
    SaveShot(*side, "secondary-stat-bars.png");
    ASSERT_TRUE(Key(*side, Qt::Key_H));
    probe(true);
    ASSERT_TRUE(Key(*side, Qt::Key_H));

    // Histories with rpm, the page and the pie.
    ASSERT_TRUE(Key(*side, Qt::Key_L));
    ASSERT_TRUE(Key(*side, Qt::Key_F));
    QApplication::processEvents();
    SaveShot(*side, "secondary-stat-histories.png");
    // The shell's chart host with a stand-in for the main chart (the host owns it).
    auto area = std::make_unique<QWidget>();
    area->resize(700, 400);
    auto* chart = new QWidget(area.get());
    side->PlaceStatistics(chart, area.get());
    ASSERT_TRUE(Key(*side, Qt::Key_Q));
    EXPECT_TRUE(side->StatisticsShown());
    EXPECT_TRUE(side->Page()->isVisibleTo(area.get()));
    auto* tabs = area->findChild<QTabWidget*>("pcStat");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("Статистика"));
    tabs->setCurrentIndex(1);
    area->show();
    QApplication::processEvents();
    SaveShot(*side->Page(), "secondary-stat-cycletime.png");
    // The misfire threshold across the chart at its row of the deviation axis.
    {
        TChart* c = side->StatRpmChart();
        const QImage img = c->grab().toImage();
        TChartAxis* devi = c->CustomAxis(1);
        const int y = devi->CalcYPosValue(run.A->StatOptions.FailCycleTime * 100);
        for (double at : {12.0, 20.0, 33.0})
            EXPECT_EQ(img.pixelColor(c->BottomAxis()->CalcXPosValue(at), y),
                      Q(BlendColors(devi->AxisPen.Color, c->Color(), 33)))
                << at;
    }
    // The page's buttons: the pie instead of the rpm chart.
    QTest::mouseClick(side->PageButton(1), Qt::LeftButton);
    EXPECT_TRUE(side->PageButton(1)->isChecked());
    EXPECT_FALSE(side->PageButton(0)->isChecked());
    EXPECT_EQ(side->State().Keys["btStatPie"], "1");
    QApplication::processEvents();
    SaveShot(*side->Page(), "secondary-stat-pie.png");
    // Each slice's mid-point ring (a quarter of the way out from the centre, off the
    // label) in its cylinder's colour.
    {
        TChart* c = side->PieChart();
        const QImage img = c->grab().toImage();
        const TRect r = static_cast<TPieSeries*>(pie)->PieRect();
        const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
        const double radius = (r.Right - r.Left) / 2.0;
        double total = 0, angle = 0;
        for (int i = 0; i < 4; ++i) total += pie->YValues.Value(i);
        for (int i = 0; i < 4; ++i) {
            const double sweep = 360 * pie->YValues.Value(i) / total;
            const double mid = (angle + sweep / 2) * 3.14159265358979 / 180;
            angle += sweep;
            const int x = static_cast<int>(cx + radius * 0.85 * std::cos(mid));
            const int y = static_cast<int>(cy - radius * 0.85 * std::sin(mid));
            EXPECT_EQ(img.pixelColor(x, y), Q(pie->ValueColor(i))) << i;
        }
    }
    // Beside the chart after a right click's toggle, then away again.
    side->ToggleStatViewMode();
    EXPECT_NE(area->findChild<QWidget*>("spStat"), nullptr);
    EXPECT_EQ(area->findChild<QWidget*>("pcStat"), nullptr);
    // A right click on the pie button: the current frame's pie; its labels carry "'".
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(3, 3));
    QApplication::sendEvent(side->PageButton(1), &menu);
    EXPECT_EQ(side->State().Keys["StatPieFrame"], "1");
    side->SetCurrentFrame(static_cast<int>(run.Frames() / 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pie->YValues.Value(i), side->FramePie()[static_cast<std::size_t>(i)]);
    // The time, deviation and misfire groups hide with their buttons.
    QTest::mouseClick(side->PageButton(2), Qt::LeftButton);
    EXPECT_FALSE(side->StatRpmChart()->Series(0)->Active());
    EXPECT_EQ(side->State().Keys["btStatCycleTime"], "0");
    ASSERT_TRUE(Key(*side, Qt::Key_Q));
    EXPECT_FALSE(side->StatisticsShown());
    EXPECT_EQ(side->Page()->parentWidget(), side);
    EXPECT_EQ(chart->parentWidget(), area.get());
}

// One lead at a time: the sequential mode keeps a bar per cylinder (the frames fill their own
// cylinder's bar as the probe moves on); only the single-cylinder mode shows one bar, labelled
// with the chosen cylinder. The record: one lead, a pull after 5 s, then the next lead; the
// probe starts on the chosen cylinder (3) and moves on to 4.
TEST_F(SecStatSideTest, TheSequentialModeKeepsABarPerCylinderAndTheSingleModeOne) {
    const SecondaryIgnition p = test::OneLeadThenAPull();
    const test::TSecRecord rec(MakeSecondaryIgnition(p), p.Rate);
    ASSERT_TRUE(rec.Ok());
    struct TCase {
        std::uint8_t Mode;
        std::vector<std::string> Labels;
        std::vector<bool> Filled;
    };
    const TCase cases[] = {
        {kSecModeSequential, {"1", "3", "4", "2"}, {false, true, true, false}},
        {kSecModeSingle, {"3"}, {true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        TResultList list;
        TSecAnalysis a(list);
        TSecEngine& e = a.Engine();
        rec.SetUp(e);
        e.Input.Settings.Mode = c.Mode;
        e.Input.Settings.TriggerIndex = 1;  // cylinder 3 in 1-3-4-2
        e.Input.Options.TimeContShow = 1;
        e.Input.Options.TimeAbsence = 2;
        e.Input.Options.TimePresence = 1;
        test::RunRecord(a);
        ASSERT_EQ(e.Prm.Work.CalcError, 0);
        ASSERT_GT(e.Prm.Results.FrameCount, 20);
        side->SetAnalysis(&a);
        for (int panel = 0; panel < kSecStatPanels; ++panel) {
            SCOPED_TRACE(panel);
            TChartSeries* bars = side->BarChart(panel)->Series(0);
            ASSERT_EQ(bars->Count(), static_cast<int>(c.Labels.size()));
            for (int j = 0; j < bars->Count(); ++j) {
                const auto k = static_cast<std::size_t>(j);
                EXPECT_EQ(bars->XLabel(j), c.Labels[k]);
                if (panel == 4) continue;  // misfires: none in either mode
                double total = 0;
                for (int s = 0; s < 3; ++s)
                    total += side->BarChart(panel)->Series(s)->YValues.Value(j);
                EXPECT_EQ(total != 0, c.Filled[k]) << j;
            }
        }
        side->SetAnalysis(nullptr);  // the analysis ends with this case
    }
}

TEST_F(SecStatSideTest, MisfireResetUnitSwitchAndDoubleClicks) {
    run.Run(*side);
    const TSecStatistics& st = run.St();
    // Z: misfire lines and bars cleared, the other panels kept.
    const int breakdown = side->LineChart(0)->Series(0)->Count();
    ASSERT_TRUE(Key(*side, Qt::Key_Z));
    for (int s = 0; s < kSecSlots; ++s)
        EXPECT_EQ(side->LineChart(spMisfire)->Series(s)->Count(), 0);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(side->BarChart(spMisfire)->Series(k)->YValues.Value(j), 0);
    EXPECT_EQ(side->LineChart(0)->Series(0)->Count(), breakdown);
    // A later fill brings no misfire back that was cleared.
    side->ResultsChanged();
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(side->BarChart(spMisfire)->Series(k)->YValues.Value(j), 0);

    // A unit switch refills the storage panel alone, in the new unit.
    int refills = 0;
    side->StorageUnitChanged = [&] {
        ++refills;
        run.A->StorageUnit = static_cast<TStorageUnit>(side->State().StorageUnit);
        run.A->FillStatistics(true);
    };
    ASSERT_FALSE(st.Lines[spStorage][0].empty());
    ASSERT_GT(side->LineChart(spBurnTime)->Series(0)->Count(), 0);
    const double burnBefore = side->LineChart(spBurnTime)->Series(0)->YValues.Value(0);
    const double msBefore = side->LineChart(spStorage)->Series(0)->YValues.Value(0);
    ASSERT_TRUE(Key(*side, Qt::Key_D));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(side->LineChart(spStorage)->Series(0)->Count(),
              static_cast<int>(st.Lines[spStorage][0].size()));
    EXPECT_EQ(side->LineChart(spStorage)->Series(0)->YValues.Value(0), st.Lines[spStorage][0][0].Y);
    EXPECT_NE(side->LineChart(spStorage)->Series(0)->YValues.Value(0), msBefore);
    EXPECT_EQ(side->LineChart(spBurnTime)->Series(0)->YValues.Value(0), burnBefore);
    EXPECT_EQ(side->BarChart(spStorage)->Series(0)->YValues.Value(0), st.Bars[spStorage][0].Min);
    ASSERT_TRUE(Key(*side, Qt::Key_D));  // the same unit again: nothing
    EXPECT_EQ(refills, 1);

    // Double clicks on a history chart: inside 1..frames the frame, outside nothing.
    ASSERT_TRUE(Key(*side, Qt::Key_L));
    std::vector<int> shown;
    side->ShowFrame = [&](int f) { shown.push_back(f); };
    TChart* line = side->LineChart(0);
    side->LineBar(0)->Model().SetView(-20, 30);
    QApplication::processEvents();
    line->grab();
    const int y = line->height() / 2;
    QTest::mouseDClick(line, Qt::LeftButton, {}, {line->BottomAxis()->CalcXPosValue(-10), y});
    EXPECT_TRUE(shown.empty());
    QTest::mouseDClick(line, Qt::LeftButton, {}, {line->BottomAxis()->CalcXPosValue(7), y});
    EXPECT_EQ(shown, std::vector<int>{7});
    side->LineBar(0)->Model().SetView(run.Frames() - 5, run.Frames() + 20);
    QApplication::processEvents();
    line->grab();
    QTest::mouseDClick(
        line, Qt::LeftButton, {},
        {line->BottomAxis()->CalcXPosValue(static_cast<double>(run.Frames() + 10)), y});
    EXPECT_EQ(shown.size(), 1u);

    // The page's markers: the speed under them, and a double click shows the clicked
    // marker's frame and marks both cycles in the oscilloscope, the clicked one first.
    const TSecResults& res = run.A->Engine().Prm.Results;
    side->StatMarker(0)->SetValue(3.0);   // frame 3, slot 0
    side->StatMarker(1)->SetValue(5.55);  // frame 5, slot 2
    side->ChangeStatMarkerPos();
    for (const std::string& t : side->StatMarkerTexts()) EXPECT_NE(t, "-");
    std::vector<double> times;
    side->ShowInOscilloscope = [&](double a, double b) { times = {a, b}; };
    shown.clear();
    side->DblClickStatMarker(1);
    EXPECT_EQ(shown, std::vector<int>{5});
    const double rate = run.A->Engine().Prm.Work.ResultHeader.Rate;
    const auto at = [&](int frame, int slot) {
        const std::int64_t c = res.Frames[static_cast<std::size_t>(frame - 1)]
                                   .CycleIndex[static_cast<std::size_t>(slot)];
        return static_cast<double>(res.Cycles[static_cast<std::size_t>(c)].Position) / rate;
    };
    EXPECT_EQ(times, (std::vector<double>{at(5, 2), at(3, 0)}));
    // A marker outside the frames does nothing.
    side->StatMarker(0)->SetValue(static_cast<double>(run.Frames() + 3));
    shown.clear();
    times.clear();
    side->DblClickStatMarker(0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(times.empty());
    // No result: no speed under the markers.
    side->ResultsCleared();
    side->ChangeStatMarkerPos();
    EXPECT_EQ(side->StatMarkerTexts()[2], "-");
}

TEST_F(SecStatSideTest, KeysPanelsAndWorkspace) {
    run.Run(*side);
    const struct {
        int Key;
        std::function<bool()> Check;
    } keys[] = {
        {Qt::Key_L, [&] { return side->State().LineChart; }},
        {Qt::Key_B, [&] { return !side->State().LineChart; }},
        {Qt::Key_A, [&] { return side->State().AutoScale; }},
        {Qt::Key_S, [&] { return side->State().SynchroScroll; }},
        {Qt::Key_T, [&] { return side->State().AxisLabel; }},
        {Qt::Key_V, [&] { return side->State().BarAvrValue; }},
        {Qt::Key_F, [&] { return side->State().Rpm; }},
        {Qt::Key_P, [&] { return side->State().StorageUnit == 2; }},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Key);
        EXPECT_TRUE(Key(*side, k.Key));
        EXPECT_TRUE(k.Check());
    }
    EXPECT_FALSE(Key(*side, Qt::Key_X));
    bool closed = false;
    side->SideClosed = [&](bool c) { closed = c; };
    EXPECT_TRUE(Key(*side, Qt::Key_F12));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Key(*side, Qt::Key_F12));
    EXPECT_FALSE(closed);
    // Synchronous scrolling: one history bar's view moves the others.
    side->LineBar(2)->Model().SetView(5, 25);
    EXPECT_DOUBLE_EQ(side->LineBar(0)->Model().ViewMin, 5);
    EXPECT_DOUBLE_EQ(side->LineBar(4)->Model().ViewMax, 25);

    // The panels: close one, maximise another; J aligns; the closed panel shows its
    // caption only.
    TStatPanelLayout& layout = side->Panels().Layout();
    QTest::mouseClick(side->Panels().Panels()[1].CloseButton, Qt::LeftButton);
    EXPECT_TRUE(layout.Panels[1].Closed);
    EXPECT_EQ(side->Panels().Panels()[1].Panel->height(), 21);
    layout.Panels[0].Height = 0.3;
    layout.Panels[2].Height = 0.1;
    layout.Layout();
    SaveShot(*side, "secondary-stat-closed.png");
    // The closed panel's caption bar, then at once the next panel's (below the splitter).
    const QWidget* closedPanel = side->Panels().Panels()[1].Panel;
    EXPECT_EQ(side->Panels().Panels()[2].Panel->y(), closedPanel->y() + 21 + 4);
    QTest::mouseDClick(side->Panels().Panels()[3].CaptionLabel, Qt::LeftButton);
    EXPECT_EQ(layout.MaximizedIndex(), 3);

    TSecStatState saved = side->State();
    EXPECT_EQ(saved.Keys["StatPanelMax"], "3");
    saved.Keys["spMain.Percent"] = "62";

    // A fresh side takes the state back.
    auto other = std::make_unique<TSecStatSide>(host.get(), timers);
    other->resize(side->size());
    other->ApplyState(saved);
    const TSecStatState again = other->State();
    EXPECT_EQ(again.Keys, saved.Keys);
    EXPECT_EQ(again.LineChart, saved.LineChart);
    EXPECT_EQ(again.StorageUnit, 2);
    EXPECT_EQ(other->Panels().Layout().MaximizedIndex(), 3);
    other->Panels().Layout().MaximizeClick(3);
    EXPECT_TRUE(other->Panels().Layout().Panels[1].Closed);
    EXPECT_DOUBLE_EQ(other->Panels().Layout().Panels[0].Height, 0.3);

    // Damaged values fall back.
    TSecStatState damaged = saved;
    damaged.Keys["StatPanelMax"] = "9";
    damaged.Keys["StatPanel2.Height"] = "-1";
    damaged.StorageUnit = 7;
    auto third = std::make_unique<TSecStatSide>(host.get(), timers);
    third->ApplyState(damaged);
    EXPECT_EQ(third->Panels().Layout().MaximizedIndex(), 255);
    for (const TStatPanelItem& item : third->Panels().Layout().Panels)
        EXPECT_DOUBLE_EQ(item.Height, 0.2);
    EXPECT_EQ(third->State().StorageUnit, 0);

    ASSERT_TRUE(Key(*side, Qt::Key_J));
    for (const TStatPanelItem& item : layout.Panels) EXPECT_DOUBLE_EQ(item.Height, 0.2);
}

// The page's four axis tools and the six bars' cursor options travel with the state; what
// cannot be read keeps the designed value.
TEST_F(SecStatSideTest, PageAxisToolsAndBarCursorsKeepTheirKeys) {
    TAxisControlToolEx* devi = side->StatTool(1);
    TAxisControlToolEx* rpm = side->StatTool(3);
    ASSERT_EQ(devi->Axis(), side->StatRpmChart()->CustomAxis(1));
    ASSERT_EQ(rpm->AxisLayout(), alRight);
    const struct {
        double StartPosition, EndPosition, Shift, Scale;
    } designedDevi{devi->StartPosition(), devi->EndPosition(), devi->Shift(), devi->Scale()};
    devi->SetSDS(0.25, 3, 0.5);
    devi->SetPosition(10, 40);
    devi->SetVisibleGrid(false);
    devi->SetVisibleFrame(true);
    rpm->SetVisibleMarkerBox(true);
    rpm->VisibleZoomViewfinder = false;
    side->LineBar(2)->SetHollowCross(true);
    side->StatBar()->SetViewfinder(true);

    const TSecStatState saved = side->State();
    const auto key = [&](const char* k) { return saved.Keys.at(k); };
    EXPECT_EQ(key("actxStatDevi.Scale"), "0,5");
    EXPECT_EQ(key("actxStatDevi.StartPosition"), "10");
    EXPECT_EQ(key("actxStatDevi.VisibleFrame"), "1");
    EXPECT_EQ(key("actxStatRpm.VisibleMarkerBox"), "1");
    EXPECT_EQ(saved.Keys.count("actxStatRpm.VisibleFrame"), 0U);
    EXPECT_EQ(saved.Keys.count("actxStatTime.VisibleMarkerBox"), 0U);
    EXPECT_EQ(key("cscbLine2.CursorHollowCross"), "1");
    EXPECT_EQ(key("cscbLine1.CursorHollowCross"), "0");
    EXPECT_EQ(key("cscbStatRpm.VisibleViewfinder"), "1");

    auto other = std::make_unique<TSecStatSide>(host.get(), timers);
    other->ApplyState(saved);
    TAxisControlToolEx* d2 = other->StatTool(1);
    EXPECT_DOUBLE_EQ(d2->Shift(), 0.25);
    EXPECT_DOUBLE_EQ(d2->Drift(), 3);
    EXPECT_DOUBLE_EQ(d2->Scale(), 0.5);
    EXPECT_DOUBLE_EQ(d2->StartPosition(), 10);
    EXPECT_DOUBLE_EQ(d2->EndPosition(), 40);
    EXPECT_FALSE(d2->VisibleGrid());
    EXPECT_TRUE(d2->VisibleFrame());
    EXPECT_TRUE(other->StatTool(3)->VisibleMarkerBox());
    EXPECT_FALSE(other->StatTool(3)->VisibleZoomViewfinder);
    EXPECT_TRUE(other->LineBar(2)->HollowCross());
    EXPECT_FALSE(other->LineBar(1)->HollowCross());
    EXPECT_TRUE(other->StatBar()->Viewfinder());
    EXPECT_EQ(other->State().Keys, saved.Keys);

    // Damaged values: a scale that is no number, a band upside down.
    TSecStatState damaged = saved;
    damaged.Keys["actxStatDevi.Scale"] = "много";
    damaged.Keys["actxStatDevi.Shift"] = "nan";
    damaged.Keys["actxStatDevi.StartPosition"] = "80";
    damaged.Keys["actxStatDevi.EndPosition"] = "20";
    auto third = std::make_unique<TSecStatSide>(host.get(), timers);
    third->ApplyState(damaged);
    TAxisControlToolEx* d3 = third->StatTool(1);
    EXPECT_DOUBLE_EQ(d3->Scale(), designedDevi.Scale);
    EXPECT_DOUBLE_EQ(d3->Shift(), designedDevi.Shift);
    EXPECT_DOUBLE_EQ(d3->Drift(), 3);
    EXPECT_DOUBLE_EQ(d3->StartPosition(), designedDevi.StartPosition);
    EXPECT_DOUBLE_EQ(d3->EndPosition(), designedDevi.EndPosition);
}

// A history bar's chart menu holds the two cursor items; a bar chart's panel is framed on
// four sides, a history chart's on three (the scroll bar ends it).
TEST_F(SecStatSideTest, HistoryMenuAndPanelBorders) {
    run.Run(*side);
    // The speed at the page's markers reaches the speed axis' marker box.
    side->ChangeStatMarkerPos();
    ASSERT_NE(side->StatMarkerTexts()[0], "-");
    EXPECT_EQ(side->StatTool(3)->MarkerBox()->ValueM1(), side->StatMarkerTexts()[0]);
    EXPECT_EQ(side->StatTool(3)->MarkerBox()->ValueM12(), side->StatMarkerTexts()[2]);
    // After Calc every history shows all the frames, across the chart's width.
    for (TChartScrollControlBar* bar : {side->LineBar(0), side->LineBar(4), side->StatBar()}) {
        EXPECT_DOUBLE_EQ(bar->Model().ViewMin, 1);
        EXPECT_DOUBLE_EQ(bar->Model().ViewMax, static_cast<double>(run.Frames()));
    }
    const QColor border(0x60, 0x60, 0x60);
    const auto bottomAndLeft = [&](int panel) {
        QApplication::processEvents();
        QWidget* w = side->Panels().Panels()[static_cast<std::size_t>(panel)].Panel;
        const QImage img = w->grab().toImage();
        const int mid = w->height() / 2;
        return std::pair{
            img.pixelColor(w->width() / 2, w->height() - 1) == border,
            img.pixelColor(0, mid) == border && img.pixelColor(w->width() - 1, mid) == border};
    };
    for (int p : {0, 3}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(bottomAndLeft(p), std::pair(true, true));
    }
    ASSERT_TRUE(Key(*side, Qt::Key_L));
    for (int p : {0, 3}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(bottomAndLeft(p), std::pair(false, true));
    }
    SaveShot(*side, "secondary-stat-history-borders.png");

    // A right click on a history chart opens its bar's menu with the two cursor items.
    TChart* line = side->LineChart(1);
    const QPoint at(line->width() / 2, line->height() / 2);
    QTest::mouseClick(line, Qt::RightButton, Qt::NoModifier, at);
    cscb::TBasicPopupMenu& menu = cscb::TBasicPopupMenu::Instance();
    ASSERT_TRUE(menu.Menu().PoppedUp());
    EXPECT_EQ(menu.Target(), &side->LineBar(1)->PopupCommands());
    int shown = 0;
    for (int i = 0; i < menu.Menu().Items().Count(); ++i)
        if (menu.Menu().Items().Items(i)->Visible()) ++shown;
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(menu.Menu().Items().Items(0)->Visible());
    EXPECT_TRUE(menu.Menu().Items().Items(1)->Visible());
    menu.Menu().ClosePopup();
    // Its hollow-cross item switches the bar's cursor.
    menu.Click(0, -1);
    EXPECT_TRUE(side->LineBar(1)->HollowCross());
    EXPECT_EQ(side->State().Keys["cscbLine1.CursorHollowCross"], "1");
}

}  // namespace
}  // namespace vx
