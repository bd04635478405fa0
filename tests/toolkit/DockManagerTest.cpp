// The dock manager driven as a user would on the offscreen platform: caption buttons,
// drags with and without Control, the lock, the close query, and the layout text.
// Pictures go to the build's test-output folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <map>
#include <memory>

#include "toolkit/Canvas.h"
#include "toolkit/DockManager.h"
#include "toolkit/DockStyle.h"
#include "toolkit/ImageList.h"
#include "toolkit/Menus.h"

namespace vx {
namespace {

void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name));
}

struct Site {
    // Before the window: floating panels report their hiding as the window goes.
    std::vector<std::pair<int, bool>> events;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    TDockManager* docks = new TDockManager(*window);

    Site() {
        window->resize(1400, 900);
        for (const char* name : {"dcA", "dcB", "dcC"}) {
            QDockWidget* d = docks->AddPanel(name, QString(name).mid(2));
            d->setWidget(new QLabel(name));
            if (docks->Count() > 1) d->hide();
        }
        docks->CloseQuery = [](int index) { return index != 0; };
        docks->SetEnabled(true);
        docks->OnShowHide = [this](int i, bool v) { events.emplace_back(i, v); };
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QWidget* Caption(int i) { return docks->Panel(i)->titleBarWidget(); }
    QToolButton* Button(int i, const char* name) {
        return Caption(i)->findChild<QToolButton*>(name);
    }
    // A drag on the caption bar, by the left button with the given keys.
    void Drag(int i, Qt::KeyboardModifiers keys, QPoint by) {
        QWidget* c = Caption(i);
        const QPoint from(20, c->height() / 2);
        QTest::mousePress(c, Qt::LeftButton, keys, from);
        for (int step = 1; step <= 4; ++step) QTest::mouseMove(c, from + by * step / 4);
        QTest::mouseRelease(c, Qt::LeftButton, keys, from + by);
    }
};

TEST(DockManager, PanelsTabWithTheFirstAndKeepTheirMinimumSize) {
    Site s;
    for (int i = 1; i < 3; ++i) s.docks->ShowPanel(i, true);
    const auto tabbed = s.window->tabifiedDockWidgets(s.docks->Panel(0));
    EXPECT_EQ(tabbed.size(), 2);
    EXPECT_EQ(s.window->tabPosition(Qt::TopDockWidgetArea), QTabWidget::North);
    EXPECT_EQ(s.docks->Panel(2)->minimumSize(), QSize(632, 320));
    SaveShot(*s.window, "dock_tabs.png");
}

TEST(DockManager, MaximiseAndRestoreByTheCaptionButtons) {
    Site s;
    s.docks->ShowPanel(1, true);
    // Side by side, so that maximising has something to hide.
    s.window->splitDockWidget(s.docks->Panel(0), s.docks->Panel(1), Qt::Horizontal);
    s.docks->ShowPanel(1, true);
    QTest::qWait(20);
    ASSERT_TRUE(s.Button(1, "dockMaximize")->isVisible());
    EXPECT_FALSE(s.Button(1, "dockRestore")->isVisible());
    QTest::mouseClick(s.Button(1, "dockMaximize"), Qt::LeftButton);
    EXPECT_EQ(s.docks->Maximized(), 1);
    EXPECT_FALSE(s.docks->PanelVisible(0));
    EXPECT_TRUE(s.Button(1, "dockRestore")->isVisible());
    SaveShot(*s.window, "dock_maximised.png");
    // The layout remembers the hidden panel as shown.
    EXPECT_NE(s.docks->SaveLayout(1).find("[dcA]\r\nVisible=1"), std::string::npos);
    QTest::mouseClick(s.Button(1, "dockRestore"), Qt::LeftButton);
    EXPECT_EQ(s.docks->Maximized(), -1);
    EXPECT_TRUE(s.docks->PanelVisible(0));
    EXPECT_TRUE(s.docks->PanelVisible(1));
}

TEST(DockManager, CloseQueryAndShowHideEvents) {
    Site s;
    s.events.clear();
    s.docks->ShowPanel(2, true);
    // The first panel refuses: no close button, and a close request leaves it.
    EXPECT_FALSE(s.Button(0, "dockClose")->isVisible());
    EXPECT_FALSE(s.docks->ClosePanel(0));
    s.docks->Panel(0)->close();
    EXPECT_TRUE(s.docks->PanelVisible(0));
    QTest::mouseClick(s.Button(2, "dockClose"), Qt::LeftButton);
    EXPECT_FALSE(s.docks->PanelVisible(2));
    EXPECT_EQ(s.events, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
}

// The site goes while a caption button holds the focus: the button hands the focus on as
// its panel goes, after panels before it have gone; every panel, docked or floating, last.
TEST(DockManager, TheSiteGoesWhileACaptionButtonHoldsTheFocus) {
    for (int last = 0; last < 3; ++last)
        for (const bool floating : {false, true}) {
            // Floating, the first panel (which never closes) shows no button.
            if (floating && last == 0) continue;
            SCOPED_TRACE(std::to_string(last) + (floating ? " floating" : " docked"));
            Site s;
            for (int i = 1; i < 3; ++i) s.docks->ShowPanel(i, true);
            if (floating) s.docks->Float(last, true);
            // Last among the window's children: the panel that goes last.
            s.docks->Panel(last)->raise();
            QToolButton* button = nullptr;
            for (const char* name : {"dockClose", "dockMaximize"})
                if (button == nullptr && s.Button(last, name)->isVisible())
                    button = s.Button(last, name);
            ASSERT_NE(button, nullptr);
            button->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
            s.window.reset();
        }
}

// The context-menu event a right click brings (on X11 with the press), docked and floating:
// the caption opens the docking menu, the panel's inside leaves the right button to its
// window.
TEST(DockManager, DockingMenuOnlyOnTheCaption) {
    Site s;
    auto menuOn = [](QWidget* w) {
        bool shown = false;
        QTimer::singleShot(100, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = true;
                menu->close();
            }
        });
        const QPoint at(w->width() / 2, w->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &click);
        QTest::qWait(150);
        return shown;
    };
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "docked");
        s.docks->Float(0, floating);
        EXPECT_TRUE(menuOn(s.Caption(0)));
        EXPECT_FALSE(menuOn(s.docks->Panel(0)->widget()));
    }
}

