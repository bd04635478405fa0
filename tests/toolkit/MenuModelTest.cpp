// The menu model: what reaches a menu's change handler, radio groups, items moving between
// menus and being freed, the menus of a form; popups on Qt's menus measured and painted by
// the items' painters, clicks after the close with the modifiers of the click, hints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "ToolkitTestUtil.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/Monitors.h"

namespace vx {
namespace {

// Every change that matters reaches the menu holding the item, once, with the item and
// whether the layout must be rebuilt; values set again change nothing.
TEST(MenuModel, ChangesReachTheMenuHoldingTheItem) {
    TPopupMenu a;
    TPopupMenu b;
    std::vector<std::string> log;
    const auto watch = [&log](const char* name) {
        return [&log, name](TMenu&, TMenuItem* source, bool rebuild) {
            log.push_back(std::string(name) + ":" + (source ? source->Name : "-") +
                          (rebuild ? "+" : ""));
        };
    };
    a.OnChange = watch("a");
    b.OnChange = watch("b");
    TMenuItem& file = a.Items().Add("&File");
    file.Name = "file";
    TMenuItem& open = file.Add("Open");
    open.Name = "open";
    log.clear();

    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {"caption", [&] { open.SetCaption("&Open"); }, {"a:open+"}},
        {"same caption", [&] { open.SetCaption("&Open"); }, {}},
        {"enabled", [&] { open.SetEnabled(false); }, {"a:open"}},
        {"checked", [&] { open.SetChecked(true); }, {"a:open"}},
        {"shortcut", [&] { open.SetShortCut(scCtrl | 'O'); }, {"a:open+"}},
        {"visible", [&] { open.SetVisible(false); }, {"a:open+"}},
        {"tag and hint are plain", [&] { open.Tag = 5, open.Hint = "h"; }, {}},
        {"moved to b", [&] { b.Items().Add(file.Remove(&open)); }, {"a:file+", "b:+"}},
        {"now told to b", [&] { open.SetEnabled(true); }, {"b:open"}},
        {"freed", [&] { delete &open; }, {"b:+"}},
    };
    for (const Step& s : steps) {
        log.clear();
        s.run();
        EXPECT_EQ(log, s.expected) << s.what;
    }
    EXPECT_EQ(b.Items().Count(), 0);
    EXPECT_EQ(file.Count(), 0);
}

TEST(MenuModel, RadioItemsUncheckTheirGroupAmongSiblings) {
    TPopupMenu menu;
    TMenuItem& root = menu.Items();
    std::vector<TMenuItem*> items;
    // Groups 1, 1, 1, 2 and one plain check item in group 1.
    for (int g : {1, 1, 1, 2, 1}) {
        TMenuItem& item = root.Add("x");
        item.SetGroupIndex(g);
        item.SetRadioItem(items.size() < 4);
        items.push_back(&item);
    }
    items[0]->SetChecked(true);
    items[3]->SetChecked(true);
    items[4]->SetChecked(true);
    items[1]->SetChecked(true);
    const bool expected[] = {false, true, false, true, true};
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->Checked(), expected[i]) << i;
}

// Freed items leave their parent and expire their token; a freed menu tells whoever asked;
// a form lists its menus in the order they were made and forgets freed ones.
TEST(MenuModel, LifetimesAndTheMenusOfAForm) {
    QWidget form;
    auto first = std::make_unique<TPopupMenu>(&form);
    TMainMenu second(&form);
    TPopupMenu foreign;
    EXPECT_EQ(MenusOwnedBy(form), (std::vector<TMenu*>{first.get(), &second}));
    EXPECT_EQ(first->Owner(), &form);
    EXPECT_EQ(foreign.Owner(), nullptr);

    TMenuItem& item = first->Items().Add("a");
    TMenuItem& child = item.Add("b");
    std::weak_ptr<const void> life = child.LifeToken();
    EXPECT_TRUE(child.Menu() == first.get());
    EXPECT_FALSE(item.IsTopLevel());
    EXPECT_TRUE(second.Items().Add("top").IsTopLevel());

    int told = 0;
    first->AddFreeNotification(&told, [&] { ++told; });
    first->AddFreeNotification(&told, [&] { told += 10; });  // replaces the first
    first.reset();
    EXPECT_EQ(told, 10);
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(MenusOwnedBy(form), (std::vector<TMenu*>{&second}));
}

// The monitor holding a point, else the nearest one; none gives an all-zero monitor.
TEST(Monitors, NearestMonitor) {
    const std::vector<TMonitor> desk = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
        {{1920, 200, 3200, 1224}, {1920, 200, 3200, 1224}},
        {{-1024, 0, 0, 768}, {-1024, 0, 0, 740}},
    };
    const struct {
        TPoint p;
        int monitor;
    } cases[] = {
        {{10, 10}, 0}, {{1919, 1079}, 0}, {{1920, 200}, 1},  {{2500, 100}, 1},  // above it
        {{-5, 10}, 2}, {{-500, 900}, 2},  {{1000, 2000}, 0}, {{5000, 700}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NearestMonitor(desk, c.p), desk[static_cast<std::size_t>(c.monitor)])
            << c.p.X << "," << c.p.Y;
    EXPECT_EQ(NearestMonitor({}, {1, 1}), TMonitor{});
    // The desktop of this run has at least one monitor, and the point on it is on it.
    const std::vector<TMonitor> real = Monitors();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(MonitorFromPoint(real[0].BoundsRect.TopLeft()), real[0]);
}

