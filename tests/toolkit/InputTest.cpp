// Input in the system's terms: Qt keys to virtual keys and shortcut words, shortcut texts,
// the keyboard state seen past widgets that swallow keys, timers on a manual clock, and
// numbered cursors drawn from named pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QWidget>

#include "toolkit/Cursors.h"
#include "toolkit/Keys.h"
#include "toolkit/Pictures.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

// The keypad keeps its own codes for digits and operators; the main keys give the key they
// lie on, whatever the symbol or layout; keys without a code give 0.
TEST(KeyTable, QtKeysToVirtualKeys) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int vk;
    };
    const Case cases[] = {
        {Qt::Key_Minus, {}, VK_OEM_MINUS},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Plus, {}, VK_OEM_PLUS},
        {Qt::Key_Plus, Qt::KeypadModifier, VK_ADD},
        {Qt::Key_Slash, {}, VK_OEM_2},
        {Qt::Key_Slash, Qt::KeypadModifier, VK_DIVIDE},
        {Qt::Key_Asterisk, Qt::KeypadModifier, VK_MULTIPLY},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_Home, Qt::KeypadModifier, VK_HOME},  // keypad without Num Lock
        {Qt::Key_5, {}, '5'},
        {Qt::Key_Percent, Qt::ShiftModifier, '5'},
        {Qt::Key_A, {}, 'A'},
        {0x0421, {}, 'C'},           // С of the Russian layout
        {0x0431, {}, VK_OEM_COMMA},  // б
        {Qt::Key_F12, {}, VK_F1 + 11},
        {Qt::Key_Escape, {}, VK_ESCAPE},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_VolumeUp, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(VirtualKeyOf(c.key, static_cast<int>(c.mods)), c.vk);
    }
}

// Modifier flags join the code; a modifier key counts as held while it is pressed; a key
// without a code gives no shortcut at all.
TEST(KeyTable, ShortCutWords) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        TShortCut expected;
    };
    const Case cases[] = {
        {Qt::Key_5, Qt::ControlModifier | Qt::AltModifier, scCtrl | scAlt | '5'},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 0x6043},
        {Qt::Key_Alt, {}, scAlt | VK_MENU},
        {Qt::Key_Shift, {}, scShift | VK_SHIFT},
        {Qt::Key_VolumeUp, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ShortCutOfKey(c.key, static_cast<int>(c.mods)), c.expected);
    }
}

TEST(KeyTable, ShortCutTexts) {
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    const Case cases[] = {
        {scCtrl | scAlt | '5', "Ctrl+Alt+5"},
        {scShift | scCtrl | 'M', "Shift+Ctrl+M"},
        {VK_F1 + 8, "F9"},
        {scAlt | VK_LEFT, "Alt+Left"},
        {scCtrl | VK_DELETE, "Ctrl+Del"},
        {VK_ADD, "Num +"},
        {VK_OEM_MINUS, "-"},
        {VK_ESCAPE, "Esc"},
        {VK_PRIOR, "PgUp"},
        {scCtrl | 0xFF, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << c.shortCut;
}

// A widget that swallows every key still leaves the keyboard state right.
TEST(KeyboardState, SeesKeysThatAWidgetSwallows) {
    struct TSwallow : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
        }
    } swallow;
    QWidget w;
    w.installEventFilter(&swallow);
    InstallKeyboardTracker();
    const auto send = [&](QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, key, mods);
        QApplication::sendEvent(&w, &e);
        return KeyboardShiftState();
    };
    // Some platforms send a modifier's own press without its flag, or its release with it.
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Control, {}), ssCtrl);
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier), ssCtrl | ssShift);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier),
              ssShift);
    EXPECT_EQ(send(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier | Qt::AltModifier),
              ssShift | ssAlt);
    EXPECT_EQ(send(QEvent::KeyRelease, Qt::Key_Q, {}), 0);
}

// Ticks in time order; a tick may stop its own timer and start another.
TEST(ManualTimers, TicksInTimeOrder) {
    TManualTimers timers;
    std::vector<std::string> log;
    const auto note = [&](const char* who) { log.push_back(who + std::to_string(timers.Now())); };
    TTimerService::TTimerId once = 0;
    timers.Start(30, [&] { note("a"); });
    once = timers.Start(50, [&] {
        note("b");
        timers.Stop(once);
        timers.Start(25, [&] { note("c"); });
    });
    timers.Advance(99);
    EXPECT_EQ(log, (std::vector<std::string>{"a30", "b50", "a60", "c75", "a90"}));
    EXPECT_FALSE(timers.Running(once));
    EXPECT_EQ(timers.Now(), 99);
    EXPECT_EQ(timers.RunningCount(), 2);
}

// Cursor 505 drawn by a unit as a picture (magenta see-through) and registered by its
// resource name; standard numbers keep their shapes, unknown ones show the arrow.
TEST(ScreenCursors, NumberedCursorsFromNamedPictures) {
    TBitmap picture(16, 16, clFuchsia);
    picture.Canvas().Brush = {clBlack, bsSolid};
    picture.Canvas().FillRect({6, 2, 10, 14});
    picture.Canvas().Backend().Flush();
    const std::vector<std::uint8_t> png = picture.SavePngToMemory();
    ASSERT_TRUE(RegisterPicture("Move_Ref_Pt", png, {8, 8}));
    EXPECT_FALSE(RegisterPicture("BROKEN", std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FindPicture("BROKEN"), nullptr);
    const TNamedPicture* found = FindPicture("MOVE_REF_PT");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->HotSpot, (TPoint{8, 8}));
    EXPECT_TRUE(found->Picture.SameImage(picture));

    // A cursor picture marks its see-through colour (here the bottom-left pixel's).
    TBitmap keyed = found->Picture;
    keyed.Transparent = true;
    RegisterPicture("MOVE_REF_PT", keyed, {8, 8});
    EXPECT_FALSE(RegisterScreenCursor(506, "NO_SUCH_PICTURE"));
    ASSERT_TRUE(RegisterScreenCursor(505, "move_ref_pt"));
    EXPECT_TRUE(ScreenCursorRegistered(505));

    QWidget w;
    SetControlCursor(w, 505);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w.cursor().hotSpot(), QPoint(8, 8));
    const QImage shape = w.cursor().pixmap().toImage();
    EXPECT_EQ(qAlpha(shape.pixel(0, 0)), 0);    // see-through
    EXPECT_EQ(qAlpha(shape.pixel(8, 8)), 255);  // the drawn bar
    SetControlCursor(w, crHandPoint);
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    SetControlCursor(w, 999);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vx