TEST(DockManager, DragNeedsControlAndTheLeftButtonAndAnEnabledSite) {
    Site s;
    s.docks->ShowPanel(1, true);
    s.Drag(1, Qt::NoModifier, {200, 150});
    EXPECT_FALSE(s.docks->Panel(1)->isFloating());
    s.docks->SetEnabled(false);
    s.Drag(1, Qt::ControlModifier, {200, 150});
    EXPECT_FALSE(s.docks->Panel(1)->isFloating());
    EXPECT_FALSE(s.Button(1, "dockClose")->isVisible());
    s.docks->SetEnabled(true);
    s.Drag(1, Qt::ControlModifier, {200, 150});
    EXPECT_TRUE(s.docks->Panel(1)->isFloating());
    SaveShot(*s.window, "dock_ctrl_drag.png");
}

TEST(DockManager, ControlDragOntoAnotherPanelTabsThem) {
    Site s;
    // Panel 1 apart, on the right.
    s.docks->RunCommand(1, 0xF000, 3);
    QTest::qWait(50);
    auto tabbedWith0 = [&] {
        return s.window->tabifiedDockWidgets(s.docks->Panel(0)).contains(s.docks->Panel(1));
    };
    ASSERT_FALSE(tabbedWith0());
    // Press on panel 1's caption and move towards the middle of panel 0 (points of the main
    // window): once lifted, the panel follows the mouse as a window of its own.
    QWidget* caption = s.Caption(1);
    QWidget* main = s.window.get();
    const QPoint from = caption->mapTo(main, QPoint(30, caption->height() / 2));
    const QPoint target = s.docks->Panel(0)->geometry().center();
    QTest::mousePress(caption, Qt::LeftButton, Qt::ControlModifier,
                      QPoint(30, caption->height() / 2));
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = from + (target - from) * step / 10;
        QTest::mouseMove(caption, caption->mapFromGlobal(main->mapToGlobal(at)));
        QTest::qWait(20);
    }
    QTest::qWait(100);
    const QPoint end = main->mapToGlobal(target + QPoint(1, 1));
    QTest::mouseMove(caption, caption->mapFromGlobal(end));
    QTest::qWait(100);
    QTest::mouseRelease(caption, Qt::LeftButton, Qt::ControlModifier, caption->mapFromGlobal(end));
    // The drop animates.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.docks->Panel(1)->isFloating(); }, 2000));
    EXPECT_TRUE(tabbedWith0());
    SaveShot(*s.window, "dock_ctrl_drag_tabs.png");
}

