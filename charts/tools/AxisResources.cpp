/*
 * Paints bitmaps at run time instead of loading them. Cursors and menu pictures are made of simple
 * shapes on a blank bitmap and registered by name, once, on the first call of RegisterAxisCursors
 * or MenuPicture. Handles are built anew by each call of BuildHandleBitmaps, from a light and a
 * dark end that HandleGradient derives and Gradient blends between. A bitmap has one see-through
 * colour, so nothing meant to be seen may be painted in it, and canvas drawing is flushed before
 * the bitmap is handed on.
 */
#include "charts/tools/AxisResources.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/Cursors.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Pictures.h"

namespace vx::axisctl {

namespace {

// Differs from the colours drawn in cursors and menu pictures, so their white rims and fills stay
// visible.
constexpr TColor kSeeThrough = clFuchsia;

TBitmap Blank(int w, int h, TColor see = kSeeThrough) {
    TBitmap b(w, h, see);
    b.Transparent = true;
    b.TransparentColor = see;
    return b;
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, int width = 1) {
    c.Pen = {color, width, psSolid, pmCopy};
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// A vertical stroke with heads; black on a white rim so it shows on any background.
void VArrow(TCanvas& c, int x, int y1, int y2, bool headUp, bool headDown) {
    // The wide white stroke must come first, or it would cover the black one.
    Line(c, x, y1, x, y2 + 1, clWhite, 3);
    Line(c, x, y1, x, y2 + 1, clBlack);
    // Row i behind the tip is 2i + 1 pixels wide: 3, 5, then 7.
    for (int i = 1; i <= 3; ++i) {
        if (headUp) Line(c, x - i, y1 + i, x + i + 1, y1 + i, clBlack);
        if (headDown) Line(c, x - i, y2 - i, x + i + 1, y2 - i, clBlack);
    }
}

void Bar(TCanvas& c, int x1, int x2, int y) {
    Line(c, x1, y, x2 + 1, y, clWhite, 3);
    Line(c, x1, y, x2 + 1, y, clBlack);
}

// A magnifier with an optional plus or minus in its glass.
void Magnifier(TCanvas& c, int sign) {
    c.Pen = {clBlack, 2, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.Ellipse(6, 6, 20, 20);
    Line(c, 18, 18, 25, 25, clBlack, 3);
    if (sign != 0) Line(c, 9, 13, 17, 13, clBlack, 2);
    if (sign > 0) Line(c, 13, 9, 13, 17, clBlack, 2);
}

void Register(int number, const char* name, TBitmap pic, TPoint hot) {
    // Drawing still pending in the canvas must reach the bitmap first. The picture is then
    // registered before the cursor, which is given just its name.
    pic.Canvas().Backend().Flush();
    RegisterPicture(name, pic, hot);
    RegisterScreenCursor(number, name);
}

// Blends each channel evenly from light at step 0 to dark at steps - 1: 200 to 100 in 5 steps
// gives 150 at step 2. A single step gives light and avoids a division by zero. The limit of 254
// keeps the result from being pure white, the see-through colour of the handles.
TColor Gradient(TColor light, TColor dark, int step, int steps) {
    const auto channel = [&](int l, int d) {
        const double v = steps > 1 ? l - step * static_cast<double>(l - d) / (steps - 1) : l;
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::nearbyint(v)), 0, 254));
    };
    return RGB(channel(GetRValue(light), GetRValue(dark)),
               channel(GetGValue(light), GetGValue(dark)),
               channel(GetBValue(light), GetBValue(dark)));
}

TBitmap Handle(int w, int h) {
    return Blank(w, h, kHandleTransparent);
}

}  // namespace

