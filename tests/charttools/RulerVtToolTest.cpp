// The engine-cycle ruler: its state and setters without a screen, and on a shown chart the
// valve-line drag through the chart's mouse input, the autotune strip and keys, the hints,
// Shift during a band move, and screenshots of the marking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <functional>

#include "charts/pack/LineSeries.h"
#include "charts/tools/RulerVtToolEx.h"
#include "tests/charttools/RulerTestUtil.h"
#include "toolkit/Keys.h"

namespace vx {
namespace {

using rulertest::TChartFixture;
using rulertest::TLog;

// A chart of 0..1 s with an engine-cycle ruler whose band can be laid 720 pixels wide, one
// pixel a degree.
struct TVtFixture : TChartFixture {
    // The fixture has no delete for it; the chart is handed to the constructor and again to
    // SetParentChart.
    TRulerVtToolEx* ruler = nullptr;

    explicit TVtFixture(int width = 900, int height = 360) : TChartFixture(width, height) {
        // The bottom axis and the signal range below both span 0..1, so a position on the ruler
        // and a time on the axis agree.
        chart->BottomAxis()->SetMinMax(0, 1);
        chart->LeftAxis()->SetMinMax(-1, 1);
        ruler = new TRulerVtToolEx(chart.get());
        ruler->SetTopEx(80);
        ruler->SetSigRange(0, 1);
        ruler->SetParentChart(chart.get());
    }
    // The band on plot pixels left..right.
    void Band(int left, int right) {
        // Offsets count from the left edge of the plot, not of the widget. The plot needs its
        // laid-out size, so tests call Show() first. Band(20, 740) gives 720 pixels for the 720
        // degrees of a cycle, and a drag of 5 pixels is then 5 degrees.
        const TRect plot = chart->ChartRect();
        ruler->SetPositions(ruler->PixelToPos(plot.Left + left),
                            ruler->PixelToPos(plot.Left + right));
        // Painted at once because the tests read BoxRect, the line pixels and the button
        // rectangles straight after this call.
        chart->repaint();
    }
    // Widget pixels, not plot offsets: the result goes straight into mouse events and is compared
    // with BoxRect.
    int X(double degrees) const { return ruler->ValueToPixel(degrees); }
    // A height 60 pixels under the band's box. Valve lines are looked up by x alone, so a press
    // here can take a line without landing in the box, where a press moves the whole band.
    int BelowY() const { return ruler->BoxRect.Bottom + 60; }
};

void Move(TChart* chart, QPoint to, Qt::KeyboardModifiers keys, Qt::MouseButtons held) {
    // Built by hand because QTest::mouseMove has no parameters for modifiers or held buttons. The
    // button that caused the event is NoButton, as for every Qt move; the ones kept down go into
    // the buttons state.
    QMouseEvent e(QEvent::MouseMove, QPointF(to), chart->mapToGlobal(QPointF(to)), Qt::NoButton,
                  held, keys);
    // sendEvent returns after the chart has handled the move, and the repaint follows at once, so
    // the next step sees the geometry this move produced.
    QApplication::sendEvent(chart, &e);
    chart->repaint();
}

// The chart reads a click's place from the cursor.
void Click(TChart* chart, QPoint at) {
    QCursor::setPos(chart->mapToGlobal(at));
    QTest::mouseMove(chart, at);
    QTest::mouseClick(chart, Qt::LeftButton, {}, at);
}

// Goes through a halfway point first, so the ruler gets two moves and must end at the total
// distance, not at a sum of both offsets. The halfway x is an integer division: a drag of 5 pixels
// stops at +2 and then at +5.
void Drag(TChart* chart, QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(chart, Qt::LeftButton, keys, from);
    Move(chart, {(from.x() + to.x()) / 2, to.y()}, keys, Qt::LeftButton);
    Move(chart, to, keys, Qt::LeftButton);
    QTest::mouseRelease(chart, Qt::LeftButton, keys, to);
    chart->repaint();
}

// ---- State ----

TEST(RulerVtTool, FiringOrderParsesOrChangesNothing) {
    // Refused texts must leave the default 1-3-4-2 with its 4 cylinders. They cover a repeated
    // number, an empty text, a part that is no number, and 13 entries where the ruler has 12
    // positions. stepTotal is 720 degrees divided by the count: 720 / 6 = 120, 720 / 2 = 360, 720
    // / 4 = 180.
    struct TCase {
        const char* text;
        bool accepted;
        int count;
        double stepTotal;
    } const cases[] = {
        {"1-5-3-6-2-4", true, 6, 120}, {"1-2", true, 2, 360},
        {"1-2-2", false, 4, 180},      {"", false, 4, 180},
        {"1-3-x-2", false, 4, 180},    {"1-2-3-4-5-6-7-8-9-10-11-12-13", false, 4, 180},
    };
    for (const auto& c : cases) {
        TRulerVtToolEx r;
        // Set before the order, so the order's setter has to recompute the step itself. With
        // cmSingle the step would be 180 for any count and the check below would show nothing.
        r.SetCylinderMarking(cmTotal);
        r.SetCylinderOrder(c.text);
        EXPECT_EQ(r.CylinderCount, c.count) << c.text;
        EXPECT_DOUBLE_EQ(r.CylinderStep, c.stepTotal) << c.text;
        EXPECT_EQ(r.CylinderOrder(), c.accepted ? c.text : "1-3-4-2") << c.text;
        if (!c.accepted) {
            // Items count from 0, so item 1 of 1-3-4-2 is 3. This shows that the parsed numbers,
            // and not just the text, survive a refused order such as 1-2-2.
            EXPECT_EQ(r.GetCylinderOrderItem(1), 3) << c.text;
        }
        // Back to one cylinder, the step is 180 whatever the count: 6 cylinders go from 120 to
        // 180, 2 cylinders from 360 to 180.
        r.SetCylinderMarking(cmSingle);
        EXPECT_DOUBLE_EQ(r.CylinderStep, 180) << c.text;
    }
    TRulerVtToolEx r;
    r.SetCylinderOrder("1-5-3-6-2-4");
    EXPECT_EQ(r.GetCylinderOrderItem(3), 6);
    r.SetCylinderOrderItem(3, 9);  // no check, the text stays
    EXPECT_EQ(r.GetCylinderOrderItem(3), 9);
    EXPECT_EQ(r.CylinderOrder(), "1-5-3-6-2-4");
}

TEST(RulerVtTool, SwitchesExcludeEachOther) {
    TRulerVtToolEx r;
    // Open, overlap and valid are three switches of which one at most is on: turning one on clears
    // the others.
    r.SetRangeOpen(true);
    r.SetRangeOverlap(true);
    EXPECT_FALSE(r.RangeOpen());
    r.SetRangeValid(true);
    EXPECT_TRUE(r.RangeValid());
    EXPECT_FALSE(r.RangeOpen() || r.RangeOverlap());
    // Turning the active switch off leaves none on; the one that was active earlier does not come
    // back.
    r.SetRangeValid(false);
    EXPECT_FALSE(r.RangeOpen() || r.RangeOverlap() || r.RangeValid());
    // The two speed switches form a pair of their own. It is tried in both directions, since each
    // setter has to clear the other's flag.
    r.SetRpmAvr(true);
    r.SetRpmCyl(true);
    EXPECT_TRUE(r.RpmCyl());
    EXPECT_FALSE(r.RpmAvr());
    r.SetRpmAvr(true);
    EXPECT_FALSE(r.RpmCyl());
}

TEST(RulerVtTool, ValveAnglesOfOneOrAllPositions) {
    TRulerVtToolEx r;
    // The 48 angles are 12 positions of 4 events, with index = position * 4 + event. The events
    // run OC, OO, CO, CC, so i % 4 picks the default of the event.
    for (int i = 0; i < 48; ++i)
        EXPECT_DOUBLE_EQ(r.GetValveTimeAngle(i), DefaultValveAngles[i % 4]);
    r.SetValveTimeAngleAt(9, 33);  // position 2, OO
    EXPECT_DOUBLE_EQ(r.GetValveTimeAngle(9), 33);
    // The accessor without an index reads position 0, that is index 1, and so keeps 20 while
    // position 2 holds 33.
    EXPECT_DOUBLE_EQ(r.ValveTimeAngleOO(), 20);
    r.SetValveTimeAngle(5, 25);  // event 5 mod 4: OO of every position
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(r.GetValveTimeAngle(k * 4 + 1), 25) << k;
    // The arguments come in index order, OC, OO, CO, CC, so the loop below looks for the fourth
    // one, 42, at event 3 of each position.
    r.SetValveTimeAngles(41, 21, 22, 42);
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(r.GetValveTimeAngle(k * 4 + 3), 42) << k;
    // Position 0 unchanged: the other positions keep what they have.
    r.SetValveTimeAngleAt(4, 10);
    r.SetValveTimeAngles(41, 21, 22, 42);
    // Index 4 is OC of position 1. The second call brings the 41 that position 0 already has, so
    // nothing is spread and the 10 is not overwritten.
    EXPECT_DOUBLE_EQ(r.GetValveTimeAngle(4), 10);
}

TEST(RulerVtTool, TheLastMarkedCylinderStaysMarked) {
    TRulerVtToolEx r;
    // Two cylinders, so positions 0 and 1 are the ones that count. Hiding the first is allowed;
    // hiding the second would leave nothing marked and is refused.
    r.SetCylinderOrder("1-2");
    r.SetCylinderVisible(0, false);
    EXPECT_FALSE(r.GetCylinderVisible(0));
    r.SetCylinderVisible(1, false);
    EXPECT_TRUE(r.GetCylinderVisible(1));
    // Flags beyond the cylinder count do not count as marked.
    EXPECT_TRUE(r.GetCylinderVisible(5));
}

TEST(RulerVtTool, SettersRepaintOnlyWhenTheirMarkShows) {
    struct TCase {
        const char* name;
        // before prepares the ruler ahead of the first paint and may be empty; change is the one
        // call whose repaint is measured.
        std::function<void(TRulerVtToolEx&)> before, change;
        bool repaints;
    } const cases[] = {
        {"angle", {}, [](auto& r) { r.SetValveTimeAngleAt(6, 30); }, true},
        {"cylinder number with cmSingle",
         {},
         [](auto& r) { r.SetValveTimeCylinder(false); },
         false},
        {"cylinder number with cmTotal", [](auto& r) { r.SetCylinderMarking(cmTotal); },
         [](auto& r) { r.SetValveTimeCylinder(false); }, true},
        {"vvt without valid windows", {}, [](auto& r) { r.SetRangeVvt(true); }, false},
        {"vvt with valid windows", [](auto& r) { r.SetRangeValid(true); },
         [](auto& r) { r.SetRangeVvt(true); }, true},
        {"zone colour without zones", {}, [](auto& r) { r.SetRangeInColor(clLime); }, false},
        {"zone colour with zones", [](auto& r) { r.SetRangeOpen(true); },
         [](auto& r) { r.SetRangeInColor(clLime); }, true},
        {"text colour without texts", [](auto& r) { r.SetValveTimeCylinder(false); },
         [](auto& r) { r.SetValveTimeTextBgColor(clWhite); }, false},
        {"text colour with texts", [](auto& r) { r.SetValveTimeAbsAngle(true); },
         [](auto& r) { r.SetValveTimeTextBgColor(clWhite); }, true},
        {"dead-point pen, dead points hidden", [](auto& r) { r.SetDeadPointVisible(false); },
         [](auto& r) {
             r.SetDeadPointPen({clYellow, 1, psSolid, pmCopy});
         },
         false},
        {"valve pen",
         {},
         [](auto& r) {
             r.SetValveTimePenIn({clYellow, 2, psSolid, pmCopy});
         },
         true},
        {"spark angle without phase box", {}, [](auto& r) { r.SetSparkAngle(12); }, false},
        {"unmarking a cylinder with cmSingle",
         {},
         [](auto& r) { r.SetCylinderVisible(2, false); },
         false},
        {"buttons without caption", {}, [](auto& r) { r.SetAutotuneButtons(15); }, false},
        {"caption", {}, [](auto& r) { r.SetAutotuneCaption("AT"); }, true},
        {"hint", [](auto& r) { r.SetAutotuneCaption("AT"); },
         [](auto& r) { r.SetAutotuneHint(2, "lock"); }, false},
    };
    for (const auto& c : cases) {
        TVtFixture f;
        TLog log;
        // The probe writes to the log when the chart paints, so an empty log after the change
        // means no repaint was asked for.
        rulertest::AddPaintProbe(*f.chart, "P", log);
        // An empty std::function throws when called, hence the test.
        if (c.before) c.before(*f.ruler);
        ASSERT_TRUE(f.Show()) << c.name;
        // Showing the chart and the preparing setters leave paints in the queue. They are run here
        // and then dropped from the log, otherwise the cases expecting no repaint would fail on
        // them.
        QApplication::processEvents();
        log.clear();
        c.change(*f.ruler);
        // A setter's repaint request may wait in the event queue, so the queue is run before the
        // log is judged.
        QApplication::processEvents();
        EXPECT_EQ(!log.empty(), c.repaints) << c.name;
    }
}

TEST(RulerVtTool, DefaultsComeBack) {
    TVtFixture f;
    f.ruler->SetCylinderMarking(cmTotal);
    f.ruler->SetCylinderOrder("1-4-2-6-3-5");
    f.ruler->SetValveTimeAngles(50, 10, 15, 45);
    f.ruler->SetRpmCyl(true);
    f.ruler->SetCylinderVisible(3, false);
    // Takes the state set above as the one to return to. The calls that follow move each of those
    // settings away from it, so a setting that is not restored shows up below.
    f.ruler->SaveDefaults();
    f.ruler->SetCylinderMarking(cmSingle);
    f.ruler->SetCylinderOrder("1-2");
    // Index 20 is OC of position 5 (5 * 4 + 0). SetValveTimeAngles(50, 10, 15, 45) had put 50
    // there, the value expected back.
    f.ruler->SetValveTimeAngleAt(20, 5);
    f.ruler->SetRpmAvr(true);
    f.ruler->SetCylinderVisible(3, true);
    f.ruler->SetValveTimeMarking(veCC, false);
    f.ruler->RestoreDefaults();
    EXPECT_EQ(f.ruler->CylinderMarking(), cmTotal);
    EXPECT_EQ(f.ruler->CylinderOrder(), "1-4-2-6-3-5");
    EXPECT_EQ(f.ruler->CylinderCount, 6);
    // The step is derived and must follow the restored marking and order together: cmTotal with
    // six cylinders gives 720 / 6 = 120, while the state just before had 180.
    EXPECT_DOUBLE_EQ(f.ruler->CylinderStep, 120);
    EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(20), 50);
    // The saved angles also become the defaults per event: 15 is the third argument given above,
    // the one for CO.
    EXPECT_DOUBLE_EQ(f.ruler->GetDefaultValveTimeAngle(veCO), 15);
    // The speed switches exclude each other, so bringing this one back must also clear the RpmAvr
    // set in between.
    EXPECT_TRUE(f.ruler->RpmCyl());
    EXPECT_FALSE(f.ruler->RpmAvr());
    EXPECT_FALSE(f.ruler->GetCylinderVisible(3));
    EXPECT_TRUE(f.ruler->GetValveTimeMarking(veCC));
    // Restoring has to leave the chart repainting by itself, or later changes would stay
    // invisible.
    EXPECT_TRUE(f.Tools().AutoRepaint);
}

// ---- On a shown chart ----

TEST(RulerVtTool, DraggingAValveLineCorrectsItsAngleWithinLimits) {
    struct TCase {
        const char* name;
        // Place of the line on the 0..720 scale. OC and OO are counted back from their dead point
        // and CO and CC forward: OC 180 - 40 = 140, OO 360 - 20 = 340, CO 360 + 20 = 380.
        double line;  // degrees of the line pressed
        int dx;
        int index;
        // Dragging right makes OC and OO smaller and CO larger. OC dropped at 145 gives 180 - 145
        // = 35, CO at 385 gives 25. OC at 240 would be -60 and stops at -10; CO at 480 would be
        // 120 and stops at 90.
        double angle;
    } const cases[] = {
        {"OC 5 degrees later", 140, 5, 0, 35},    {"CO 5 degrees later", 380, 5, 2, 25},
        {"OO 5 degrees earlier", 340, -5, 1, 25}, {"OC stops at -10", 140, 100, 0, -10},
        {"CO stops at 90", 380, 100, 2, 90},
    };
    for (const auto& c : cases) {
        TVtFixture f;
        ASSERT_TRUE(f.Show());
        f.Band(20, 740);
        const QPoint from(f.X(c.line), f.BelowY());
        // Makes sure the press lands on the line meant; otherwise the angles below would say
        // nothing about the drag.
        ASSERT_EQ(f.ruler->LineAt(from.x()), c.index) << c.name;
        QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, from);
        EXPECT_TRUE(f.ruler->LineDragging) << c.name;
        Move(f.chart.get(), from + QPoint(c.dx, 0), {}, Qt::LeftButton);
        std::string hint;
        bool handled = false;
        // Asked with the button still down. In the limit cases the line has stopped behind the
        // pointer, OC at 190 with the pointer at 240, so the hint has to come from the running
        // drag and not from a line under the pointer.
        f.ruler->GetHint(from.x() + c.dx, from.y(), hint, handled);
        EXPECT_EQ(hint, RulerVtLineHint) << c.name;
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, from + QPoint(c.dx, 0));
        EXPECT_FALSE(f.ruler->LineDragging) << c.name;
        EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(c.index), c.angle) << c.name;
        // The other positions keep theirs.
        EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(c.index + 4), DefaultValveAngles[c.index])
            << c.name;
    }
}