TEST(DockManager, TabContainerMenuListsItsTabsAndBringsOneToTheFront) {
    Site s;
    s.docks->ShowPanel(1, true);
    s.docks->ShowPanel(2, true);
    QTest::qWait(20);
    QTabBar* bar = s.docks->TabBarOf(1);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(s.docks->TabBarOf(0), bar);
    std::vector<int> tabs = s.docks->TabPanels(*bar);
    std::sort(tabs.begin(), tabs.end());
    EXPECT_EQ(tabs, (std::vector<int>{0, 1, 2}));
    TPopupMenu menu;
    ASSERT_TRUE(s.docks->BuildTabMenu(0, menu.Items()));
    TMenuItem& root = menu.Items();
    std::vector<std::string> names;
    for (int i = 0; i < root.Count(); ++i) names.push_back(root.Items(i)->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"F121", "F002", "mnTabs", "F005", "F006"}));
    // The first panel refuses to close, so its tab's close is off.
    EXPECT_FALSE(root.Items(0)->Enabled());
    TMenuItem* list = root.Items(2);
    ASSERT_EQ(list->Count(), 3);
    const auto current = s.docks->TabPanels(*bar)[static_cast<std::size_t>(bar->currentIndex())];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->Items(i)->Checked(),
                  list->Items(i)->Name == "tab" + std::to_string(current));
    // Choosing another tab brings its panel to the front.
    const int other = current == 1 ? 2 : 1;
    for (int i = 0; i < 3; ++i)
        if (list->Items(i)->Name == "tab" + std::to_string(other)) list->Items(i)->Click();
    EXPECT_EQ(s.docks->TabPanels(*bar)[static_cast<std::size_t>(bar->currentIndex())], other);
    // Closing through the tab menu asks the close query like the caption button.
    TPopupMenu second;
    ASSERT_TRUE(s.docks->BuildTabMenu(other, second.Items()));
    second.Items().Items(0)->Click();
    EXPECT_FALSE(s.docks->PanelVisible(other));
    // A panel alone has no tab container.
    s.docks->Float(1, true);
    s.docks->Float(2, true);
    EXPECT_EQ(s.docks->TabBarOf(1), nullptr);
    TPopupMenu none;
    EXPECT_FALSE(s.docks->BuildTabMenu(1, none.Items()));
}

// Records what the site asks it to paint; glyph n of its images is a solid square.
struct RecordingStyle : TDockStyle {
    TImageList images;
    mutable std::map<std::string, int> painted;
    RecordingStyle() {
        for (int i = 0; i < 40; ++i) {
            TBitmap glyph(16, 16, RGB(255, 0, 255));
            glyph.Canvas().Brush.Color = RGB(i * 6, 200, 0);
            glyph.Canvas().FillRect({4, 4, 12, 12});
            images.Add(glyph);
        }
        Images = &images;
    }
    int ButtonGlyph(int kind) const override {
        return kind == dbkClose ? 31 : kind == dbkMaximize ? 33 : kind == dbkRestore ? 34 : -1;
    }
    int TabWidth(std::string_view caption, int, const TTextMetrics&) const override {
        return 40 + 10 * static_cast<int>(caption.size());
    }
    void DrawTabPane(TCanvas&, const TRect&) const override { ++painted["pane"]; }
    void DrawTab(TCanvas& c, const TRect& r, std::string_view caption, int) const override {
        ++painted["tab " + std::string(caption)];
        TDockStyle::DrawTab(c, r, caption, disNormal);
    }
    void DrawCaption(TCanvas&, const TRect& r, int) const override {
        if (!r.IsEmpty()) ++painted["caption"];
    }
    void DrawSplitter(TCanvas&, const TRect&, bool) const override { ++painted["splitter"]; }
    TFont CaptionTextFont(int state) const override {
        TFont f;
        f.Color = state == disFocused ? RGB(255, 0, 0) : RGB(128, 128, 128);
        return f;
    }
};

TEST(DockManager, WidgetsPaintThroughTheStyleAndButtonsTakeItsGlyphs) {
    RecordingStyle style;
    Site s;
    s.docks->SetStyle(&style);
    s.docks->ShowPanel(2, true);
    s.docks->ShowPanel(1, true);
    s.docks->RunCommand(1, 0xF000, 3);
    QTest::qWait(50);
    style.painted.clear();
    SaveShot(*s.window, "dock_style_paint.png");
    EXPECT_GT(style.painted["caption"], 0);
    EXPECT_GT(style.painted["pane"], 0);
    EXPECT_GT(style.painted["tab A"], 0);
    EXPECT_GT(style.painted["tab C"], 0);
    EXPECT_GT(style.painted["splitter"], 0);
    // The tabs take the style's width.
    QTabBar* bar = s.docks->TabBarOf(0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tabRect(0).width(), 50);
    EXPECT_EQ(bar->height(), 22);
    // Each button shows its glyph: the square's colour in the middle, the mask colour gone.
    const struct {
        const char* name;
        int glyph;
    } buttons[] = {{"dockClose", 31}, {"dockMaximize", 33}, {"dockRestore", 34}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        const QImage icon = s.Button(1, b.name)->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.pixelColor(8, 8), QColor(b.glyph * 6, 200, 0));
        EXPECT_EQ(icon.pixelColor(1, 1).alpha(), 0);
    }
    // The caption of the panel holding the focus is the active one.
    auto titleColour = [&](int i) {
        return s.Caption(i)->findChild<QLabel*>()->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(titleColour(1), QColor(128, 128, 128));
    s.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.window.get()));
    QWidget* content = s.docks->Panel(1)->widget();
    content->setFocusPolicy(Qt::StrongFocus);
    content->setFocus();
    EXPECT_EQ(titleColour(1), QColor(255, 0, 0));
    EXPECT_EQ(titleColour(0), QColor(128, 128, 128));
}

