// The scroll bar with 32-bit positions, the speed button's states and toggle groups, and
// the application message tap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/AppMsgTapping.h"
#include "toolkit/ScrollBarPro.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

TEST(ScrollBarProTest, RangeChecksAndPageRule) {
    // A new bar must already have Max at 100 here. The page size of 100 is accepted and the later
    // check finds Max still 100.
    TScrollBarPro bar;
    bar.SetPageSize(100);
    ASSERT_EQ(bar.PageSize(), 100);
    // A try block is used instead of EXPECT_THROW so that the text of the error can be compared
    // too.
    try {
        // The page size of 100 does not fit a maximum of 50, so the setter throws and has to leave
        // the old range in place.
        bar.SetMax(50);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Scrollbar property out of range");
    }
    EXPECT_EQ(bar.Max(), 100) << "the range stays";
    EXPECT_THROW(bar.SetParams(0, 10, 5), std::logic_error);

    bar.SetPageSize(101);  // above Max: ignored without error
    EXPECT_EQ(bar.PageSize(), 100);

    int changes = 0;
    bar.OnChange = [&] { ++changes; };
    bar.SetPosition(500);  // limited to Max
    EXPECT_EQ(bar.Position(), 100);
    // The bar already stands at 100 after the limited 500, so this call must not fire OnChange.
    // The count stays at the one change from the first call.
    bar.SetPosition(100);
    EXPECT_EQ(changes, 1) << "only a change of position";
}

TEST(ScrollBarProTest, ScrollCodesWithTheFactor) {
    struct Case {
        TScrollCode code;
        bool rtl;
        int track;
        int want;
    } cases[] = {
        {scLineUp, false, 0, 490},    {scLineDown, false, 0, 510},  {scPageUp, false, 0, 400},
        {scPageDown, false, 0, 600},  {scLineUp, true, 0, 510},     {scPageDown, true, 0, 400},
        {scTop, false, 0, 0},         {scBottom, true, 0, 1000},    {scTrack, false, 123, 123},
        {scPosition, true, 123, 877}, {scEndScroll, false, 0, 500},
    };
    // Each case starts at 500 in the range 0 to 1000. A line up gives 500 - 10 = 490, and right to
    // left turns it into 510. A thumb position is mirrored as well, 1000 - 123 = 877, while
    // scBottom still leads to 1000. scEndScroll moves nothing but is still reported once.
    for (const Case& c : cases) {
        TScrollBarPro bar;
        bar.SetMax(1000);
        bar.SetSmallChange(10);
        bar.SetLargeChange(100);
        bar.SetPosition(500);
        bar.SetRightToLeft(c.rtl);
        std::vector<int> seen;
        // The handler gets the position already worked out, mirrored and limited, before the bar
        // takes it over. That is why the reported value and the final one are compared with the
        // same number.
        bar.OnScroll = [&](TScrollCode code, int& pos) {
            EXPECT_EQ(code, c.code);
            seen.push_back(pos);
        };
        bar.Scroll(c.code, c.track);
        EXPECT_EQ(bar.Position(), c.want) << int(c.code) << " rtl " << c.rtl;
        ASSERT_EQ(seen.size(), 1U);
        EXPECT_EQ(seen[0], c.want);
    }
    // Steps past the ends are limited; OnScroll may move the position it leads to.
    TScrollBarPro bar;
    bar.SetMax(1000);
    bar.SetLargeChange(300);
    bar.SetPosition(900);
    // 900 + 300 would be 1200, so the step ends at Max.
    bar.Scroll(scPageDown);
    EXPECT_EQ(bar.Position(), 1000);
    // The position is passed by reference, so what the handler writes replaces the computed step.
    bar.OnScroll = [](TScrollCode, int& pos) { pos = 42; };
    bar.Scroll(scLineUp);
    EXPECT_EQ(bar.Position(), 42);
}

TEST(ScrollBarProTest, ThumbTrackedOverTheWholeIntegerRange) {
    TScrollBarPro bar;
    bar.resize(300, 17);
    bar.SetMax(1000000000);
    bar.SetPageSize(100000000);
    int tracked = -1;
    bar.OnScroll = [&](TScrollCode code, int& pos) {
        if (code == scTrack) tracked = pos;
    };
    QScrollBar* window = bar.Window();
    // Qt reports a slider position as a drag only while the slider is marked as held down, so this
    // has to come before the position is set.
    window->setSliderDown(true);
    window->setSliderPosition(500000000);  // as a drag to the middle reports it
    EXPECT_EQ(tracked, 500000000);
    EXPECT_EQ(bar.Position(), 500000000);
    // Letting go must neither move the thumb nor leave the bar and the Qt widget with different
    // values.
    window->setSliderDown(false);
    EXPECT_EQ(bar.Position(), 500000000);
    EXPECT_EQ(window->value(), 500000000);
}

