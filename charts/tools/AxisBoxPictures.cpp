// The pictures of the box popup's own items ("PM_SHOW_MAX" ... "PM_SNAP_AXIS"), drawn
// here with the boxes' own row symbols where there is one, 16 x 16, transparent.
#include <array>

#include "charts/tools/AxisBoxPopupMenu.h"
#include "charts/tools/AxisBoxRows.h"
#include "toolkit/Pictures.h"

namespace vx::axisbox {

namespace {

// Blank fills the picture with this colour and names it as the transparent one, so it must differ
// from the inks drawn on top; a pixel painted in it would disappear.
constexpr TColor kSee = clFuchsia;
const TColor kInk = RGB(40, 40, 90);

TBitmap Blank() {
    TBitmap b(16, 16, kSee);
    b.Transparent = true;
    b.TransparentColor = kSee;
    return b;
}

// The negative height asks for px as character height, not cell height. The clear brush leaves
// what lies behind the glyph, so the "1" of PM_SHOW_NUMBER stands on its tinted cell.
void Letter(TCanvas& c, const char* text, int x, int y, int px, bool bold = false) {
    TFont f;
    f.Name = "Arial";
    f.Style = bold ? fsBold : 0;
    f.Color = kInk;
    f.SetHeight(-px);
    c.Font = f;
    c.Brush = {kSee, bsClear};
    c.TextOut(x, y, text);
}

// Joins the points in the order given. At least one is needed, because the first is read without a
// check.
void Stroke(TCanvas& c, std::initializer_list<TPoint> points) {
    c.Pen = {kInk, 1, psSolid, pmCopy};
    const TPoint* p = points.begin();
    c.MoveTo(p->X, p->Y);
    for (++p; p != points.end(); ++p) c.LineTo(p->X, p->Y);
}

}  // namespace

void RegisterBoxMenuPictures() {
    // The static initialiser runs the drawing on the first call and skips it afterwards, so a menu
    // that is built again finds its pictures still registered.
    static const bool done = [] {
        const auto reg = [](const char* name, TBitmap b) {
            // Flushed while b still owns the canvas, since the next line moves the bitmap away.
            b.Canvas().Backend().Flush();
            RegisterPicture(name, std::move(b));
        };
        // Set by hand, not by RowScaleOf, which would pair S 2.2 with a row height of 22. With R
        // 14 the arrows span y 1 to 15, and Round(13.2) made even is a width of 14.
        TRowScale sc;
        sc.S = 2.2;
        sc.R = 14;
        sc.TextOffset = -3;
        // The order must follow TSignalOption, since k is cast to it below.
        const char* signal[7] = {"PM_SHOW_MAX",  "PM_SHOW_MIN",  "PM_SHOW_CONST", "PM_SHOW_VARIA",
                                 "PM_SHOW_FREQ", "PM_SHOW_DUTY", "PM_SHOW_TIMP"};
        for (int k = 0; k < 7; ++k) {
            TBitmap b = Blank();
            DrawSignalSymbol(b.Canvas(), static_cast<TSignalOption>(k), 2, 1, sc, kInk, kInk);
            reg(signal[k], std::move(b));
        }
        for (int level = 0; level < 2; ++level) {
            TBitmap b = Blank();
            // y grows downwards: level 0 runs from 12 up to 3 for a raised pulse, level 1 swaps
            // the two for a dip.
            const int hi = level == 0 ? 3 : 12, lo = level == 0 ? 12 : 3;
            Stroke(b.Canvas(), {{0, lo}, {4, lo}, {4, hi}, {8, hi}, {8, lo}, {15, lo}});
            reg(level == 0 ? "PM_SHOW_IMPH" : "PM_SHOW_IMPL", std::move(b));
        }
        // S stays under 2, so DrawMarkerSymbol builds the digits from strokes and needs no font
        // here.
        TRowScale ms;
        ms.S = 1.8;
        ms.R = 15;
        const char* markers[3] = {"PM_SHOW_M1", "PM_SHOW_M2", "PM_SHOW_M1M2"};
        for (int k = 0; k < 3; ++k) {
            TBitmap b = Blank();
            TCanvas& c = b.Canvas();
            // DrawMarkerSymbol sets no colours itself, so pen and brush must be ready before the
            // call.
            c.Pen = {kInk, 1, psSolid, pmCopy};
            c.Brush = {kInk, bsSolid};
            DrawMarkerSymbol(c, k, 2, 1, ms);
            reg(markers[k], std::move(b));
        }
        {
            TBitmap b = Blank();
            b.Canvas().Brush = {RGB(200, 200, 220), bsSolid};
            b.Canvas().FillRect({1, 2, 9, 14});
            Letter(b.Canvas(), "1", 2, 1, 11);
            reg("PM_SHOW_NUMBER", std::move(b));
        }
        {
            TBitmap b = Blank();
            Letter(b.Canvas(), "Aa", 0, 1, 11);
            reg("PM_SHOW_CAPTION", std::move(b));
        }
        {
            TBitmap b = Blank();
            Letter(b.Canvas(), "T", 1, 0, 10, true);
            Stroke(b.Canvas(), {{1, 13}, {14, 13}});
            Stroke(b.Canvas(), {{11, 11}, {14, 13}, {11, 15}});
            reg("PM_ALIGNMENT_HR", std::move(b));
        }
        {
            TBitmap b = Blank();
            Letter(b.Canvas(), "T", 6, 0, 10, true);
            Stroke(b.Canvas(), {{2, 14}, {2, 1}});
            Stroke(b.Canvas(), {{0, 4}, {2, 1}, {4, 4}});
            reg("PM_ALIGNMENT_VR", std::move(b));
        }
        {
            TBitmap b = Blank();
            Stroke(b.Canvas(), {{3, 0}, {3, 15}});
            b.Canvas().Brush = {kInk, bsClear};
            b.Canvas().Pen = {kInk, 1, psSolid, pmCopy};
            b.Canvas().Rectangle(6, 4, 15, 11);
            Stroke(b.Canvas(), {{3, 7}, {6, 7}});
            reg("PM_SNAP_AXIS", std::move(b));
        }
        return true;
    }();
    (void)done;
}

}  // namespace vx::axisbox