TEST(DockManager, CaptionHeightFromTheStyle) {
    struct Flagged : TDockStyle {
        int CaptionHeight() const override { return (Tag & 1) != 0 ? 0 : 20; }
    } style;
    Site s;
    s.docks->SetStyle(&style);
    EXPECT_EQ(s.Caption(0)->height(), 20);
    style.Tag = 1;
    s.docks->Realign();
    EXPECT_EQ(s.Caption(0)->maximumHeight(), 0);
    EXPECT_FALSE(s.Button(0, "dockMaximize")->isVisible());
    // A floating panel keeps its caption.
    s.docks->ShowPanel(2, true);
    s.docks->Float(2, true);
    EXPECT_EQ(s.Caption(2)->maximumHeight(), 20);
}

TEST(DockManager, LayoutRoundTripAndADamagedLayout) {
    const QRect kFrame(30, 40, 720, 520);
    std::string text;
    {
        Site s;
        s.docks->ShowPanel(1, true);
        s.docks->ShowPanel(2, true);
        s.docks->Float(2, true);
        s.docks->Panel(2)->setGeometry(100, 120, 700, 400);
        s.docks->ShowPanel(1, false);
        s.window->setGeometry(kFrame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.window->geometry() == kFrame; }));
        text = s.docks->SaveLayout(2);
    }
    {
        Site s;
        int active = -1;
        EXPECT_TRUE(s.docks->LoadLayout(text, active));
        EXPECT_EQ(active, 2);
        // The main window comes back at its place and size.
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.window->geometry() == kFrame; }))
            << s.window->x() << "," << s.window->y() << " " << s.window->width() << "x"
            << s.window->height();
        EXPECT_TRUE(s.docks->PanelVisible(0));
        EXPECT_FALSE(s.docks->PanelVisible(1));
        EXPECT_TRUE(s.docks->PanelVisible(2));
        EXPECT_TRUE(s.docks->Panel(2)->isFloating());
        EXPECT_EQ(s.docks->Panel(2)->size(), QSize(700, 400));
    }
    struct Case {
        const char* name;
        std::string from, to;
    };
    const Case damaged[] = {
        {"state", "State=", "State=@@notbase64"},
        {"version", "Version=3", "Version=99"},
        {"active", "Active=2", "Active=17"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        std::string bad = text;
        bad.replace(bad.find(c.from), c.from.size(), c.to);
        Site s;
        int active = -1;
        EXPECT_FALSE(s.docks->LoadLayout(bad, active));
        // What is valid still applies: each panel's visibility and floating.
        EXPECT_TRUE(s.docks->PanelVisible(2));
        EXPECT_TRUE(s.docks->Panel(2)->isFloating());
        EXPECT_FALSE(s.docks->PanelVisible(1));
    }
    Site s;
    int active = 5;
    EXPECT_FALSE(s.docks->LoadLayout("garbage", active));
    EXPECT_EQ(active, -1);
    EXPECT_TRUE(s.docks->PanelVisible(0));
}

// A main window closed maximised comes back maximised at the next start, and again at the
// start after that one (a window that came up maximised has no normal place of its own).
TEST(DockManager, AMaximisedWindowComesBackMaximisedStartAfterStart) {
    std::string text;
    {
        Site s;
        s.window->setGeometry(30, 40, 720, 520);
        s.window->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.window->isMaximized(); }));
        text = s.docks->SaveLayout(0);
    }
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        const std::size_t at = text.find("Window=") + 7;
        const std::string place = text.substr(at, text.find('\r', at) - at);
        EXPECT_EQ(place.substr(place.size() - 2), ",1") << place;
        EXPECT_EQ(place.find('-'), std::string::npos) << "a place with a size: " << place;
        Site s;
        int active = -1;
        EXPECT_TRUE(s.docks->LoadLayout(text, active)) << place;
        EXPECT_TRUE(QTest::qWaitFor([&] { return s.window->isMaximized(); }));
        text = s.docks->SaveLayout(0);
    }
}

