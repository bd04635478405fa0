// The chart side of the tools: real mouse, wheel, enter/leave and keys turned into tool
// events, the hint following the tools, the overlay that lets a tool change repaint
// without drawing the chart again, the timer request, and a screenshot of three layers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>

#include "charts/pack/FastLineSeries.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Hints.h"

namespace vx {
namespace {

using tooltest::AddProbe;
using tooltest::InstallHook;
using tooltest::Only;
using tooltest::TChartFixture;
using tooltest::TLog;
using tooltest::TProbe;

TColor FromRgb32Test(QRgb p) {
    return RGB(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
               static_cast<std::uint8_t>(qBlue(p)));
}

// Every mouse event in full: "kind button shift x,y delta".
TLog* gInput = nullptr;
void LogInput(TChartCustomToolEx*, TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
              int x, int y, int delta, bool&) {
    if (kind == tmeMove || kind == tmeHold) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d b%d s%02X %d,%d %d", kind, button, shift, x, y, delta);
    gInput->push_back(buf);
}

// What the chart makes of real input. Clicks come before the release; the second press of
// a double click is the double click and then a press marked double; the wheel carries
// screen coordinates and 120 a notch; enter and leave carry the cursor.
TEST(ChartInput, RealInputBecomesToolEvents) {
    TChartFixture f;
    TLog log;
    gInput = &log;
    AddProbe(*f.chart, "A", log)->OnToolMouseEvent = LogInput;
    ASSERT_TRUE(f.Show());
    QTest::mouseMove(f.chart.get(), QPoint(20, 30));  // the cursor, for the events that read it
    const QPoint g = f.chart->mapToGlobal(QPoint(20, 30));
    const auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(20, 30), QPointF(g), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.chart.get(), &e);
    };
    char wheelUp[64], wheelDown[64];
    std::snprintf(wheelUp, sizeof wheelUp, "7 b2 s04 %d,%d 120", g.x(), g.y());
    std::snprintf(wheelDown, sizeof wheelDown, "7 b2 s00 %d,%d -240", g.x(), g.y());

    struct Case {
        const char* name;
        std::function<void()> act;
        TLog expected;
    };
    const Case cases[] = {
        {"left click",
         [&] {
             QTest::mouseClick(f.chart.get(), Qt::LeftButton, Qt::ShiftModifier, {20, 30});
         },
         {"0 b0 s09 20,30 0", "3 b0 s01 20,30 0", "2 b0 s01 20,30 0"}},
        {"right click: no click event",
         [&] {
             QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, {20, 30});
         },
         {"0 b1 s10 20,30 0", "2 b1 s00 20,30 0"}},
        {"double click",
         [&] {
             QTest::mouseDClick(f.chart.get(), Qt::LeftButton, {}, {20, 30});
             QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, {20, 30});
         },
         {"4 b0 s00 20,30 0", "0 b0 s48 20,30 0", "2 b0 s00 20,30 0"}},
        {"wheel",
         [&] {
             wheel(120, Qt::ControlModifier);
             wheel(-240, Qt::NoModifier);
         },
         {wheelUp, wheelDown}},
        {"leave and enter",
         [&] {
             QTest::mouseMove(f.chart.get(), QPoint(-50, -50));
             QTest::mouseMove(f.chart.get(), QPoint(20, 30));
         },
         {"6 b0 s00 -50,-50 0", "5 b0 s00 20,30 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        c.act();
        EXPECT_EQ(log, c.expected);
    }
    gInput = nullptr;
}

// Keys reach the list as shortcut words: Ctrl+Shift adds $6000, keypad minus keeps its own
// code; keys without a code and keys of a list with KeysEnabled off are not passed.
TEST(ChartInput, KeysBecomeShortCutWords) {
    TChartFixture f;
    TLog log;
    AddProbe(*f.chart, "A", log, {.takesKeys = true});
    TChartToolsEx& list = f.Tools();
    // The last is what a key without a code would become with Ctrl and Shift.
    const TShortCut keys[] = {scCtrl | scShift | 'C', VK_SUBTRACT, scAlt | (VK_F1 + 3),
                              scCtrl | scShift};
    const TShortCut* refs[] = {&keys[0], &keys[1], &keys[2], &keys[3]};
    list.AddShortCutRefs(refs);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool keysEnabled;
        TLog expected;
    };
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, {"A:k6043"}},
        {Qt::Key_Minus, Qt::KeypadModifier, true, {"A:k006D"}},
        {Qt::Key_F4, Qt::AltModifier, true, {"A:k8073"}},
        {Qt::Key_VolumeUp, Qt::ControlModifier | Qt::ShiftModifier, true, {}},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        log.clear();
        list.KeysEnabled = c.keysEnabled;
        QTest::keyPress(f.chart.get(), c.key, c.mods);
        EXPECT_EQ(log, c.expected);
    }
}

