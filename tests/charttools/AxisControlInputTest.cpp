// The axis control tool on a shown chart, driven by real mouse and key events: handle
// drags, zoom clicks and the rubber band, the double click, and pictures of the handles and
// both popup menus for review.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

#include "charts/tools/AxisPopupMenus.h"
#include "tests/charttools/AxisToolTestUtil.h"

namespace vx {
namespace {

using namespace axisctl;
using axistest::TAxisFixture;

// Integer halves rounded down, so the point still lies inside the rectangle and can serve as a
// press position: a zero marker spanning columns 51 to 58 gives 54.
QPoint Mid(const TRect& r) {
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

// Building one does not show the chart. The tests call Show() themselves, so layouts or values can
// be set first, and they wrap it in ASSERT_TRUE because the handle rectangles they press on mean
// nothing until the chart is up.
struct TShown : TAxisFixture {
    explicit TShown(int n = 1) : TAxisFixture(n, 480, 360) {}
    // Lets the chart paint so that the handles and areas are laid out again.
    void Paint() {
        // repaint() paints at once, and processEvents() then delivers what the paint or an earlier
        // setter has queued. Call this after a setter and before reading a handle rectangle, or
        // the press may aim at the old place.
        chart->repaint();
        QCoreApplication::processEvents();
    }
    // Goes to the target in a single move, so the result has to follow from the final position.
    // The modifiers travel with the press and the release only, since QTest::mouseMove takes none.
    // It ends with Paint(), so handles read afterwards are fresh and drags can be chained.
    void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(chart.get(), Qt::LeftButton, mods, from);
        QTest::mouseMove(chart.get(), to);
        QTest::mouseRelease(chart.get(), Qt::LeftButton, mods, to);
        Paint();
    }
    // Delivers one event synchronously with exactly the given type, button and modifiers. The
    // tests need it for what QTest::mouseMove cannot express, such as a hover with Alt held, and
    // for a double click sequence that does not depend on timing.
    void Send(QEvent::Type type, Qt::MouseButton b, const QPoint& p,
              Qt::KeyboardModifiers mods = {}) {
        // The state of the buttons belongs to the moment after the event: a press or double click
        // holds its button, while a release has already let go of it. A move sent through here
        // therefore always arrives as a hover.
        const bool held = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        QMouseEvent e(type, QPointF(p), QPointF(chart->mapToGlobal(p)), b,
                      held ? Qt::MouseButtons(b) : Qt::MouseButtons(Qt::NoButton), mods);
        QApplication::sendEvent(chart.get(), &e);
    }
};

TEST(AxisInput, BandDragsKeepTheirLimits) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    const TRect plot = f.chart->ChartRect();
    // The end at 60 gives the first limit: with a least height of 7 the start can go no further
    // than 60 - 7 = 53.
    t.SetPosition(20, 60);
    f.Paint();
    // Pressed beside the scale handle, which lies over the ends at full scale.
    const auto grip = [](const TRect& r) { return QPoint(r.Left + 1, (r.Top + r.Bottom) / 2); };
    // The top end dragged below the bottom stops 7 above it.
    f.Drag(grip(t.TopHandle), QPoint(grip(t.TopHandle).x(), plot.Bottom));
    // Exact comparison is possible because the limit decides the value, not the pixel row of the
    // pointer.
    EXPECT_DOUBLE_EQ(t.StartPosition(), 53);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 60);
    // 0 means no gesture is running, so the release has ended the drag.
    EXPECT_EQ(t.GestureMode, 0);
    // The body dragged past the top keeps its height at 0.
    t.SetPosition(40, 60);
    f.Paint();
    // With the pointer at row 0 the wanted centre is at the plot's top or above it, which asks for
    // a start of -10 or less. The start is held at 0 and the height of 20 is kept, so 40..60
    // becomes 0..20.
    f.Drag(grip(t.BodyHandle), QPoint(grip(t.BodyHandle).x(), 0));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 20);
    // The bottom end dragged past the plot stays at 100.
    f.Drag(grip(t.BottomHandle), QPoint(grip(t.BottomHandle).x(), plot.Bottom + 40));
    EXPECT_DOUBLE_EQ(t.EndPosition(), 100);
}

