// The key routing of the scroll control bars: the target bar, the table taken whatever its
// condition, keys handed to the chart tools, Esc cancelling gestures, with fake bars; then two
// real bars on two forms driven by real keys, and pictures of both menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/BarGridMenu.h"
#include "charts/tools/BarKeys.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/Cursors.h"
#include "toolkit/Keys.h"

namespace vx {
namespace {

using TLog = std::vector<std::string>;

// Fake bar for the routing functions: its public fields are the answers it gives, and each action
// it is asked to perform is appended to a log shared by the bars of the test. One log for several
// bars lets a test check which bar was chosen and in what order the calls came.
class TFakeBar final : public IBarKeyTarget {
public:
    TFakeBar(std::string name, TLog& log) : name_(std::move(name)), log_(log) {}
    bool focused = false, active = true, enabled = true;
    std::set<TShortCut> chartModified;  // what the chart's tool list knows
    bool chartTakes = true;
    int mouseAction = 0;

    bool Focused() const override { return focused; }
    bool OnActiveForm() const override { return active; }
    bool EnabledShortCut() const override { return enabled; }
    bool ChartKnowsModifiedKey(TShortCut k) const override { return chartModified.count(k) > 0; }
    // Logged before answering, so a key the chart refuses still leaves an entry; an empty log
    // therefore means that the chart was not even asked.
    bool ChartShortCut(TShortCut k) override {
        log_.push_back(name_ + " chart " + std::to_string(k));
        return chartTakes;
    }
    // The focus stays set on this bar after the call and is not taken from the others, so a test
    // clears the field by hand before it tries the next unfocused key.
    void TakeFocus() override {
        focused = true;
        log_.push_back(name_ + " focus");
    }
    void RunShortCut(int row) override { log_.push_back(name_ + " row " + std::to_string(row)); }
    int MouseAction() const override { return mouseAction; }
    void SetMouseAction(int v) override {
        mouseAction = v;
        log_.push_back(name_ + " action " + std::to_string(v));
    }
    void RestoreChartImage() override { log_.push_back(name_ + " restore"); }

private:
    std::string name_;
    TLog& log_;
};

struct TRouting : ::testing::Test {
    TLog log;
    TFakeBar a{"a", log}, b{"b", log}, c{"c", log};
    std::vector<IBarKeyTarget*> list{&a, &b, &c};

