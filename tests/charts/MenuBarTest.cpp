// The menu bar: accelerators, the walk to a neighbour, drop-down placement (tables); then
// a shown form with a bar and a focused edit: layout and hit test with an invisible item,
// Alt+letter with and without Alt, shortcuts clicked through the bar, Left wrapping round,
// the mouse gliding to the neighbour, the keyboard mode; a screenshot of an open item.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "MenuTestUtil.h"
#include "charts/framework/MainMenuEx.h"
#include "charts/framework/MenuBarModel.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/AppMsgTapping.h"
#include "toolkit/ImageList.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

using menutest::SendKey;
using menutest::Settle;

TEST(MenuBarModel, Accelerators) {
    const struct {
        const char* caption;
        int key;
    } cases[] = {
        {"&Файл", 'A'},  // Ф lies on A
        {"Сп&равка", 'H'},
        {"&Вид", 'D'},
        {"&бланк", VK_OEM_COMMA},  // lower case, on the comma key
        {"E&xit", 'X'},
        {"&1 файл", '1'},
        {"a&&b", 0},  // "&&" is a plain "&"
        {"&&&Q", 'Q'},
        {"Без", 0},
        {"конец&", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuAccelerator(c.caption), c.key) << c.caption;
}

TEST(MenuBarModel, StepWrapsToTheNextUsableItem) {
    // Items 0..5: usable, usable, invisible, usable, usable, disabled.
    const bool usable[] = {true, true, false, true, true, false};
    const auto ok = [&](int i) { return usable[i]; };
    const struct {
        int from, d, expected;
    } cases[] = {
        {0, -1, 4},               // wraps past the disabled last item
        {4, +1, 0}, {1, +1, 3},   // skips the invisible one
        {3, -1, 1}, {-1, +1, 0},  // from nothing: the first usable
        {2, +1, 3},               // an accelerator's "index - 1, then one on"
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepMenuIndex(c.from, c.d, 6, ok), c.expected) << c.from << " " << c.d;
    const bool lone[] = {false, true, false};
    EXPECT_EQ(StepMenuIndex(1, +1, 3, [&](int i) { return lone[i]; }), -1);  // only itself
    EXPECT_EQ(StepMenuIndex(0, +1, 0, ok), -1);
}

// Anchor (item's bottom-left) at (100, 20); popup estimate 200 x 300, icon column 24,
// item 60 wide, bar 20 high.
TEST(MenuBarModel, DropDownPlacement) {
    const struct {
        const char* what;
        TRect monitor;
        TPoint anchor;
        TDropDownPlace expected;
    } cases[] = {
        {"fits", {0, 0, 1024, 768}, {100, 20}, {{100, 20}, TPM_LEFTALIGN}},
        {"bottom exactly fits", {0, 0, 1024, 320}, {100, 20}, {{100, 20}, TPM_LEFTALIGN}},
        {"too low: above the bar", {0, 0, 1024, 319}, {100, 20}, {{100, 0}, TPM_BOTTOMALIGN}},
        {"right exactly fits",
         {0, 0, 100 + 200 + 24 + 6 + 12, 768},
         {100, 20},
         {{100, 20}, TPM_LEFTALIGN}},
        {"too far right: centred on the item",
         {0, 0, 341, 768},
         {100, 20},
         {{130, 20}, TPM_CENTERALIGN}},
        {"both", {0, 0, 341, 300}, {100, 20}, {{130, 0}, TPM_CENTERALIGN | TPM_BOTTOMALIGN}},
        {"second monitor to the right",
         {1024, 0, 2048, 768},
         {1124, 20},
         {{1124, 20}, TPM_LEFTALIGN}},
        {"second monitor below", {0, 768, 1024, 1536}, {100, 788}, {{100, 788}, TPM_LEFTALIGN}},
        {"left of the monitor's edge",
         {-1024, 0, 0, 768},
         {-1100, 20},
         {{-1024, 20}, TPM_LEFTALIGN}},
    };
    for (const auto& c : cases) {
        TDropDownRequest r;
        r.Monitor = c.monitor;
        r.Anchor = c.anchor;
        r.Estimate = {200, 300};
        r.IconWidth = 24;
        r.ItemWidth = 60;
        EXPECT_EQ(PlaceDropDown(r), c.expected) << c.what;
    }
}

// ---- The bar on a form ----

// Counts the presses of one key that reach it.
struct TKeyCounter : QObject {
    int key;
    int count = 0;
    explicit TKeyCounter(int k) : key(k) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key) ++count;
        return false;
    }
};