TEST(AxisInput, ZeroMarkerMovesTheZeroOrWithShiftTheSignal) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    // The axis length in pixels turns rows into shares: one row is 1/h of Shift and, at full
    // scale, 200/h of the value range.
    const int h = t.Axis()->IAxisSize();
    QPoint from = Mid(t.ZeroHandle);
    f.Drag(from, from + QPoint(0, h / 4));
    // A quarter of the axis below the middle is 0.5 + 0.25. The tolerance is one and a half rows,
    // because h / 4 and the marker's centre are both rounded to whole pixels.
    EXPECT_NEAR(t.Shift(), 0.75, 1.5 / h);
    EXPECT_DOUBLE_EQ(t.Drift(), 0);

    // Puts the zero back in the middle, so that the second drag starts from the same place as the
    // first and has room for a quarter of the axis below it.
    t.SetShift(0.5);
    f.Paint();
    from = Mid(t.ZeroHandle);
    f.Drag(from, from + QPoint(0, h / 4), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(t.Shift(), 0.5);
    // A quarter of the shown span of 200 is 50, with one row's worth of value as tolerance. Shift
    // stays exactly as it was, which separates this drag from the one without the modifier.
    EXPECT_NEAR(t.Drift(), 50, 200.0 / h);
    EXPECT_EQ(t.GestureMode, 0);
}

TEST(AxisInput, CtrlDragMovesTheWholeGroup) {
    TShown f(3);
    ASSERT_TRUE(f.Show());
    int events = 0;
    // Set on the dragged tool, which is the one that announces the group. The checks inside run
    // only if the handler is called, so the count after the drag is needed as well.
    f.T(1).OnGroupEvent = [&](TAxisControlToolEx*, const std::vector<TAxisControlToolEx*>& l,
                              TActionGroups a) {
        ++events;
        EXPECT_EQ(l.size(), 3u);
        EXPECT_EQ(a, agShift);
    };
    const QPoint from = Mid(f.T(1).ZeroHandle);
    QTest::mousePress(f.chart.get(), Qt::LeftButton, Qt::ControlModifier, from);
    // Five moves of three rows each, so a handler called for each move would count 5 instead of 1.
    for (int k = 1; k <= 5; ++k) QTest::mouseMove(f.chart.get(), from + QPoint(0, 3 * k));
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, Qt::ControlModifier, from + QPoint(0, 15));
    EXPECT_EQ(events, 1);
    // Shows that the drag really moved something. Without it the two comparisons below would also
    // hold if all three tools had stayed at 0.5.
    EXPECT_GT(f.T(1).Shift(), 0.5);
    EXPECT_DOUBLE_EQ(f.T(0).Shift(), f.T(1).Shift());
    EXPECT_DOUBLE_EQ(f.T(2).Shift(), f.T(1).Shift());
}

TEST(AxisInput, ScaleHandleAtTheMiddleGivesTheSmallestScale) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    const int mid = (t.Axis()->IStartPos() + t.Axis()->IEndPos()) / 2;
    // Grabbed at its top row, since that is the row that stands for the scale: the handle's top
    // lies on the axis start at scale 1 and nearer the middle for smaller scales.
    const QPoint from(Mid(t.ScaleHandle).x(), t.ScaleHandle.Top);
    // The scale is the pointer's distance from the middle over half the axis length. At the middle
    // that is 0, which the lower limit raises to 0.1.
    f.Drag(from, QPoint(from.x(), mid));
    EXPECT_DOUBLE_EQ(t.Scale(), 0.1);
    // The handle has moved with the scale, so its rectangle is read again. Row 0 is outside the
    // axis, more than half a length from the middle, and the result is limited to 1.
    f.Drag(QPoint(from.x(), t.ScaleHandle.Top), QPoint(from.x(), 0));
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
}

