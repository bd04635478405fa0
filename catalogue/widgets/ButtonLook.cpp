/*
 * Turns a base colour, a picture and a caption into finished button pixels. DeriveColors supplies
 * a palette, BuildButtonCache paints a bitmap from it in layers (gradient, frame lines, picture
 * with its divider, caption), and DrawButtonArrow adds a triangle on top. The arrow must come
 * after BuildButtonCache, which repaints the whole bitmap and gives it the size the arrow is
 * placed by. Picture pixels are copied through scan lines at four bytes a pixel; the rest goes
 * through the canvas.
 */
#include "catalogue/widgets/ButtonLook.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "toolkit/GuiHelpers.h"

namespace vx {

TButtonColors DeriveColors(TColor color, const TBrightnessSteps& steps) {
    const TColor c = ColorToRGB(color);
    const double l = ColorBrightness(c);
    // Percent to 256ths, rounded down: 20 gives 51, 40 gives 102 and 5 gives 12.
    auto step = [](TBrightness percent) { return static_cast<std::int16_t>(percent * 256 / 100); };
    const std::int16_t f = step(steps.FrameLighter), d = step(steps.FrameDarker),
                       b = step(steps.BgLighter), e = step(steps.BgDarker);
    TButtonColors r;
    // Both frame shades move the same way, away from the nearer end of the scale. With the default
    // steps a base of brightness 128 or more gets -51 and -102, a darker one +102 and +51, so
    // light keeps the higher shift in both cases.
    const TColor light = l >= 128 ? ShiftColor(c, static_cast<std::int16_t>(-f)) : ShiftColor(c, d);
    const TColor dark = l >= 128 ? ShiftColor(c, static_cast<std::int16_t>(-d)) : ShiftColor(c, f);
    r.FrameLeftColor = r.FrameTopColor = r.ImageLineColor = light;
    r.FrameRightColor = r.FrameBottomColor = dark;
    // Near white there is no room to go up, so both gradient ends go down (-12 and -24 by
    // default); near black both go up (+24 and +12). In between the gradient straddles the base
    // colour, from +12 to -12.
    if (l > 245) {
        r.BgStartColor = ShiftColor(c, static_cast<std::int16_t>(-b));
        r.BgEndColor = ShiftColor(c, static_cast<std::int16_t>(-2 * e));
    } else if (l >= 10) {
        r.BgStartColor = ShiftColor(c, b);
        r.BgEndColor = ShiftColor(c, static_cast<std::int16_t>(-e));
    } else {
        r.BgStartColor = ShiftColor(c, static_cast<std::int16_t>(2 * b));
        r.BgEndColor = ShiftColor(c, e);
    }
    return r;
}

bool InArrowSquare(int x, int y, int width, int height) {
    // Half-open on the right and bottom: a 100 x 30 control answers for x 88..99 and y 18..29.
    return x >= width - kArrowSquare && x < width && y >= height - kArrowSquare && y < height;
}

TColor GradientRowColor(TColor start, TColor end, int y, int top, int bottom) {
    const TColor s = ColorToRGB(start), e = ColorToRGB(end);
    // Also keeps the division below from meeting zero.
    if (bottom <= top) return s;
    auto ch = [&](std::uint8_t a, std::uint8_t b) {
        // With a = 200, b = 100 and rows 1..11, row 6 gives 200 - 5 * 100 / 10 = 150; row 11 lands
        // exactly on b. The cast to double keeps the fraction until the rounding, and the clamp
        // covers a y outside the rows.
        const double v = a - static_cast<double>(y - top) * (a - b) / (bottom - top);
        return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
    };
    return RGB(ch(GetRValue(s), GetRValue(e)), ch(GetGValue(s), GetGValue(e)),
               ch(GetBValue(s), GetBValue(e)));
}

void BuildButtonCache(TBitmap& cache, int width, int height, const TButtonFace& face) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (cache.Width() != width || cache.Height() != height) cache.SetSize(width, height);
    if (width == 0 || height == 0) return;
    const TButtonColors& k = face.Colors;
    TCanvas& c = cache.Canvas();
    // A side with a frame colour gives up one pixel to its line; with clNone the gradient runs to
    // the edge. right and bottom are the last column and row painted, hence the + 1 in FillRect:
    // width 100 with both side frames fills columns 1..98.
    const int left = k.FrameLeftColor == clNone ? 0 : 1;
    const int top = k.FrameTopColor == clNone ? 0 : 1;
    const int right = k.FrameRightColor == clNone ? width - 1 : width - 2;
    const int bottom = k.FrameBottomColor == clNone ? height - 1 : height - 2;
    for (int y = top; y <= bottom; ++y) {
        c.Brush = {GradientRowColor(k.BgStartColor, k.BgEndColor, y, top, bottom), bsSolid};
        c.FillRect({left, y, right + 1, y + 1});
    }
    auto line = [&c](TColor color, TRect r) {
        if (color == clNone) return;
        c.Brush = {color, bsSolid};
        c.FillRect(r);
    };
    // The order decides the corners: the right line takes the top right one, and the bottom line,
    // drawn last, takes both lower ones.
    line(k.FrameLeftColor, {0, 0, 1, height});
    line(k.FrameTopColor, {0, 0, width, 1});
    line(k.FrameRightColor, {width - 1, 0, width, height});
    line(k.FrameBottomColor, {0, height - 1, width, height});

