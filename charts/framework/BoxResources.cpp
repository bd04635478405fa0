/*
 * Draws the box tools' cursors and menu pictures in code and registers them under their resource
 * names. Each drawing starts from a blank bitmap filled with the see-through colour, and whatever
 * is not painted over stays transparent. Cursors are registered once per run. The menu pictures go
 * into one shared list that the item builder reads by index, so InitBoxMenuBitmaps has to run
 * before the first item with a picture is added.
 */
#include "charts/framework/BoxResources.h"

#include <array>
#include <memory>
#include <vector>

#include "charts/framework/BoxTypes.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/Cursors.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// Fills the background of each bitmap and is also its transparent colour, so a picture must not
// use it for parts meant to be seen.
constexpr TColor kSeeThrough = 0xFF00FF;

TBitmap Blank(int size) {
    TBitmap b(size, size, kSeeThrough);
    b.Transparent = true;
    b.TransparentColor = kSeeThrough;
    return b;
}

// A line drawn black with a white rim, so a cursor shows on any background.
void RimLine(TCanvas& c, TPoint a, TPoint b) {
    // Only the white rim is drawn here. The callers lay a 1-pixel black line over this 3-pixel
    // one, which leaves a pixel of white on each side.
    c.Pen = {clWhite, 3, psSolid, pmCopy};
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
}

void Arrowhead(TCanvas& c, TPoint tip, int dx, int dy) {
    // dx, dy: the unit direction the head points to.
    const int s = 4;
    // The two rear corners lie s back from the tip and s to either side. For the tip (16, 28)
    // pointing down (0, 1) they are (12, 24) and (20, 24); for a diagonal (1, 1) at (25, 25) they
    // are (17, 25) and (25, 17).
    const TPoint p[3] = {tip,
                         {tip.X - dx * s - dy * s, tip.Y - dy * s + dx * s},
                         {tip.X - dx * s + dy * s, tip.Y - dy * s - dx * s}};
    c.Pen = {clWhite, 1, psSolid, pmCopy};
    c.Brush = {clBlack, bsSolid};
    c.Polygon(p);
}

// A double arrow from a to b (directions by the signs of the difference).
TBitmap DoubleArrow(TPoint a, TPoint b) {
    TBitmap bmp = Blank(32);
    TCanvas& c = bmp.Canvas();
    RimLine(c, a, b);
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
    // Each difference becomes -1, 0 or 1: from (7, 25) to (25, 7) gives dx = 1 and dy = -1. The
    // head at a takes the opposite direction.
    const int dx = (b.X > a.X) - (b.X < a.X);
    const int dy = (b.Y > a.Y) - (b.Y < a.Y);
    Arrowhead(c, b, dx, dy);
    Arrowhead(c, a, -dx, -dy);
    return bmp;
}

TBitmap MoveCursor(bool withRing) {
    TBitmap bmp = Blank(32);
    TCanvas& c = bmp.Canvas();
    // Both rims go down before either black line; otherwise the second rim would cut a white gap
    // into the first line where they cross.
    RimLine(c, {16, 5}, {16, 28});
    RimLine(c, {5, 16}, {28, 16});
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.MoveTo(16, 5);
    c.LineTo(16, 28);
    c.MoveTo(5, 16);
    c.LineTo(28, 16);
    Arrowhead(c, {16, 4}, 0, -1);
    Arrowhead(c, {16, 28}, 0, 1);
    Arrowhead(c, {4, 16}, -1, 0);
    Arrowhead(c, {28, 16}, 1, 0);
    if (withRing) {
        c.Pen = {clBlack, 1, psSolid, pmCopy};
        // A clear brush leaves the crossing lines visible inside the ring.
        c.Brush = {clWhite, bsClear};
        c.Ellipse(11, 11, 22, 22);
    }
    return bmp;
}

TBitmap GoCursor(bool next) {
    TBitmap bmp = Blank(32);
    TCanvas& c = bmp.Canvas();
    // The tip's x, 24 or 8, is also the hot spot that RegisterBoxCursors gives this cursor; change
    // the two together.
    const std::array<TPoint, 3> tri = next
                                          ? std::array<TPoint, 3>{TPoint{9, 6}, {24, 16}, {9, 26}}
                                          : std::array<TPoint, 3>{TPoint{23, 6}, {8, 16}, {23, 26}};
    c.Pen = {clWhite, 1, psSolid, pmCopy};
    c.Brush = {clBlack, bsSolid};
    c.Polygon(tri);
    return bmp;
}

void RegisterCursor(TCursor number, std::string_view name, TBitmap picture, TPoint hotSpot) {
    RegisterPicture(name, picture, hotSpot);
    RegisterScreenCursor(number, name);
}

// ---- Menu pictures (16 x 16) ----

TBitmap Lock(TColor body) {
    TBitmap b = Blank(16);
    TCanvas& c = b.Canvas();
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsClear};
    c.Rectangle(5, 2, 11, 9);
    // Drawn after the shackle, so that the body covers its lower end.
    c.Brush = {body, bsSolid};
    c.Rectangle(3, 7, 13, 15);
    return b;
}

TBitmap Edge(TEdgeSnap side, TColor color) {
    TBitmap b = Blank(16);
    TCanvas& c = b.Canvas();
    c.Pen = {0x808080, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsClear};
    c.Rectangle(1, 1, 15, 15);
    c.Brush = {color, bsSolid};
    c.Pen = {color, 1, psSolid, pmCopy};
    switch (side) {
        case esLeft:
            c.Rectangle(1, 5, 7, 11);
            break;
        case esTop:
            c.Rectangle(5, 1, 11, 7);
            break;
        case esRight:
            c.Rectangle(9, 5, 15, 11);
            break;
        default:
            c.Rectangle(5, 9, 11, 15);
            break;
    }
    return b;
}