// ---- Popups ----

void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = {}) {
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// Sizes of its own; fills each item with a colour of its own, darker when selected.
struct TStripePainter final : TMenuItemPainter {
    std::vector<std::string> drawn;
    void MeasureItem(TMenuItem& item, TCanvas&, int& width, int& height) override {
        width = 120 + item.Tag;
        height = item.IsLine() ? 4 : 18 + item.Tag;
    }
    void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) override {
        canvas.Brush = {selected ? RGB(0, 0, 100 + item.Tag) : RGB(0, 100 + item.Tag, 0), bsSolid};
        canvas.FillRect(rect);
        drawn.push_back(item.Caption() + (selected ? "*" : ""));
    }
};

// An owner-drawn popup takes its items' sizes from their painter and shows what the painter
// drew, at the item's place, with the keyboard's highlight.
TEST(MenuPopup, OwnerDrawnItemsAreMeasuredAndPaintedByTheirPainter) {
    TStripePainter painter;
    TPopupMenu menu;
    menu.SetOwnerDraw(true);
    const int tags[] = {0, 10, 20};
    for (int tag : tags) {
        TMenuItem& item = menu.Items().Add("item" + std::to_string(tag));
        item.Tag = tag;
        item.Painter = &painter;
    }
    menu.Items().Insert(1, std::make_unique<TMenuItem>("-")).Painter = &painter;
    bool closed = false;
    menu.PopupNonModal({100, 100}, TPM_LEFTALIGN, [&] { closed = true; });
    auto* popup = qobject_cast<QMenu*>(menu.PopupWidget());
    ASSERT_NE(popup, nullptr);
    SendKey(popup, Qt::Key_Down);  // highlights the first item
    const TBitmap shot = [&] {
        TBitmap b;
        b.Image() = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return b;
    }();
    test::SaveForReview(shot, "menu_popup_painter");

    // The frame, then the items one under the other, each as wide as the widest measured
    // plus the room the menu keeps for a check mark (12).
    ASSERT_EQ(popup->actions().size(), 4);
    const int heights[] = {18, 4, 28, 38};
    int y = 3;
    for (int i = 0; i < 4; ++i) {
        const QRect r = popup->actionGeometry(popup->actions()[i]);
        EXPECT_EQ(r, QRect(3, y, 140 + 12, heights[i])) << i;
        y += heights[i];
    }
    EXPECT_EQ(shot.Width(), 158);
    EXPECT_EQ(shot.Pixel(10, 3 + 9), RGB(0, 0, 100));  // the first item, selected
    EXPECT_EQ(shot.Pixel(140, 3 + 18 + 4 + 14), RGB(0, 110, 0));
    EXPECT_EQ(shot.Pixel(10, 3 + 18 + 4 + 28 + 20), RGB(0, 120, 0));
    EXPECT_NE(std::find(painter.drawn.begin(), painter.drawn.end(), "item0*"), painter.drawn.end());
    menu.ClosePopup();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(menu.PoppedUp());
}

// The chosen item of a modal popup (here in a submenu) is clicked after the popup has gone,
// and its handler reads the modifiers of the key that chose it; hints follow the highlight.
TEST(MenuPopup, ModalChoiceIsClickedAfterTheCloseWithItsModifiers) {
    TPopupMenu menu;
    std::vector<std::string> hints;
    SetMenuHintHandler([&](const std::string& h) { hints.push_back(h); });
    TMenuItem& first = menu.Items().Add("First");
    first.Hint = "the first";
    TMenuItem& more = menu.Items().Add("More");
    more.Hint = "more";
    int clicks = 0;
    bool popupGone = false;
    TShiftState shift = 0;
    TMenuItem& deep = more.Add("Deep", [&](TMenuItem&) {
        ++clicks;
        popupGone = QApplication::activePopupWidget() == nullptr;
        shift = KeyboardShiftState();
    });
    deep.Hint = "deep";
    more.Add("Disabled").SetEnabled(false);

    QTimer::singleShot(0, [] {
        SendKey(QApplication::activePopupWidget(), Qt::Key_Down);
        SendKey(QApplication::activePopupWidget(), Qt::Key_Down);
        SendKey(QApplication::activePopupWidget(), Qt::Key_Right);  // opens "More"
        // The submenu opens with its first item highlighted.
        SendKey(QApplication::activePopupWidget(), Qt::Key_Return, Qt::ShiftModifier);
    });
    menu.Popup(50, 50);
    SetMenuHintHandler(nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(popupGone);
    EXPECT_EQ(shift, ssShift);
    EXPECT_EQ(hints, (std::vector<std::string>{"the first", "more", "deep", ""}));
    EXPECT_FALSE(menu.PoppedUp());
}

}  // namespace
}  // namespace vx