    bool Key(TShortCut k) {
        log.clear();
        return BarHandleKey(list, k);
    }
};

TEST_F(TRouting, TableKeysAreTakenByTheFocusedBarWhateverTheyDo) {
    b.focused = true;
    // The low byte is the key code and the high bits are modifiers: 0x6043 is Ctrl (0x4000) plus
    // Shift (0x2000) plus the letter C (0x43). The second number is the table row the key must
    // run.
    const std::tuple<TShortCut, int> cases[] = {
        {0x400D, 0}, {0x0023, 16}, {0x6043, 21}, {0x6054, 23}, {0x404D, 18}, {0x4022, 13},
    };
    for (const auto& [key, row] : cases) {
        EXPECT_TRUE(Key(key)) << key;
        // Comparing the whole log also proves that the chart tools were not asked and that the
        // focus was not taken again.
        EXPECT_EQ(log, TLog{"b row " + std::to_string(row)}) << key;
    }
    // With EnabledShortCut off the table is left alone.
    b.enabled = false;
    EXPECT_FALSE(Key(0x400D));
    // Though chartTakes is still true, the chart gets nothing: a table key is not handed on when
    // the bar refuses shortcuts.
    EXPECT_TRUE(log.empty());
}

TEST_F(TRouting, OtherKeysGoToTheTargetsChartTools) {
    b.focused = true;
    EXPECT_TRUE(Key(0x2025));
    EXPECT_EQ(log, TLog{"b chart 8229"});
    b.chartTakes = false;
    EXPECT_FALSE(Key(0x2025));
    EXPECT_FALSE(Key(0));  // no key code
    // The chart would have refused the key anyway, so it is the empty log that shows it was not
    // asked.
    EXPECT_TRUE(log.empty());
}

TEST_F(TRouting, WithoutFocusAModifiedKeyFindsTheBarNearestTheHead) {
    a.active = false;  // on another form
    EXPECT_TRUE(Key(0x6043));
    EXPECT_EQ(log, (TLog{"b focus", "b row 21"}));

    // A bar that does not take its shortcuts is passed over.
    b.focused = false;
    b.enabled = false;
    EXPECT_TRUE(Key(0x6043));
    EXPECT_EQ(log, (TLog{"c focus", "c row 21"}));

    // A key outside the table goes to the first bar whose chart tools know it.
    c.focused = false;
    // Here c alone is both on the active form and enabled, and its chart tools must know the key
    // before the focus moves. 32845 is 0x804D.
    c.chartModified = {0x804D};
    EXPECT_TRUE(Key(0x804D));
    EXPECT_EQ(log, (TLog{"c focus", "c chart 32845"}));

    // Without a modifier nothing is searched.
    c.focused = false;
    EXPECT_FALSE(Key(0x0027));
    EXPECT_TRUE(log.empty());
    // Nobody knows the key.
    EXPECT_FALSE(Key(0x8041));
    EXPECT_TRUE(log.empty());
}

TEST_F(TRouting, EscCancelsTheFirstGestureFromTheHead) {
    // Actions 7 and 8 need the chart picture restored before the action is cleared, while 11 and
    // 12 just clear it. With 12 on a and 7 on b, a alone is cancelled, since the search ends at
    // the first match. Actions 3 and 5 cannot be cancelled: the result is false and nothing
    // changes.
    const struct {
        int a, b;
        TLog expected;
        bool cancelled;
    } cases[] = {
        {0, 7, {"b restore", "b action 0"}, true},
        {0, 8, {"b restore", "b action 0"}, true},
        {12, 7, {"a action 0"}, true},
        {11, 0, {"a action 0"}, true},
        {3, 5, {}, false},
    };
    for (const auto& k : cases) {
        // Set through the fields, not through SetMouseAction, so the preparation leaves no log
        // entry.
        a.mouseAction = k.a;
        b.mouseAction = k.b;
        log.clear();
        EXPECT_EQ(BarCancelByEsc(list), k.cancelled) << k.a << "," << k.b;
        EXPECT_EQ(log, k.expected) << k.a << "," << k.b;
    }
}

// ---- Two real bars on two forms ----

struct TForm {
    // The chart, bar and edit are created with this widget as their parent and are destroyed with
    // it, so the raw pointers are not deleted here.
    QWidget form;
    TChart* chart;
    TChartScrollControlBar* bar;
    QLineEdit* edit;
    TSelectedToolEx* sel;

    TForm(int left) {
        form.setGeometry(left, 40, 434, 300);
        chart = new TChart(&form);
        chart->setGeometry(0, 0, 434, 250);
        auto* s = chart->AddSeries<TFastLineSeries>();
        for (int i = 0; i <= 400; ++i) s->AddXY(i * 0.0025, std::sin(i * 0.05));
        bar = new TChartScrollControlBar(&form);
        bar->move(0, 250);
        bar->Binding().SetChart(chart);
        sel = new TSelectedToolEx(&form);
        sel->SetParentChart(chart);
        bar->Binding().SetSelected(sel);
        bar->Model().SetAxisDimension("с");
        bar->Model().SetAxisName("Время");
        bar->Model().SetDataRange(false, 0, 1, 0.001, 1);
        // The view is 0.25 long, so a scroll by one line, a tenth of it, is 0.025.
        bar->Model().SetView(0.25, 0.5);
        bar->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
        bar->UpdateScrollBar();
        edit = new QLineEdit(&form);
        edit->setGeometry(0, 270, 200, 24);
    }
    bool Show() {
        form.show();
        return QTest::qWaitForWindowExposed(&form);
    }
    bool Activate() {
        // Keyboard focus needs an active window, and activation is answered later by the window
        // system.
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    }
};

// Counts the keys a widget is given.
class TKeyCounter final : public QObject {
public:
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            ++keys;
        }
        return false;
    }
};

bool Dispatch(QWidget* to, int key, Qt::KeyboardModifiers mods) {
    // Goes straight to the application-level dispatch and returns whether the key was taken, which
    // a key sent by QTest cannot report. The event lives on the stack and ends with this call.
    QKeyEvent e(QEvent::KeyPress, key, mods);
    return DispatchApplicationMessage({to, &e});
}