// A colour change tells the tools and the hook; the same colour again tells nobody.
TEST(ChartInput, ColourChangeIsChartEvent4) {
    TChartFixture f;
    TLog log;
    AddProbe(*f.chart, "A", log);
    auto hook = InstallHook(f.Tools(), log);
    f.chart->SetColor(clYellow);
    f.chart->SetColor(clYellow);
    EXPECT_EQ(log, (TLog{"A:c4", "hook:c4"}));
}

// The window's hint follows the tools: over a tool its hint, off it the chart's own again,
// and the hint shown for the tool is cancelled.
TEST(ChartHint, LeavingAToolRestoresTheChartsHint) {
    TChartFixture f;
    TLog log;
    AddProbe(*f.chart, "A", log, {.hintArea = {100, 100, 200, 200}, .hint = "Маркер 1"});
    f.chart->SetHint("График");
    EXPECT_EQ(f.chart->Hint(), "График");
    ASSERT_TRUE(f.Show());
    QTest::mouseMove(f.chart.get(), QPoint(150, 150));
    EXPECT_EQ(ControlHint(*f.chart), "Маркер 1");
    QToolTip::showText(f.chart->mapToGlobal(QPoint(150, 150)), "Маркер 1", f.chart.get());
    ASSERT_TRUE(HintShown());
    QTest::mouseMove(f.chart.get(), QPoint(20, 20));
    EXPECT_EQ(ControlHint(*f.chart), "График");
    EXPECT_FALSE(HintShown());
}

// Before the chart is first shown a repaint request only marks the layer; the first
// showing then draws the chart and paints the tools once.
TEST(ChartToolLayer, NothingIsPaintedBeforeTheFirstShowing) {
    TChartFixture f;
    TLog log;
    auto* a = AddProbe(*f.chart, "A", log);
    a->SetLayer(5);
    a->Repaint();
    EXPECT_EQ(f.chartDraws, 0);
    EXPECT_TRUE(Only(log, "A:draw").empty());
    EXPECT_TRUE(f.chart->OverlayDirty());
    EXPECT_FALSE(f.chart->Shown());
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.chartDraws, 1);
    EXPECT_EQ(Only(log, "A:draw").size(), 1u);
}

// With the overlay a tool change paints the tools over a copy of the unchanged chart
// image; without one (Buffered off) the tools live in the chart image, which is drawn
// again. A plain window repaint paints neither.
TEST(ChartToolLayer, ToolChangeRedrawsTheChartOnlyWithoutOverlay) {
    for (const bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "overlay" : "no overlay");
        TChartFixture f;
        TLog log;
        auto* a = AddProbe(*f.chart, "A", log, {.fill = {10, 10, 50, 50}});
        f.Tools().SetBuffered(buffered);
        EXPECT_EQ(f.chart->UseOverlay(), buffered);
        ASSERT_TRUE(f.Show());
        const int draws = f.chartDraws;
        log.clear();
        a->SetLayer(1);
        EXPECT_EQ(f.chartDraws, draws + (buffered ? 0 : 1));
        EXPECT_EQ(log, (TLog{"A:c5", "A:draw", "A:c6"}));
        f.chart->repaint();
        EXPECT_EQ(f.chartDraws, draws + (buffered ? 0 : 1));
        EXPECT_EQ(log.size(), 3u);
        EXPECT_EQ(f.chart->OverlayBitmap() != nullptr, buffered);
    }
}

// The overlay is used only while a tool is visible (automatic buffering).
TEST(ChartToolLayer, OverlayOnlyWhileAToolIsVisible) {
    TChartFixture f;
    EXPECT_FALSE(f.chart->UseOverlay());
    TLog log;
    auto* a = AddProbe(*f.chart, "A", log);
    EXPECT_TRUE(f.chart->UseOverlay());
    a->SetVisible(false);
    EXPECT_FALSE(f.chart->UseOverlay());
    a->SetVisible(true);
    EXPECT_TRUE(f.chart->UseOverlay());
    delete a;
    EXPECT_FALSE(f.chart->UseOverlay());
}

