// The tool list of a chart: which tool a mouse event reaches, the hold timer on a manual
// clock, layered painting, the shortcut registry, batched repaints, and tools freed while
// a dispatch runs. Mouse input comes as real events through the offscreen chart widget.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using tooltest::AddProbe;
using tooltest::InstallHook;
using tooltest::MouseOnly;
using tooltest::Only;
using tooltest::TChartFixture;
using tooltest::TLog;
using tooltest::TProbe;

const QPoint kAt(60, 50);

// A press goes to the visible tools from the head until one takes it; the tools after the
// taker get chart event 3 instead, and the hook sees the press with the final Handled.
TEST(ToolDispatch, PressGoesFromTheHeadToTheFirstTaker) {
    struct Case {
        const char* name;
        bool aVisible, aTakes, bVisible, bTakes;
        TLog expected;
    };
    const Case cases[] = {
        {"both take: B only hears of it", true, true, true, true, {"A:m0", "B:c3", "hook:m0 h1"}},
        {"neither takes", true, false, true, false, {"A:m0", "B:m0", "hook:m0 h0"}},
        {"invisible head is passed over", false, true, true, true, {"B:m0", "hook:m0 h1"}},
        {"invisible tail gets no event 3", true, true, false, false, {"A:m0", "hook:m0 h1"}},
        {"nothing visible: only the hook", false, true, false, true, {"hook:m0 h0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartFixture f;
        TLog log;
        AddProbe(*f.chart, "A", log, {.takesMouse = c.aTakes})->SetVisible(c.aVisible);
        AddProbe(*f.chart, "B", log, {.takesMouse = c.bTakes})->SetVisible(c.bVisible);
        auto hook = InstallHook(f.Tools(), log);
        ASSERT_TRUE(f.Show());
        log.clear();
        QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, kAt);
        EXPECT_EQ(log, c.expected);
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, kAt);
    }
}

// A window sets SkipMouseEvent after a popup menu: the release that closed the menu reaches
// no tool and no hook, yet the button no longer counts as held; the next event is normal.
TEST(ToolDispatch, SkippedReleaseStillLetsGoOfTheButton) {
    TChartFixture f;
    TLog log;
    AddProbe(*f.chart, "A", log);
    auto hook = InstallHook(f.Tools(), log);
    TChartToolsEx& list = f.Tools();
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, kAt);
    EXPECT_EQ(list.HeldButtons, 1 << mbRight);
    log.clear();
    list.SkipMouseEvent = true;
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, kAt);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(list.HeldButtons, 0);
    EXPECT_FALSE(list.SkipMouseEvent);
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, kAt);
    EXPECT_EQ(log, (TLog{"A:m0", "hook:m0 h0"}));
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, kAt);
}

// Hold ticks come every 100 ms from the press with the grown HoldTime; the first tick after
// the release finds no button and stops the timer without an event.
TEST(ToolHold, TicksWhileHeldThenStops) {
    TChartFixture f;
    TLog log;
    std::vector<int> times;
    auto* a = AddProbe(*f.chart, "A", log);
    TChartToolsEx& list = f.Tools();
    a->OnToolMouseEvent = [&](TChartCustomToolEx*, TToolMouseEventKind kind, TMouseButton,
                              TShiftState, int, int, int, bool&) {
        if (kind == tmeHold) times.push_back(list.HoldTime);
    };
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, kAt);
    f.timers.Advance(350);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, kAt);
    EXPECT_EQ(times, (std::vector<int>{100, 200, 300}));
    EXPECT_TRUE(list.HoldTimerRunning());
    f.timers.Advance(50);  // the tick at 400
    EXPECT_FALSE(list.HoldTimerRunning());
    f.timers.Advance(1000);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_EQ(f.timers.RunningCount(), 0);
}

// A second button pressed under a held one keeps the running time; a press with nothing
// held starts it from 0.
TEST(ToolHold, SecondButtonKeepsTheRunningTime) {
    TChartFixture f;
    TChartToolsEx& list = f.Tools();
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, kAt);
    f.timers.Advance(250);
    EXPECT_EQ(list.HoldTime, 200);
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, kAt);
    EXPECT_EQ(list.HoldTime, 200);
    f.timers.Advance(100);  // the timer restarted with the second press
    EXPECT_EQ(list.HoldTime, 300);
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, kAt);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, kAt);
    QTest::mousePress(f.chart.get(), Qt::RightButton, {}, kAt);
    EXPECT_EQ(list.HoldTime, 0);
    QTest::mouseRelease(f.chart.get(), Qt::RightButton, {}, kAt);
}

