// Pictures of the axis control tool, drawn here: the six gradient handle bitmaps of an axis
// colour, the mouse cursors 400 to 410 and the pictures of the two axis popup menus.
#pragma once

#include <array>

#include "charts/tools/AxisControlMath.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Color.h"

namespace vx::axisctl {

// Cursor numbers of the tool.
inline constexpr int crMarkerUp = 400;
inline constexpr int crMarkerMove = 401;
inline constexpr int crMarkerDown = 402;
inline constexpr int crMarkerScale = 403;
inline constexpr int crMarkerShift = 404;
inline constexpr int crMarkerDrift = 405;
inline constexpr int crZoomIn = 406;
inline constexpr int crZoomOut = 407;
inline constexpr int crZoomStart = 408;
inline constexpr int crMaximize = 409;
inline constexpr int crMinimize = 410;

// Registers the cursors once ("MARKER_UP" 400 ... "MINIMIZE_AXISV" 410).
void RegisterAxisCursors();

// Handle pixels equal to this colour are left out when drawn.
inline constexpr TColor kHandleTransparent = clWhite;

using THandleBitmaps = std::array<TBitmap, HandleCount>;
// The six handles of an axis colour in the sizes given; right: the axis lies on the right
// of the plot (the position handles are mirrored). No painted pixel is pure white.
THandleBitmaps BuildHandleBitmaps(TColor color, bool right, const THandleSize* sizes);

// Light and dark ends of the handle gradient of a colour.
void HandleGradient(TColor color, TColor& light, TColor& dark);

// Pictures of the menus, registered under their resource names on the first call
// ("PM_STRETCH", "PM_LINE_WIDTH", "PM_COLOR", "PM_SHIFT_UP" ... "PM_DRIFT_DOWN").
const TBitmap& MenuPicture(const char* name);

}  // namespace vx::axisctl
