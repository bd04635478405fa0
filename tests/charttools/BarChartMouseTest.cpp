// The scroll bar on a shown chart driven by real mouse events on a manual clock: free zoom
// and rectangles, selections by hold time, markers by the right button, menus, zoom steps and
// the history, the axis drag, the pre-trigger drag, the viewfinder and the saved copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/charts/ToolTestUtil.h"
#include "tests/charttools/AxisToolTestUtil.h"

namespace vx {
namespace {

// Drives a shown 400 by 300 chart with Qt mouse events and checks what the attached scroll bar
// makes of them. SetUp plots 1001 points over 0 to 1000 and opens the view at 200 to 400, so plot
// pixels stand for values in that range. The helpers turn values into pixels and send presses,
// moves and releases, while the manual clock of the chart fixture decides how long a button was
// held. Results are read from the model's view and zoom history, the markers, the selection and
// the lists that the popup callbacks fill.
class BarChartMouseTest : public ::testing::Test {
protected:
    tooltest::TChartFixture f{400, 300};
    std::unique_ptr<TChartScrollControlBar> bar;
    TSelectedToolEx* sel = nullptr;
    TMarkerToolEx* m1 = nullptr;
    TMarkerToolEx* m2 = nullptr;
    int beeps = 0;
    std::vector<TPoint> popups, grids;
    // Keeps the global free zoom switch as it was before the test; TearDown puts it back, so a
    // test that turns it off does not affect the next one.
    bool freeZoom_ = ChartFreeZoomX;

