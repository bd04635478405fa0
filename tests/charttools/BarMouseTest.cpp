// The scroll bar's chart mouse without a chart: the gesture steps as a table, the zoom
// arithmetic and history on the view model, the hint's Y text and the overlay shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "charts/tools/BarMouse.h"
#include "charts/tools/BarMouseZoom.h"
#include "charts/tools/BarOverlay.h"
#include "charts/tools/ScrollBarModel.h"

namespace vx {
namespace {

using D = TBarDo;

// A point in the plot over the data, a data-mode bar with every control on.
TBarMouseInput Base() {
    // Everything is permitted here, so a row changes just the condition it is about, and a
    // transition that fails to come can be traced to that one change.
    TBarMouseInput in;
    in.InPlot = in.ValueInData = in.PressValueInData = true;
    in.HollowCursor = crHollowCross;
    in.DataMode = in.ScrollEnabled = in.ZoomEnabled = in.ZoomInEnabled = in.ZoomOutEnabled = true;
    in.DefaultLenUsable = in.SelectionUsable = in.MarkersUsable = true;
    in.GridMenu = in.PopupMenu = in.FreeZoom = true;
    in.X = 100;
    return in;
}

// One step of the gesture machine: start in from, apply set to the base input, and expect the
// state to together with the listed actions and cursor. Actions that are neither in must nor in
// mustNot are not checked, so a row names just those that matter to it.
struct TRow {
    const char* name;
    std::uint8_t from;
    std::function<void(TBarMouseInput&)> set;
    std::uint8_t to;
    std::vector<D> must = {};     // actions that must come, in this order
    std::vector<D> mustNot = {};  // actions that must not come
    // crKeep means that the row says nothing about the cursor; the check is skipped.
    TCursor cursor = crKeep;
};

// Builds a whole event for the tests that feed one step into the next, where the helpers below
// alter an input the table already has.
TBarMouseInput Ev(TToolMouseEventKind kind, TMouseButton b, TShiftState s, int x) {
    TBarMouseInput in = Base();
    in.Kind = kind;
    in.Button = b;
    in.Shift = s;
    in.X = x;
    return in;
}

void Press(TBarMouseInput& in, TMouseButton b, TShiftState s) {
    in.Kind = tmeDown;
    in.Button = b;
    in.Shift = s;
}
// The hold time is 0 unless given, so distance can be tested without time.
void Move(TBarMouseInput& in, int x, int hold = 0) {
    in.Kind = tmeMove;
    in.X = x;
    in.HoldTime = hold;
}
// Without Shift the release comes with no modifiers, so a row whose click needs Ctrl held to the
// end must pass ssCtrl.
void Up(TBarMouseInput& in, TMouseButton b, TShiftState s = 0) {
    in.Kind = tmeUp;
    in.Button = b;
    in.Shift = s;
}

// Every state is entered by its press or move and left by its release; conditions that fail
// leave the state alone.
TEST(BarMouseStep, TransitionTable) {
    // Rows that differ by one pixel or one condition pin the limits. A free press stays put at 4
    // px, picks its direction at 5 (right zooms in, left zooms out) and opens the rectangle at 6;
    // a hold of 600 ms is too short to select, 700 is enough. A right press on the axis is still a
    // click at 1 px and a drag at 2. A Ctrl+left click zooms if Ctrl is still down at the release.
    // A right release during a left drag lets the drag run on.
    const std::vector<TRow> rows = {
        // Presses (PressX is 100 unless the row moves).
        {"left on the pre-trigger marker",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.OnMarker = true; },
         bgPreTrigDrag,
         {D::ShowCursor, D::CaptureMouse},
         {},
         crBarMarker},
        {"right on the marker is a marker press", bgNone,
         [](auto& in) { Press(in, mbRight, ssRight), in.OnMarker = true; }, bgMarkerPress},
        {"left on the axis",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.OnAxis = true, in.InPlot = false; },
         bgAxisDrag,
         {},
         {},
         crHandAxisMove},
        {"right on the axis", bgNone,
         [](auto& in) { Press(in, mbRight, ssRight), in.OnAxis = true, in.InPlot = false; },
         bgAxisDragFast},
        {"axis without the scroll bar", bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.OnAxis = true, in.ScrollEnabled = false; },
         bgNone},
        {"axis in the live view", bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.OnAxis = true, in.DataMode = false; },
         bgNone},
        {"middle in the plot", bgNone, [](auto& in) { Press(in, mbMiddle, ssMiddle); }, bgAxisDrag},
        {"Shift+middle in the plot", bgNone,
         [](auto& in) { Press(in, mbMiddle, ssShift | ssMiddle); }, bgAxisDrag},
        {"Ctrl+left", bgNone, [](auto& in) { Press(in, mbLeft, ssCtrl | ssLeft); }, bgZoomInPress},
        {"Ctrl+right", bgNone, [](auto& in) { Press(in, mbRight, ssCtrl | ssRight); },
         bgZoomOutPress},
        {"Ctrl+middle", bgNone, [](auto& in) { Press(in, mbMiddle, ssCtrl | ssMiddle); },
         bgDefaultPress},
        {"Ctrl+Shift+left does nothing", bgNone,
         [](auto& in) { Press(in, mbLeft, ssCtrl | ssShift | ssLeft); }, bgNone},
        {"Ctrl+left without the zoom button", bgNone,
         [](auto& in) { Press(in, mbLeft, ssCtrl | ssLeft), in.ZoomEnabled = false; }, bgNone},
        {"plain left, free zoom",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft); },
         bgFreePress,
         {},
         {D::RemoveSelection}},
        {"plain left, free zoom off: the selection goes",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.FreeZoom = false; },
         bgSelectPress,
         {D::RemoveSelection}},
        {"plain left off the data, free zoom off",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.FreeZoom = false, in.ValueInData = false; },
         bgNone,
         {},
         {D::RemoveSelection}},
        {"Alt+left is no plain press", bgNone, [](auto& in) { Press(in, mbLeft, ssAlt | ssLeft); },
         bgNone},
        {"plain right", bgNone, [](auto& in) { Press(in, mbRight, ssRight); }, bgMarkerPress},
        {"plain right without markers", bgNone,
         [](auto& in) { Press(in, mbRight, ssRight), in.MarkersUsable = false; }, bgNone},
        {"a press a tool took",
         bgNone,
         [](auto& in) { Press(in, mbLeft, ssLeft), in.Handled = true; },
         bgNone,
         {},
         {D::CaptureMouse}},
        {"a second press during a gesture",
         bgAxisDrag,
         [](auto& in) { Press(in, mbRight, ssRight); },
         bgAxisDrag,
         {},
         {D::CaptureMouse}},
        // Moves.
        {"idle over the axis",
         bgNone,
         [](auto& in) { Move(in, 50), in.OnAxis = true, in.InPlot = false; },
         bgNone,
         {D::FollowViewfinder, D::ShowCursor},
         {},
         crHandAxis},
        {"idle with Ctrl in the plot",
         bgNone,
         [](auto& in) { Move(in, 50), in.Shift = ssCtrl; },
         bgNone,
         {},
         {},
         crZoomAxisStart},
        {"idle in the plot", bgNone, [](auto& in) { Move(in, 50); }, bgNone, {}, {}, crHollowCross},
        {"idle, handled: viewfinder only",
         bgNone,
         [](auto& in) { Move(in, 50), in.Handled = true; },
         bgNone,
         {D::FollowViewfinder},
         {D::ShowCursor}},
        {"free press 4 px right", bgFreePress, [](auto& in) { Move(in, 104); }, bgFreePress},
        {"free press 5 px right", bgFreePress, [](auto& in) { Move(in, 105); }, bgZoomInPress},
        {"free press 5 px left", bgFreePress, [](auto& in) { Move(in, 95); }, bgZoomOutPress},
        {"free press jumps 6 px right",
         bgFreePress,
         [](auto& in) { Move(in, 106); },
         bgZoomInRect,
         {D::StartRect},
         {},
         crZoomAxisIn},
        {"free press held on the data",
         bgFreePress,
         [](auto& in) { Move(in, 100, 700); },
         bgNone,
         {D::SelectFrom}},
        {"free press held 600 ms", bgFreePress, [](auto& in) { Move(in, 100, 600); }, bgFreePress},
        {"free press held off the data", bgFreePress,
         [](auto& in) { Move(in, 100, 700), in.PressValueInData = false; }, bgFreePress},
        {"zoom-out press 6 px",
         bgZoomOutPress,
         [](auto& in) { Move(in, 94); },
         bgZoomOutRect,
         {D::StartRect},
         {},
         crZoomAxisOut},
        {"zoom rectangle follows",
         bgZoomInRect,
         [](auto& in) { Move(in, 150); },
         bgZoomInRect,
         {D::DrawRect}},
        {"selection press 5 px", bgSelectPress, [](auto& in) { Move(in, 105); }, bgSelectPress},
        {"selection press 6 px",
         bgSelectPress,
         [](auto& in) { Move(in, 106); },
         bgNone,
         {D::SelectFromQuiet},
         {D::SelectFrom}},
        {"marker press held 300 ms",
         bgMarkerPress,
         [](auto& in) { Move(in, 100, 300); },
         bgMarker1Armed,
         {},
         {},
         crHold1},
        {"marker press moved 5 px",
         bgMarkerPress,
         [](auto& in) { Move(in, 105, 200); },
         bgMarkerDrag,
         {D::MarkersStart},
         {},
         crBarMarker},
        {"marker 1 armed held 800 ms",
         bgMarker1Armed,
         [](auto& in) { Move(in, 100, 800); },
         bgMarker2Armed,
         {},
         {},
         crHold2},
        {"marker 1 armed, moving changes nothing", bgMarker1Armed,
         [](auto& in) { Move(in, 180, 400); }, bgMarker1Armed},
        {"marker drag",
         bgMarkerDrag,
         [](auto& in) { Move(in, 130); },
         bgMarkerDrag,
         {D::Marker2AtX}},
        {"pre-trigger drag",
         bgPreTrigDrag,
         [](auto& in) { Move(in, 130); },
         bgPreTrigDrag,
         {D::SetPreTrigger}},
        {"axis drag", bgAxisDrag, [](auto& in) { Move(in, 130); }, bgAxisDrag, {D::AxisDrag}},
        // Releases.
        {"right click, idle",
         bgNone,
         [](auto& in) { Up(in, mbRight); },
         bgNone,
         {D::OpenChartPopup},
         {D::ReleaseMouse}},
        {"right click on the axis, idle",
         bgNone,
         [](auto& in) { Up(in, mbRight), in.OnAxis = true; },
         bgNone,
         {D::OpenGridMenu},
         {D::OpenChartPopup}},
        {"left click, idle",
         bgNone,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {},
         {D::OpenChartPopup, D::ReleaseMouse}},
        {"right click on the axis",
         bgAxisDragFast,
         [](auto& in) { Up(in, mbRight), in.X = 101, in.OnAxis = true; },
         bgNone,
         {D::OpenGridMenu, D::ReleaseMouse},
         {},
         crHandAxisMove},
        {"right drag on the axis",
         bgAxisDragFast,
         [](auto& in) { Up(in, mbRight), in.X = 102; },
         bgNone,
         {},
         {D::OpenGridMenu}},
        {"middle click", bgAxisDrag, [](auto& in) { Up(in, mbMiddle); }, bgNone, {D::ZoomBack}},
        {"left click on the axis",
         bgAxisDrag,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {},
         {D::ZoomBack, D::OpenGridMenu}},
        {"right up in a left drag runs on",
         bgAxisDrag,
         [](auto& in) { Up(in, mbRight); },
         bgAxisDrag,
         {},
         {D::ReleaseMouse}},
        {"Ctrl+left click",
         bgZoomInPress,
         [](auto& in) { Up(in, mbLeft, ssCtrl); },
         bgNone,
         {D::ZoomInAt}},
        {"left up after Ctrl let go",
         bgZoomInPress,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {},
         {D::ZoomInAt}},
        {"Ctrl+right click",
         bgZoomOutPress,
         [](auto& in) { Up(in, mbRight, ssCtrl); },
         bgNone,
         {D::ZoomOutAt}},
        {"Ctrl+right click, zoom-out button off",
         bgZoomOutPress,
         [](auto& in) { Up(in, mbRight, ssCtrl), in.ZoomOutEnabled = false; },
         bgNone,
         {},
         {D::ZoomOutAt}},
        {"Ctrl+middle click",
         bgDefaultPress,
         [](auto& in) { Up(in, mbMiddle, ssCtrl); },
         bgNone,
         {D::ZoomDefaultAt}},
        {"Ctrl+middle at the default length",
         bgDefaultPress,
         [](auto& in) { Up(in, mbMiddle, ssCtrl), in.DefaultLenUsable = false; },
         bgNone,
         {},
         {D::ZoomDefaultAt}},
        {"free press moved left, released short",
         bgZoomOutPress,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {},
         {D::ZoomOutAt}},
        {"zoom-in rectangle",
         bgZoomInRect,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {D::ApplyRect, D::ShowCursor, D::ReleaseMouse}},
        {"free zoom-out rectangle",
         bgZoomOutRect,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {D::ApplyRect}},
        {"Ctrl+right zoom-out rectangle",
         bgZoomOutRect,
         [](auto& in) { Up(in, mbRight), in.FreeZoom = false; },
         bgNone,
         {D::ApplyRect}},
        {"marker press released",
         bgMarkerPress,
         [](auto& in) { Up(in, mbRight); },
         bgNone,
         {D::OpenChartPopup}},
        {"marker 1 armed released",
         bgMarker1Armed,
         [](auto& in) { Up(in, mbRight); },
         bgNone,
         {D::Marker1AtX},
         {D::OpenChartPopup}},
        {"marker 2 armed released",
         bgMarker2Armed,
         [](auto& in) { Up(in, mbRight); },
         bgNone,
         {D::Marker2AtX}},
        {"marker drag released",
         bgMarkerDrag,
         [](auto& in) { Up(in, mbRight); },
         bgNone,
         {},
         {D::Marker1AtX, D::Marker2AtX, D::OpenChartPopup}},
        {"quick free click",
         bgFreePress,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {D::RemoveSelection}},
        {"selection press released",
         bgSelectPress,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {},
         {D::RemoveSelection}},
        {"pre-trigger drag released",
         bgPreTrigDrag,
         [](auto& in) { Up(in, mbLeft); },
         bgNone,
         {D::ReleaseMouse}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        TBarMouseInput in = Base();
        r.set(in);
        // The press position of 100 matches the X of the base input, so a row without a move has
        // distance 0.
        const TBarMouseOutput out = BarMouseStep({r.from, 100, 100}, in);
        EXPECT_EQ(out.State.Action, r.to);
        std::size_t at = 0;
        // Looks for the expected actions as a subsequence: others may stand between them, but the
        // order must hold. ApplyRect, ShowCursor, ReleaseMouse fails if the mouse is released
        // before the rectangle is applied. The next search starts at the action just found, not
        // after it, so a repeated action would match the same entry.
        for (D d : r.must) {
            const auto it =
                std::find(out.Do.begin() + static_cast<std::ptrdiff_t>(at), out.Do.end(), d);
            EXPECT_NE(it, out.Do.end()) << "missing action " << static_cast<int>(d);
            if (it != out.Do.end()) at = static_cast<std::size_t>(it - out.Do.begin());
        }
        for (D d : r.mustNot) EXPECT_FALSE(out.Has(d)) << "unwanted action " << static_cast<int>(d);
        if (r.cursor != crKeep) {
            EXPECT_EQ(out.Cursor, r.cursor);
        }
    }
}

