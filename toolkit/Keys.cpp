/*
 * Turns Qt key, modifier and button values into virtual key codes, shortcut words, shift bits and
 * button numbers, and shortcut words into text. A key goes through VirtualKeyOf, which tries the
 * keypad table before the general one; ShortCutOfKey then adds the modifier bits, and
 * ShortCutToText takes such a word apart again. Apart from these stateless translations, one event
 * filter owned by the application object remembers the Shift, Ctrl and Alt bits of the latest
 * input event for KeyboardShiftState.
 */
#include "toolkit/Keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWheelEvent>
#include <array>

namespace vx {

namespace {

// Cyrillic capitals А..Я (U+0410..U+042F) on the keys of the Russian layout.
constexpr std::array<std::uint8_t, 32> kCyrillicKeys = {
    'F', VK_OEM_COMMA, 'D',      'U', 'L', 'T',      VK_OEM_1,      'P',  // А Б В Г Д Е Ж З
    'B', 'Q',          'R',      'K', 'V', 'Y',      'J',           'G',  // И Й К Л М Н О П
    'H', 'C',          'N',      'E', 'A', VK_OEM_4, 'W',           'X',  // Р С Т У Ф Х Ц Ч
    'I', 'O',          VK_OEM_6, 'S', 'M', VK_OEM_7, VK_OEM_PERIOD, 'Z',  // Ш Щ Ъ Ы Ь Э Ю Я
};

// Codes for keys that carry the keypad modifier: Qt::Key_5 gives 0x60 + 5 = 0x65. The 0 for
// everything else is not final, since VirtualKeyOf then asks PlainKey; that is how Enter, Home or
// the arrows on the keypad get the same codes as their twins elsewhere.
int KeypadKey(int k) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return VK_NUMPAD0 + (k - Qt::Key_0);
    switch (k) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        default:
            return 0;
    }
}

// Ranges are tested first, then single keys; 0 means that the key has no code here. Several Qt
// keys may share one code, so the result can't be turned back into the Qt key.
int PlainKey(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;  // same codes
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    // Stops at F24, which gives 0x70 + 23 = 0x87, the last of the function key codes; higher
    // function keys end in the default case.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
    if (k >= 0x410 && k <= 0x42F) return kCyrillicKeys[static_cast<std::size_t>(k - 0x410)];
    // Small letters share the table of the capitals: U+0444 is entry 0x14 (20), which is 'A'.
    if (k >= 0x430 && k <= 0x44F) return kCyrillicKeys[static_cast<std::size_t>(k - 0x430)];
    switch (k) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab. Both give the Tab code, and the Shift comes from the
        // modifiers, so the shortcut word is 0x2009.
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Clear:
            return VK_CLEAR;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Print:
        case Qt::Key_SysReq:
            return VK_SNAPSHOT;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Meta:
            return VK_LWIN;
        case Qt::Key_Menu:
            return VK_APPS;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        // The symbols of the US layout, shifted or not, give the key they lie on.
        case Qt::Key_Exclam:
            return '1';
        case Qt::Key_At:
            return '2';
        case Qt::Key_NumberSign:
        case 0x2116:
            return '3';  // № of the Russian layout
        case Qt::Key_Dollar:
            return '4';
        case Qt::Key_Percent:
            return '5';
        case Qt::Key_AsciiCircum:
            return '6';
        case Qt::Key_Ampersand:
            return '7';
        // Reached only for an asterisk without the keypad modifier; KeypadKey has already turned
        // the other one into VK_MULTIPLY. The same goes for minus, plus, comma, period and slash
        // below.
        case Qt::Key_Asterisk:
            return '8';
        case Qt::Key_ParenLeft:
            return '9';
        case Qt::Key_ParenRight:
            return '0';
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return VK_OEM_MINUS;
        case Qt::Key_Equal:
        // Shift with this key arrives as Key_Plus and becomes 0x20BB, which ShortCutToText shows
        // as "Shift+=".
        case Qt::Key_Plus:
            return VK_OEM_PLUS;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return VK_OEM_1;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return VK_OEM_COMMA;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return VK_OEM_PERIOD;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return VK_OEM_2;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return VK_OEM_3;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return VK_OEM_4;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return VK_OEM_5;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return VK_OEM_6;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return VK_OEM_7;
        default:
            return 0;
    }
}