    void SetUp() override {
        auto* s = f.chart->AddSeries<TFastLineSeries>();
        std::vector<double> ys;
        // The loop includes 1000, so with start 0 and step 1 the series covers exactly the data
        // range given to the model below.
        for (int i = 0; i <= 1000; ++i) ys.push_back(std::sin(i * 0.05) * 5);
        s->SetValues(0, 1, std::move(ys));
        sel = new TSelectedToolEx(f.chart.get());
        sel->SetParentChart(f.chart.get());
        // Both markers sit on the bottom axis, so their values can be compared directly with what
        // V returns for a pixel.
        for (TMarkerToolEx** m : {&m1, &m2}) {
            *m = new TMarkerToolEx(f.chart.get());
            (*m)->SetAxis(f.chart->BottomAxis());
            (*m)->SetParentChart(f.chart.get());
        }
        bar = std::make_unique<TChartScrollControlBar>(nullptr, &f.timers);
        bar->Binding().SetChart(f.chart.get());
        bar->Binding().SetSelected(sel);
        bar->Marker1 = m1;
        bar->Marker2 = m2;
        bar->Beep = [this] { ++beeps; };
        bar->OnOpenChartPopup = [this](TPoint p) { popups.push_back(p); };
        bar->OnOpenGridPopup = [this](TPoint p) { grids.push_back(p); };
        M().SetDataRange(false, 0, 1000, 1, 1000);
        M().SetView(200, 400);
        // A fatal failure in SetUp makes gtest skip the test body, so no events are sent to a
        // chart that did not show.
        ASSERT_TRUE(f.Show());
        f.chart->repaint();
    }
    void TearDown() override {
        ChartFreeZoomX = freeZoom_;
        // Destroys the bar while the chart, tools and timers it was given still exist.
        bar.reset();
    }
    TScrollBarModel& M() { return bar->Model(); }
    TChartAxis& Axis() { return *f.chart->BottomAxis(); }
    // Px lands on a whole pixel, so V(Px(250)) may differ a little from 250. Tests therefore
    // compare with V of the pixel they used, not with the round value.
    int Px(double v) { return Axis().CalcXPosValue(v); }
    double V(int x) { return Axis().CalcPosPoint(x); }
    int PlotY() { return (f.chart->ChartRect().Top + f.chart->ChartRect().Bottom) / 2; }
    int AxisY() { return f.chart->ChartRect().Bottom + 8; }
    // The real cursor moves along with the event, so code that asks for the global position and
    // code that reads the event see the same point.
    void At(int x, int y) { QCursor::setPos(f.chart->mapToGlobal(QPoint(x, y))); }
    // A negative y stands for the middle of the plot, so tests that care only about x leave it
    // out. The cursor is placed first and is already there when the event arrives.
    void Down(Qt::MouseButton b, int x, Qt::KeyboardModifiers m = {}, int y = -1) {
        y = y < 0 ? PlotY() : y;
        At(x, y);
        QTest::mousePress(f.chart.get(), b, m, QPoint(x, y));
    }
    void MoveTo(int x, int y = -1) {
        y = y < 0 ? PlotY() : y;
        At(x, y);
        QTest::mouseMove(f.chart.get(), QPoint(x, y));
    }
    void Up(Qt::MouseButton b, int x, Qt::KeyboardModifiers m = {}, int y = -1) {
        y = y < 0 ? PlotY() : y;
        At(x, y);
        QTest::mouseRelease(f.chart.get(), b, m, QPoint(x, y));
    }
};

TEST_F(BarChartMouseTest, FreeDragRightZoomsToTheRectangleAndPushesTheView) {
    const int x0 = Px(250);
    Down(Qt::LeftButton, x0);
    EXPECT_EQ(bar->MouseAction, bgFreePress);
    // Goes one pixel at a time to pin the threshold: at 5 px the zoom is only armed, and at 6 px
    // the rectangle and the saved image exist.
    for (int d = 1; d <= 10; ++d) {
        MoveTo(x0 + d);
        if (d == 5) {
            EXPECT_EQ(bar->MouseAction, bgZoomInPress);
        }
        if (d == 6) {
            EXPECT_EQ(bar->MouseAction, bgZoomInRect);
            EXPECT_NE(bar->SavedImage(), nullptr);
        }
    }
    ASSERT_NE(bar->WorkImage(), nullptr);
    // The rectangle is on the window, not on the chart's overlay.
    const TBitmap shown = axistest::Grab(*f.chart);
    axistest::SaveForReview(shown, "bar_zoom_rectangle");
    // This column lies inside the 10 px rectangle, so the window must differ from the saved image
    // there while the overlay still equals it.
    const int midX = x0 + 5, y = PlotY();
    EXPECT_NE(shown.Pixel(midX, y), bar->SavedImage()->Pixel(midX, y));
    EXPECT_TRUE(f.chart->OverlayBitmap()->SameImage(*bar->SavedImage()));
    // Narrowed again, every column it left shows the saved pixels.
    MoveTo(x0 + 7);
    const TBitmap narrowed = axistest::Grab(*f.chart);
    // The rectangle now ends at x0 + 7, so the columns up to x0 + 10 were given up. Column x0 + 11
    // lies past the earlier edge and shows that nothing spilled over.
    for (int x = x0 + 8; x <= x0 + 11; ++x)
        EXPECT_EQ(narrowed.Pixel(x, y), bar->SavedImage()->Pixel(x, y)) << x;
    // This column is inside both the wide and the narrow rectangle, so its colour must not change
    // with the number of moves.
    EXPECT_EQ(narrowed.Pixel(x0 + 3, y), shown.Pixel(x0 + 3, y));
    MoveTo(x0 + 10);
    // Both ends are read before the release, because the release changes the view and the same
    // pixels then stand for other values.
    const double u = V(x0), w = V(x0 + 10);
    Up(Qt::LeftButton, x0 + 10);
    EXPECT_EQ(bar->MouseAction, bgNone);
    EXPECT_EQ(bar->SavedImage(), nullptr);
    EXPECT_NEAR(M().ViewMin, u, 1e-9);
    EXPECT_NEAR(M().ViewMax, w, 1e-9);
    ASSERT_EQ(M().ZoomHistory.size(), 1u);
    EXPECT_DOUBLE_EQ(M().ZoomHistory[0].Min, 200);
    EXPECT_DOUBLE_EQ(M().ZoomHistory[0].Max, 400);
}

TEST_F(BarChartMouseTest, LeftRectangleHalfTheViewDoublesTheLengthAboutItsCentre) {
    const int a = Px(250), b = Px(350);
    const double u = V(a), w = V(b);
    Down(Qt::LeftButton, b);
    MoveTo(b - 5);
    EXPECT_EQ(bar->MouseAction, bgZoomOutPress);
    MoveTo(a);
    EXPECT_EQ(bar->MouseAction, bgZoomOutRect);
    Up(Qt::LeftButton, a);
    // A leftward drag zooms out to the old length squared over the rectangle's length. For a
    // rectangle of about 100 that is 200 x 200 / 100 = 400, so h is 200 and the view runs from
    // about 100 to 500 around 300.
    const double c = (u + w) / 2, h = 200.0 * 200.0 / (w - u) / 2;
    EXPECT_NEAR(M().ViewMin, c - h, 1e-6);
    EXPECT_NEAR(M().ViewMax, c + h, 1e-6);
    // The wide tolerance allows for pixel rounding at both ends of the rectangle; the two checks
    // above use the measured ends and are strict.
    EXPECT_NEAR(M().ViewLen, 400, 5);
}

TEST_F(BarChartMouseTest, HeldPressStartsASelectionAndAQuickClickRemovesIt) {
    const int x0 = Px(300);
    Down(Qt::LeftButton, x0);
    // No selection after 600 ms and one after 700 ms puts the hold limit between the two.
    f.timers.Advance(600);
    EXPECT_FALSE(sel->Selected());
    f.timers.Advance(100);
    // The bar's own gesture is over although the button is still down; the moves that follow drag
    // the border of the selection.
    EXPECT_EQ(bar->MouseAction, bgNone);
    EXPECT_TRUE(sel->Selected());
    MoveTo(x0 + 40);
    Up(Qt::LeftButton, x0 + 40);
    EXPECT_NEAR(sel->SelMin(), V(x0), 1e-9);
    EXPECT_NEAR(sel->SelMax(), V(x0 + 40), 1e-9) << "the border followed the mouse";
    // The clock does not advance between this press and its release, which makes it a quick click.
    Down(Qt::LeftButton, Px(220));
    Up(Qt::LeftButton, Px(220));
    EXPECT_FALSE(sel->Selected());
}

TEST_F(BarChartMouseTest, FreeZoomOffPressRemovesAndSixPixelsStartANewSelection) {
    ChartFreeZoomX = false;
    // The old selection ends at 230, well away from the press at 300, so it is a press outside it
    // that removes it.
    sel->SetSelection(true, 210, 230);
    const int x0 = Px(300);
    Down(Qt::LeftButton, x0);
    EXPECT_FALSE(sel->Selected());
    EXPECT_EQ(bar->MouseAction, bgSelectPress);
    MoveTo(x0 + 5);
    EXPECT_FALSE(sel->Selected());
    MoveTo(x0 + 6);
    EXPECT_TRUE(sel->Selected());
    // The selection starts at the pressed pixel, not at the pixel where the threshold was passed.
    EXPECT_NEAR(sel->SelMin(), V(x0), 1e-9);
    Up(Qt::LeftButton, x0 + 6);
}

// A right press that stays put is sorted by its hold time into the popup, marker 1 or marker 2. A
// move soon after the press spans a range instead, with marker 1 fixed at the press and marker 2
// at the cursor.
TEST_F(BarChartMouseTest, RightButtonByHoldTimeAndMove) {
    struct Case {
        const char* name;
        int holdMs, movePx;
        bool popup;
        int marker;  // 0 none, 1 or 2 placed at the release, 3 both by the drag
    };
    const Case cases[] = {
        {"quick click", 200, 0, true, 0},
        {"held 300 ms", 300, 0, false, 1},
        {"held 800 ms", 800, 0, false, 2},
        {"moved 5 px early", 100, 5, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popups.clear();
        // Both markers are parked at 0, outside the view of 200 to 400, so one that the case does
        // not place is known by its unchanged 0.
        m1->SetValue(0);
        m2->SetValue(0);
        const int x0 = Px(260), x1 = Px(330);
        Down(Qt::RightButton, x0);
        f.timers.Advance(c.holdMs);
        if (c.movePx) {
            MoveTo(x0 + c.movePx);
            EXPECT_EQ(bar->MouseAction, bgMarkerDrag);
            EXPECT_NEAR(m1->Value(), V(x0), 1e-9);
            MoveTo(x1);
            EXPECT_NEAR(m2->Value(), V(x1), 1e-9) << "marker 2 follows";
        } else if (!c.popup) {
            MoveTo(x1);  // an armed marker waits for the release
        }
        const int at = c.popup ? x0 : x1;
        Up(Qt::RightButton, at);
        // The clock runs on after the release, so that work still waiting on a timer is done
        // before the checks.
        f.timers.Advance(100);
        EXPECT_EQ(bar->MouseAction, bgNone);
        EXPECT_EQ(popups.size(), c.popup ? 1u : 0u);
        // After an 800 ms hold marker 1 must still be 0 and marker 2 at V(x1); after the drag
        // marker 1 stays at V(x0), the pressed value.
        EXPECT_NEAR(m1->Value(), c.marker == 1 ? V(at) : c.marker == 3 ? V(x0) : 0, 1e-9);
        EXPECT_NEAR(m2->Value(), c.marker >= 2 ? V(x1) : 0, 1e-9);
    }
}

TEST_F(BarChartMouseTest, AxisAreaClicksAndMiddleClickGoesBack) {
    M().SetEnabledGridPopupMenu(true);
    const int x = Px(300);
    Down(Qt::RightButton, x, {}, AxisY());
    EXPECT_EQ(bar->MouseAction, bgAxisDragFast);
    // The release is one pixel off the press and still counts as a click, although the press had
    // already begun the fast axis drag.
    Up(Qt::RightButton, x + 1, {}, AxisY());
    EXPECT_EQ(grids.size(), 1u);
    EXPECT_TRUE(popups.empty());
    Down(Qt::LeftButton, x, {}, AxisY());
    Up(Qt::LeftButton, x, {}, AxisY());
    EXPECT_EQ(grids.size(), 1u) << "a left click there does nothing";
    EXPECT_DOUBLE_EQ(M().ViewMin, 200);
    // Middle click with an empty history beeps.
    Down(Qt::MiddleButton, x);
    Up(Qt::MiddleButton, x);
    EXPECT_EQ(beeps, 1);
    // Ctrl+left zooms one step in about the clicked value, Ctrl+middle goes to the default
    // only when it is not current, the middle click steps back.
    const double v = V(x), f0 = (v - 200) / 200;
    const double len = M().ViewLen;
    Down(Qt::LeftButton, x, Qt::ControlModifier);
    Up(Qt::LeftButton, x, Qt::ControlModifier);
    EXPECT_LT(M().ViewLen, len);
    EXPECT_NEAR((v - M().ViewMin) / M().ViewLen, f0, 1e-9);
    ASSERT_EQ(M().ZoomHistory.size(), 1u);
    // Makes the current length the default one, so that Ctrl+middle has nothing to do and must not
    // add a history entry.
    M().SetAxisLenDef(M().ViewLen);
    M().UpdateZoomList();
    Down(Qt::MiddleButton, x, Qt::ControlModifier);
    Up(Qt::MiddleButton, x, Qt::ControlModifier);
    EXPECT_EQ(M().ZoomHistory.size(), 1u) << "already at the default length";
    Down(Qt::MiddleButton, x);
    Up(Qt::MiddleButton, x);
    // The one history entry brings back the first view, and the beep count stays at 1 because
    // there was something to go back to.
    EXPECT_DOUBLE_EQ(M().ViewMin, 200);
    EXPECT_DOUBLE_EQ(M().ViewMax, 400);
    EXPECT_EQ(beeps, 1);
}

TEST_F(BarChartMouseTest, RightButtonAxisDragMovesFiveTimesAsFar) {
    const int x = Px(300);
    Down(Qt::LeftButton, x, {}, AxisY());
    MoveTo(x + 4, AxisY());
    Up(Qt::LeftButton, x + 4, {}, AxisY());
    const double slow = 200 - M().ViewMin;
    EXPECT_GT(slow, 0) << "dragging right shows earlier data";
    // Puts the view back so that both drags start from the same place and scale; otherwise the
    // ratio of 5 would not hold.
    M().SetView(200, 400);
    Down(Qt::RightButton, x, {}, AxisY());
    MoveTo(x + 4, AxisY());
    Up(Qt::RightButton, x + 4, {}, AxisY());
    EXPECT_NEAR(200 - M().ViewMin, 5 * slow, 1e-6);
    EXPECT_TRUE(grids.empty()) << "a drag is no click";
}

TEST_F(BarChartMouseTest, PreTriggerDragStopsAtItsLimits) {
    // The third argument, 20, is the value at which the drag to the left edge stops below.
    M().SetLiveParams(true, true, 20, 150, 0, 10, 1000, kBarNaN);
    M().SetPreTrigger(100);
    // The marker's rectangle is read only after the tool layer and the chart are painted with the
    // new live settings.
    f.chart->RepaintToolLayer(true);
    f.chart->repaint();
    const TRect r = bar->PreTrigMarkerRect();
    ASSERT_FALSE(r.IsEmpty());
    axistest::SaveForReview(axistest::Grab(*f.chart), "bar_pretrigger_marker");
    // The drag takes hold in the middle of the marker, 3 px below its top. The green pixel just
    // beneath shows that the marker is painted where its rectangle says.
    const int apex = (r.Left + r.Right) / 2, y = r.Top + 3;
    EXPECT_EQ(f.chart->OverlayBitmap()->Pixel(apex, r.Top + 4), clGreen);
    Down(Qt::LeftButton, apex, {}, y);
    EXPECT_EQ(bar->MouseAction, bgPreTrigDrag);
    // The drag goes to each edge of the plot in turn, so the value has to stop first at the
    // model's maximum and then at 20.
    MoveTo(f.chart->ChartRect().Right, y);
    EXPECT_DOUBLE_EQ(M().PreTrigger, M().GetPreTrigMax());
    MoveTo(f.chart->ChartRect().Left, y);
    EXPECT_DOUBLE_EQ(M().PreTrigger, 20);
    Up(Qt::LeftButton, f.chart->ChartRect().Left, {}, y);
    EXPECT_EQ(bar->MouseAction, bgNone);
}

TEST_F(BarChartMouseTest, ViewfinderDrawnTwiceLeavesThePixelsAndEventsKeepTheCopyClean) {
    // The cursor enters the plot before the copy is made, so the copy holds the overlay as it
    // looks without the viewfinder.
    MoveTo(Px(300));
    const TBitmap before = *f.chart->OverlayBitmap();
    bar->SetViewfinder(true);
    const TPoint p = bar->ViewfinderPos();
    EXPECT_FALSE(f.chart->OverlayBitmap()->SameImage(before));
    axistest::SaveForReview(axistest::Grab(*f.chart), "bar_viewfinder");
    // A move has to erase the viewfinder at the old place and draw it at the new one; a remnant
    // would show in the comparison after the erase.
    MoveTo(Px(320), PlotY() + 20);
    EXPECT_NE(bar->ViewfinderPos().X, p.X);
    // Chart event 1 erases it, so a copy taken then is clean.
    auto& tools = TChartToolsEx::Of(*f.chart);
    tools.ChartEvent(tceRubberBand, {}, 0);
    EXPECT_TRUE(bar->ViewfinderSuspended());
    EXPECT_TRUE(f.chart->OverlayBitmap()->SameImage(before));
    TBitmap saved = *f.chart->OverlayBitmap();
    // The event carries the address of the saved copy, and the viewfinder is drawn into it as well
    // as into the overlay, so the two must match again.
    tools.ChartEvent(tceRestoreImage, {nullptr, &saved}, 0);
    EXPECT_FALSE(bar->ViewfinderSuspended());
    EXPECT_TRUE(saved.SameImage(*f.chart->OverlayBitmap())) << "drawn on the copy and the overlay";
    bar->SetViewfinder(false);
    f.chart->repaint();
    EXPECT_TRUE(f.chart->OverlayBitmap()->SameImage(before));
}

TEST_F(BarChartMouseTest, FocusRaisesTheBarAndItsLossEndsARectangle) {
    TChartScrollControlBar other(nullptr, &f.timers);
    ASSERT_EQ(BarList().back(), &other);
    bar->show();
    bar->activateWindow();
    bar->setFocus();
    // Handles the pending window events, so the activation and focus requests can take effect
    // before the press.
    QApplication::processEvents();
    const int x0 = Px(250);
    Down(Qt::LeftButton, x0);
    MoveTo(x0 + 20);
    ASSERT_EQ(bar->MouseAction, bgZoomInRect);
    EXPECT_EQ(BarList().front(), bar.get());
    // Called directly while the rectangle is open, so this step does not depend on how the window
    // system hands out focus.
    bar->FocusLost();
    EXPECT_EQ(bar->MouseAction, bgNone);
    EXPECT_EQ(bar->SavedImage(), nullptr);
    // The button was still down when focus went, so its release arrives late and must find no
    // gesture to finish.
    Up(Qt::LeftButton, x0 + 20);
    EXPECT_DOUBLE_EQ(M().ViewMin, 200) << "the released rectangle zooms no more";
}

TEST_F(BarChartMouseTest, WheelZoomsWithShiftPagesWithCtrlAndStepsPlain) {
    struct Case {
        const char* name;
        int delta;
        TShiftState shift;
        double wantMin, wantLen;  // NaN: checked below
    };
    const TPoint in{Px(250), PlotY()};
    // With a page of 200 a tenth is 20, which takes 200 to 180 or 220, and a whole page takes it
    // to 0 or 400.
    const Case cases[] = {
        {"plain, down: a tenth of the page left", -120, 0, 180, 200},
        {"plain, up: a tenth of the page right", 120, 0, 220, 200},
        {"Ctrl, down: a page left", -120, ssCtrl, 0, 200},
        {"Ctrl, up: a page right", 120, ssCtrl, 400, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the view for each case, so that the steps do not add up.
        M().SetView(200, 400);
        bar->Wheel(c.delta, c.shift, in);
        EXPECT_NEAR(M().ViewMin, c.wantMin, 1e-6);
        EXPECT_NEAR(M().ViewLen, c.wantLen, 1e-6);
    }
    // Shift zooms about the value under the cursor and leaves the history alone.
    M().SetView(200, 400);
    const double v = V(in.X), f0 = (v - 200) / 200;
    bar->Wheel(120, ssShift, in);
    EXPECT_LT(M().ViewLen, 200);
    EXPECT_NEAR((v - M().ViewMin) / M().ViewLen, f0, 1e-9);
    // One step down undoes one step up, so the length comes back to 200.
    bar->Wheel(-120, ssShift, in);
    EXPECT_NEAR(M().ViewLen, 200, 1e-9);
    EXPECT_TRUE(M().ZoomHistory.empty());
    bar->Wheel(120, ssShift, {in.X, AxisY()});  // not in the plot
    EXPECT_NEAR(M().ViewLen, 200, 1e-9);
    // Comes last because it makes the bar ignore the wheel over the plot.
    M().EnabledActionChart = false;
    bar->Wheel(-120, 0, in);
    EXPECT_NEAR(M().ViewMin, 200, 1e-9);
}

TEST_F(BarChartMouseTest, HintsByPlace) {
    // The text goes in as "chart" and comes back unchanged when the bar has nothing to say, so
    // that word marks a place without a hint.
    const auto hint = [&](int x, int y) {
        std::string text = "chart";
        bool handled = false;
        bar->GetHint(x, y, text, handled);
        return text;
    };
    EXPECT_EQ(hint(Px(300), PlotY()), "chart");
    // With position 0, rfind can match only at the very start, so this is a prefix test.
    EXPECT_EQ(hint(Px(300), AxisY()).rfind("Прокрутить ось - перемещайте мышь вдоль оси", 0), 0u);
    EXPECT_EQ(hint(Px(300), AxisY()).find("Всплывающее меню"), std::string::npos);
    M().SetEnabledGridPopupMenu(true);
    EXPECT_NE(
        hint(Px(300), AxisY()).find(". Всплывающее меню настройки оси - щелчок правой кнопкой"),
        std::string::npos);
    M().CursorPosHint = true;
    const std::string xy = hint(Px(300), PlotY());
    EXPECT_EQ(xy.rfind("X = 300", 0), 0u) << xy;
    EXPECT_NE(xy.find("; Y = "), std::string::npos) << xy;
    TChartAxis* seen = nullptr;
    // The handler's text replaces the coordinates, and the axis it is handed is kept for the check
    // below.
    bar->OnGetCursorPos = [&](TBarChartMouse*, int, int, TChartAxis* axis, std::string& text) {
        seen = axis;
        text = "own";
    };
    f.chart->RightAxis()->SetVisible(false);
    EXPECT_EQ(hint(Px(300), PlotY()), "own");
    EXPECT_EQ(seen, f.chart->LeftAxis()) << "the front vertical axis that is shown";
    // A hint that is already handled must pass through with its text untouched.
    bool handled = true;
    std::string text = "tool";
    bar->GetHint(Px(300), PlotY(), text, handled);
    EXPECT_EQ(text, "tool");
    // The pre-trigger marker in the live view.
    M().SetLiveParams(true, true, 20, 150, 0, 10, 1000, kBarNaN);
    M().SetPreTrigger(100);
    f.chart->RepaintToolLayer(true);
    f.chart->repaint();
    const TRect r = bar->PreTrigMarkerRect();
    EXPECT_EQ(
        hint((r.Left + r.Right) / 2, r.Top + 2)
            .rfind("Для задания длительности пре-триггера перемещайте маркер влево-вправо (", 0),
        0u);
    // While the marker is held the hint gives the current length wherever the cursor is, so it is
    // asked for at 0, 0, away from the marker.
    Down(Qt::LeftButton, (r.Left + r.Right) / 2, {}, r.Top + 2);
    EXPECT_EQ(hint(0, 0).rfind("Длительность пре-триггера ", 0), 0u);
    Up(Qt::LeftButton, (r.Left + r.Right) / 2, {}, r.Top + 2);
}

TEST_F(BarChartMouseTest, HollowCrossCursorRule) {
    const TPoint plot{Px(300), PlotY()}, axis{Px(300), AxisY()};
    EXPECT_EQ(bar->HollowCrossCursor(plot.X, plot.Y), crDefault);
    bar->SetHollowCross(true);
    EXPECT_EQ(bar->HollowCrossCursor(plot.X, plot.Y), crHollowCross);
    EXPECT_EQ(bar->HollowCrossCursor(axis.X, axis.Y), crHollowCross);
    // The viewfinder changes the cursor only over the plot; the axis area keeps the hollow cross.
    bar->SetViewfinder(true);
    EXPECT_EQ(bar->HollowCrossCursor(plot.X, plot.Y), crHollowNone);
    EXPECT_EQ(bar->HollowCrossCursor(axis.X, axis.Y), crHollowCross);
    EXPECT_TRUE(ScreenCursorRegistered(crHollowNone));
    // Walks the cursor numbers up to and including crHold2, so a gap between these constants would
    // fail here.
    for (TCursor c = crHandAxis; c <= crHold2; ++c) EXPECT_TRUE(ScreenCursorRegistered(c)) << c;
}

TEST_F(BarChartMouseTest, ShiftAxisDragPullsTheMarkersIntoTheNewRange) {
    // Clears both flags, so that a 1 found later must come from a drag.
    m1->InitPending = m2->InitPending = 0;
    const int x = Px(300);
    Down(Qt::LeftButton, x, {}, AxisY());
    MoveTo(x + 10, AxisY());
    Up(Qt::LeftButton, x + 10, {}, AxisY());
    EXPECT_EQ(m1->InitPending, 0) << "without Shift the markers stay";
    Down(Qt::LeftButton, x, Qt::ShiftModifier, AxisY());
    // A move that carries the Shift key.
    const QPointF to(x + 10, AxisY());
    // QTest::mouseMove takes no key modifiers, so the event is built by hand. A move has no button
    // of its own, hence NoButton, and the held left button goes into the button set.
    QMouseEvent move(QEvent::MouseMove, to, f.chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    // sendEvent returns after the event is handled, so the view can be checked at once.
    QApplication::sendEvent(f.chart.get(), &move);
    EXPECT_LT(M().ViewMin, 200);
    Up(Qt::LeftButton, x + 10, Qt::ShiftModifier, AxisY());
    EXPECT_EQ(m1->InitPending, 1);
    EXPECT_EQ(m2->InitPending, 1);
    EXPECT_EQ(m1->InitPos, mipValue);
}

}  // namespace
}  // namespace vx