// Layers 255 .. 0 bottom to top; within a layer the tail first, so the head ends on top.
// Invisible tools are not painted; chart event 5 opens and 6 closes the painting.
TEST(ToolPaint, LayersBottomUpAndTailToHeadWithinALayer) {
    TChartFixture f;
    TLog log;
    auto* top = AddProbe(*f.chart, "top", log);
    auto* headOf10 = AddProbe(*f.chart, "head10", log);
    auto* hidden = AddProbe(*f.chart, "hidden", log);
    auto* tailOf10 = AddProbe(*f.chart, "tail10", log);
    AddProbe(*f.chart, "bottom", log);  // layer 255 by default
    top->SetLayer(0);
    headOf10->SetLayer(10);
    tailOf10->SetLayer(10);
    hidden->SetLayer(10);
    hidden->SetVisible(false);
    auto hook = InstallHook(f.Tools(), log);
    TRecordingCanvas canvas(400, 300);
    log.clear();
    f.Tools().Draw(*f.chart, canvas);
    EXPECT_EQ(log, (TLog{"top:c5", "head10:c5", "tail10:c5", "bottom:c5", "hook:c5", "bottom:draw",
                         "tail10:draw", "head10:draw", "top:draw", "hook:draw", "top:c6",
                         "head10:c6", "tail10:c6", "bottom:c6", "hook:c6"}));
}

// With no tool at all the hook still paints and hears the end of painting, not its start.
TEST(ToolPaint, EmptyListStillCallsTheHook) {
    TChartFixture f;
    TLog log;
    auto hook = InstallHook(f.Tools(), log);
    TRecordingCanvas canvas(100, 100);
    f.Tools().Draw(*f.chart, canvas);
    EXPECT_EQ(log, (TLog{"hook:draw", "hook:c6"}));
}

