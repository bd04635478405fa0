/*
 * Paints small glyphs in code and files them by name in the picture registry. Shape helpers draw
 * on a canvas they are given, and the functions that return a bitmap start from Blank, so whatever
 * they leave untouched stays see-through. One wraps a single glyph, while TwoGlyphs adds a greyed
 * copy to its right. CataloguePicture triggers the registration itself, so a lookup needs no
 * earlier set-up call.
 */
#include "catalogue/widgets/CataloguePictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "toolkit/Pictures.h"

namespace vx {

namespace {

// DrawPicture takes the see-through colour from the bottom-left pixel, so a glyph must leave that
// pixel in this colour.
constexpr TColor kKey = 0xFF00FF;  // see-through background

TBitmap Blank(int w = 16, int h = 16) {
    return TBitmap(w, h, kKey);
}

void Box(TCanvas& c, TRect r, TColor pen, TColor fill) {
    c.Pen = {pen, 1, psSolid, pmCopy};
    c.Brush = {fill, bsSolid};
    c.Rectangle(r);
}

void Poly(TCanvas& c, std::initializer_list<TPoint> pts, TColor pen, TColor fill) {
    c.Pen = {pen, 1, psSolid, pmCopy};
    c.Brush = {fill, bsSolid};
    const std::vector<TPoint> v(pts);
    c.Polygon(v);
}

void Plus(TCanvas& c, int x, int y, TColor color) {
    c.Brush = {color, bsSolid};
    // Two bars of 7 x 3 and 3 x 7 pixels centred on (x, y), with right and bottom edges excluded:
    // at (11, 10) the flat bar covers columns 8..14 and rows 9..11.
    c.FillRect({x - 3, y - 1, x + 4, y + 2});
    c.FillRect({x - 1, y - 3, x + 2, y + 4});
}

void Cross(TCanvas& c, int x, int y, TColor color) {
    c.Pen = {color, 2, psSolid, pmCopy};
    c.MoveTo(x - 3, y - 3);
    c.LineTo(x + 4, y + 4);
    c.MoveTo(x + 3, y - 3);
    c.LineTo(x - 4, y + 4);
}

// A base shape: callers draw their mark over it afterwards, and the reverse order would hide the
// mark.
void Folder(TCanvas& c) {
    Poly(c, {{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}, 0x1F6FA0, 0x60D0F8);
}

void Gauge(TCanvas& c) {
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {0xF0F0F0, bsSolid};
    c.Ellipse(1, 2, 14, 15);
    c.Pen = {0x0000C0, 1, psSolid, pmCopy};
    c.MoveTo(7, 9);
    c.LineTo(11, 5);
}

TBitmap Gear() {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    // Eight teeth, 45 degrees apart on a radius of 6. For k = 1 both offsets are 4.24, rounded to
    // 4, so the tooth is centred on (12, 12). Rounding instead of truncating keeps a product just
    // short of 6 from slipping to 5. The disc drawn next covers the teeth's inner parts.
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        const int x = 8 + static_cast<int>(std::lround(6 * std::cos(a)));
        const int y = 8 + static_cast<int>(std::lround(6 * std::sin(a)));
        c.Brush = {0x505050, bsSolid};
        c.FillRect({x - 1, y - 1, x + 2, y + 2});
    }
    c.Pen = {0x505050, 1, psSolid, pmCopy};
    c.Brush = {0xA0A0A0, bsSolid};
    c.Ellipse(3, 3, 14, 14);
    // The hub is filled with the key colour, which DrawPicture skips, so whatever lies behind the
    // gear shows through the hole.
    c.Brush = {kKey, bsSolid};
    c.Ellipse(6, 6, 11, 11);
    return b;
}

TBitmap DefaultPage() {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    Poly(c, {{3, 1}, {10, 1}, {13, 4}, {13, 14}, {3, 14}}, 0x606060, clWhite);
    c.Pen = {0x00A000, 2, psSolid, pmCopy};
    c.MoveTo(5, 8);
    c.LineTo(7, 11);
    c.LineTo(11, 5);
    return b;
}

TBitmap CheckBox(bool ticked) {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    // Both states share this box, so switching pictures changes nothing but the tick.
    Box(c, {2, 2, 15, 15}, 0x7F4F1C, clWhite);
    if (ticked) {
        c.Pen = {0x000000, 2, psSolid, pmCopy};
        c.MoveTo(5, 8);
        c.LineTo(7, 11);
        c.LineTo(12, 5);
    }
    return b;
}

// The two outlines mirror each other about y = 8: the tip at 2 becomes 14 and the shoulders at 9
// become 7.
TBitmap Arrow(bool up) {
    TBitmap b = Blank();
    TCanvas& c = b.Canvas();
    if (up)
        Poly(c, {{8, 2}, {14, 9}, {10, 9}, {10, 14}, {6, 14}, {6, 9}, {2, 9}}, 0x206020, 0x40C040);
    else
        Poly(c, {{8, 14}, {14, 7}, {10, 7}, {10, 2}, {6, 2}, {6, 7}, {2, 7}}, 0x206020, 0x40C040);
    return b;
}

// The glyph and its disabled look side by side.
TBitmap TwoGlyphs(const std::function<void(TCanvas&)>& draw) {
    // The glyph is drawn on a bitmap of its own, so the callback works in plain 16 x 16
    // coordinates and cannot spill into the disabled half.
    TBitmap one = Blank();
    draw(one.Canvas());
    TBitmap b = Blank(32, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const TColor p = one.Pixel(x, y);
            b.SetPixel(x, y, p);
            // The right half already holds the key colour from Blank. Greying a key pixel would
            // give (255 + 0 + 255) / 3 + 40 = 210, a visible grey background.
            if (p == kKey) continue;
            // The same greying as DrawPicture uses for a disabled picture: the green 0x00A000 has
            // a sum of 160, which gives 53 + 40 = 93. The result has three equal parts, so it can
            // never match the key colour.
            const int g = std::min((GetRValue(p) + GetGValue(p) + GetBValue(p)) / 3 + 40, 248);
            b.SetPixel(16 + x, y,
                       RGB(static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g),
                           static_cast<std::uint8_t>(g)));
        }
    }
    return b;
}

