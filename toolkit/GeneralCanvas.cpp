/*
 * Fills a translucent rectangle on a canvas and draws turned text by lending the canvas a rotated
 * font for one call.
 */
#include "toolkit/GeneralCanvas.h"

namespace vx {

void FillCanvasRectAlpha(TCanvas& canvas, const TRect& rect, TColor color, TTransparency t) {
    const TRect r = rect.Normalized();
    if (t >= 100 || r.IsEmpty()) return;
    canvas.FillRectAlpha(r, color, t);
}

TFont CreateRotatedFont(const TFont& font, int angle) {
    TFont rotated = font;
    // Whole degrees become tenths, so 90 is stored as 900.
    rotated.Orientation = 10 * angle;
    return rotated;
}

int DrawRotatedText(TCanvas& canvas, std::string_view text, TRect& rect, int angle,
                    unsigned format) {
    const TFont old = canvas.Font;
    canvas.Font = CreateRotatedFont(old, angle);
    const int result = canvas.DrawText(text, rect, format);
    canvas.Font = old;
    return result;
}

}  // namespace vx
