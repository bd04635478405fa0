// What the selector buttons and the catalogue lists draw, apart from the widgets: colours
// derived from the parent's colour, the button's prepared picture and its arrow, pictures
// drawn with a see-through colour (or greyed), and text centred as a word-wrapped block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/Picture.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/Color.h"
#include "toolkit/Geometry.h"

namespace vx {

// Brightness steps in percent, 0..100.
using TBrightness = std::uint8_t;

struct TBrightnessSteps {
    TBrightness FrameLighter = 20;
    TBrightness FrameDarker = 40;
    TBrightness BgLighter = 5;
    TBrightness BgDarker = 5;
};

struct TButtonColors {
    TColor FrameLeftColor = clNone;
    TColor FrameTopColor = clNone;
    TColor FrameRightColor = clNone;
    TColor FrameBottomColor = clNone;
    TColor BgStartColor = clWhite;
    TColor BgEndColor = clWhite;
    TColor ImageLineColor = clNone;
    friend bool operator==(const TButtonColors&, const TButtonColors&) = default;
};

// The frame, image line and gradient colours that go with a parent colour.
TButtonColors DeriveColors(TColor color, const TBrightnessSteps& steps);

// The arrow answers in the 12 x 12 square at the lower right corner.
inline constexpr int kArrowSquare = 12;
bool InArrowSquare(int x, int y, int width, int height);

// The colour of gradient row y of rows top..bottom (a single row draws start).
TColor GradientRowColor(TColor start, TColor end, int y, int top, int bottom);

// Everything the prepared picture of a button depends on.
struct TButtonFace {
    TButtonColors Colors;
    const TBitmap* Picture = nullptr;  // not owned
    std::string Caption;
    TFont Font;
    bool Enabled = true;
};

// Frame, gradient, picture, image line and caption into cache, sized width x height.
void BuildButtonCache(TBitmap& cache, int width, int height, const TButtonFace& face);
// The arrow triangle at the lower right corner.
void DrawButtonArrow(TBitmap& cache, TColor color);

// The picture centred in rect and clipped to it; pixels of its bottom-left colour are left
// out; others copied, or greyed to min(average + 40, 248) when colored is false.
void DrawPicture(TBitmap& target, const TBitmap& picture, const TRect& rect, bool colored);

// Where a measured text block of size w x h goes inside rect.
TRect CenteredTextRect(int w, int h, const TRect& rect);
// The text word-wrapped with an end ellipsis, centred as a block in rect, transparent, in the
// canvas's font.
void DrawCenteredText(TCanvas& canvas, std::string_view text, const TRect& rect);

// A catalogue picture as a bitmap (empty for none).
TBitmap PictureToBitmap(const std::optional<TPicture>& picture);

}  // namespace vx