    TRect text{2, 0, width - 2, height - 1};
    if (face.Picture && !face.Picture->Empty()) {
        // The picture gets a square at the left whose side follows from the height: at height 28
        // it spans 2..26 (24 x 24), the divider stands at x = 27 and the caption starts at 29.
        DrawPicture(cache, *face.Picture, {2, 2, height - 2, height - 2}, face.Enabled);
        if (k.ImageLineColor != clNone) {
            c.Pen = {k.ImageLineColor, 1, psSolid, pmCopy};
            c.MoveTo(height - 1, 2);
            c.LineTo(height - 1, height - 2);
        }
        text.Left = height + 1;
    }
    // On a button too narrow for anything beside the picture the rectangle is empty and the
    // caption is dropped.
    if (!face.Caption.empty() && !text.IsEmpty()) {
        c.Font = face.Font;
        if (!face.Enabled) c.Font.Color = clBtnShadow;
        DrawCenteredText(c, face.Caption, text);
    }
}

void DrawButtonArrow(TBitmap& cache, TColor color) {
    const int w = cache.Width(), h = cache.Height();
    if (w == 0 || h == 0) return;
    TCanvas& c = cache.Canvas();
    c.Pen = {color, 1, psSolid, pmCopy};
    c.Brush = {color, bsSolid};
    // For a 100 x 30 cache the corners are (92, 26), (96, 26) and (96, 22), which lie inside the
    // square InArrowSquare tests.
    const std::array<TPoint, 3> tri{TPoint{w - 8, h - 4}, {w - 4, h - 4}, {w - 4, h - 8}};
    c.Polygon(tri);
}

void DrawPicture(TBitmap& target, const TBitmap& picture, const TRect& rect, bool colored) {
    const int pw = picture.Width(), ph = picture.Height();
    if (pw == 0 || ph == 0) return;
    // The origin may fall outside rect when the picture is larger: 32 pixels in 2..26 start at -2,
    // so the clip begins at 2 and the copy at source column 4.
    const int ox = (rect.Left + rect.Right - pw) / 2;
    const int oy = (rect.Top + rect.Bottom - ph) / 2;
    // Clipping to the picture and the target as well as rect keeps every scan line access below
    // inside both bitmaps.
    const TRect clip{std::max({rect.Left, ox, 0}), std::max({rect.Top, oy, 0}),
                     std::min({rect.Right, ox + pw, target.Width()}),
                     std::min({rect.Bottom, oy + ph, target.Height()})};
    if (clip.IsEmpty()) return;
    // The first pixel of the last row is the see-through colour. Only its three colour bytes are
    // compared, and the fourth byte of a target pixel is left as it was.
    const std::uint8_t* key = picture.ScanLine(ph - 1);
    const std::uint8_t kb = key[0], kg = key[1], kr = key[2];
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const std::uint8_t* src = picture.ScanLine(y - oy);
        std::uint8_t* dst = target.ScanLine(y);
        for (int x = clip.Left; x < clip.Right; ++x) {
            const std::uint8_t* s = src + 4 * (x - ox);
            if (s[0] == kb && s[1] == kg && s[2] == kr) continue;
            std::uint8_t* d = dst + 4 * x;
            if (colored) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else {
                // Bytes 90, 120 and 150 average 120 and become 160; white would reach 295 and is
                // held at 248.
                const int g = std::min((s[0] + s[1] + s[2]) / 3 + 40, 248);
                d[0] = d[1] = d[2] = static_cast<std::uint8_t>(g);
            }
        }
    }
}

TRect CenteredTextRect(int w, int h, const TRect& r) {
    // The w % 2 and h % 2 terms make up for halves lost in the integer division, so before
    // clipping the box is no smaller than the text: w = 5 in 0..10 gives 2..8.
    return {std::max(r.Left, (r.Left + r.Right - w) / 2),
            std::max(r.Top, (r.Top + r.Bottom - h) / 2),
            std::min(r.Right, (r.Left + r.Right + w) / 2 + w % 2),
            std::min(r.Bottom, (r.Top + r.Bottom + h) / 2 + h % 2)};
}

void DrawCenteredText(TCanvas& canvas, std::string_view text, const TRect& rect) {
    constexpr unsigned kFormat = DT_WORDBREAK | DT_END_ELLIPSIS;
    TRect measured = rect;
    // DT_CALCRECT only measures, writing the block's size into measured. Both passes share
    // kFormat, so the lines break alike.
    canvas.DrawText(text, measured, kFormat | DT_CALCRECT);
    TRect place = CenteredTextRect(measured.Width(), measured.Height(), rect);
    const TBrush keep = canvas.Brush;
    // A clear brush leaves the gradient visible behind the letters; the caller's brush is put back
    // afterwards.
    canvas.Brush.Style = bsClear;
    canvas.DrawText(text, place, kFormat);
    canvas.Brush = keep;
}

TBitmap PictureToBitmap(const std::optional<TPicture>& picture) {
    if (!picture || picture->Empty()) return {};
    const TPicture& p = *picture;
    TBitmap b(p.Width(), p.Height());
    const auto& bits = p.Bits();
    const std::size_t stride = p.Stride();
    for (int y = 0; y < p.Height(); ++y) {
        // The source rows run bottom-up at three bytes a pixel, so row 0 of a picture 24 high is
        // read from stored row 23. Stride, not 3 * width, steps between rows.
        const std::uint8_t* src =
            bits.data() + static_cast<std::size_t>(p.Height() - 1 - y) * stride;
        std::uint8_t* dst = b.ScanLine(y);
        for (int x = 0; x < p.Width(); ++x) {
            dst[4 * x] = src[3 * x];
            dst[4 * x + 1] = src[3 * x + 1];
            dst[4 * x + 2] = src[3 * x + 2];
        }
    }
    return b;
}

}  // namespace vx