TBitmap Framed(TColor outer, TColor inner, int inset) {
    TBitmap b = Blank(16);
    TCanvas& c = b.Canvas();
    c.Pen = {outer, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsClear};
    c.Rectangle(0, 0, 16, 16);
    c.Brush = {inner, bsSolid};
    c.Pen = {inner, 1, psSolid, pmCopy};
    c.Rectangle(inset, inset, 16 - inset, 16 - inset);
    return b;
}

TBitmap Crossed() {
    TBitmap b = Framed(0x808080, 0xE0E0E0, 3);
    TCanvas& c = b.Canvas();
    c.Pen = {0x0000C0, 2, psSolid, pmCopy};
    c.MoveTo(2, 2);
    c.LineTo(14, 14);
    c.MoveTo(14, 2);
    c.LineTo(2, 14);
    return b;
}

TBitmap Gear() {
    TBitmap b = Blank(16);
    TCanvas& c = b.Canvas();
    c.Pen = {0x404040, 1, psSolid, pmCopy};
    c.Brush = {0xA0A0A0, bsSolid};
    c.Ellipse(2, 2, 14, 14);
    // Painting in the see-through colour punches the hole; the pen still gives it a dark outline.
    c.Brush = {kSeeThrough, bsSolid};
    c.Ellipse(6, 6, 10, 10);
    return b;
}

struct TMenuPictures {
    std::vector<TBitmap> items;
};

TMenuPictures& Pictures() {
    static TMenuPictures p;
    return p;
}

}  // namespace

void RegisterBoxCursors() {
    // The initializer of a local static runs once, so each box tool's constructor can call this
    // without registering anything twice.
    static const bool done = [] {
        RegisterCursor(crBoxMove, "MOVE", MoveCursor(false), {16, 16});
        RegisterCursor(crBoxSizeNS, "SIZE_NS", DoubleArrow({16, 4}, {16, 28}), {16, 16});
        RegisterCursor(crBoxSizeNESW, "SIZE_NESW", DoubleArrow({7, 25}, {25, 7}), {16, 16});
        RegisterCursor(crBoxSizeWE, "SIZE_WE", DoubleArrow({4, 16}, {28, 16}), {16, 16});
        RegisterCursor(crBoxSizeNWSE, "SIZE_NWSE", DoubleArrow({7, 7}, {25, 25}), {16, 16});
        RegisterCursor(crBoxMoveRefPt, "MOVE_REF_PT", MoveCursor(true), {16, 16});
        RegisterCursor(crBoxGoPrev, "GO_PREV", GoCursor(false), {8, 16});
        RegisterCursor(crBoxGoNext, "GO_NEXT", GoCursor(true), {24, 16});
        return true;
    }();
    (void)done;
}

void InitBoxMenuBitmaps() {
    auto& items = Pictures().items;
    if (!items.empty()) return;
    static constexpr std::string_view names[BoxMenuBitmapCount] = {
        "PM_LOCK_MOVE",   "PM_LOCK_SIZE",   "PM_HIDE_BLOCK",   "PM_ANCHOR_AUTO",
        "PM_ANCHOR_LEFT", "PM_ANCHOR_TOP",  "PM_ANCHOR_RIGHT", "PM_ANCHOR_BOTTOM",
        "PM_SNAP_BOUNDS", "PM_SNAP_CHRECT", "PM_SNAP_RECT",    "PM_BLOCK_SETUP"};
    // The order has to match both names and TBoxMenuBitmap: entry i is registered under names[i],
    // and callers look it up by its enum value.
    items = {Lock(0x3090E0),
             Lock(0x40A040),
             Crossed(),
             Framed(0x808080, 0x30A0F0, 5),
             Edge(esLeft, 0xC06000),
             Edge(esTop, 0xC06000),
             Edge(esRight, 0xC06000),
             Edge(esBottom, 0xC06000),
             Framed(0x000000, 0xF0C080, 2),
             Framed(0xC06000, 0xF0E0C0, 3),
             Framed(0x00A000, 0xC0F0C0, 3),
             Gear()};
    for (int i = 0; i < BoxMenuBitmapCount; ++i) RegisterPicture(names[i], items[i]);
}

const TBitmap& BoxMenuBitmap(int index) {
    static const TBitmap empty;
    const auto& items = Pictures().items;
    // Before InitBoxMenuBitmaps the list is empty, so every index gives the empty picture.
    if (index < 0 || index >= static_cast<int>(items.size())) return empty;
    return items[index];
}

TMenuItemPainter& BoxMenuPainter() {
    // One painter serves all items and lives until the program ends, so the pointers stored in the
    // items stay valid.
    static TMenuPainterEx painter(24);
    return painter;
}

TMenuItem& AddBoxMenuItem(TMenuItem& parent, std::string_view prefix, std::string_view suffix,
                          std::string_view caption, std::string_view hint, int bitmap,
                          TMenuItem::TClickHandler onClick) {
    TMenuItem& item = parent.Add(caption, std::move(onClick));
    item.Name = std::string(prefix) + std::string(suffix);
    item.Hint = hint;
    item.Painter = &BoxMenuPainter();
    if (bitmap >= 0) item.SetBitmap(BoxMenuBitmap(bitmap));
    return item;
}

}  // namespace vx