// The State value of a layout text, as bytes, and the text with other bytes put in.
QByteArray StateOf(const std::string& text) {
    const std::size_t at = text.find("State=") + 6;
    return QByteArray::fromBase64(
        QByteArray::fromStdString(text.substr(at, text.find('\r', at) - at)));
}
std::string WithState(std::string text, const QByteArray& state) {
    const std::size_t at = text.find("State=") + 6;
    return text.replace(at, text.find('\r', at) - at, state.toBase64().toStdString());
}

TEST(DockManager, ADamagedWindowStateLeavesTheDefaultArrangement) {
    std::string text;
    {
        Site s;
        s.docks->ShowPanel(1, true);
        s.docks->RunCommand(1, 0xF000, 3);  // to the right
        ASSERT_EQ(s.window->dockWidgetArea(s.docks->Panel(1)), Qt::RightDockWidgetArea);
        text = s.docks->SaveLayout(0);
    }
    {
        Site s;
        int active = -1;
        ASSERT_TRUE(s.docks->LoadLayout(text, active));
        EXPECT_EQ(s.window->dockWidgetArea(s.docks->Panel(1)), Qt::RightDockWidgetArea);
        // Saved again, a loaded layout reads the same.
        EXPECT_EQ(s.docks->SaveLayout(0), text);
    }
    const QByteArray framed = StateOf(text);
    ASSERT_GT(framed.size(), 40);
    // Our frame: "VXL1", length, CRC-32; then Qt's marker, its version and its body.
    struct Case {
        const char* name;
        int at;    // a byte flipped; -1: none
        int size;  // the bytes kept; -1: all
    };
    const Case cases[] = {
        {"magic", 1, -1},
        {"length", 4, -1},
        {"checksum", 9, -1},
        {"Qt's marker", 15, -1},
        {"Qt's version", 19, -1},
        {"Qt's body", static_cast<int>(framed.size()) / 2, -1},
        {"the last byte", static_cast<int>(framed.size()) - 1, -1},
        {"cut short", -1, static_cast<int>(framed.size()) - 5},
        {"a frame alone", -1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = c.size < 0 ? framed : framed.left(c.size);
        if (c.at >= 0) bad[c.at] = static_cast<char>(bad[c.at] ^ 0x21);
        Site s;
        s.docks->ShowPanel(1, true);
        int active = -1;
        EXPECT_FALSE(s.docks->LoadLayout(WithState(text, bad), active));
        EXPECT_EQ(s.window->dockWidgetArea(s.docks->Panel(1)), Qt::TopDockWidgetArea);
        EXPECT_TRUE(s.docks->PanelVisible(1)) << "the panel's own keys still apply";
    }
    // A layout of the earlier version (Qt's bytes without our frame) is in doubt too.
    {
        Site s;
        s.docks->ShowPanel(1, true);
        s.docks->RunCommand(1, 0xF000, 3);
        std::string earlier = WithState(text, s.window->saveState(2));
        earlier.replace(earlier.find("Version=3"), 9, "Version=2");
        Site t;
        int active = -1;
        EXPECT_FALSE(t.docks->LoadLayout(earlier, active));
        EXPECT_EQ(t.window->dockWidgetArea(t.docks->Panel(1)), Qt::TopDockWidgetArea);
        earlier.replace(earlier.find("Version=2"), 9, "Version=3");
        EXPECT_FALSE(t.docks->LoadLayout(earlier, active));
        EXPECT_EQ(t.window->dockWidgetArea(t.docks->Panel(1)), Qt::TopDockWidgetArea);
    }
    // The main window's place: numbers a screen can have, or nothing changes.
    for (const char* place :
         {"1,2,3", "a,b,c,d,0", "10,10,0,300,0", "10,10,400,99999,0", "10,10,400,300,2",
          "10,10,400,300,0x", "99999999999999999999,0,1,1,0"}) {
        SCOPED_TRACE(place);
        std::string bad = text;
        const std::size_t at = bad.find("Window=") + 7;
        bad.replace(at, bad.find('\r', at) - at, place);
        Site s;
        const QRect before = s.window->geometry();
        int active = -1;
        EXPECT_FALSE(s.docks->LoadLayout(bad, active));
        EXPECT_EQ(s.window->geometry(), before);
    }
}

}  // namespace
}  // namespace vx