// A plain left drag of 10 px to the right: state 3 at 5 px, the rectangle from 6 px on.
TEST(BarMouseStep, FreeDragStepsThroughZoomInToTheRectangle) {
    TBarMouseState s;
    TBarMouseOutput out = BarMouseStep(s, Ev(tmeDown, mbLeft, ssLeft, 100));
    std::vector<std::uint8_t> seen;
    for (int x = 101; x <= 110; ++x) {
        out = BarMouseStep(out.State, Ev(tmeMove, mbLeft, ssLeft, x));
        seen.push_back(out.State.Action);
        // The rectangle is started once, at 6 px; from then on each move redraws it without
        // starting it again.
        if (x == 106) {
            EXPECT_TRUE(out.Has(TBarDo::StartRect));
        }
        if (x > 106) {
            EXPECT_TRUE(out.Has(TBarDo::DrawRect) && !out.Has(TBarDo::StartRect));
        }
    }
    // x = 101..104 wait, 105 picks zooming in, 106..110 have the rectangle: 4 + 1 + 5 = 10
    // entries.
    const std::vector<std::uint8_t> want = {bgFreePress,   bgFreePress,  bgFreePress,  bgFreePress,
                                            bgZoomInPress, bgZoomInRect, bgZoomInRect, bgZoomInRect,
                                            bgZoomInRect,  bgZoomInRect};
    EXPECT_EQ(seen, want);
    // The press position survives the change of state at 105, which is why the rectangle limit is
    // still counted from 100 and comes one pixel later.
    EXPECT_EQ(out.State.PressX, 100);
}