TEST(AxisInput, AltClicksZoomAroundThePointer) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    const QPoint p(t.Axis()->PosAxis() - 8, t.Axis()->IStartPos() + 70);
    // Guards the choice of the point: outside the axis area the clicks below would not be zoom
    // clicks, and the test would fail for the wrong reason.
    ASSERT_TRUE(OnRect(t.AxisArea, p.x(), p.y()));
    // The value under the pointer must survive the zoom, so it is read before the click and
    // compared at the same row afterwards.
    const double before = t.Axis()->CalcPosPoint(p.y());
    QTest::mouseClick(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p);
    EXPECT_NEAR(t.Scale(), 0.667, 1e-3);
    EXPECT_NEAR(t.Axis()->CalcPosPoint(p.y()), before, 1e-9);
    // A value other than the default shows that the middle click resets Drift and Scale but leaves
    // Shift alone.
    t.SetShift(0.3);
    QTest::mouseClick(f.chart.get(), Qt::MiddleButton, Qt::AltModifier, p);
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
    EXPECT_DOUBLE_EQ(t.Drift(), 0);
    EXPECT_DOUBLE_EQ(t.Shift(), 0.3);
    // Releasing Alt before the button makes the click nothing.
    QTest::mousePress(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, {}, p);
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
}

TEST(AxisInput, RubberBandStartsPastFivePixelsAndEscRestores) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    const QPoint p(t.Axis()->PosAxis() - 8, t.Axis()->IStartPos() + 60);
    // Five pixels: still a click.
    QTest::mousePress(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p);
    // The band starts only when the pointer is more than five rows from the press. Until then the
    // gesture waits in mode 7, and a release counts as a zoom click, hence 1 / 1.5 below.
    QTest::mouseMove(f.chart.get(), p + QPoint(0, 5));
    EXPECT_EQ(t.GestureMode, 7);
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p + QPoint(0, 5));
    EXPECT_NEAR(t.Scale(), 1 / 1.5, 1e-12);

    // Back to the defaults, so that Esc has a known state to return to and the picture taken next
    // can be compared pixel by pixel.
    t.SetSDS(0.5, 0, 1);
    f.Paint();
    const TBitmap before = f.chart->ShownImage();
    QTest::mousePress(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p);
    // The sixth row passes the threshold: the gesture changes from 7 to 10 and the band becomes
    // active.
    QTest::mouseMove(f.chart.get(), p + QPoint(0, 6));
    EXPECT_EQ(t.GestureMode, 10);
    EXPECT_TRUE(t.ZoomRectActive());
    QTest::mouseMove(f.chart.get(), p + QPoint(0, 80));
    QCoreApplication::processEvents();
    axistest::SaveForReview(axistest::Grab(*f.chart), "axis-rubber-band");
    // Pressed while the mouse button is still down. The gesture has to end here, and the release
    // that follows must act neither as a band nor as a click.
    QTest::keyClick(f.chart.get(), Qt::Key_Escape);
    EXPECT_EQ(t.GestureMode, 0);
    EXPECT_FALSE(t.ZoomRectActive());
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p + QPoint(0, 80));
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
    EXPECT_DOUBLE_EQ(t.Drift(), 0);
    f.Paint();
    EXPECT_TRUE(f.chart->ShownImage().SameImage(before));

    // A band released with the button zooms into it.
    QTest::mousePress(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p);
    QTest::mouseMove(f.chart.get(), p + QPoint(0, 40));
    QTest::mouseRelease(f.chart.get(), Qt::LeftButton, Qt::AltModifier, p + QPoint(0, 40));
    // The 40 rows of the band are stretched over the whole axis, so scale 1 becomes 40 / size. On
    // an axis of up to 400 rows this stays at or above the smallest scale of 0.1 and no limit
    // interferes.
    EXPECT_NEAR(t.Scale(), 40.0 / t.Axis()->IAxisSize(), 1e-12);
    EXPECT_FALSE(t.ZoomRectActive());
}