// A main window's bar: "&Файл", "&Вид" (with a submenu), an invisible item, "&Пуск" without
// sub-items, "Сп&равка", a disabled item; an edit below it has the focus.
class MenuBar : public ::testing::Test {
protected:
    QWidget form;
    QLineEdit* edit;
    TMainMenu menu{&form};
    TImageList images;
    TMenuEx menuEx{form};
    TMainMenuEx* bar;
    std::map<std::string, int> clicks;

    void SetUp() override {
        images.Add(menutest::Icon(16));
        menu.Images = &images;
        TMenuItem& root = menu.Items();
        TMenuItem& file = root.Add("&Файл");
        Clickable(file.Add("&Открыть...")).SetShortCut(scCtrl | 'O');
        file.Items(0)->SetImageIndex(0);
        Clickable(file.Add("&Сохранить")).SetShortCut(scCtrl | 'S');
        file.Add("-");
        Clickable(file.Add("В&ыход"));
        TMenuItem& view = root.Add("&Вид");
        view.Add("&Сетка").SetChecked(true);
        TMenuItem& zoom = view.Add("&Масштаб");
        Clickable(zoom.Add("1:1"));
        Clickable(zoom.Add("2:1")).SetShortCut(scCtrl | '2');
        TMenuItem& hidden = root.Add("Скрытый");
        hidden.Add("x");
        hidden.SetVisible(false);
        Clickable(root.Add("&Пуск"));
        Clickable(root.Add("Сп&равка").Add("О программе"));
        TMenuItem& off = root.Add("Отключено");
        off.Add("y");
        off.SetEnabled(false);

        bar = new TMainMenuEx(&form);
        bar->SetAlt(true);
        bar->SetMenu(&menu);
        menuEx.SetEnabled(true);
        edit = new QLineEdit(&form);
        edit->setGeometry(0, 40, 200, 24);
        form.resize(400, 120);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        edit->setFocus();
    }

    void TearDown() override {
        if (TPopupMenu* p = bar->DropDown()) p->ClosePopup();
        Settle();
    }

    TMenuItem& Clickable(TMenuItem& item) {
        item.OnClick = [this](TMenuItem& i) { ++clicks[i.Caption()]; };
        return item;
    }

    TMenuItem& Top(int i) { return *menu.Items().Items(i); }
    QPoint ItemCentre(int i) const {
        const TRect r = bar->Layout().ItemRect(i, bar->height());
        return {(r.Left + r.Right) / 2, r.Bottom / 2};
    }
    std::string DropDownFirst() const {
        TPopupMenu* p = bar->DropDown();
        return p && p->Items().Count() ? p->Items().Items(0)->Caption() : std::string("-");
    }
    void Press(int i) {
        QTest::mousePress(bar, Qt::LeftButton, {}, ItemCentre(i));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, ItemCentre(i));
        Settle();  // the platform's own steps of a shown popup
    }
};