TEST(RulerVtTool, CtrlDragMovesThatEventOfAllPositionsOnlyWithEveryCylinderMarked) {
    struct TCase {
        const char* name;
        TCylinderMarking marking;
        Qt::KeyboardModifiers keys;
        bool all;
    } const cases[] = {
        {"Ctrl, cmTotal", cmTotal, Qt::ControlModifier, true},
        {"Ctrl, cmSingle", cmSingle, Qt::ControlModifier, false},
        {"no Ctrl, cmTotal", cmTotal, {}, false},
    };
    for (const auto& c : cases) {
        TVtFixture f;
        f.ruler->SetCylinderMarking(c.marking);
        // A start value of its own shows whether Ctrl shifts the other positions by the same
        // amount or copies the dragged angle to them.
        f.ruler->SetValveTimeAngleAt(4, 30);  // position 1's OC starts elsewhere
        ASSERT_TRUE(f.Show());
        f.Band(20, 740);
        const QPoint from(f.X(140), f.BelowY());
        // OC moves 5 degrees later, so its angle falls from 40 to 35: a change of -5.
        Drag(f.chart.get(), from, from + QPoint(5, 0), c.keys);
        EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(0), 35) << c.name;
        // With Ctrl and cmTotal position 1 takes the same change, 30 - 5 = 25, and does not become
        // 35. In the other cases it keeps 30.
        EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(4), c.all ? 25 : 30) << c.name;
        // Positions 2 to 11 started at the default 40. All of them shift, although the default
        // order has just 4 cylinders.
        for (int k = 2; k < 12; ++k)
            EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(k * 4), c.all ? 35 : 40) << c.name << k;
        EXPECT_DOUBLE_EQ(f.ruler->GetValveTimeAngle(1), 20) << c.name;  // other events stay
    }
}

