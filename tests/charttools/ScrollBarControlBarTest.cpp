// The scroll control bar's widget offscreen: its row, the frame panel growing, enabling,
// real clicks on its buttons and typing into its fields, and a picture of it under a chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/Hints.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

// Zoom list 0.001 .. 10 s with the view at 1 s: both zoom buttons have somewhere to go.
void ShowZoomList(TScrollBarModel& m) {
    // The unit goes in with the limits, so captions and hints read in seconds. SetLiveParams takes
    // the shortest and longest length as its sixth and seventh values; kBarNaN as the step means
    // lengths are not rounded.
    m.SetAxisDimension("с");
    m.SetLiveParams(false, false, 0, 0, 0, 0.001, 10, kBarNaN);
    // 0.3 is no 1-2-5 value, so it becomes an extra entry between 0.2 and 0.5; the view at 1 still
    // has 0.5 below it and 2 above.
    m.SetAxisLenDef(0.3);
    m.SetViewLen(1);
}

// A new bar has its frame buttons disabled. Adding ecFramePanelNumer is what lets them work, so
// the tests about frames set this first.
const TEnabledControlComponents kWithFrames = {ecZoomButtonOut, ecZoomButton, ecZoomButtonIn,
                                               ecScrollBar, ecFramePanelNumer};

// Fixture with a shown bar that runs on hand-driven timers. The timers are declared before the bar
// because the bar is given their address: members are destroyed in reverse order, so the timers
// outlive it. Time passes only through timers.Advance, which makes the delays exact.
struct TBar : ::testing::Test {
    TManualTimers timers;
    TChartScrollControlBar bar{nullptr, &timers};
    int changes = 0;