// Fixed metrics (7 pixels a character): caption + "W" - "&" + 6 per visible item.
TEST_F(MenuBar, LayoutAndHitTestWithAnInvisibleItem) {
    const TFixedTextMetrics metrics(7, 13, 10);
    const TScopedTextMetrics scoped(metrics);
    bar->SetFont(bar->Font());  // lays out again with these metrics
    EXPECT_EQ(bar->Layout().Bounds, (std::vector<int>{0, 41, 75, 75, 116, 178, 254}));
    EXPECT_EQ(bar->width(), 254);
    EXPECT_EQ(bar->height(), kMenuBarHeight);

    const struct {
        TPoint p;
        int item;
    } hits[] = {
        {{0, 0}, 0},  {{41, 5}, 0},  // edges belong to the first item holding them
        {{42, 5}, 1}, {{75, 5}, 1},  // the invisible item (75..75) is never hit
        {{76, 5}, 3}, {{253, 20}, 5}, {{100, -1}, -1}, {{100, 21}, -1}, {{255, 5}, -1},
    };
    for (const auto& h : hits)
        EXPECT_EQ(bar->Layout().HitTest(h.p, bar->height()), h.item) << h.p.X << "," << h.p.Y;

    // A caption change lays the bar out again; a sub-item's change does not move it.
    Top(0).SetCaption("&Файлы");
    EXPECT_EQ(bar->width(), 261);
    Top(1).Items(0)->SetCaption("Сетка точек");
    EXPECT_EQ(bar->width(), 261);
    Top(2).SetVisible(true);
    EXPECT_EQ(bar->Layout().Bounds[3], 82 + 7 * 7 + 7 + 6);
}

TEST_F(MenuBar, AltLettersOpenOnlyWithAlt) {
    struct Case {
        const char* what;
        bool alt;
        int key;
        Qt::KeyboardModifiers mods;
        int selected;         // after the queued steps
        bool open;            // its drop-down
        const char* clicked;  // an item clicked, or ""
        bool editSees;        // the letter reached the edit
    };
    const Case cases[] = {
        {"Alt+A opens Файл", true, Qt::Key_A, Qt::AltModifier, 0, true, "", false},
        {"Alt+Ф, the Russian layout", true, 0x0424, Qt::AltModifier, 0, true, "", false},
        {"Alt+H opens Справка", true, Qt::Key_H, Qt::AltModifier, 4, true, "", false},
        {"Alt+G clicks Пуск", true, Qt::Key_G, Qt::AltModifier, -1, false, "&Пуск", false},
        {"the disabled item's letter", true, Qt::Key_J, Qt::AltModifier, -1, false, "", true},
        {"Alt off: nothing opens", false, Qt::Key_A, Qt::AltModifier, -1, false, "", true},
        {"Alt off: nothing clicked", false, Qt::Key_G, Qt::AltModifier, -1, false, "", true},
        {"Alt alone opens the first", true, Qt::Key_Alt, {}, 0, true, "", true},
        {"Alt alone, Alt off", false, Qt::Key_Alt, {}, -1, false, "", true},
    };
    Top(5).SetCaption("&Отключено");  // O lies on J
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        bar->SetAlt(c.alt);
        TKeyCounter seen(c.key);
        edit->installEventFilter(&seen);
        menutest::TypeKey(edit, c.key, c.mods);
        Settle();
        edit->removeEventFilter(&seen);
        EXPECT_EQ(bar->SelectedIndex(), c.selected);
        EXPECT_EQ(bar->DroppedDown(), c.open);
        if (c.open) {
            EXPECT_EQ(bar->DropDown()->PopupWidget(), QApplication::activePopupWidget());
        }
        EXPECT_EQ(clicks.size(), *c.clicked ? 1u : 0u);
        if (*c.clicked) {
            EXPECT_EQ(clicks[c.clicked], 1);
        }
        EXPECT_EQ(seen.count > 0, c.editSees);
        if (TPopupMenu* p = bar->DropDown()) p->ClosePopup();
        Settle();
        ASSERT_EQ(bar->SelectedIndex(), -1);
    }
}