// A tool's timer request is stopped at its first tick and gives one tool-layer repaint.
TEST(ChartToolLayer, TimerRequestGivesOneRepaint) {
    TChartFixture f;
    TLog log;
    AddProbe(*f.chart, "A", log);
    ASSERT_TRUE(f.Show());
    log.clear();
    f.chart->StartToolTimer(10);
    f.timers.Advance(9);
    EXPECT_TRUE(log.empty());
    f.timers.Advance(1);
    EXPECT_EQ(Only(log, "A:draw").size(), 1u);
    f.timers.Advance(100);
    EXPECT_EQ(Only(log, "A:draw").size(), 1u);
    EXPECT_EQ(f.timers.RunningCount(), 0);
}

QImage Grab(TChart& chart) {
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Three translucent tools on layers 255, 10 and 0 over a chart with a signal: the window
// shows the chart unchanged outside the tools and the topmost tool over the others. A
// moved tool repaints without drawing the chart; a transient image replaces the window
// until it is taken back.
TEST(ChartToolLayer, ScreenshotOfThreeLayers) {
    TChartFixture f(480, 320);
    TChart& chart = *f.chart;
    auto* s = chart.AddSeries<TFastLineSeries>();
    s->SetColor(clNavy);
    for (int i = 0; i <= 2000; ++i) s->AddXY(i, std::sin(i * 0.02) * (1 + i / 2000.0));
    TLog log;
    const TProbe bottom{.fill = {60, 60, 260, 200}, .fillColor = clBlue, .fillTransparency = 40};
    const TProbe middle{.fill = {160, 110, 360, 250}, .fillColor = clLime, .fillTransparency = 40};
    const TProbe top{.fill = {110, 150, 300, 290}, .fillColor = clRed, .fillTransparency = 0};
    AddProbe(chart, "top", log, top)->SetLayer(0);
    AddProbe(chart, "middle", log, middle)->SetLayer(10);
    auto* b = AddProbe(chart, "bottom", log, bottom);
    ASSERT_TRUE(f.Show());

    const QImage shot = Grab(chart);
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    shot.save(QString(VX_TEST_OUTPUT_DIR) + "/chart-tool-layers.png");
    const TBitmap& plain = chart.ChartImage();
    const auto pixel = [&](int x, int y) { return FromRgb32Test(shot.pixel(x, y)); };
    // Outside every tool: the chart image as drawn.
    for (const QPoint p : {QPoint(5, 5), QPoint(400, 40), QPoint(30, 300), QPoint(470, 310)})
        EXPECT_EQ(pixel(p.x(), p.y()), plain.Pixel(p.x(), p.y()));
    // The opaque top tool covers the others where they overlap.
    EXPECT_EQ(pixel(200, 180), clRed);
    // The middle tool over the bottom one: neither colour alone, nor the chart.
    const TColor mixed = pixel(200, 130);
    EXPECT_NE(mixed, clBlue);
    EXPECT_NE(mixed, clLime);
    EXPECT_NE(mixed, plain.Pixel(200, 130));

    const int draws = f.chartDraws;
    b->SetLayer(0);  // above the top one now (the tail within layer 0 goes under)
    EXPECT_EQ(f.chartDraws, draws);
    b->BringToTop();  // the head of layer 0 is painted last
    EXPECT_NE(FromRgb32Test(Grab(chart).pixel(200, 180)), clRed);
    EXPECT_EQ(f.chartDraws, draws);

    auto band = std::make_shared<TBitmap>(chart.ShownImage());
    band->Canvas().Brush = {clBlack, bsSolid};
    band->Canvas().FrameRect({20, 20, 120, 80});
    band->Canvas().Backend().Flush();
    chart.SetTransientImage(band);
    EXPECT_EQ(FromRgb32Test(Grab(chart).pixel(20, 20)), clBlack);
    chart.SetTransientImage(nullptr);
    EXPECT_EQ(FromRgb32Test(Grab(chart).pixel(20, 20)), plain.Pixel(20, 20));
    EXPECT_EQ(f.chartDraws, draws);
}

}  // namespace
}  // namespace vx