// Watches every key and mouse event of the application before its receiver does.
class TKeyboardTracker final : public QObject {
public:
    // Holds Shift, Ctrl and Alt bits only, never mouse buttons; 0 until the first key or mouse
    // event is seen.
    TShiftState state = 0;

    // Overwrites the state from each event instead of toggling it, so seeing the same event again
    // on its way through several receivers does no harm. Other event types leave the state alone.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const auto* k = static_cast<QKeyEvent*>(e);
                TShiftState s = ShiftStateOf(static_cast<int>(k->modifiers()));
                // Some platforms report a modifier key's own press or release without
                // its bit changed yet.
                const bool down = e->type() == QEvent::KeyPress;
                // Corrects the bit of the key that caused the event: a Shift press reported with
                // no modifiers gives 0x01, and a Shift release still reported with Shift gives 0.
                const auto set = [&](TShiftState bit) { s = down ? (s | bit) : (s & ~bit); };
                if (k->key() == Qt::Key_Shift) set(ssShift);
                if (k->key() == Qt::Key_Control) set(ssCtrl);
                if (k->key() == Qt::Key_Alt) set(ssAlt);
                state = s;
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                state = ShiftStateOf(static_cast<int>(static_cast<QInputEvent*>(e)->modifiers()));
                break;
            default:
                break;
        }
        // False lets the event go on to its receiver; true would swallow the input of the whole
        // application.
        return false;
    }
};

// Creates the filter on first use and returns null while there is no application object. Callers
// must allow for that null.
TKeyboardTracker* Tracker() {
    // The application object owns the tracker and deletes it with itself. QPointer then becomes
    // null, so no dangling pointer is left, and a later application object would get a new
    // tracker.
    static QPointer<TKeyboardTracker> tracker;
    if (!tracker && qApp) {
        tracker = new TKeyboardTracker;
        tracker->setParent(qApp);
        qApp->installEventFilter(tracker);
    }
    return tracker;
}

// Expects a virtual key code, not a character: 0x70 is F1 here, although it is also the letter p
// in ASCII. Codes without a name give an empty string, which ShortCutToText relies on.
std::string KeyName(int vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
    if (vk >= VK_F1 && vk <= VK_F1 + 23) return "F" + std::to_string(vk - VK_F1 + 1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return "Num " + std::to_string(vk - VK_NUMPAD0);
    switch (vk) {
        case VK_BACK:
            return "BkSp";
        case VK_TAB:
            return "Tab";
        case VK_CLEAR:
            return "Clear";
        case VK_RETURN:
            return "Enter";
        case VK_SHIFT:
            return "Shift";
        case VK_CONTROL:
            return "Ctrl";
        case VK_MENU:
            return "Alt";
        case VK_PAUSE:
            return "Pause";
        case VK_CAPITAL:
            return "Caps Lock";
        case VK_ESCAPE:
            return "Esc";
        case VK_SPACE:
            return "Space";
        case VK_PRIOR:
            return "PgUp";
        case VK_NEXT:
            return "PgDn";
        case VK_END:
            return "End";
        case VK_HOME:
            return "Home";
        case VK_LEFT:
            return "Left";
        case VK_UP:
            return "Up";
        case VK_RIGHT:
            return "Right";
        case VK_DOWN:
            return "Down";
        case VK_SNAPSHOT:
            return "Prnt Scrn";
        case VK_INSERT:
            return "Ins";
        case VK_DELETE:
            return "Del";
        case VK_LWIN:
            return "Win";
        case VK_APPS:
            return "Application";
        case VK_MULTIPLY:
            return "Num *";
        case VK_ADD:
            return "Num +";
        case VK_SUBTRACT:
            return "Num -";
        case VK_DECIMAL:
            return "Num Del";
        case VK_DIVIDE:
            return "Num /";
        case VK_NUMLOCK:
            return "Num Lock";
        case VK_SCROLL:
            return "Scroll Lock";
        case VK_OEM_1:
            return ";";
        case VK_OEM_PLUS:
            return "=";
        case VK_OEM_COMMA:
            return ",";
        case VK_OEM_MINUS:
            return "-";
        case VK_OEM_PERIOD:
            return ".";
        case VK_OEM_2:
            return "/";
        case VK_OEM_3:
            return "`";
        case VK_OEM_4:
            return "[";
        case VK_OEM_5:
            return "\\";
        case VK_OEM_6:
            return "]";
        case VK_OEM_7:
            return "'";
        default:
            return {};
    }
}

}  // namespace