// The axis drag reports the pixel steps; the scroll is a fraction of the data range.
TEST(BarMouseStep, AxisDragStepsAndTheirScroll) {
    TBarMouseOutput out = BarMouseStep({}, Ev(tmeDown, mbLeft, ssLeft, 100));
    TBarMouseInput onAxis = Ev(tmeDown, mbLeft, ssLeft, 100);
    // The press is marked as on the axis but the moves that follow are not, since a drag once
    // begun goes on wherever the pointer is.
    onAxis.OnAxis = true;
    out = BarMouseStep({}, onAxis);
    out = BarMouseStep(out.State, Ev(tmeMove, mbLeft, ssLeft, 110));
    // Old x minus new x: 100 - 110 = -10, so dragging right gives a negative step.
    EXPECT_EQ(out.Drag, -10);
    out = BarMouseStep(out.State, Ev(tmeMove, mbLeft, ssLeft, 104));
    // Counted from the last move, not from the press: 110 - 104 = 6, where the press would give
    // -4.
    EXPECT_EQ(out.Drag, 6);
    // 10 px of a 200 px axis showing 100 of 1000: 5 units, 0.5 % of the data.
    EXPECT_DOUBLE_EQ(BarAxisDragScroll(0, 100, 50, 250, 0, 1000, 10, false), 0.005);
    EXPECT_DOUBLE_EQ(BarAxisDragScroll(0, 100, 50, 250, 0, 1000, 10, true), 0.025);
    // An axis without pixels and, next, a data range without length would both end up as divisors;
    // the result must be 0 instead. A view without length has nothing to scroll by and gives 0
    // too.
    EXPECT_EQ(BarAxisDragScroll(0, 100, 50, 50, 0, 1000, 10, false), 0);
    EXPECT_EQ(BarAxisDragScroll(0, 100, 50, 250, 5, 5, 10, false), 0);
    EXPECT_EQ(BarAxisDragScroll(3, 3, 50, 250, 0, 1000, 10, false), 0);
}