// A listener of the program's message tap that takes Alt+A and Alt+H by their key code (as
// a chart tool or a window's key map does: Ф lies on A) gets them in the Latin layout; in the
// Russian layout Alt+Ф and Alt+Р are the menu's own letters and open Файл and Справка, and the
// listener never sees them.
TEST_F(MenuBar, RussianLettersGoToTheMenuAheadOfTheMessageTap) {
    struct Case {
        const char* what;
        int key;
        int selected;  // the bar's item, -1 none
        int taken;     // presses the listener took
    };
    const Case cases[] = {
        {"Alt+Ф opens Файл", 0x0424, 0, 0},
        {"Alt+Р opens Справка", 0x0420, 4, 0},
        {"Alt+A is the listener's", Qt::Key_A, -1, 1},
        {"Alt+H is the listener's", Qt::Key_H, -1, 1},
        // Not a letter of the bar: the listener's as before.
        {"Alt+Б", 0x0411, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int taken = 0;
        TAppMsgListener listener(
            &AppMsgTapping(), [&](const TAppMsg& msg, bool& handled, bool& stop) {
                if (msg.Event->type() != QEvent::KeyPress) return;
                const auto* k = static_cast<const QKeyEvent*>(msg.Event);
                if (!(k->modifiers() & Qt::AltModifier)) return;
                const int vk = VirtualKeyOf(k->key(), static_cast<int>(k->modifiers()));
                if (vk != 'A' && vk != 'H') return;
                ++taken;
                handled = stop = true;
            });
        menutest::TypeKey(edit, c.key, Qt::AltModifier);
        Settle();
        EXPECT_EQ(bar->SelectedIndex(), c.selected);
        EXPECT_EQ(bar->DroppedDown(), c.selected >= 0);
        EXPECT_EQ(taken, c.taken);
        if (TPopupMenu* p = bar->DropDown()) p->ClosePopup();
        Settle();
        ASSERT_EQ(bar->SelectedIndex(), -1);
    }
}

// Shortcuts anywhere in the tree are clicked through the bar, after the key has been
// handled, and the focused edit never sees them; a changed shortcut takes effect.
TEST_F(MenuBar, ShortCutsClickThroughTheBar) {
    TKeyCounter seenS(Qt::Key_S);
    TKeyCounter seen2(Qt::Key_2);
    TKeyCounter seenQ(Qt::Key_Q);
    for (TKeyCounter* k : {&seenS, &seen2, &seenQ}) edit->installEventFilter(k);

    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks["&Сохранить"], 0);  // not inside the key's handling
    Settle();
    EXPECT_EQ(clicks["&Сохранить"], 1);
    QTest::keyClick(edit, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(clicks["2:1"], 1);
    EXPECT_EQ(seenS.count, 0);
    EXPECT_EQ(seen2.count, 0);
    EXPECT_EQ(seenQ.count, 1);  // no item has it

    Top(0).Items(1)->SetShortCut(VK_F1 + 1);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_F2);
    Settle();
    EXPECT_EQ(clicks["&Сохранить"], 2);
    EXPECT_EQ(seenS.count, 1);
    EXPECT_EQ(bar->SelectedIndex(), -1);
}

// Left on the first item's open drop-down wraps round to the last enabled, visible item;
// the lent sub-items go back to their item in their order.
TEST_F(MenuBar, LeftWrapsToTheLastUsableItem) {
    Press(0);
    ASSERT_TRUE(bar->DroppedDown());
    EXPECT_EQ(bar->SelectedIndex(), 0);
    EXPECT_EQ(DropDownFirst(), "&Открыть...");
    EXPECT_EQ(Top(0).Count(), 0);  // lent to the popup

    SendKey(QApplication::activePopupWidget(), Qt::Key_Left);
    EXPECT_EQ(bar->SelectedIndex(), 0);  // kept while the next one opens
    Settle();
    EXPECT_EQ(bar->SelectedIndex(), 4);
    ASSERT_TRUE(bar->DroppedDown());
    EXPECT_EQ(DropDownFirst(), "О программе");
    ASSERT_EQ(Top(0).Count(), 4);
    EXPECT_EQ(Top(0).Items(0)->Caption(), "&Открыть...");
    EXPECT_EQ(Top(0).Items(3)->Caption(), "В&ыход");

    // Right wraps past the disabled last item back to the first.
    SendKey(QApplication::activePopupWidget(), Qt::Key_Right);
    Settle();
    EXPECT_EQ(bar->SelectedIndex(), 0);
    EXPECT_TRUE(bar->DroppedDown());

    // Escape closes it and ends the selection.
    SendKey(QApplication::activePopupWidget(), Qt::Key_Escape);
    Settle();
    EXPECT_EQ(bar->SelectedIndex(), -1);
    EXPECT_FALSE(bar->DroppedDown());
    EXPECT_EQ(Top(0).Count(), 4);
}

