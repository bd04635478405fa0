// Keyboard and mouse input in the system's terms: virtual key codes, shortcut words
// (TShortCut, GuiHelpers.h), shift states and mouse buttons, translated from Qt's events.
// The program's shortcuts, hints and tools were written against these codes, so every
// widget that hands keys or clicks to them goes through this table.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/GuiHelpers.h"

namespace vx {

// Virtual key codes (the values the shortcut words carry).
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;  // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;  // PrintScreen
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;  // .. VK_NUMPAD9 = 0x69
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // .. VK_F24 = 0x87
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_OEM_1 = 0xBA;  // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;  // /?
inline constexpr int VK_OEM_3 = 0xC0;  // `~
inline constexpr int VK_OEM_4 = 0xDB;  // [{
inline constexpr int VK_OEM_5 = 0xDC;  // \|
inline constexpr int VK_OEM_6 = 0xDD;  // ]}
inline constexpr int VK_OEM_7 = 0xDE;  // '"

// Modifier bits of a shortcut word.
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// Shift state of a mouse or key event (bits).
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;
inline constexpr TShiftState ssKeys = ssShift | ssAlt | ssCtrl;

// Mouse buttons 0..7; 0xFF is no button.
using TMouseButton = std::uint8_t;
inline constexpr TMouseButton mbLeft = 0;
inline constexpr TMouseButton mbRight = 1;
inline constexpr TMouseButton mbMiddle = 2;
inline constexpr TMouseButton mbNoButton = 0xFF;

// ---- Translation of Qt's values (Qt::Key, Qt::KeyboardModifiers, Qt::MouseButton(s)) ----

// The virtual key of a Qt key; keypad keys (Qt::KeypadModifier) keep their own codes for
// digits, -, +, *, / and the decimal point. Cyrillic letters give the code of the key they
// lie on, so shortcuts work in the Russian layout. 0 for keys without a code.
int VirtualKeyOf(int qtKey, int qtModifiers);
// The shortcut word of a key press: virtual key plus Shift, Ctrl and Alt as the modifiers
// say (a modifier key counts as held while it is pressed). 0 when the key has no code.
TShortCut ShortCutOfKey(int qtKey, int qtModifiers);
// Shift, Ctrl and Alt bits of Qt's keyboard modifiers.
TShiftState ShiftStateOf(int qtModifiers);
// Keys, buttons held (Qt::MouseButtons) and the double-click flag.
TShiftState ShiftStateOf(int qtModifiers, int qtButtons, bool doubleClick);
// Button number of a Qt mouse button; mbNoButton for buttons beyond 7.
TMouseButton MouseButtonOf(int qtButton);

// Shift, Ctrl and Alt as the last key or mouse event of the application said. An
// application-wide filter watches every event before any widget sees it, so keys that a
// widget swallows still count. Installed by the first call (GUI thread, after the
// application object exists).
TShiftState KeyboardShiftState();
void InstallKeyboardTracker();

// The usual text of a shortcut: "Shift+", "Ctrl+", "Alt+" before the key's name
// ("Ctrl+Alt+5", "Shift+F9", "Alt+Left", "Num +"); "" for a key without a name.
std::string ShortCutToText(TShortCut shortCut);

}  // namespace vx