// ---- Zoom arithmetic and history ----

TScrollBarModel DataBar() {
    TScrollBarModel m;
    m.SetDataRange(false, 0, 1000, 1, 1000);
    m.SetView(200, 400);
    return m;
}

TEST(BarMouseZoom, ZoomAtKeepsTheValueAndStepsTheList) {
    TScrollBarModel m = DataBar();
    // The index is cast to an unsigned type below, where -1 would become a huge position.
    ASSERT_GE(m.ZoomIndex, 0);
    const double len = m.ViewLen;
    const auto i = static_cast<std::size_t>(m.ZoomIndex);
    // v at a quarter of the view stays at a quarter.
    BarZoomAt(m, 0, 250, 200, 400);
    EXPECT_LT(m.ViewLen, len);
    double smaller = m.ZoomLens[i - 1];
    // An entry of the length list can be NaN; zooming passes over it to the next smaller length,
    // and the expectation has to do the same.
    if (std::isnan(smaller)) smaller = m.ZoomLens[i - 2];
    EXPECT_DOUBLE_EQ(m.ViewLen, smaller);
    // The value 250 lay (250 - 200) / 200 = 0.25 into the old view and must lie there in the new
    // one, so the point under the mouse does not jump.
    EXPECT_NEAR((250 - m.ViewMin) / m.ViewLen, 0.25, 1e-9);
    const double inLen = m.ViewLen;
    // Holding a value that is the left edge itself, at 0 of the view, pins that edge, and one step
    // out undoes the step in.
    BarZoomAt(m, 1, m.ViewMin, m.ViewMin, m.ViewMax);  // out, left edge held
    EXPECT_DOUBLE_EQ(m.ViewLen, len);
    m.SetAxisLenDef(500);
    // Kind 2 goes to the default length set just above instead of stepping through the list; the
    // value held is the middle of the view.
    BarZoomAt(m, 2, m.ViewMin + m.ViewLen / 2, m.ViewMin, m.ViewMax);
    EXPECT_DOUBLE_EQ(m.ViewLen, 500);
    (void)inLen;
}