TEST(SpeedButtonTest, StatesAndToggleGroup) {
    // The parent owns both buttons and deletes them at the end of the test, so they are created
    // with new and never deleted here.
    QWidget parent;
    auto* a = new TSpeedButton(&parent);
    auto* b = new TSpeedButton(&parent);
    a->resize(20, 18);
    int clicks = 0;
    a->OnClick = [&] { ++clicks; };
    EXPECT_EQ(a->State(), bsUp);
    // Press and release are sent separately so that the state between them can be checked. Both
    // points lie inside the 20 x 18 button, which makes the pair count as a click.
    QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(a->State(), bsDown);
    EXPECT_TRUE(a->MouseCaptured());
    QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(a->State(), bsUp) << "a button outside a group does not stay down";
    EXPECT_EQ(clicks, 1);
    a->setEnabled(false);
    EXPECT_EQ(a->State(), bsDisabled);
    QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    a->setEnabled(true);

    // A group that allows all up: a click toggles; another button of the group releases it.
    a->SetGroupIndex(1);
    a->SetAllowAllUp(true);
    b->SetGroupIndex(1);
    a->Click();
    EXPECT_TRUE(a->Down());
    EXPECT_EQ(a->State(), bsExclusive);
    a->Click();
    EXPECT_FALSE(a->Down());
    // Setting Down from code follows the group rule too: pressing b releases a without a click on
    // either.
    a->SetDown(true);
    b->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down());
}

// The application's handler that was there before the tap, recording its calls.
struct TTapFixture : ::testing::Test {
    // Handlers and listeners append their names here, so the tests can compare the order of calls
    // and not just their number.
    std::vector<std::string> calls;
    void SetUp() override {
        SetApplicationMessageHandler([this](const TAppMsg&, bool&) { calls.push_back("before"); },
                                     nullptr);
    }
    // The handler captures this fixture, so it is replaced by an empty one before the fixture is
    // destroyed.
    void TearDown() override { SetApplicationMessageHandler({}, nullptr); }
};

TEST_F(TTapFixture, StopSkipsLaterListenersNeverTheChainedHandler) {
    {
        // The tap lives in an inner block, so that its destruction can be checked while the
        // fixture's handler is still installed.
        TAppMsgTapping tap;
        // The two flags do different work. stop keeps the second listener from being called, and
        // handled becomes the result of the dispatch. Neither holds back the chained handler.
        TAppMsgListener first(&tap, [this](const TAppMsg&, bool& handled, bool& stop) {
            calls.push_back("first");
            handled = stop = true;
        });
        TAppMsgListener second(&tap,
                               [this](const TAppMsg&, bool&, bool&) { calls.push_back("second"); });
        EXPECT_TRUE(tap.Chained());
        EXPECT_EQ(tap.Count(), 2);

        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        window.setFocus();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
        EXPECT_TRUE(DispatchApplicationMessage({&window, &key}));
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "before"}));

        calls.clear();
        first.Enabled = false;  // a disabled listener is passed over
        EXPECT_FALSE(DispatchApplicationMessage({&window, &key}));
        EXPECT_EQ(calls, (std::vector<std::string>{"second", "before"}));

        // Through the event filter: a key sent to the focused widget.
        calls.clear();
        // The first listener is still disabled, so press and release each give \"second\" and then
        // \"before\", four entries in all.
        QTest::keyClick(&window, Qt::Key_End);
        EXPECT_EQ(calls, (std::vector<std::string>{"second", "before", "second", "before"}))
            << "press and release";
    }
    // The tap has gone: the handler before it is back.
    calls.clear();
    QWidget w;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    DispatchApplicationMessage({&w, &key});
    EXPECT_EQ(calls, (std::vector<std::string>{"before"}));
}

// A window filtering the application's keys, installed after the handler's filter, still
// sees a key only after the handler once it has put the handler first again.
TEST_F(TTapFixture, TheHandlerStaysAheadOfAWindowsLaterFilter) {
    struct TWindowFilter : QObject {
        std::vector<std::string>* calls = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            // Only key presses are recorded, and the event is always passed on, so the filter
            // observes without changing delivery.
            if (e->type() == QEvent::KeyPress) calls->push_back("window");
            return false;
        }
    } filter;
    filter.calls = &calls;
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    window.setFocus();
    // Qt calls the application filter installed last first, so without the next call this one
    // would see the key ahead of the handler.
    qApp->installEventFilter(&filter);
    KeepApplicationMessagesFirst();
    QTest::keyPress(&window, Qt::Key_M, Qt::AltModifier);
    qApp->removeEventFilter(&filter);
    ASSERT_FALSE(calls.empty());
    // With a modifier QTest presses the modifier key as well, so each name can occur more than
    // once. Comparing the two ends of the list still shows who came first and who came last.
    EXPECT_EQ(calls.front(), "before");
    EXPECT_EQ(calls.back(), "window");
}

TEST_F(TTapFixture, ListenersMoveBetweenTapsAndLeaveOnDestruction) {
    TAppMsgTapping a, b;
    // This listener is on the heap so that the test can choose when it dies. l2 is declared after
    // the taps and so is destroyed before them.
    auto* l1 = new TAppMsgListener(&a);
    TAppMsgListener l2(&a);
    ASSERT_EQ(a.Count(), 2);
    l1->SetTap(&b);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 1);
    // With l1 gone, l2 moves up from index 1 to index 0.
    EXPECT_EQ(a.Listeners(0), &l2);
    // The destructor has to take the listener out of the tap it moved to, or b would keep a
    // pointer to freed memory.
    delete l1;
    EXPECT_EQ(b.Count(), 0);
}

}  // namespace
}  // namespace vx