TEST(RulerVtTool, LinesAreFoundWithinTwoPixelsAndOnlyInsideTheBand) {
    TVtFixture f;
    f.ruler->EnabledValveTimeMove = true;
    ASSERT_TRUE(f.Show());
    f.Band(20, 740);
    const int x = f.X(140);
    // The catch range is two pixels to each side, both ends included; three pixels off gives -1.
    for (int d : {-2, 0, 2}) EXPECT_EQ(f.ruler->LineAt(x + d), 0) << d;
    for (int d : {-3, 3}) EXPECT_EQ(f.ruler->LineAt(x + d), -1) << d;
    // The band's scale moved to 200..920 degrees: the OC line at 140 lies left of it, is
    // not drawn and not found.
    f.ruler->SetRange(200, 920);
    // Laid out again for the new scale before lines are looked up.
    f.chart->repaint();
    // Guards the setup. The band still has one pixel a degree and now starts at 200, so degree 140
    // falls 60 pixels left of it.
    ASSERT_LT(f.X(140), f.ruler->BoxRect.Left);
    EXPECT_EQ(f.ruler->LineAt(f.X(140)), -1);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, {f.X(140), f.BelowY()});
    EXPECT_FALSE(f.ruler->LineDragging);
    // Released although no drag began, so the next press starts with no button down.
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, {f.X(140), f.BelowY()});
    // Locked lines cannot be dragged, and give no hint.
    f.ruler->EnabledValveTimeMove = false;
    // CC is at 540 + 40 = 580, well inside 200..920. The line is therefore within the band, and
    // the lock alone keeps it from being dragged.
    const int cc = f.X(580);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, {}, {cc, f.BelowY()});
    EXPECT_FALSE(f.ruler->LineDragging);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, {cc, f.BelowY()});
    std::string hint;
    bool handled = false;
    f.ruler->GetHint(cc, f.BelowY(), hint, handled);
    // handled must stay as the caller set it, which leaves the place free for another hint.
    EXPECT_FALSE(handled);
}