TEST(BarMouseZoom, RectanglesInAndOut) {
    TScrollBarModel m = DataBar();
    BarApplyZoomRect(m, 350, 250, false, 200);  // ordered first
    EXPECT_DOUBLE_EQ(m.ViewMin, 250);
    EXPECT_DOUBLE_EQ(m.ViewMax, 350);
    // Zooming out with a rectangle half as wide as the view doubles it about the centre.
    m.SetView(200, 400);
    BarApplyZoomRect(m, 280, 380, true, 200);
    // The rectangle is 100 wide in a view of 200, a factor of 2, so the new view is 400 long. Its
    // centre is that of the rectangle, (280 + 380) / 2 = 330, not the 300 of the old view: 330 -
    // 200 = 130 and 330 + 200 = 530.
    EXPECT_DOUBLE_EQ(m.ViewMin, 130);
    EXPECT_DOUBLE_EQ(m.ViewMax, 530);
    // Equal ends change nothing.
    m.SetView(200, 400);
    // The ends differ by 1e-13, which has to count as equal, or the view would shrink to almost
    // nothing.
    BarApplyZoomRect(m, 300, 300 + 1e-13, false, 200);
    EXPECT_DOUBLE_EQ(m.ViewMin, 200);
    EXPECT_DOUBLE_EQ(m.ViewMax, 400);
}

