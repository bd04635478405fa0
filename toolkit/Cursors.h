// Screen cursors by number, as the program's units use them: 0 and below are the system's
// standard cursors; a unit registers its own numbers (100 and up) from the pictures it
// draws when it starts, and controls then show them by number.
#pragma once

#include <string_view>

#include "toolkit/Bitmap.h"
#include "toolkit/Geometry.h"

class QWidget;

namespace vx {

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// Registers or replaces a cursor drawn as a picture; with picture.Transparent its
// transparent colour is see-through. Numbers of standard cursors are refused.
void RegisterScreenCursor(TCursor number, const TBitmap& picture, TPoint hotSpot);
// From a named picture (Pictures.h) and its hot spot; false when no picture has the name.
bool RegisterScreenCursor(TCursor number, std::string_view pictureName);
bool ScreenCursorRegistered(TCursor number);
// Shows the cursor over the control; an unknown number shows the arrow.
void SetControlCursor(QWidget& control, TCursor number);

}  // namespace vx