void RegisterAxisCursors() {
    // A local static is initialised once, even with calls from several threads, so repeated calls
    // register nothing twice.
    static const bool done = [] {
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 6, 26, true, false);
            Bar(p.Canvas(), 9, 23, 4);
            Register(crMarkerUp, "MARKER_UP", p, {16, 5});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 4, 28, true, true);
            Register(crMarkerMove, "MARKER_MOVE", p, {16, 16});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 5, 25, false, true);
            Bar(p.Canvas(), 9, 23, 27);
            Register(crMarkerDown, "MARKER_DOWN", p, {16, 26});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 4, 28, true, true);
            Bar(p.Canvas(), 10, 22, 16);
            Register(crMarkerScale, "MARKER_SCALE", p, {16, 16});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 4, 28, true, true);
            p.Canvas().Pen = {clBlack, 1, psSolid, pmCopy};
            p.Canvas().Brush = {clWhite, bsSolid};
            p.Canvas().Ellipse(12, 12, 21, 21);
            Register(crMarkerShift, "MARKER_SHIFT", p, {16, 16});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 4, 28, true, true);
            p.Canvas().Pen = {clBlack, 1, psSolid, pmCopy};
            // The black ball tells drift from shift, whose ball is white.
            p.Canvas().Brush = {clBlack, bsSolid};
            p.Canvas().Ellipse(12, 12, 21, 21);
            Register(crMarkerDrift, "MARKER_DRIFT", p, {16, 16});
        }
        {
            TBitmap p = Blank(32, 32);
            Magnifier(p.Canvas(), 1);
            Register(crZoomIn, "ZOOM_AXISV_IN", p, {13, 13});
        }
        {
            TBitmap p = Blank(32, 32);
            Magnifier(p.Canvas(), -1);
            Register(crZoomOut, "ZOOM_AXISV_OUT", p, {13, 13});
        }
        {
            TBitmap p = Blank(32, 32);
            Magnifier(p.Canvas(), 0);
            Register(crZoomStart, "ZOOM_AXISV_START", p, {13, 13});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 2, 13, true, false);
            VArrow(p.Canvas(), 16, 19, 30, false, true);
            Register(crMaximize, "MAXIMIZE_AXISV", p, {16, 16});
        }
        {
            TBitmap p = Blank(32, 32);
            VArrow(p.Canvas(), 16, 2, 13, false, true);
            VArrow(p.Canvas(), 16, 19, 30, true, false);
            Register(crMinimize, "MINIMIZE_AXISV", p, {16, 16});
        }
        return true;
    }();
    (void)done;
}

void HandleGradient(TColor color, TColor& light, TColor& dark) {
    // The brightest channel decides. A value of 30 gives shifts of +125 and -50, 220 gives +50 and
    // -125, and 64 to 192 gives 50 both ways: a very dark or very bright colour has little room on
    // one side, so the gradient is widened on the other.
    const int l = std::max({GetRValue(color), GetGValue(color), GetBValue(color)});
    int a = 50, b = 50;
    if (l < 64)
        a = 125;
    else if (l > 192)
        b = 125;
    light = ShiftColor(color, static_cast<std::int16_t>(a));
    dark = ShiftColor(color, static_cast<std::int16_t>(-b));
}