    void SetUp() override {
        // The counter is hooked up before the bar is shown, and ASSERT stops a test early if the
        // window never appears, since the clicks and the focus check need a real window.
        bar.OnChangeFrame = [this] { ++changes; };
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    QWidget* At(TBarChild c) const { return bar.Child(c); }
    // The centre is in the child's own coordinates, which is what QTest::mouseClick expects for
    // the widget it is given.
    QPoint Middle(TBarChild c) const { return At(c)->rect().center(); }
    void Click(TBarChild c) { QTest::mouseClick(At(c), Qt::LeftButton, {}, Middle(c)); }
};

TEST_F(TBar, RowAt434AndWithoutTheFrameControls) {
    ASSERT_EQ(bar.width(), 434);
    ASSERT_EQ(bar.GetHeight(), 18);
    // Left edges are indexed by the value of TBarChild, so the array must keep the order of that
    // enum. A child added without an edge here would be expected at 0. The scroll bar spans 90 to
    // 290, which is its width of 200.
    const int lefts[bcCount] = {0, 20, 70, 90, 290, 312, 332, 372, 392, 414};
    for (int i = 0; i < bcCount; ++i) {
        EXPECT_EQ(At(TBarChild(i))->x(), lefts[i]) << i;
        EXPECT_EQ(At(TBarChild(i))->height(), 18) << i;
    }
    EXPECT_EQ(bar.ScrollBar()->width(), 200);
    EXPECT_EQ(bar.ScrollBar()->Max(), 1000000000);
    EXPECT_EQ(bar.ScrollBar()->PageSize(), 1000000000);
    // Without the frame component in the enabled set, the five frame buttons are off while zooming
    // out is still possible.
    for (TBarChild c : {bcFirst, bcPrev, bcNext, bcLast, bcPlay}) EXPECT_FALSE(At(c)->isEnabled());
    EXPECT_TRUE(At(bcZoomOut)->isEnabled());

    bar.SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
    // The scroll bar takes over the room of the hidden frame controls: everything from 90 to the
    // right end, 434 - 90 = 344.
    EXPECT_EQ(bar.ScrollBar()->width(), 344);
    EXPECT_TRUE(At(bcPanel)->isHidden());
    EXPECT_TRUE(At(bcPlay)->isHidden());
    EXPECT_FALSE(At(bcZoom)->isHidden());

    // A new height goes to every child; a new width to the scroll bar.
    bar.SetWidth(500);
    bar.SetHeight(22);
    // The zoom buttons still take 90 pixels, so the new width gives 500 - 90 = 410.
    EXPECT_EQ(bar.ScrollBar()->width(), 410);
    EXPECT_EQ(At(bcZoomIn)->height(), 22);
}

TEST_F(TBar, PanelGrowsForItsNumbersAndTheScrollBarGivesWay) {
    // Fixed metrics make each character 7 pixels wide, so the expected widths do not depend on the
    // fonts installed. The scoped object has to live until the last width is read.
    TFixedTextMetrics metrics(7, 13, 10);
    TScopedTextMetrics scoped(metrics);
    bar.SetEnabledControls(kWithFrames);
    bar.SetFrames(12, 345);
    // Rendering the bar comes before the checks, so the panel has been painted with its new
    // numbers when its width is read.
    bar.grab();
    // Two digits of 12, three digits of 345 and a one-character separator make 14 + 21 + 7 = 42
    // pixels of text; the panel adds 16 and gets 58.
    const int w = FramePanelWidth(2 * 7, 3 * 7, 7);
    ASSERT_EQ(w, 58);
    EXPECT_EQ(bar.Panel()->width(), w);
    // The panel grows by 58 - 40 = 18 pixels. The scroll bar shrinks to 182 and the panel's left
    // edge moves to 314, while the buttons to the right of the panel stay where they were.
    EXPECT_EQ(bar.ScrollBar()->width(), 200 - (w - 40));
    EXPECT_EQ(bar.Panel()->x(), 332 - (w - 40));
    EXPECT_EQ(At(bcNext)->x(), 372);
    EXPECT_EQ(At(bcPlay)->x(), 414);
    // The fields cover the panel.
    EXPECT_EQ(bar.FrameNumberEdit()->geometry(), QRect(-1, 0, w + 2, 18));
    EXPECT_EQ(bar.FrameDelayEdit()->geometry(), bar.FrameNumberEdit()->geometry());
}

TEST_F(TBar, FramePanelSettingsReachThePanel) {
    // Settings object with no panel behind it: its setters are ignored without failing and its
    // getters answer with the defaults.
    TPanelControlCSCB none;
    none.SetSeparator("|");
    none.SetFrameCountColor(clRed);
    EXPECT_EQ(none.Separator(), "/");
    EXPECT_EQ(none.FrameCountColor(), clBlack);
    EXPECT_EQ(none.BevelOuter(), bvRaised);
    EXPECT_EQ(none.VisibleFrameNumbers(), kAllFrameNumbers);

    TFixedTextMetrics metrics(7, 13, 10);
    TScopedTextMetrics scoped(metrics);
    bar.SetFrames(123456, 7);
    TPanelControlCSCB& fp = bar.FramePanel();
    // The separator is measured in characters, not bytes: two spaces and two Cyrillic letters
    // count as four, though in UTF-8 they take six bytes.
    fp.SetSeparator(" из ");
    fp.SetFrameCountColor(clRed);
    EXPECT_EQ(bar.Panel()->Separator(), " из ");
    EXPECT_EQ(fp.FrameCountColor(), clRed);
    bar.grab();
    // The arguments are the widths of the current number, the count and the separator: 42, 7 and
    // 28. The current number 123456 is larger than the count 7 and still gets the room for all its
    // six digits.
    EXPECT_EQ(bar.Panel()->width(), FramePanelWidth(6 * 7, 7, 4 * 7));
    // Only the count shown: the current number takes no room.
    fp.SetVisibleFrameNumbers(1U << vfCount);
    bar.grab();
    // The single digit of the count fits the usual 40 pixels, so the panel falls back to that
    // width and the scroll bar gets its 200 back.
    EXPECT_EQ(bar.Panel()->width(), 40);
    EXPECT_EQ(bar.ScrollBar()->width(), 200);
}

TEST_F(TBar, DisablingEmptiesTheSetAndEnablingRestoresItUpToDate) {
    // The buttons are first brought into a state where they are on, so that the checks below can
    // tell a disabled bar from buttons that were off anyway.
    ShowZoomList(bar.Model());
    bar.SetEnabledControls(kWithFrames);
    bar.SetFrames(3, 5);
    ASSERT_TRUE(At(bcZoomIn)->isEnabled());
    ASSERT_TRUE(At(bcFirst)->isEnabled());
    ASSERT_TRUE(At(bcNext)->isEnabled());

    bar.setEnabled(false);
    // Disabling clears the set itself, not just the look of the children. The earlier set has to
    // be kept somewhere, because enabling brings ecFramePanelNumer back.
    EXPECT_EQ(bar.EnabledControls(), TEnabledControlComponents{});
    for (int i = 0; i < bcCount; ++i) EXPECT_FALSE(At(TBarChild(i))->isEnabled()) << i;

    // While disabled: the shortest view and the last frame.
    auto& m = bar.Model();
    m.SetViewLen(m.ZoomLens.front());
    bar.SetFrames(5, 5);
    bar.setEnabled(true);
    // Enabling restores the set and then works out each button from the present state. The view is
    // at entry 0, so only zooming out is possible; frame 5 of 5 leaves the way back open and
    // closes next and last. Restoring the old button states would leave zoom-in and next wrongly
    // on.
    EXPECT_EQ(m.ZoomIndex, 0);
    EXPECT_FALSE(At(bcZoomIn)->isEnabled());
    EXPECT_TRUE(At(bcZoomOut)->isEnabled());
    EXPECT_TRUE(At(bcScrollBar)->isEnabled());
    EXPECT_TRUE(At(bcFirst)->isEnabled());
    EXPECT_FALSE(At(bcNext)->isEnabled());
    EXPECT_FALSE(At(bcLast)->isEnabled());
    // Play stays on at the last frame because it can start again from frame 1.
    EXPECT_TRUE(At(bcPlay)->isEnabled());
    EXPECT_TRUE(bar.EnabledControls().Has(ecFramePanelNumer));
}

TEST_F(TBar, FrameButtonsClickedAndHeld) {
    bar.SetEnabledControls(kWithFrames);
    bar.SetFrames(1, 20);
    // The counter is cleared after the setup so that only the clicks below are counted.
    changes = 0;
    struct Step {
        TBarChild button;
        int want;
    } steps[] = {{bcNext, 2}, {bcLast, 20}, {bcPrev, 19}, {bcFirst, 1}};
    // The steps build on each other: 1 to 2, on to 20, back to 19, back to 1. One click must give
    // exactly one notification, four in all.
    for (const Step& s : steps) {
        Click(s.button);
        EXPECT_EQ(bar.FrameCurrent(), s.want) << s.button;
    }
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(bar.Panel()->FrameCurent(), 1);
    EXPECT_FALSE(At(bcPrev)->isEnabled());

    // Held: 400 ms, then every 80 ms until the last frame.
    QTest::mousePress(At(bcNext), Qt::LeftButton, {}, Middle(bcNext));
    // The press alone does not move the frame: at 399 ms it is still 1, and the first step comes
    // at 400 ms.
    timers.Advance(399);
    EXPECT_EQ(bar.FrameCurrent(), 1);
    timers.Advance(1);
    EXPECT_EQ(bar.FrameCurrent(), 2);
    // From frame 2 only 18 steps are left, so 30 periods run well past the end. The frame must
    // stop at 20 and the button must go off while the mouse is still down.
    timers.Advance(80 * 30);
    EXPECT_EQ(bar.FrameCurrent(), 20);
    EXPECT_FALSE(At(bcNext)->isEnabled());
    QTest::mouseRelease(At(bcNext), Qt::LeftButton, {}, Middle(bcNext));
    // Letting go after a hold must not add the step of an ordinary click, and no timer may be left
    // running.
    EXPECT_EQ(bar.FrameCurrent(), 20);
    EXPECT_EQ(timers.RunningCount(), 0);

    // Play at the last frame: from 1 to the end, then the button comes up.
    Click(bcPlay);
    EXPECT_TRUE(bar.Playing());
    EXPECT_EQ(bar.Button(bcPlay)->State(), bsExclusive);
    EXPECT_EQ(ControlHint(*At(bcPlay)), kPlayHintDown);
    // The frame was 20 before the click, so play jumps to 1 at once, without waiting for a timer.
    EXPECT_EQ(bar.FrameCurrent(), 1);
    // Nineteen periods of 80 ms lead from frame 1 to 20. One more period is given before play must
    // be over and the button up again.
    timers.Advance(80 * 19);
    EXPECT_EQ(bar.FrameCurrent(), 20);
    timers.Advance(80);
    EXPECT_FALSE(bar.Playing());
    EXPECT_FALSE(bar.Button(bcPlay)->Down());
    EXPECT_EQ(ControlHint(*At(bcPlay)), kPlayHintUp);
}

TEST_F(TBar, FieldsTakeDigitsEnterAndEsc) {
    bar.SetEnabledControls(kWithFrames);
    bar.SetFrames(4, 20);
    TEditCSCB* number = bar.FrameNumberEdit();
    // A double click on the panel opens the number field with the current frame in it.
    QTest::mouseDClick(bar.Panel(), Qt::LeftButton, {}, QPoint(10, 9));
    ASSERT_FALSE(number->isHidden());
    EXPECT_EQ(number->text(), "4");
    EXPECT_EQ(number->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The first digit replaces the 4 that was there, and the letter is rejected. The frame follows
    // each keystroke, without waiting for Enter.
    QTest::keyClicks(number, "9a");
    EXPECT_EQ(number->text(), "9");
    EXPECT_EQ(bar.FrameCurrent(), 9);
    // The text is now 99, above the 20 frames there are: the frame is limited to 20 while the text
    // stays as typed.
    QTest::keyClicks(number, "9");
    EXPECT_EQ(bar.FrameCurrent(), 20);
    QTest::keyClick(number, Qt::Key_Backspace);
    EXPECT_EQ(number->text(), "99") << "Backspace is dropped";
    QTest::keyClick(number, Qt::Key_Home);
    QTest::keyClick(number, Qt::Key_Delete);
    EXPECT_EQ(number->text(), "9") << "Delete still works";
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(number->isHidden());
    EXPECT_EQ(bar.FrameCurrent(), 9);
    QTest::mouseDClick(bar.Panel(), Qt::LeftButton, {}, QPoint(10, 9));
    // The field opened with 9, which the 0 replaces; an appended 0 would read 90 and give frame
    // 20. Zero is below the first frame and is raised to 1.
    QTest::keyClicks(number, "0");
    EXPECT_EQ(bar.FrameCurrent(), 1);
    QTest::keyClick(number, Qt::Key_Escape);
    EXPECT_TRUE(number->isHidden());
    EXPECT_EQ(number->maxLength(), 5);

    TEditCSCB* delay = bar.FrameDelayEdit();
    EXPECT_EQ(delay->maxLength(), 4);
    // The cases run in order on the same bar, so each starts from the delay the one before left.
    // 20 is raised to 50 and 9999 cut to 1000; an empty field with Enter, or 300 with Esc, leaves
    // 1000; 250 is taken as it is.
    struct Case {
        const char* typed;
        bool enter;
        int want;
    } cases[] = {{"20", true, 50},
                 {"9999", true, 1000},
                 {"", true, 1000},
                 {"300", false, 1000},
                 {"250", true, 250}};
    for (const Case& c : cases) {
        // A right click opens the delay field, and it must show the delay in force at that moment.
        QTest::mouseClick(bar.Panel(), Qt::RightButton, {}, QPoint(10, 9));
        ASSERT_FALSE(delay->isHidden());
        EXPECT_EQ(delay->text(), QString::number(bar.FrameDelay()));
        delay->clear();
        QTest::keyClicks(delay, c.typed);
        QTest::keyClick(delay, c.enter ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_TRUE(delay->isHidden());
        EXPECT_EQ(bar.FrameDelay(), c.want) << c.typed;
    }
}

TEST_F(TBar, ZoomButtonsAndHints) {
    ShowZoomList(bar.Model());
    auto& m = bar.Model();
    const double len = m.ViewLen;
    // One step in goes to a shorter entry of the list, one step out returns to the entry it came
    // from, so the length is 1 again.
    Click(bcZoomIn);
    EXPECT_LT(m.ViewLen, len);
    Click(bcZoomOut);
    EXPECT_DOUBLE_EQ(m.ViewLen, len);
    // The button repeats the model's own caption and hint, so comparing with the model catches a
    // bar that was not refreshed after zooming.
    EXPECT_EQ(bar.Button(bcZoom)->Caption(), m.ZoomCaption());
    EXPECT_EQ(ControlHint(*At(bcZoom)), m.ZoomHint());
    EXPECT_EQ(ControlHint(*At(bcZoomOut)), "Уменьшить масштаб по оси X (Ctrl+Num -)");
    EXPECT_EQ(ControlHint(*At(bcNext)), "Перейти к следующему кадру (End)");
    EXPECT_NE(ControlHint(*At(bcScrollBar)).find("в конец Ctrl+PgDn)"), std::string::npos);
}

TEST_F(TBar, ScrollBarMovesTheViewAndHandsTheFocusBack) {
    auto& m = bar.Model();
    // The data run from 0 to 1 with lengths from 0.001 to 1, so positions on the scroll bar are
    // simply the view's values times 1e9.
    m.SetDataRange(false, 0, 1, 0.001, 1);
    m.SetView(0, 0.25);
    bar.UpdateScrollBar();
    ASSERT_EQ(bar.ScrollBar()->PageSize(), 250000000);
    ASSERT_EQ(bar.ScrollBar()->Position(), 0);
    // A page is as long as the view: 0.25 of the data, or 250000000 of the range. The move must
    // reach the model too, not only the thumb.
    bar.ScrollBar()->Scroll(scPageDown);
    EXPECT_EQ(bar.ScrollBar()->Position(), 250000000);
    EXPECT_NEAR(m.NormStart, 0.25, 1e-12);
    EXPECT_NEAR(m.ViewMin, 0.25, 1e-12);
    bar.ScrollBar()->Scroll(scTrack, 500000000);
    EXPECT_NEAR(m.NormStart, 0.5, 1e-12);

    // Qt gives focus only inside the active window, so the bar is activated first. The scroll bar
    // then passes the focus on to the bar.
    QApplication::setActiveWindow(&bar);
    bar.ScrollBar()->setFocus();
    EXPECT_TRUE(bar.hasFocus());
}

TEST(BarPictureTest, ChartWithItsBarAndTheZoomMenuOpen) {
    QWidget host;
    // The chart takes 250 pixels and the bar 18 below it, which together are the height of 268.
    host.resize(434, 268);
    TChart chart(&host);
    chart.setGeometry(0, 0, 434, 250);
    auto* s = chart.AddSeries<TFastLineSeries>();
    // 401 points of a fading sine over x from 0 to 1, the same span as the data range given to the
    // bar's model.
    for (int i = 0; i <= 400; ++i) s->AddXY(i * 0.0025, std::sin(i * 0.05) * std::exp(-i * 0.004));
    TChartScrollControlBar bar(&host);
    bar.move(0, 250);
    bar.Binding().SetChart(&chart);
    bar.Model().SetAxisDimension("с");
    bar.Model().SetDataRange(false, 0, 1, 0.001, 1);
    bar.Model().SetView(0.25, 0.5);
    bar.SetVisibleControls(TVisibleControlComponents::FromBits(0x1FF));
    bar.SetEnabledControls(kWithFrames);
    bar.SetFrames(3, 12);
    bar.UpdateScrollBar();  // the chart's repaint does it in a window
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The view from 0.25 to 0.5 is a quarter long and starts at a quarter, so page and position
    // are the same number.
    EXPECT_EQ(bar.ScrollBar()->PageSize(), 250000000);
    EXPECT_EQ(bar.ScrollBar()->Position(), 250000000);

    QWidget* zoom = bar.Child(bcZoom);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoom->rect().center());
    ASSERT_TRUE(bar.ZoomMenu().Menu().PoppedUp());
    QWidget* popup = bar.ZoomMenu().Menu().PopupWidget();
    ASSERT_NE(popup, nullptr);
    // Pending events are handled first so that the popup is laid out and painted before it is
    // grabbed.
    QApplication::processEvents();

    // One picture: the window, and the menu where it opened over the zoom button.
    const QImage window = host.grab().toImage();
    const QImage menu = popup->grab().toImage();
    // The popup is a window of its own, so its corner goes through screen coordinates to get its
    // place relative to the host.
    const QPoint at = host.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    // The top is negative when the menu opens above the host. With the menu at -30 the picture is
    // 298 high, the window is drawn at 30 and the menu at 0; a menu lying lower leaves the top at
    // 0.
    const int top = std::min(0, at.y());
    QImage all(host.width(), host.height() - top, QImage::Format_RGB32);
    all.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&all);
        p.drawImage(0, -top, window);
        p.drawImage(at.x(), at.y() - top, menu);
    }
    const std::filesystem::path dir = VX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(all.save(QString::fromStdString((dir / "scroll-control-bar.png").string())));
    bar.ZoomMenu().Menu().ClosePopup();
}

}  // namespace
}  // namespace vx