TEST(RulerVtTool, AutotuneKeysNeedACaptionAndAHandler) {
    struct TCase {
        const char* name;
        const char* caption;
        bool handler, enabled;
        Qt::KeyboardModifiers keys;
        Qt::Key key;
        int expected;  // button reported, -1 none
    } const cases[] = {
        {"Alt+Right", "AT", true, true, Qt::AltModifier, Qt::Key_Right, abNext},
        {"Alt+Left", "AT", true, true, Qt::AltModifier, Qt::Key_Left, abPrev},
        {"Ctrl+Alt+Right", "AT", true, true, Qt::ControlModifier | Qt::AltModifier, Qt::Key_Right,
         abNext},
        {"Ctrl+Alt+Left", "AT", true, true, Qt::ControlModifier | Qt::AltModifier, Qt::Key_Left,
         abPrev},
        {"no caption", "", true, true, Qt::AltModifier, Qt::Key_Right, -1},
        {"no handler", "AT", false, true, Qt::AltModifier, Qt::Key_Right, -1},
        {"disabled", "AT", true, false, Qt::AltModifier, Qt::Key_Right, -1},
        {"Shift+Right", "AT", true, true, Qt::ShiftModifier, Qt::Key_Right, -1},
    };
    for (const auto& c : cases) {
        TVtFixture f;
        int reported = -1, calls = 0;
        if (c.handler)
            f.ruler->OnAutotuneBtClick = [&](TRulerVtToolEx* s, TAutotuneButton b) {
                // -2 marks a call with the wrong sender, which differs both from a button and from
                // the -1 of no call.
                reported = s == f.ruler ? b : -2;
                ++calls;
            };
        f.ruler->SetAutotuneCaption(c.caption);
        f.ruler->SetEnabled(c.enabled);
        ASSERT_TRUE(f.Show());
        // Sent as a real key press to the chart, so the whole way from keyboard to handler is
        // covered.
        QTest::keyClick(f.chart.get(), c.key, c.keys);
        EXPECT_EQ(reported, c.expected) << c.name;
        EXPECT_EQ(calls, c.expected >= 0 ? 1 : 0) << c.name;
        // Not taken: the key is left to others.
        const TShortCut key = (c.keys & Qt::ControlModifier ? scCtrl : 0) |
                              (c.keys & Qt::AltModifier ? scAlt : 0) |
                              (c.key == Qt::Key_Right ? VK_RIGHT : VK_LEFT);
        // The shortcut built above has no bit for Shift. The Shift+Right case would turn into a
        // plain Right, a different key, so it is left out.
        if (c.keys & Qt::AltModifier) {
            // ShortCut tells whether the key was taken. A missing caption, a missing handler or a
            // disabled ruler must each give false.
            EXPECT_EQ(f.Tools().ShortCut(key), c.expected >= 0) << c.name;
        }
    }
}