// Keys: Esc always reaches the tools; any other key only when shortcuts are on and the key
// is registered, else the result is False and no tool is asked. Tools that take no
// shortcuts or are invisible are passed over.
TEST(ToolShortCuts, WhichKeysReachTheTools) {
    static const TShortCut kCtrlShiftC = scCtrl | scShift | 'C';
    struct Case {
        const char* name;
        bool shortCutsEnabled;
        TShortCut key;
        bool result;
        TLog expected;
    };
    const Case cases[] = {
        {"registered key", true, kCtrlShiftC, true, {"B:k6043"}},
        {"registered key, shortcuts off", false, kCtrlShiftC, false, {}},
        {"unregistered key", true, 'A', false, {}},
        {"Esc, registered nowhere", true, VK_ESCAPE, true, {"B:k001B"}},
        {"Esc, shortcuts off", false, VK_ESCAPE, true, {"B:k001B"}},
        {"Shift+Esc is no Esc", false, scShift | VK_ESCAPE, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartFixture f;
        TLog log;
        AddProbe(*f.chart, "hidden", log, {.takesKeys = true})->SetVisible(false);
        AddProbe(*f.chart, "deaf", log, {.takesKeys = true})->EnabledShortCut = false;
        auto* b = AddProbe(*f.chart, "B", log, {.takesKeys = true});
        AddProbe(*f.chart, "C", log, {.takesKeys = true});
        b->SetShortCutRef(&kCtrlShiftC);
        f.Tools().ShortCutsEnabled = c.shortCutsEnabled;
        EXPECT_EQ(f.Tools().ShortCut(c.key), c.result);
        EXPECT_EQ(log, c.expected);
    }
}

// The registry holds the tools' variables: a changed variable matches by its new value.
// Ctrl+A/C/V/X belong to edit boxes and never count as modified shortcuts.
TEST(ToolShortCuts, RegistryFollowsTheVariables) {
    TChartFixture f;
    TShortCut ctrlC = scCtrl | 'C';
    TShortCut ctrlShiftC = scCtrl | scShift | 'C';
    TShortCut f5 = VK_F1 + 4;
    const TShortCut* table[] = {&ctrlC, &ctrlShiftC, &f5};
    TLog log;
    auto* t = AddProbe(*f.chart, "A", log);
    t->SetShortCutRefs(table, 3);
    TChartToolsEx& list = f.Tools();
    EXPECT_TRUE(list.IsShortCutRegistered(ctrlC));
    EXPECT_FALSE(list.IsModifiedShortCutRegistered(ctrlC));
    EXPECT_TRUE(list.IsShortCutRegistered(ctrlShiftC));
    EXPECT_TRUE(list.IsModifiedShortCutRegistered(ctrlShiftC));
    EXPECT_FALSE(list.IsModifiedShortCutRegistered(f5));
    EXPECT_EQ(list.ModifiedShortCutList(), (std::vector<const TShortCut*>{&ctrlShiftC}));

    ctrlShiftC = scCtrl | scShift | 'D';
    EXPECT_TRUE(list.IsShortCutRegistered(scCtrl | scShift | 'D'));
    EXPECT_TRUE(list.IsModifiedShortCutRegistered(scCtrl | scShift | 'D'));
    EXPECT_FALSE(list.IsShortCutRegistered(scCtrl | scShift | 'C'));

    // Detaching the tool unregisters its variables; attaching registers them again.
    t->SetParentChart(nullptr);
    EXPECT_TRUE(list.ShortCutList().empty());
    EXPECT_TRUE(list.ModifiedShortCutList().empty());
    t->SetParentChart(f.chart.get());
    EXPECT_EQ(list.ShortCutList().size(), 3u);
    delete t;
    EXPECT_TRUE(list.ShortCutList().empty());
}

// Repaint requests on a shown chart, counted by the hook's painting.
class ToolRepaint : public ::testing::Test {
protected:
    TChartFixture f;
    TLog log;
    std::unique_ptr<TEventToolEx> hook;
    TChartCustomToolEx* a = nullptr;
    TChartCustomToolEx* b = nullptr;

    void SetUp() override {
        a = AddProbe(*f.chart, "A", log);
        b = AddProbe(*f.chart, "B", log);
        hook = InstallHook(f.Tools(), log);
        ASSERT_TRUE(f.Show());
        log.clear();
    }
    int Repaints() const { return static_cast<int>(Only(log, "hook:draw").size()); }
};

TEST_F(ToolRepaint, BringToTopRepaintsOnlyWhenTheOrderChanges) {
    a->BringToTop();
    EXPECT_EQ(Repaints(), 0);
    b->BringToTop();
    EXPECT_EQ(Repaints(), 1);
    EXPECT_EQ(f.Tools().GetItem(0), b);
    EXPECT_EQ(f.Tools().GetItem(1), a);
}

TEST_F(ToolRepaint, ChangesWhileAutoRepaintIsOffGiveOneRepaint) {
    TChartToolsEx& list = f.Tools();
    list.SetAutoRepaint(false);
    a->SetLayer(3);
    b->SetLayer(4);
    a->SetVisible(false);
    EXPECT_EQ(Repaints(), 0);
    list.SetAutoRepaint(true);
    EXPECT_EQ(Repaints(), 1);
    // Off and on again with nothing asked for meanwhile: no repaint.
    list.SetAutoRepaint(false);
    list.SetAutoRepaint(true);
    EXPECT_EQ(Repaints(), 1);
}

// A tool asks for a repaint while the tools are being painted: ignored, no nesting.
TEST_F(ToolRepaint, RequestsWhilePaintingAreIgnored) {
    int draws = 0;
    a->OnToolDraw = [&](TChart& chart, TCanvas&) {
        ++draws;
        EXPECT_TRUE(chart.Painting());
        a->Repaint();
        chart.RepaintToolLayer(true);
    };
    b->SetLayer(7);
    EXPECT_EQ(draws, 1);
    f.chart->repaint();  // a plain window repaint paints no tool
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(f.chart->Painting());
}

// A handler frees tools while a dispatch runs (itself, one after it, the one that took the
// mouse): the dispatch goes on over the tools that remain, and nothing touches freed ones.
TEST(ToolLifetime, HandlersMayFreeTools) {
    struct Case {
        const char* name;
        bool aTakes;
        bool freeSelf;
        TLog expected;
    };
    const Case cases[] = {
        {"A frees B and passes", false, false, {"A:m0", "C:m0", "hook:m0 h0"}},
        {"A frees B and takes", true, false, {"A:m0", "C:c3", "hook:m0 h1"}},
        {"A frees B and itself", false, true, {"A:m0", "C:m0", "hook:m0 h0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartFixture f;
        TLog log;
        TChartCustomToolEx* a = AddProbe(*f.chart, "A", log);
        TChartCustomToolEx* b = AddProbe(*f.chart, "B", log);
        AddProbe(*f.chart, "C", log);
        auto hook = InstallHook(f.Tools(), log);
        a->OnToolMouseEvent = [&, c](TChartCustomToolEx* self, TToolMouseEventKind kind,
                                     TMouseButton, TShiftState, int, int, int, bool& handled) {
            log.push_back("A:m" + std::to_string(kind));
            if (kind != tmeDown) return;
            delete b;
            b = nullptr;
            handled = c.aTakes;
            if (c.freeSelf) delete self;
        };
        ASSERT_TRUE(f.Show());
        log.clear();
        QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, kAt);
        EXPECT_EQ(MouseOnly(log), c.expected);
        EXPECT_EQ(f.Tools().Count(), c.freeSelf ? 1 : 2);
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, kAt);
    }
}

// A hold tick whose handler frees the chart's every tool, and a painting that frees the
// tool it paints: the list carries on and the chart still frees cleanly.
TEST(ToolLifetime, FreeingDuringTicksAndPainting) {
    TChartFixture f;
    TLog log;
    auto* a = AddProbe(*f.chart, "A", log);
    AddProbe(*f.chart, "B", log);
    a->OnToolMouseEvent = [&](TChartCustomToolEx*, TToolMouseEventKind kind, TMouseButton,
                              TShiftState, int, int, int, bool&) {
        if (kind == tmeHold) f.Tools().Clear();
    };
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, kAt);
    f.timers.Advance(100);
    EXPECT_EQ(f.Tools().Count(), 0);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, kAt);

    auto* c = AddProbe(*f.chart, "C", log);
    AddProbe(*f.chart, "D", log);
    c->OnToolDraw = [c](TChart&, TCanvas&) { delete c; };
    log.clear();
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(Only(log, "D:draw").size(), 1u);
    EXPECT_EQ(f.Tools().Count(), 1);
}

}  // namespace
}  // namespace vx