THandleBitmaps BuildHandleBitmaps(TColor color, bool right, const THandleSize* z) {
    TColor light, dark;
    HandleGradient(color, light, dark);
    THandleBitmaps out;
    // The three position handles: triangles with their gradient by rows.
    for (int k : {hTop, hBody, hBottom}) {
        const int w = z[k].W, h = z[k].H;
        TBitmap b = Handle(w, h);
        for (int r = 0; r < h; ++r) {
            const TColor c = Gradient(light, dark, r, h);
            for (int x = 0; x < w; ++x) {
                // With w = h = 7 the top handle has 7 pixels in row 0 and 1 in row 6, the bottom
                // one the reverse. The body is a triangle pointing sideways: with h = 13 and w = 7
                // its rows grow from 1 pixel to 7 in the middle and shrink back to 1. For top and
                // bottom the right-hand tests mirror the left ones when w equals h.
                bool on = false;
                if (k == hTop)
                    on = right ? x >= r : x < h - r;
                else if (k == hBody)
                    on = right ? (w - 1 - x) <= r && (w - 1 - x) < h - r : x <= r && x < h - r;
                else
                    on = right ? x >= h - r - 1 : x <= r;
                if (on) b.SetPixel(x, r, c);
            }
        }
        out[static_cast<std::size_t>(k)] = std::move(b);
    }
    {  // A lit ball.
        const int w = z[hZero].W, h = z[hZero].H;
        TBitmap b = Handle(w, h);
        const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
        // The light spot sits one pixel up and left of the centre, so the farthest rim is the
        // radius plus sqrt(2) away; w = 7 gives 5 steps.
        const int steps = static_cast<int>(std::nearbyint(std::sqrt(2.0) + w / 2.0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (std::hypot(x - cx, y - cy) > w / 2.0 - 0.25) continue;
                const double d = std::hypot(x - (cx - 1), y - (cy - 1));
                b.SetPixel(x, y, Gradient(light, dark, static_cast<int>(d), steps));
            }
        out[hZero] = std::move(b);
    }
    {  // The ring of a drift drag.
        TBitmap b = Handle(z[hDriftRing].W, z[hDriftRing].H);
        TCanvas& c = b.Canvas();
        // Blending dark with itself in one step caps its channels at 254, so the ring cannot turn
        // see-through.
        c.Pen = {Gradient(dark, dark, 0, 1), 1, psSolid, pmCopy};
        c.Brush = {kHandleTransparent, bsClear};
        c.Ellipse(0, 0, z[hDriftRing].W, z[hDriftRing].H);
        c.Backend().Flush();
        out[hDriftRing] = std::move(b);
    }
    {  // The scale handle.
        const int w = z[hScale].W, h = z[hScale].H;
        TBitmap b = Handle(w, h);
        // The border pixels are left for the outline; where its rounding cuts a corner they stay
        // see-through.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) b.SetPixel(x, y, Gradient(light, dark, y, h));
        TCanvas& c = b.Canvas();
        c.Pen = {Gradient(dark, dark, 0, 1), 1, psSolid, pmCopy};
        c.Brush = {kHandleTransparent, bsClear};
        c.RoundRect(0, 0, w, h, 2, 2);
        c.Backend().Flush();
        out[hScale] = std::move(b);
    }
    return out;
}

const TBitmap& MenuPicture(const char* name) {
    static const bool done = [] {
        const auto reg = [](const char* n, TBitmap b) {
            b.Canvas().Backend().Flush();
            RegisterPicture(n, std::move(b));
        };
        {
            TBitmap b = Blank(16, 16);
            VArrow(b.Canvas(), 7, 1, 14, true, true);
            Bar(b.Canvas(), 3, 11, 0);
            Bar(b.Canvas(), 3, 11, 15);
            reg("PM_STRETCH", std::move(b));
        }
        {
            TBitmap b = Blank(16, 16);
            // y moves on by the old t plus 2, so bars 1, 2 and 3 pixels thick start at rows 2, 5
            // and 9.
            for (int t = 1, y = 2; t <= 3; y += t + 2, ++t)
                for (int k = 0; k < t; ++k) Line(b.Canvas(), 1, y + k, 15, y + k, clBlack);
            reg("PM_LINE_WIDTH", std::move(b));
        }
        {
            TBitmap b = Blank(16, 16);
            const TColor cs[4] = {clRed, clLime, clBlue, clYellow};
            for (int i = 0; i < 4; ++i) {
                b.Canvas().Brush = {cs[i], bsSolid};
                b.Canvas().FillRect(Bounds(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7, 7));
            }
            reg("PM_COLOR", std::move(b));
        }
        const char* zero[6] = {"PM_SHIFT_UP", "PM_SHIFT_UNDO", "PM_SHIFT_DOWN",
                               "PM_DRIFT_UP", "PM_DRIFT_UNDO", "PM_DRIFT_DOWN"};
        for (int i = 0; i < 6; ++i) {
            TBitmap b = Blank(16, 16);
            TCanvas& c = b.Canvas();
            const TColor ink = i < 3 ? RGB(0, 90, 200) : RGB(200, 60, 0);
            Line(c, 1, 7, 15, 7, clGray);
            c.Pen = {ink, 1, psSolid, pmCopy};
            c.Brush = {ink, bsSolid};
            // i % 3 puts the ball above, on or below the grey line at row 7, and i < 3 chooses the
            // shift ink, so the order of the names must stay as it is.
            const int y = i % 3 == 0 ? 3 : i % 3 == 1 ? 7 : 11;
            c.Ellipse(5, y - 3, 11, y + 3);
            reg(zero[i], std::move(b));
        }
        return true;
    }();
    (void)done;
    // An unknown name gives this empty bitmap, so the returned reference is valid in that case
    // too.
    static const TBitmap empty;
    const TNamedPicture* p = FindPicture(name);
    return p ? p->Picture : empty;
}

}  // namespace vx::axisctl