// For glyphs that need no disabled look: the result is 16 wide, not 32.
TBitmap One(const std::function<void(TCanvas&)>& draw) {
    TBitmap b = Blank();
    draw(b.Canvas());
    return b;
}

}  // namespace

void RegisterCataloguePictures() {
    // The initialiser of a static local runs once, even if several threads arrive together, so no
    // name is registered twice from here.
    static const bool done = [] {
        RegisterPicture(kPmSensorSetup, Gear());
        RegisterPicture(kPmOptionDefault, DefaultPage());
        RegisterPicture(kPmSensorCheck, CheckBox(true));
        RegisterPicture(kPmSensorUncheck, CheckBox(false));
        RegisterPicture("SBOX_ADD_CTGR", One([](TCanvas& c) {
                            Folder(c);
                            Plus(c, 11, 10, 0x00A000);
                        }));
        RegisterPicture("SBOX_DEL_CTGR", TwoGlyphs([](TCanvas& c) {
                            Folder(c);
                            Cross(c, 11, 10, 0x0000D0);
                        }));
        RegisterPicture("SBOX_MOVE_UP", Arrow(true));
        RegisterPicture("SBOX_MOVE_DOWN", Arrow(false));
        RegisterPicture("SBOX_OPEN", One([](TCanvas& c) {
                            Folder(c);
                            // The lighter front flap overlaps the folder's lower part, which makes
                            // it look open.
                            Poly(c, {{3, 8}, {15, 8}, {13, 13}, {1, 13}}, 0x1F6FA0, 0x90E0FF);
                        }));
        RegisterPicture("SBOX_ADD_ITEM", TwoGlyphs([](TCanvas& c) {
                            Gauge(c);
                            Plus(c, 11, 11, 0x00A000);
                        }));
        RegisterPicture("SBOX_DEL_ITEM", TwoGlyphs([](TCanvas& c) {
                            Gauge(c);
                            Cross(c, 11, 11, 0x0000D0);
                        }));
        RegisterPicture("SBOX_LOAD", TwoGlyphs([](TCanvas& c) {
                            Folder(c);
                            Poly(c, {{8, 15}, {12, 11}, {4, 11}}, 0x206020, 0x40C040);
                        }));
        RegisterPicture("SBOX_SAVE", TwoGlyphs([](TCanvas& c) {
                            Box(c, {2, 2, 14, 14}, 0x603010, 0xC08040);
                            // The label and the shutter lie within the body's outline, so they
                            // have to be painted after it.
                            Box(c, {4, 2, 12, 7}, 0x603010, clWhite);
                            Box(c, {5, 9, 11, 14}, 0x603010, 0x404040);
                        }));
        RegisterPicture("SBOX_RESTORE", TwoGlyphs([](TCanvas& c) {
                            c.Pen = {0x0060C0, 2, psSolid, pmCopy};
                            c.Brush = {kKey, bsClear};
                            c.Arc(2, 2, 14, 14, 14, 8, 8, 2);
                            Poly(c, {{1, 6}, {6, 6}, {3, 10}}, 0x0060C0, 0x0060C0);
                        }));
        return true;
    }();
    (void)done;
}

TBitmap CataloguePicture(const char* name) {
    RegisterCataloguePictures();
    const TNamedPicture* p = FindPicture(name);
    // Returned by value, so the caller holds a bitmap of its own. An unknown name gives an empty
    // one, which DrawPicture ignores.
    return p ? p->Picture : TBitmap{};
}

}  // namespace vx