TEST(RulerVtTool, StripButtonsReportClicksAndHintsOnlyWhenDrawn) {
    TVtFixture f;
    std::vector<int> clicks;
    f.ruler->OnAutotuneBtClick = [&](TRulerVtToolEx*, TAutotuneButton b) { clicks.push_back(b); };
    f.ruler->SetAutotuneCaption("Автонастройка");
    // One bit a button: 15 is 1 + 2 + 4 + 8, all four of them.
    f.ruler->SetAutotuneButtons(15);
    f.ruler->SetAutotuneHint(abLock, "Зафиксировать");
    ASSERT_TRUE(f.Show());
    f.Band(20, 740);
    const auto centre = [&](TAutotuneButton b) {
        // Read afresh at each call, since the rectangles change with every layout of the band.
        const TRect& r = f.ruler->AutotuneButtonRects[b];
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    for (TAutotuneButton b : {abPrev, abScale, abLock, abNext}) {
        // An empty rectangle has no centre worth clicking, so the test ends here if a button was
        // not laid out.
        ASSERT_FALSE(f.ruler->AutotuneButtonRects[b].IsEmpty()) << b;
        Click(f.chart.get(), centre(b));
    }
    EXPECT_EQ(clicks, (std::vector<int>{abPrev, abScale, abLock, abNext}));
    // Neighbouring buttons share an edge column: the later one in the strip wins.
    const TRect& lock = f.ruler->AutotuneButtonRects[abLock];
    EXPECT_EQ(f.ruler->AutotuneButtonAt(lock.Right, lock.Top + 2), abNext);
    std::string hint;
    bool handled = false;
    f.ruler->GetHint(centre(abLock).x(), centre(abLock).y(), hint, handled);
    EXPECT_EQ(hint, "Зафиксировать");
    // GetHint leaves handled alone when it has nothing to say, so the true from the lock button
    // must be cleared first.
    handled = false;
    hint.clear();
    f.ruler->GetHint(centre(abScale).x(), centre(abScale).y(), hint, handled);
    EXPECT_FALSE(handled);  // no hint for that button

    // The band narrower than the strip: nothing drawn, nothing reacts.
    const QPoint next = centre(abNext);
    // 60 pixels are too few for the strip. The old rectangles must be emptied too, or a click at
    // the former place would still be reported.
    f.Band(680, 740);
    for (const TRect& r : f.ruler->AutotuneButtonRects) EXPECT_TRUE(r.IsEmpty());
    clicks.clear();
    Click(f.chart.get(), next);
    EXPECT_TRUE(clicks.empty());
}

TEST(RulerVtTool, ShiftKeepsTheBandsHorizontalPlaceWhileMoving) {
    struct TCase {
        const char* name;
        bool lineMove;
        Qt::KeyboardModifiers keys;
        // Expected shift of the band's left edge. The pointer moves 40 pixels right in each case;
        // with Shift none of it counts.
        int dx;
    } const cases[] = {
        {"Shift", true, Qt::ShiftModifier, 0},
        {"Shift, lines locked", false, Qt::ShiftModifier, 0},
        {"plain", true, {}, 40},
    };
    for (const auto& c : cases) {
        TVtFixture f;
        // Shift has to work whether or not the valve lines can be moved, so both settings are
        // tried.
        f.ruler->EnabledValveTimeMove = c.lineMove;
        ASSERT_TRUE(f.Show());
        f.Band(100, 400);
        const int left = f.ruler->BoxRect.Left, top = f.ruler->BoxRect.Top;
        // Half way along the 300-pixel band, at degree 360. The nearest lines, 340 and 380, are
        // about 8 pixels away and out of the two-pixel catch range, so the press moves the band
        // and not a line.
        const QPoint from(left + 150, top + 8);
        QTest::mousePress(f.chart.get(), Qt::LeftButton, c.keys, from);
        Move(f.chart.get(), from + QPoint(20, 15), c.keys, Qt::LeftButton);
        Move(f.chart.get(), from + QPoint(40, 30), c.keys, Qt::LeftButton);
        std::string hint;
        bool handled = false;
        f.ruler->GetHint(from.x() + 40, from.y() + 30, hint, handled);
        // Looked for inside the text, because the hint during a move may hold more than this. It
        // is expected in the plain case as well, with Shift not pressed.
        EXPECT_NE(hint.find(RulerVtShiftHint), std::string::npos) << c.name;
        QTest::mouseRelease(f.chart.get(), Qt::LeftButton, c.keys, from + QPoint(40, 30));
        f.chart->repaint();
        EXPECT_EQ(f.ruler->BoxRect.Left, left + c.dx) << c.name;
        // Shift holds the horizontal place alone; the vertical 30 pixels apply in each case.
        EXPECT_EQ(f.ruler->BoxRect.Top, top + 30) << c.name;
    }
}

// A chart of 0.3 s with a pressure-like signal; the band spans one cycle of 0.12 s.
void EngineChart(TVtFixture& f) {
    f.chart->BottomAxis()->SetMinMax(0, 0.3);
    f.ruler->SetSigRange(0, 0.3);
    auto* s = f.chart->AddSeries<TLineSeries>();
    s->SetColor(clGreen);
    // 601 points at 0.5 ms cover 0..0.3 s with both ends.
    for (int i = 0; i <= 600; ++i) {
        const double t = i * 0.0005;
        // Runs from 0 to 1 in every 0.03 s, which puts four peaks into a cycle of 0.12 s, one for
        // each of the four cylinders.
        const double phase = std::fmod(t, 0.03) / 0.03;
        // A bell from -0.8 up to 0.8 at mid-phase, inside the left axis of -1..1. At the ends of a
        // phase the exponent is -16, so neighbouring bells join without a visible jump.
        s->AddXY(t, -0.8 + 1.6 * std::exp(-std::pow((phase - 0.5) * 8, 2)));
    }
    f.ruler->SetBgColor(0xC8F0FF);
    f.ruler->SetAutotuneCaption("Автонастройка");
    f.ruler->SetAutotuneButtons(15);
    f.ruler->SetAutotuneButtonsDown(AutotuneBit(abLock));
}

TEST(RulerVtTool, ScreenshotsOfSingleAndTotalMarking) {
    {
        TVtFixture f(900, 400);
        EngineChart(f);
        f.ruler->SetRangeOverlap(true);
        f.ruler->SetValveTimeAbsAngle(true);
        f.ruler->SetValveTimeRelAngle(true);
        f.ruler->SetRpmAvr(true);
        ASSERT_TRUE(f.Show());
        const TAxisMap axis = f.chart->BottomAxis()->Map();
        // 0.06..0.18 s is 0.12 s for 720 degrees, two turns: 2 / 0.12 * 60 = 1000, the speed text
        // expected below.
        f.ruler->SetPositions(f.ruler->SigToPos(0.06), f.ruler->SigToPos(0.18));
        f.chart->repaint();
        // With cmSingle just the four events of position 0 are drawn.
        EXPECT_EQ(f.ruler->LineIndices, (std::vector<int>{0, 1, 2, 3}));
        // An ASSERT, since the next line reads element 0 and must not run on an empty list.
        ASSERT_EQ(f.ruler->Marks().Speeds.size(), 1u);
        EXPECT_EQ(f.ruler->Marks().Speeds[0].Text, "1000");
        EXPECT_EQ(f.ruler->Marks().Zones.size(), 2u);
        EXPECT_TRUE(f.ruler->Marks().Strip.Shown);
        // OC lies 40 degrees before its dead point at 180, so the relative angle carries a minus
        // sign.
        EXPECT_EQ(f.ruler->Marks().Events[0].Texts[1], " -40° ");
        // Degree 140 of the cycle is 0.06 + 0.12 * 140 / 720 = 0.08333 s. The line must fall on
        // the pixel the axis itself gives for that time, or it would stand beside the signal.
        EXPECT_EQ(f.ruler->LinePixels[0], axis.ToPixel(0.06 + 0.12 * 140 / 720));
        rulertest::SaveOutput(f.chart->ShownImage(), "ruler_vt_single.png");
    }
    {
        TVtFixture f(900, 400);
        EngineChart(f);
        f.ruler->SetCylinderMarking(cmTotal);
        f.ruler->SetRangeOpen(true);
        f.ruler->SetValveTimeAbsAngle(true);
        f.ruler->SetRpmCyl(true);
        f.ruler->SetCylinderVisible(2, false);
        ASSERT_TRUE(f.Show());
        f.ruler->SetPositions(f.ruler->SigToPos(0.06), f.ruler->SigToPos(0.18));
        f.chart->repaint();
        // One speed for each of the four cylinders; the one unmarked above still has its own.
        EXPECT_EQ(f.ruler->Marks().Speeds.size(), 4u);
        // index / 4 is the position, so no line of the unmarked position 2 may appear.
        for (int i : f.ruler->LineIndices) EXPECT_NE(i / 4, 2) << i;
        // Three marked positions have 12 event lines between them; more than 8 is more than two
        // positions could supply.
        EXPECT_GT(f.ruler->LineIndices.size(), 8u);
        rulertest::SaveOutput(f.chart->ShownImage(), "ruler_vt_total.png");
    }
}

}  // namespace
}  // namespace vx