struct TTwoForms : ::testing::Test {
    TForm one{0}, two{460};

    void SetUp() override {
        ASSERT_TRUE(one.Show());
        ASSERT_TRUE(two.Show());
    }
};

TEST_F(TTwoForms, FocusedBarTakesTableKeysEvenWhenTheyDoNothing) {
    ASSERT_TRUE(one.Activate());
    one.bar->setFocus();
    ASSERT_TRUE(one.bar->hasFocus());
    // Receiving the focus moves a bar to the head of the list.
    EXPECT_EQ(BarList().front(), one.bar);
    const double viewMin = one.bar->Model().ViewMin;
    EXPECT_TRUE(Dispatch(one.bar, Qt::Key_Return, Qt::ControlModifier));
    // The frame buttons are hidden by default: End is taken all the same.
    ASSERT_FALSE(one.bar->Model().VisibleControls.Has(vcFrameButtonNext));
    EXPECT_TRUE(Dispatch(one.bar, Qt::Key_End, {}));
    // Both keys were taken and yet the view stayed: being taken and having an effect are separate
    // things.
    EXPECT_EQ(one.bar->Model().ViewMin, viewMin);

    // Right scrolls the data view one line (a tenth of the page) through real keys.
    QTest::keyClick(one.bar, Qt::Key_Right);
    EXPECT_NEAR(one.bar->Model().ViewMin, 0.275, 1e-9);

    one.bar->Model().EnabledShortCut = false;
    EXPECT_FALSE(Dispatch(one.bar, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(Dispatch(one.bar, Qt::Key_End, {}));
}

TEST_F(TTwoForms, WithoutAFocusedBarCtrlShiftCGoesToTheBarOfTheActiveForm) {
    // Both bars get a selection, so a picture on the clipboard could come from either; the focus
    // and the list head checked at the end tell which bar ran the key.
    one.sel->SetSelection(true, 0.3, 0.4);
    two.sel->SetSelection(true, 0.3, 0.4);
    ASSERT_TRUE(one.Activate());
    one.bar->setFocus();  // the head of the list is on the other form
    ASSERT_TRUE(two.Activate());
    two.edit->setFocus();
    // The head of the list is the bar of the other form.
    auto& list = BarList();
    // Brings one.bar to the front and shifts those that stood before it back by one, keeping their
    // order: two, one becomes one, two. The wrong bar is put at the head on purpose, so the search
    // has to reject it for its inactive form.
    std::rotate(list.begin(), std::find(list.begin(), list.end(), one.bar),
                std::find(list.begin(), list.end(), one.bar) + 1);
    ASSERT_EQ(BarList().front(), one.bar);
    ASSERT_FALSE(two.bar->hasFocus());
    QApplication::clipboard()->clear();

    // A plain key goes nowhere.
    const double viewMin = two.bar->Model().ViewMin;
    QTest::keyClick(two.edit, Qt::Key_Right);
    EXPECT_EQ(two.bar->Model().ViewMin, viewMin);
    EXPECT_TRUE(two.edit->hasFocus());

    QTest::keyClick(two.edit, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(two.bar->hasFocus());
    EXPECT_EQ(BarList().front(), two.bar);
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
    EXPECT_TRUE(two.edit->text().isEmpty());
}

TEST_F(TTwoForms, HiddenCopyAsTextIsNeitherShownNorRunByItsKey) {
    one.sel->SetSelection(true, 0.3, 0.4);
    ASSERT_TRUE(one.Activate());
    one.bar->setFocus();
    one.bar->PopupCommands().VisiblePopupMenu.Exclude(cscb::pmCopySelectAsTxt);
    QApplication::clipboard()->setText("before");
    QTest::keyClick(one.bar, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    one.bar->PopupBarMenu(10, 10);
    TMenuItem& root = cscb::TBasicPopupMenu::Instance().Menu().Items();
    // Root 9, sub-item 2 is the pair that PopupMenuMember maps to pmCopySelectAsTxt; its neighbour
    // must stay visible.
    EXPECT_FALSE(root.Items(9)->Items(2)->Visible());
    EXPECT_TRUE(root.Items(9)->Items(1)->Visible());
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();

    // Back in the set, the key copies the selection as text with the X column's title.
    one.bar->PopupCommands().VisiblePopupMenu.Include(cscb::pmCopySelectAsTxt);
    QTest::keyClick(one.bar, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("Время"));
}

TEST_F(TTwoForms, MenuEnablingInTheLiveViewAndWithoutASelection) {
    TMenuItem& root = cscb::TBasicPopupMenu::Instance().Menu().Items();
    // Leaves the data mode, which disables the items that depend on it even though a selection
    // exists.
    one.bar->Model().SetLiveLength(true, 1, 50);
    one.sel->SetSelection(true, 0.3, 0.4);
    one.bar->PopupBarMenu(10, 10);
    for (int i : {4, 5, 10, 12}) EXPECT_FALSE(root.Items(i)->Enabled()) << i;
    for (int i : {0, 1, 6, 9, 19}) EXPECT_TRUE(root.Items(i)->Enabled()) << i;
    for (int i : {2, 7, 14, 18}) EXPECT_FALSE(root.Items(i)->Visible()) << i;
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();

    // Setting a data range brings the data mode back, so the same four items are enabled again;
    // now the lack of a selection disables others.
    one.bar->Model().SetDataRange(false, 0, 1, 0.001, 1);
    one.sel->SetSelected(false);
    one.bar->PopupBarMenu(10, 10);
    for (int i : {6, 9, 11, 13, 16, 17}) EXPECT_FALSE(root.Items(i)->Enabled()) << i;
    for (int i : {4, 5, 10, 12}) EXPECT_TRUE(root.Items(i)->Enabled()) << i;
    // The shared menu must point at the commands of the bar that opened it last.
    EXPECT_EQ(cscb::TBasicPopupMenu::Instance().Target(), &one.bar->PopupCommands());
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();
}

TEST_F(TTwoForms, SetupClickedInTheMenuReachesTheBarThatOpenedIt) {
    // Both handlers write to the same vector and record their sender, so a click routed to the
    // wrong bar shows as one.bar.
    std::vector<TChartScrollControlBar*> setups;
    for (TForm* f : {&one, &two})
        f->bar->PopupCommands().OnSetup = [&](TChartScrollControlBar* s) { setups.push_back(s); };
    two.bar->PopupBarMenu(500, 60);
    auto* popup = qobject_cast<QMenu*>(cscb::TBasicPopupMenu::Instance().Menu().PopupWidget());
    ASSERT_NE(popup, nullptr);
    QAction* setup = nullptr;
    for (QAction* a : popup->actions())
        if (a->isVisible() && a->text().contains("Настройка")) setup = a;
    ASSERT_NE(setup, nullptr);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(setup).center());
    // The action may arrive after the click returns; waits about 50 * 10 = 500 ms at most and
    // stops at the first call.
    for (int i = 0; i < 50 && setups.empty(); ++i) QTest::qWait(10);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups.front(), two.bar);
}

TEST_F(TTwoForms, EscReachesTheToolsOfTheCapturingChart) {
    TLog keys;
    auto* probe = new TChartCustomToolEx(&one.form);
    probe->SetParentChart(one.chart);
    probe->OnToolShortCut = [&keys](TChartCustomToolEx*, TShortCut k, bool& handled) {
        keys.push_back(std::to_string(k));
        handled = true;
    };
    ASSERT_TRUE(one.Activate());
    one.edit->setFocus();
    // The focus is in the edit, so it is the mouse capture alone that leads Esc to this chart.
    one.chart->grabMouse();
    QTest::keyClick(one.edit, Qt::Key_Escape);
    one.chart->releaseMouse();
    EXPECT_EQ(keys, TLog{"27"});
}

TEST_F(TTwoForms, ModifierOverAChartMovesItsMouseAndTheEditNeverSeesTheKey) {
    std::vector<TShiftState> moves;
    auto* probe = new TChartCustomToolEx(&one.form);
    probe->SetParentChart(one.chart);
    probe->OnToolMouseEvent = [&moves](TChartCustomToolEx*, TToolMouseEventKind kind, TMouseButton,
                                       TShiftState shift, int, int, int, bool&) {
        if (kind == tmeMove) moves.push_back(shift);
    };
    ASSERT_TRUE(one.Activate());
    one.edit->setFocus();
    TKeyCounter counter;
    one.edit->installEventFilter(&counter);
    // The position of the real cursor decides whose key the modifier is, not the focus.
    QCursor::setPos(one.chart->mapToGlobal(QPoint(200, 100)));
    // Moving the cursor may itself send moves; they are dropped so that what follows comes from
    // the key.
    moves.clear();
    QTest::keyPress(one.edit, Qt::Key_Control);
    ASSERT_FALSE(moves.empty());
    EXPECT_TRUE(moves.back() & ssCtrl);
    // The edit has the focus, so a zero here means the key was taken before delivery.
    EXPECT_EQ(counter.keys, 0);
    // The bar's chart mouse shows the zoom cursor at once.
    QWidget reference;
    SetControlCursor(reference, crZoomAxisStart);
    ASSERT_TRUE(one.chart->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(one.chart->cursor().pixmap().toImage(), reference.cursor().pixmap().toImage());
    QTest::keyRelease(one.edit, Qt::Key_Control, {});
    EXPECT_EQ(counter.keys, 0);

    // Over the edit the modifier is the edit's.
    QCursor::setPos(one.edit->mapToGlobal(QPoint(5, 5)));
    QTest::keyPress(one.edit, Qt::Key_Control);
    EXPECT_EQ(counter.keys, 1);
    QTest::keyRelease(one.edit, Qt::Key_Control, {});
    one.edit->removeEventFilter(&counter);
}

TEST_F(TTwoForms, EscCancelsAZoomRectangleWithoutZoomingAndAnArmedMarker) {
    ASSERT_TRUE(one.Activate());
    one.bar->setFocus();
    one.chart->repaint();
    const TRect plot = one.chart->ChartRect();
    const int y = (plot.Top + plot.Bottom) / 2, x0 = plot.Left + 60;
    const auto at = [&](int x) { QCursor::setPos(one.chart->mapToGlobal(QPoint(x, y))); };
    at(x0);
    QTest::mousePress(one.chart, Qt::LeftButton, {}, QPoint(x0, y));
    // Moves one pixel at a time until the rectangle begins. The limit of 30 makes a gesture that
    // never begins end in the assertion below.
    for (int d = 1; d <= 30 && one.bar->MouseAction != bgZoomInRect; ++d) {
        at(x0 + d);
        QTest::mouseMove(one.chart, QPoint(x0 + d, y));
    }
    ASSERT_EQ(one.bar->MouseAction, bgZoomInRect);
    const double viewMin = one.bar->Model().ViewMin, viewMax = one.bar->Model().ViewMax;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(one.bar->MouseAction, bgNone);
    EXPECT_EQ(one.bar->WorkImage(), nullptr);
    at(x0 + 40);
    QTest::mouseRelease(one.chart, Qt::LeftButton, {}, QPoint(x0 + 40, y));
    // The release 40 pixels from the press would zoom if the gesture were still alive.
    EXPECT_EQ(one.bar->Model().ViewMin, viewMin);
    EXPECT_EQ(one.bar->Model().ViewMax, viewMax);

    // Set directly, since reaching this state by mouse takes a long hold of the right button.
    one.bar->MouseAction = bgMarker2Armed;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(one.bar->MouseAction, bgNone);
}

void SaveMenuPicture(TPopupMenu& menu, const char* name) {
    QWidget* popup = menu.PopupWidget();
    ASSERT_NE(popup, nullptr);
    // Lets the popup finish its pending paint before it is grabbed.
    QApplication::processEvents();
    const std::filesystem::path dir = VX_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(popup->grab().save(QString::fromStdString((dir / name).string())));
}

TEST_F(TTwoForms, PicturesOfBothMenus) {
    one.sel->SetSelection(true, 0.3, 0.4);
    one.bar->MenuHost().SetHollowCross(true);
    one.bar->PopupBarMenu(20, 20);
    SaveMenuPicture(cscb::TBasicPopupMenu::Instance().Menu(), "bar-chart-popup-menu.png");
    cscb::TBasicPopupMenu::Instance().Menu().ClosePopup();

    one.bar->Model().SetGridInc(0.02);
    one.bar->Model().SetGridIncAuto(false);
    one.bar->PopupGridMenu(20, 20);
    SaveMenuPicture(cscb::TGridPopupMenu::Instance().Menu(), "bar-grid-menu.png");
    cscb::TGridPopupMenu::Instance().Menu().ClosePopup();
}

}  // namespace
}  // namespace vx