TEST(AxisInput, DoubleClickStretchesAndItsPressStartsNoDrag) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    t.SetPosition(20, 40);
    f.Paint();
    const QPoint p = Mid(t.BodyHandle);
    // The chart reports the double click where the cursor is.
    QCursor::setPos(f.chart->mapToGlobal(p));
    // Qt sends the second press of a double click as MouseButtonDblClick in place of a normal
    // press, so the sequence is press, release, double click and, further down, the last release.
    f.Send(QEvent::MouseButtonPress, Qt::LeftButton, p);
    f.Send(QEvent::MouseButtonRelease, Qt::LeftButton, p);
    f.Send(QEvent::MouseButtonDblClick, Qt::LeftButton, p);
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 100);
    // This check tells whether a drag has begun. A body drag on a band of 0..100 would be limited
    // to 0..100 again, so the positions alone could not show it.
    EXPECT_EQ(t.GestureMode, 0);
    QTest::mouseMove(f.chart.get(), p + QPoint(0, 60));
    f.Send(QEvent::MouseButtonRelease, Qt::LeftButton, p + QPoint(0, 60));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 100);
}

TEST(AxisInput, ViewfinderFollowsAnAltHoverThroughTheToolTimer) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    const QPoint p(t.Axis()->PosAxis() - 6, t.Axis()->IStartPos() + 50);
    f.Send(QEvent::MouseMove, Qt::NoButton, p, Qt::AltModifier);
    EXPECT_TRUE(t.ViewfinderShown());
    EXPECT_EQ(t.ViewfinderRow(), p.y());
    const TRect plot = f.chart->ChartRect();
    const int x = plot.Left + (plot.Right - plot.Left) / 3;
    // Taken after the hover but before the timer runs, so the line is known to the tool but not
    // yet in the picture.
    const TBitmap shown = f.chart->ShownImage();
    const TColor before = shown.Pixel(x, p.y());
    f.timers.Advance(10);  // the tool timer repaints the tool layer
    f.Paint();
    const TColor line = f.chart->ShownImage().Pixel(x, p.y());
    EXPECT_NE(line, before);
    // A row three below the pointer keeps its colour, so the line covers its own row and not a
    // broad strip.
    EXPECT_EQ(f.chart->ShownImage().Pixel(x, p.y() + 3), shown.Pixel(x, p.y() + 3))
        << "one pixel high";
    // Without Alt the hover hides it again.
    f.Send(QEvent::MouseMove, Qt::NoButton, p, {});
    EXPECT_FALSE(t.ViewfinderShown());
    f.timers.Advance(10);
    f.Paint();
    EXPECT_EQ(f.chart->ShownImage().Pixel(x, p.y()), before);
}

TEST(AxisInput, HandlesAutoHideWithoutVisibleMarker) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    t.SetVisibleMarker(false);
    f.Paint();
    EXPECT_FALSE(t.HandlesDrawn);
    // Four pixels from the axis line, which counts as hovering over the axis although no handle is
    // visible there yet.
    const QPoint in(t.Axis()->PosAxis() - 4, t.Axis()->IStartPos() + 30);
    f.Send(QEvent::MouseMove, Qt::NoButton, in);
    f.Paint();
    EXPECT_TRUE(t.HandlesShown);
    EXPECT_TRUE(t.HandlesDrawn);
    // Same row, but in the middle of the chart: leaving the axis sideways is enough to hide the
    // handles. HandlesDrawn is read after a paint because it tells what the last paint did.
    f.Send(QEvent::MouseMove, Qt::NoButton, QPoint(f.chart->ChartXCenter(), in.y()));
    f.Paint();
    EXPECT_FALSE(t.HandlesDrawn);
}

TEST(AxisInput, RightPressOnAHandleRaisesTheTool) {
    TShown f(2);
    ASSERT_TRUE(f.Show());
    TChartToolsEx& list = TChartToolsEx::Of(*f.chart);
    TAxisControlToolEx& low = f.T(1);
    // Below the first tool (the parameter boxes share the list).
    ASSERT_GT(list.IndexOf(&low), list.IndexOf(&f.T(0)));
    int raised = 0;
    low.OnBringToTop = [&](TAxisControlToolEx*) { ++raised; };
    // The half of the scale handle on the plot side: raised, no popup.
    const QPoint p(low.ScaleHandle.Right - 1, low.ScaleHandle.Top + 2);
    ASSERT_FALSE(OnRect(low.AxisArea, p.x(), p.y()));
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, p);
    // Index 0 is the front of the tool list, so the raised tool now comes before the first one.
    EXPECT_EQ(list.IndexOf(&low), 0);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(TBasicPopupMenu::Instance().Menu().PoppedUp());
    EXPECT_FALSE(TZeroPopupMenu::Instance().Menu().PoppedUp());
    // The axis is painted over the others.
    EXPECT_EQ(f.chart->AxesDrawOrder().back(), low.Axis());
}