int VirtualKeyOf(int qtKey, int qtModifiers) {
    if (qtModifiers & Qt::KeypadModifier) {
        // The keypad table must come first, because PlainKey would turn a keypad 5 into the '5' of
        // the main row.
        if (const int vk = KeypadKey(qtKey)) return vk;
    }
    return PlainKey(qtKey);
}

// The code fills the low byte and the modifiers the bits from 0x2000 up, so they can't collide:
// Ctrl+Alt+5 is 0x35 | 0x4000 | 0x8000 = 0xC035.
TShortCut ShortCutOfKey(int qtKey, int qtModifiers) {
    const int vk = VirtualKeyOf(qtKey, qtModifiers);
    if (vk == 0) return 0;
    TShortCut s = static_cast<TShortCut>(vk);
    if ((qtModifiers & Qt::ShiftModifier) || qtKey == Qt::Key_Shift) s |= scShift;
    if ((qtModifiers & Qt::ControlModifier) || qtKey == Qt::Key_Control) s |= scCtrl;
    if ((qtModifiers & Qt::AltModifier) || qtKey == Qt::Key_Alt) s |= scAlt;
    return s;
}

// Other modifiers, such as Meta and the keypad flag, are dropped.
TShiftState ShiftStateOf(int qtModifiers) {
    TShiftState s = 0;
    if (qtModifiers & Qt::ShiftModifier) s |= ssShift;
    if (qtModifiers & Qt::ControlModifier) s |= ssCtrl;
    if (qtModifiers & Qt::AltModifier) s |= ssAlt;
    return s;
}

// A double click of the left button with Ctrl held gives 0x04 | 0x08 | 0x40 = 0x4C. Buttons other
// than left, right and middle leave no bit.
TShiftState ShiftStateOf(int qtModifiers, int qtButtons, bool doubleClick) {
    TShiftState s = ShiftStateOf(qtModifiers);
    if (qtButtons & Qt::LeftButton) s |= ssLeft;
    if (qtButtons & Qt::RightButton) s |= ssRight;
    if (qtButtons & Qt::MiddleButton) s |= ssMiddle;
    if (doubleClick) s |= ssDouble;
    return s;
}

// Takes a single button, not a set: Qt's buttons are separate bits, so two of them together, or
// none, match no case and give mbNoButton.
TMouseButton MouseButtonOf(int qtButton) {
    switch (qtButton) {
        case Qt::LeftButton:
            return mbLeft;
        case Qt::RightButton:
            return mbRight;
        case Qt::MiddleButton:
            return mbMiddle;
        case Qt::BackButton:
            return 3;
        case Qt::ForwardButton:
            return 4;
        case Qt::ExtraButton3:
            return 5;
        case Qt::ExtraButton4:
            return 6;
        case Qt::ExtraButton5:
            return 7;
        default:
            return mbNoButton;
    }
}

// Calling this early lets the filter see input before the first query; repeated calls install
// nothing more.
void InstallKeyboardTracker() {
    Tracker();
}

// Without an application object the answer is 0, as if no key were held.
TShiftState KeyboardShiftState() {
    const TKeyboardTracker* t = Tracker();
    return t ? t->state : 0;
}

std::string ShortCutToText(TShortCut shortCut) {
    // The low byte is the key: 0xC035 gives 0x35, named "5", and the two high bits make it
    // "Ctrl+Alt+5".
    std::string name = KeyName(shortCut & 0xFF);
    // Modifiers alone are not shown, so no text ends in a bare plus sign.
    if (name.empty()) return {};
    std::string text;
    if (shortCut & scShift) text += "Shift+";
    if (shortCut & scCtrl) text += "Ctrl+";
    if (shortCut & scAlt) text += "Alt+";
    return text + name;
}

}  // namespace vx
