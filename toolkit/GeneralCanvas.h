// The general drawing helpers that need a canvas: the translucent rectangle fill and rotated
// text.
#pragma once

#include <string_view>

#include "toolkit/Canvas.h"

namespace vx {

// Blends colour over the rectangle (normalised first) with transparency t, with the
// arithmetic of FillBitmapRectAlpha: the rectangle is copied into a 24-bit bitmap, filled and
// copied back. t >= 100 or an empty rectangle does nothing. A canvas that cannot be read back
// (a printer, a widget painter) gets the nearest translucent fill the device offers.
void FillCanvasRectAlpha(TCanvas& canvas, const TRect& rect, TColor color, TTransparency t);

// The font turned by angle degrees (escapement and orientation 10 x angle).
TFont CreateRotatedFont(const TFont& font, int angle);

// DrawText with the canvas font turned by angle degrees, the font restored afterwards. The
// layout is that of the unrotated text, each line turning about its top-left reference
// point (so at 90 degrees a line drawn at (x, y) reads upwards and covers x..x+h, y-w..y).
// Returns what DrawText returns.
int DrawRotatedText(TCanvas& canvas, std::string_view text, TRect& rect, int angle,
                    unsigned format);

}  // namespace vx