TEST(AxisInput, HintsFollowTheHandles) {
    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    std::string text;
    bool handled = false;
    // One column in from the left, because at full scale the scale handle covers part of the end
    // handle and would give its own hint.
    t.GetHint(t.TopHandle.Left + 1, t.TopHandle.Top + 3, text, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(text, "Переместить верхнюю границу оси (Shift+Up, Shift+Down)");
    // The flag is passed by reference and is cleared before the next call, so an answer left from
    // the last one cannot be mistaken for a new one.
    handled = false;
    t.GetHint(Mid(t.ScaleHandle).x(), Mid(t.ScaleHandle).y(), text, handled);
    EXPECT_EQ(text,
              "Увеличить / уменьшить масштаб ([+] Alt+=, 1:1 Alt+\\, [-] Alt+-). Применить ко "
              "всем - удерживайте Ctrl");
    handled = false;
    t.GetHint(f.chart->ChartXCenter() + 50, f.chart->ChartYCenter(), text, handled);
    EXPECT_FALSE(handled);
}

// Pictures for review: four axes with normal and with big handles, and both popups.
TEST(AxisInput, PicturesOfHandlesAndMenus) {
    for (bool big : {false, true}) {
        // The flag is global and takes effect through UpdateAxisMarkerSize(), so both come before
        // the fixture is built.
        AxisMarkerSizeBig = big;
        UpdateAxisMarkerSize();
        TShown f(4);
        f.T(1).SetAxisLayout(alRight);
        f.T(3).SetAxisLayout(alRight);
        f.T(2).SetVisibleFrame(true);
        f.T(0).SetSDS(0.3, 0, 0.6);
        ASSERT_TRUE(f.Show());
        f.Paint();
        EXPECT_EQ(f.T(0).BodyHandle.Bottom - f.T(0).BodyHandle.Top, big ? 17 : 11);
        axistest::SaveForReview(axistest::Grab(*f.chart),
                                big ? "axis-handles-big" : "axis-handles-normal");
    }
    // Put back, because tests that run later in the same process expect normal handles.
    AxisMarkerSizeBig = false;
    UpdateAxisMarkerSize();

    TShown f;
    ASSERT_TRUE(f.Show());
    TAxisControlToolEx& t = f.T();
    // Both handlers raise the same counter, so the final 2 means that each of the two clicks
    // announced its popup.
    int opened = 0;
    t.OnBasicPopupMenu = [&](TAxisControlToolEx*) { ++opened; };
    t.OnZeroPopupMenu = [&](TAxisControlToolEx*) { ++opened; };
    // A right click in the axis area opens the axis popup.
    const QPoint inArea(t.Axis()->PosAxis() - 8, t.Axis()->IStartPos() + 40);
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, inArea);
    TPopupMenu& basic = TBasicPopupMenu::Instance().Menu();
    ASSERT_TRUE(basic.PoppedUp());
    // The popup is one shared instance, and Target() tells which tool its commands will act on.
    EXPECT_EQ(TBasicPopupMenu::Instance().Target(), &t);
    QCoreApplication::processEvents();
    axistest::SaveForReview(axistest::Grab(*basic.PopupWidget()), "axis-popup-basic");
    basic.ClosePopup();
    // A right click on the zero marker (outside the axis area) opens the zero popup.
    const QPoint zero(t.ZeroHandle.Right - 1, Mid(t.ZeroHandle).y());
    ASSERT_FALSE(OnRect(t.AxisArea, zero.x(), zero.y()));
    QTest::mouseClick(f.chart.get(), Qt::RightButton, {}, zero);
    TPopupMenu& zeroMenu = TZeroPopupMenu::Instance().Menu();
    ASSERT_TRUE(zeroMenu.PoppedUp());
    QCoreApplication::processEvents();
    axistest::SaveForReview(axistest::Grab(*zeroMenu.PopupWidget()), "axis-popup-zero");
    zeroMenu.ClosePopup();
    EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace vx