TEST(BarMouseZoom, HistoryKeepsTenAndStepsBack) {
    TScrollBarModel m = DataBar();
    EXPECT_FALSE(BarZoomBack(m));
    // Pushes 0..10, 1..11 and so on up to 10..20: eleven views where ten fit, so the oldest goes.
    for (int i = 0; i < 11; ++i) BarPushZoomHistory(m, i, i + 10);
    ASSERT_EQ(m.ZoomHistory.size(), 10u);
    EXPECT_DOUBLE_EQ(m.ZoomHistory.front().Min, 1) << "the first push was dropped";
    // Takes the newest entry, 10..20, makes it the view and removes it from the history.
    EXPECT_TRUE(BarZoomBack(m));
    EXPECT_DOUBLE_EQ(m.ViewMin, 10);
    EXPECT_DOUBLE_EQ(m.ViewMax, 20);
    EXPECT_EQ(m.ZoomHistory.size(), 9u);
    // A NaN in the first bound makes the current view, 10..20 after the step back, the entry; the
    // 5 is ignored.
    BarPushZoomHistory(m, kBarNaN, 5);  // NaN: the current view
    EXPECT_DOUBLE_EQ(m.ZoomHistory.back().Min, 10);
    EXPECT_DOUBLE_EQ(m.ZoomHistory.back().Max, 20);
    // Leaving the data mode empties the history, so a later step back has nothing to return to.
    m.SetDataMode(false);
    EXPECT_TRUE(m.ZoomHistory.empty());
}

