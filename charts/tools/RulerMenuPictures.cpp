// The pictures of the ruler menu's own items, drawn here as 16 x 16 glyphs on a see-through
// background and registered under their names. A name another unit registered already
// (the transparency and colour pictures) keeps that unit's picture.
#include <array>
#include <functional>
#include <string_view>

#include "charts/tools/RulerPopupMenu.h"
#include "toolkit/Canvas.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// Draw fills the bitmap with this colour and declares it transparent, so a glyph that painted with
// it would get holes.
constexpr TColor kSeeThrough = 0xFF00FF;
constexpr TColor kDark = 0x404040;
constexpr TColor kRed = RGB(200, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 200);
constexpr TColor kGreen = RGB(0, 140, 0);

// Sets the whole pen each time, so a glyph need not care what the previous stroke left behind. The
// width is fixed at 1; wider strokes set the pen themselves.
void Line(TCanvas& c, TColor color, int x1, int y1, int x2, int y2, TPenStyle style = psSolid) {
    c.Pen = {color, 1, style, pmCopy};
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// A fill of clNone gives a clear brush, which leaves what was drawn inside the frame before.
void Box(TCanvas& c, TColor frame, TColor fill, int l, int t, int r, int b) {
    c.Pen = {frame, 1, psSolid, pmCopy};
    c.Brush = {fill, fill == clNone ? bsClear : bsSolid};
    c.Rectangle(l, t, r, b);
}

// l and t are the corner of the bounding square, not the centre: Dot(c, fill, 5, 1) spans 5 to 12
// across and 1 to 8 down.
void Dot(TCanvas& c, TColor fill, int l, int t, int size = 7) {
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.Brush = {fill, bsSolid};
    c.Ellipse(l, t, l + size, t + size);
}

// A small ruler band with ticks along its top.
void RulerBand(TCanvas& c, int top) {
    Box(c, clBlack, RGB(240, 240, 192), 0, top, 16, top + 6);
    // Ticks stand at x = 2, 5, 8, 11 and 14. Those with x % 6 == 2, at 2, 8 and 14, are 4 long and
    // the two between them 2.
    for (int x = 2; x < 16; x += 3) Line(c, clBlack, x, top, x, top + (x % 6 == 2 ? 4 : 2));
}

// The angle sign: two legs and an arc mark.
void Angle(TCanvas& c, TColor color, int x, int y) {
    // (x, y) is the vertex at the lower left. Since y grows downwards, the second leg rises to y -
    // 8; from (2, 13) the legs end at (13, 13) and (10, 5).
    Line(c, color, x, y, x + 11, y);
    Line(c, color, x, y, x + 8, y - 8);
    Line(c, color, x + 6, y - 1, x + 6, y - 5);
}

using TDraw = std::function<void(TCanvas&)>;

struct TPictureDef {
    std::string_view name;
    TDraw draw;
};

// Built on the first call, so it does not depend on the order in which units are initialised. The
// position of an entry is the index RulerMenuPictureName takes. The number of entries must match
// RulerMenuPictureCount: more do not compile, and fewer leave entries with an empty draw function,
// which throws when called.
const std::array<TPictureDef, RulerMenuPictureCount>& Definitions() {
    static const std::array<TPictureDef, RulerMenuPictureCount> defs = {{
        {"PM_ALIGN_BOX_HR",
         [](TCanvas& c) {
             // Three boxes 4 wide at a pitch of 5: 1 to 5, 6 to 10 and 11 to 15. The vertical
             // glyph below uses the same numbers for its rows.
             for (int i = 0; i < 3; ++i) Box(c, kDark, clWhite, 1 + 5 * i, 5, 5 + 5 * i, 11);
         }},
        {"PM_ALIGN_BOX_VR",
         [](TCanvas& c) {
             for (int i = 0; i < 3; ++i) Box(c, kDark, clWhite, 4, 1 + 5 * i, 12, 5 + 5 * i);
         }},
        {"PM_TRANS_MORE",
         [](TCanvas& c) {
             Box(c, kDark, 0xE0E0E0, 1, 4, 11, 14);
             // The shaft, then two strokes meeting at its upper end (13, 2) as the arrowhead. The
             // opposite glyph keeps the shaft and puts the head at the lower end (13, 10).
             Line(c, kGreen, 13, 2, 13, 10);
             Line(c, kGreen, 11, 4, 13, 2);
             Line(c, kGreen, 15, 4, 13, 2);
         }},
        {"PM_TRANS_LESS",
         [](TCanvas& c) {
             Box(c, kDark, 0x909090, 1, 4, 11, 14);
             Line(c, kRed, 13, 2, 13, 10);
             Line(c, kRed, 11, 8, 13, 10);
             Line(c, kRed, 15, 8, 13, 10);
         }},
        {"PM_SHOW_MR_BOX",
         [](TCanvas& c) {
             Box(c, kDark, clInfoBk, 1, 3, 15, 13);
             Line(c, kRed, 4, 5, 4, 11);
             Line(c, kGreen, 8, 5, 8, 11);
             Line(c, kBlue, 12, 5, 12, 11);
         }},
        {"PM_SHOW_TB_BOX",
         [](TCanvas& c) {
             Box(c, kDark, clWhite, 1, 2, 15, 14);
             // Drawn over the first box to shade its top rows as a header; in the other order the
             // white fill would cover it.
             Box(c, kDark, 0xD0D0D0, 1, 2, 15, 6);
             Line(c, kDark, 1, 9, 15, 9);
             Line(c, kDark, 7, 2, 7, 14);
         }},
        {"PM_SHOW_PH_BOX",
         [](TCanvas& c) {
             Box(c, kDark, clWhite, 1, 3, 15, 13);
             Box(c, kRed, kRed, 3, 5, 9, 8);
             Box(c, kBlue, kBlue, 7, 8, 13, 11);
         }},
        {"PM_SHOW_IM_BOX",
         [](TCanvas& c) {
             Box(c, kDark, RGB(192, 224, 240), 1, 2, 15, 14);
             // No helper draws polygons, so pen and brush are set here, both green to give the
             // hill no visible outline.
             c.Pen = {kGreen, 1, psSolid, pmCopy};
             c.Brush = {kGreen, bsSolid};
             const std::array<TPoint, 3> hill = {TPoint{2, 13}, TPoint{7, 6}, TPoint{12, 13}};
             c.Polygon(hill);
             Dot(c, RGB(255, 208, 0), 10, 3, 4);
         }},
        {"PM_SNAP_RULER",
         [](TCanvas& c) {
             RulerBand(c, 9);
             // The box ends at y = 9, where the band starts, so it appears to sit on the ruler.
             Box(c, kDark, clInfoBk, 3, 2, 13, 9);
         }},
        {"PM_SHOW_DP",
         [](TCanvas& c) {
             Line(c, kGreen, 4, 0, 4, 16, psDot);
             Line(c, kGreen, 11, 0, 11, 16, psDot);
         }},
        {"PM_SHOW_VT",
         [](TCanvas& c) {
             Line(c, kRed, 4, 1, 4, 15);
             Line(c, kBlue, 11, 1, 11, 15);
         }},
        {"PM_ENABLE_VT_MOVE",
         [](TCanvas& c) {
             Line(c, kRed, 8, 1, 8, 15);
             Line(c, clBlack, 2, 8, 14, 8);
             Line(c, clBlack, 2, 8, 5, 5);
             Line(c, clBlack, 2, 8, 5, 11);
             Line(c, clBlack, 14, 8, 11, 5);
             Line(c, clBlack, 14, 8, 11, 11);
         }},
        {"PM_SHOW_VT_ARROW",
         [](TCanvas& c) {
             Line(c, kRed, 3, 1, 3, 15);
             Line(c, clBlack, 5, 8, 14, 8);
             Line(c, clBlack, 14, 8, 10, 4);
             Line(c, clBlack, 14, 8, 10, 12);
         }},
        {"PM_SHOW_VT_REL_ANGLE",
         [](TCanvas& c) {
             Line(c, kRed, 14, 1, 14, 15);
             Angle(c, clBlack, 1, 13);
             Line(c, clBlack, 1, 3, 1, 7);
         }},
        {"PM_SHOW_CYLINDER_NUMBER",
         [](TCanvas& c) {
             Box(c, kDark, clInfoBk, 2, 2, 14, 14);
             // A figure 1 made of three strokes: flag, stem and foot.
             Line(c, clBlack, 6, 5, 8, 4);
             Line(c, clBlack, 8, 4, 8, 12);
             Line(c, clBlack, 6, 11, 11, 11);
         }},
        {"PM_SHOW_RPT", [](TCanvas& c) { Dot(c, clWhite, 4, 4, 9); }},
        {"PM_HIDE_RPT",
         [](TCanvas& c) {
             // The same circle as PM_SHOW_RPT, whose Dot at 4 with size 9 also ends at 13, but
             // dotted, grey and unfilled.
             c.Pen = {0x909090, 1, psDot, pmCopy};
             c.Brush = {clWhite, bsClear};
             c.Ellipse(4, 4, 13, 13);
         }},
        {"PM_DELETE_RPT",
         [](TCanvas& c) {
             Dot(c, clWhite, 2, 2, 9);
             // The cross is 2 wide, so it cannot go through Line.
             c.Pen = {kRed, 2, psSolid, pmCopy};
             c.MoveTo(8, 8);
             c.LineTo(15, 15);
             c.MoveTo(15, 8);
             c.LineTo(8, 15);
         }},
        {"PM_SHOW_RULER_VALUE",
         [](TCanvas& c) {
             RulerBand(c, 9);
             Dot(c, clWhite, 5, 1);
         }},
        {"PM_SHOW_ABS_ANGLE", [](TCanvas& c) { Angle(c, clBlack, 2, 13); }},
        {"PM_SHOW_REL_ANGLE",
         [](TCanvas& c) {
             Angle(c, clBlack, 3, 13);
             Line(c, kBlue, 1, 3, 1, 14);
             Line(c, kBlue, 15, 3, 15, 14);
         }},
        {"PM_SHOW_RPT_REMARK",
         [](TCanvas& c) {
             Box(c, kDark, clInfoBk, 1, 2, 15, 14);
             // Text lines at y = 5, 8 and 11, the last one cut short at x = 9 like the end of a
             // paragraph.
             for (int y = 5; y <= 11; y += 3) Line(c, clBlack, 3, y, y == 11 ? 9 : 13, y);
         }},
        {"PM_SHOW_RPT_AXIS_VALUE",
         [](TCanvas& c) {
             Line(c, clBlack, 3, 0, 3, 16);
             for (int y = 2; y < 16; y += 4) Line(c, clBlack, 1, y, 3, y);
             Dot(c, clWhite, 7, 5);
         }},
        {"PM_COLOR",
         [](TCanvas& c) {
             Box(c, kDark, kRed, 1, 1, 8, 8);
             Box(c, kDark, kGreen, 8, 1, 15, 8);
             Box(c, kDark, kBlue, 1, 8, 8, 15);
             Box(c, kDark, RGB(255, 208, 0), 8, 8, 15, 15);
         }},
        {"PM_SHOW_RPT_COLOR_AS_AXIS",
         [](TCanvas& c) {
             // The axis and dot of PM_SHOW_RPT_AXIS_VALUE, at the same places, now sharing one
             // colour.
             Line(c, kRed, 3, 0, 3, 16);
             for (int y = 2; y < 16; y += 4) Line(c, kRed, 1, y, 3, y);
             Dot(c, kRed, 7, 5);
         }},
    }};
    return defs;
}

// The background must be laid down before the glyph is drawn, as pixels the glyph leaves alone are
// see-through only by having the key colour.
TBitmap Draw(const TDraw& draw) {
    TBitmap b(16, 16, kSeeThrough);
    b.Transparent = true;
    b.TransparentColor = kSeeThrough;
    draw(b.Canvas());
    return b;
}

}  // namespace

// The index has to be within 0 .. RulerMenuPictureCount - 1; it is not checked. The view points at
// a string literal and stays valid for the whole run.
std::string_view RulerMenuPictureName(int index) {
    return Definitions()[static_cast<std::size_t>(index)].name;
}

void RegisterRulerMenuPictures() {
    // The initialiser of a local static runs once, even with several threads calling, so later
    // calls cost nothing and register nothing. The returned true merely gives the static a value.
    static const bool done = [] {
        for (const auto& d : Definitions())
            if (!FindPicture(d.name)) RegisterPicture(d.name, Draw(d.draw));
        return true;
    }();
    (void)done;
}

}  // namespace vx