// The mouse gliding from an open item onto its neighbour closes the first popup and opens
// the neighbour's, the bar keeping its selection in between; a disabled item is passed over.
TEST_F(MenuBar, MouseGlidesToTheNeighbour) {
    Press(0);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    const auto glide = [&](int item) {
        const QPoint global = bar->mapToGlobal(ItemCentre(item));
        QMouseEvent move(QEvent::MouseMove, popup->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(popup, &move);
    };
    glide(5);  // disabled
    Settle();
    EXPECT_EQ(bar->SelectedIndex(), 0);
    EXPECT_EQ(QApplication::activePopupWidget(), popup);

    glide(1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(bar->SelectedIndex(), 0);  // not lost while the popups change
    Settle();
    EXPECT_EQ(bar->SelectedIndex(), 1);
    ASSERT_TRUE(bar->DroppedDown());
    EXPECT_EQ(DropDownFirst(), "&Сетка");
    EXPECT_EQ(Top(0).Count(), 4);
}

// Stepping onto an item without sub-items leaves the bar in keyboard mode: Enter clicks
// the item, any other key ends the mode, and so does a click elsewhere.
TEST_F(MenuBar, KeyboardMode) {
    const struct {
        const char* what;
        int key;  // 0: a click on the edit, -1: another window comes to the front
        int clicks;
    } cases[] = {
        {"Enter clicks", Qt::Key_Return, 1},
        {"another key ends it", Qt::Key_Down, 0},
        {"a click elsewhere ends it", 0, 0},
        {"another window in front ends it", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        Press(1);
        SendKey(QApplication::activePopupWidget(), Qt::Key_Right);  // past the invisible one
        Settle();
        ASSERT_EQ(bar->SelectedIndex(), 3);
        ASSERT_FALSE(bar->DroppedDown());
        QWidget other;
        if (c.key > 0) {
            QTest::keyClick(edit, static_cast<Qt::Key>(c.key));
        } else if (c.key == 0) {
            QTest::mouseClick(edit, Qt::LeftButton);
        } else {
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        Settle();
        EXPECT_EQ(bar->SelectedIndex(), -1);
        EXPECT_EQ(clicks["&Пуск"], c.clicks);
    }
}

// The bar with "Файл" open, its drop-down in the look of the form's menus, the second item
// highlighted.
TEST_F(MenuBar, OpenItemScreenshot) {
    Press(0);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    SendKey(popup, Qt::Key_Down);
    SendKey(popup, Qt::Key_Down);
    const TBitmap formShot = menutest::Grab(form);
    const TBitmap popupShot = menutest::Grab(*popup);
    const QPoint at = form.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    TBitmap shot(std::max(formShot.Width(), at.x() + popupShot.Width()),
                 std::max(formShot.Height(), at.y() + popupShot.Height()), clWhite);
    shot.Canvas().Draw(0, 0, formShot);
    shot.Canvas().Draw(at.x(), at.y(), popupShot);
    shot.Canvas().Backend().Flush();
    menutest::SaveForReview(shot, "menu_bar_open");
    // The popup hangs from the open item's bottom-left corner.
    EXPECT_EQ(at, QPoint(0, bar->height() - 1));
    EXPECT_EQ(formShot.Pixel(1, 10), clMenuOpenOutline);
}

}  // namespace
}  // namespace vx