TEST(BarMouseZoom, YTextRule) {
    // Four significant digits with a decimal comma, but digits before the comma are not rounded
    // away: 98765.4 keeps all five. Zero is the exception, a 0 followed by a space.
    const std::pair<double, const char*> cases[] = {
        {12.3456, "12,35"}, {1234.567, "1235"},      {-0.5, "-0,5"}, {0.123456, "0,1235"},
        {98765.4, "98765"}, {0.0012346, "0,001235"}, {1, "1"},       {0, "0 "},
    };
    for (const auto& [y, text] : cases) EXPECT_EQ(BarYValueText(y), text) << y;
    // Small values go through the SI form with a prefix.
    EXPECT_NE(BarYValueText(0.0005).find("м"), std::string::npos) << BarYValueText(0.0005);
}

// ---- Shapes ----

TEST(BarOverlayShapes, PreTriggerMarkerInsideAndAtTheEdges) {
    const TRect plot{40, 10, 340, 210};
    TPreTrigShape s = BarPreTrigShape(50, 0, 100, 190, plot, 7);
    EXPECT_EQ(s.Corners[0], (TPoint{190, 210}));
    // The tip touches the bottom of the plot and the base lies 6 px lower and 6 px to each side:
    // 190 - 6 = 184, 190 + 6 = 196, 210 + 6 = 216.
    EXPECT_EQ(s.Corners[1], (TPoint{184, 216}));
    EXPECT_EQ(s.Corners[2], (TPoint{196, 216}));
    // The hit area uses the last argument instead, 7 px to each side and down.
    EXPECT_EQ(s.HitRect, (TRect{183, 210, 197, 217}));
    s = BarPreTrigShape(-5, 0, 100, 0, plot, 7);
    // A value below the view pins the marker to the left edge at 40; the x of 0 is not used.
    EXPECT_EQ(s.Corners[0], (TPoint{40, 210}));
    EXPECT_EQ(s.Corners[2], (TPoint{46, 216}));
    s = BarPreTrigShape(105, 0, 100, 999, plot, 20);
    EXPECT_EQ(s.Corners[0], (TPoint{340, 210}));
    EXPECT_EQ(s.Corners[1], (TPoint{334, 216}));
    // A hit size of 20 enlarges the hit area, 210 + 20 = 230, while the triangle keeps its 6 px.
    EXPECT_EQ(s.HitRect.Bottom, 230);
}

TEST(BarOverlayShapes, PreTriggerColourWidenedByOnePixel) {
    // The allowed range 5..500 is widened by 0.5 on both sides, so it runs from 4.5 to 500.5: 4.6
    // is green and 4.4 red.
    EXPECT_EQ(BarPreTrigColor(5, 5, 500, 0.5), clGreen);
    EXPECT_EQ(BarPreTrigColor(4.6, 5, 500, 0.5), clGreen);
    EXPECT_EQ(BarPreTrigColor(4.4, 5, 500, 0.5), clRed);
    EXPECT_EQ(BarPreTrigColor(500.4, 5, 500, 0.5), clGreen);
    EXPECT_EQ(BarPreTrigColor(500.6, 5, 500, 0.5), clRed);
}

TEST(BarOverlayShapes, ZoomRectColumns) {
    const TRect plot{40, 10, 340, 210};
    // The top is one below that of the plot, 10 + 1 = 11, while the bottom is the same.
    EXPECT_EQ(BarZoomRect(100, 150, plot), (TRect{100, 11, 150, 210}));
    // Dragged to the left, the ends are swapped; 20 lies outside the plot and is cut to its edge
    // at 40.
    EXPECT_EQ(BarZoomRect(100, 20, plot), (TRect{40, 11, 100, 210}));
    // Without width the rectangle still gets one column, so it does not vanish.
    EXPECT_EQ(BarZoomRect(100, 100, plot), (TRect{100, 11, 101, 210}));
    EXPECT_EQ(BarZoomRect(300, 999, plot), (TRect{300, 11, 340, 210}));
}

}  // namespace
}  // namespace vx
