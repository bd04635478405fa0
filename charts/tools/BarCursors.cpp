// The scroll bar's cursors 100-108, drawn here: a hand over the axis, magnifiers for the
// zoom gestures, the hollow cross and the hold marks of markers 1 and 2.
#include <mutex>

#include "charts/tools/BarChartMouse.h"
#include "toolkit/Cursors.h"
#include "toolkit/Pictures.h"

namespace vx {
namespace {

constexpr TColor kSeeThrough = clFuchsia;

TBitmap Blank() {
    TBitmap b(32, 32, kSeeThrough);
    b.Transparent = true;
    b.TransparentColor = kSeeThrough;
    return b;
}

void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color, int width = 1) {
    c.Pen = {color, width, psSolid, pmCopy};
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// A flat hand: palm and four fingers, with arrows left and right when it moves the axis.
TBitmap Hand(bool moving) {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.RoundRect(10, 14, 23, 27, 4, 4);
    for (int i = 0; i < 4; ++i) c.RoundRect(10 + i * 3, moving ? 9 : 6, 14 + i * 3, 16, 3, 3);
    c.RoundRect(6, 15, 11, 22, 3, 3);
    if (moving) {
        Line(c, 1, 4, 31, 4, clBlack);
        for (int i = 1; i <= 3; ++i) {
            Line(c, 1 + i, 4 - i, 1 + i, 5 + i, clBlack);
            Line(c, 30 - i, 4 - i, 30 - i, 5 + i, clBlack);
        }
    }
    return b;
}

TBitmap Magnifier(int sign) {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    c.Pen = {clBlack, 2, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    c.Ellipse(2, 2, 18, 18);
    Line(c, 16, 16, 24, 24, clBlack, 3);
    if (sign != 0) Line(c, 6, 10, 15, 10, clBlack, 2);
    if (sign > 0) Line(c, 10, 6, 10, 15, clBlack, 2);
    return b;
}

// A cross with a gap at its centre, black on a white rim.
TBitmap HollowCross() {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    for (const auto& [color, width] : {std::pair{clWhite, 3}, std::pair{clBlack, 1}}) {
        Line(c, 16, 2, 16, 12, color, width);
        Line(c, 16, 21, 16, 31, color, width);
        Line(c, 2, 16, 12, 16, color, width);
        Line(c, 21, 16, 31, 16, color, width);
    }
    return b;
}

// A vertical marker line with its number drawn in strokes.
TBitmap Hold(int number) {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    Line(c, 16, 0, 16, 32, clWhite, 3);
    Line(c, 16, 0, 16, 32, clBlack);
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.Brush = {clYellow, bsSolid};
    c.Rectangle(19, 2, 29, 14);
    if (number == 1) {
        Line(c, 24, 4, 24, 12, clBlack);
        Line(c, 22, 6, 24, 4, clBlack);
    } else {
        Line(c, 21, 5, 26, 5, clBlack);
        Line(c, 26, 5, 26, 8, clBlack);
        Line(c, 26, 8, 21, 11, clBlack);
        Line(c, 21, 11, 27, 11, clBlack);
    }
    return b;
}

void Register(TCursor number, const char* name, TBitmap picture, TPoint hot) {
    picture.Canvas().Backend().Flush();
    RegisterPicture(name, picture, hot);
    RegisterScreenCursor(number, name);
}

}  // namespace

void RegisterBarCursors() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register(crHandAxis, "HAND_AXIS", Hand(false), {16, 16});
        Register(crHandAxisMove, "HAND_AXIS_MOVE", Hand(true), {16, 16});
        Register(crZoomAxisStart, "ZOOM_AXIS_START", Magnifier(0), {10, 10});
        Register(crZoomAxisIn, "ZOOM_AXIS_IN", Magnifier(1), {10, 10});
        Register(crZoomAxisOut, "ZOOM_AXIS_OUT", Magnifier(-1), {10, 10});
        Register(crHollowCross, "HOLLOW_CROSS", HollowCross(), {16, 16});
        Register(crHollowNone, "NONE", Blank(), {16, 16});
        Register(crHold1, "HOLD1", Hold(1), {16, 16});
        Register(crHold2, "HOLD2", Hold(2), {16, 16});
    });
}

}  // namespace vx
