#include "charts/pack/ChartPen.h"

#include <algorithm>
#include <cstdlib>

namespace vx {

void DrawChartLine(TCanvas& canvas, const TChartPen& pen, int x1, int y1, int x2, int y2) {
    if (!pen.Drawn()) return;
    if (!pen.SmallDots || pen.Width > 1 || (x1 != x2 && y1 != y2)) {
        canvas.Pen = pen.ToPen();
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
        return;
    }
    // Dots on the pixels whose coordinates add up to an even number, so the dots of crossing
    // grid lines meet; clipped here because single pixels bypass the canvas clip.
    const TRect clip = canvas.ClipRect();
    const TColor color = ColorToRGB(pen.Color);
    if (y1 == y2) {
        if (y1 < clip.Top || y1 >= clip.Bottom) return;
        int a = std::min(x1, x2), b = std::max(x1, x2);
        if (x1 > x2)
            ++a;
        else
            --b;  // the end pixel is left out
        a = std::max(a, clip.Left);
        b = std::min(b, clip.Right - 1);
        if ((a + y1) & 1) ++a;
        for (int x = a; x <= b; x += 2) canvas.SetPixel(x, y1, color);
    } else {
        if (x1 < clip.Left || x1 >= clip.Right) return;
        int a = std::min(y1, y2), b = std::max(y1, y2);
        if (y1 > y2)
            ++a;
        else
            --b;
        a = std::max(a, clip.Top);
        b = std::min(b, clip.Bottom - 1);
        if ((a + x1) & 1) ++a;
        for (int y = a; y <= b; y += 2) canvas.SetPixel(x1, y, color);
    }
}

}  // namespace vx
