/*
 * Paints the menu pictures from lines and boxes and caches them by name. BarMenuPicture looks a
 * name up and on a miss has Draw build the bitmap; Draw tests full names first, then composes the
 * remaining pictures from parts of the name, with Signal at the top and Mark in the lower right
 * corner. Line and Box start from a fresh pen on each call, so a drawing step does not inherit one
 * from the step before.
 */
#include "charts/tools/BarMenuPictures.h"

#include <array>
#include <map>
#include <string>

namespace vx::cscb {

namespace {

constexpr int kSize = 16;
constexpr TColor clInk = 0x404040;
constexpr TColor clBand = 0xE0B080;    // the selected stretch
constexpr TColor clScreen = 0x60A060;  // the visible stretch
constexpr TColor clAccent = 0x2060D0;

void Line(TCanvas& c, int x1, int y1, int x2, int y2, TColor color) {
    c.Pen = TPen{};
    c.Pen.Color = color;
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

void Box(TCanvas& c, int l, int t, int r, int b, TColor pen, TColor fill) {
    c.Pen = TPen{};
    c.Pen.Color = pen;
    c.Brush.Style = bsSolid;
    c.Brush.Color = fill;
    c.Rectangle(l, t, r, b);
}

// A small signal over a band: the selection (band) or the whole view (screen).
void Signal(TCanvas& c, bool band, int top = 2, int bottom = 14) {
    // top and bottom shape the band only; the wave keeps its points and is drawn afterwards so
    // that it lies over the band.
    if (band) Box(c, 5, top, 11, bottom, clBand, 0xF8E8D8);
    const std::array<TPoint, 6> wave = {TPoint{1, 9},  TPoint{4, 4},  TPoint{7, 11},
                                        TPoint{10, 5}, TPoint{12, 9}, TPoint{15, 6}};
    c.Pen = TPen{};
    c.Pen.Color = band ? clInk : clScreen;
    c.Polyline(wave);
}

// The corner mark of the copy (two pages), export (arrow), add (plus) and the formats.
void Mark(TCanvas& c, char kind) {
    switch (kind) {
        case 'C':
            // One step off white, because pure white is the transparent colour in Draw and the
            // page would have no fill.
            Box(c, 9, 8, 15, 15, clInk, clWhite - 0x010101);
            Box(c, 11, 10, 16, 16, clInk, 0xFAFAFA);
            break;
        case 'E':
            Line(c, 9, 12, 15, 12, clAccent);
            Line(c, 12, 9, 15, 12, clAccent);
            Line(c, 12, 15, 15, 12, clAccent);
            break;
        case 'A':
            Line(c, 12, 9, 12, 16, clAccent);
            Line(c, 9, 12, 16, 12, clAccent);
            break;
        // A cell is painted where x + y is even: (10, 10) is, (11, 10) is not, which gives 18 of
        // the 36 cells.
        case 'B':  // bitmap: a checker
            for (int y = 10; y < 16; ++y)
                for (int x = 10; x < 16; ++x)
                    if (((x + y) & 1) == 0) Box(c, x, y, x + 1, y + 1, clAccent, clAccent);
            break;
        case 'V':  // vector: a slanted line with its nodes
            Line(c, 10, 15, 15, 10, clAccent);
            Box(c, 9, 14, 12, 17, clAccent, clAccent);
            Box(c, 14, 9, 17, 12, clAccent, clAccent);
            break;
        case 'T':  // text: three rows
            for (int y : {10, 12, 14}) Line(c, 9, y, 16, y, clAccent);
            break;
        default:
            break;
    }
}

void Grid(TCanvas& c, bool minor, bool numbers) {
    Box(c, 1, 1, 15, 15, clInk, clWhite - 0x010101);
    // Major lines fall at x = 4, 9 and 14, minor ones at 2, 7 and 12, so the two sets never
    // coincide.
    for (int x = 4; x < 15; x += 5) Line(c, x, 2, x, 14, 0x909090);
    if (minor)
        for (int x = 2; x < 15; x += 5) Line(c, x, 2, x, 14, 0xD0C0C0);
    if (numbers) {
        Line(c, 4, 11, 9, 11, clAccent);
        Line(c, 4, 10, 4, 13, clAccent);
        Line(c, 9, 10, 9, 13, clAccent);
    }
}

TBitmap Draw(const std::string& name) {
    TBitmap b(kSize, kSize, clWhite);
    b.Transparent = true;
    b.TransparentColor = clWhite;
    TCanvas& c = b.Canvas();
    // A part matches anywhere in the name: "MGRID" is found in PM_SHOW_MGRID_INC but not in
    // PM_SHOW_GRID_INC.
    const auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    // Full names come before the parts because several contain them: PM_SELECT_SCREEN and
    // PM_PRINT_SELECT would otherwise end in the "_SELECT" branch with a plus mark.
    if (name == "PM_HOLLOW_CROSS") {
        Line(c, 8, 2, 8, 6, clInk);
        Line(c, 8, 10, 8, 14, clInk);
        Line(c, 2, 8, 6, 8, clInk);
        Line(c, 10, 8, 14, 8, clInk);
    } else if (name == "PM_VIEWFINDER") {
        Line(c, 8, 0, 8, 16, clInk);
        Line(c, 0, 8, 16, 8, clInk);
        Box(c, 6, 6, 11, 11, clAccent, clWhite - 0x010101);
    } else if (name == "PM_SELECT_ALL") {
        Box(c, 1, 2, 15, 14, clBand, 0xF8E8D8);
        Signal(c, false);
    } else if (name == "PM_SELECT_SCREEN") {
        Signal(c, true);
        Line(c, 5, 1, 5, 15, clInk);
        Line(c, 10, 1, 10, 15, clInk);
    } else if (name == "PM_DESELECT") {
        Signal(c, true);
        Line(c, 3, 3, 13, 13, 0x2020C0);
        Line(c, 13, 3, 3, 13, 0x2020C0);
    } else if (name == "PM_PRINT_SELECT") {
        Box(c, 4, 1, 12, 7, clInk, 0xFAFAFA);
        Box(c, 1, 6, 15, 13, clInk, 0xC8C8C8);
        Box(c, 4, 10, 12, 15, clInk, 0xFAFAFA);
    } else if (name == "PM_SETUP") {
        Box(c, 3, 3, 13, 13, clInk, 0xC0C0C0);
        Box(c, 6, 6, 10, 10, clInk, clWhite - 0x010101);
        for (const auto& [x, y] : std::array<std::pair<int, int>, 4>{
                 std::pair{7, 1}, std::pair{7, 13}, std::pair{1, 7}, std::pair{13, 7}})
            Box(c, x, y, x + 2, y + 2, clInk, clInk);
    } else if (name == "PM_GRID_STATIC") {
        Grid(c, false, false);
        Box(c, 6, 6, 10, 10, clAccent, clAccent);
    } else if (name == "PM_SHOW_GRID_INC" || name == "PM_SHOW_MGRID" ||
               name == "PM_SHOW_MGRID_INC") {
        Grid(c, has("MGRID"), has("_INC"));
    } else if (has("_SELECT") || has("_SCREEN")) {
        // The band stops at 9 to leave the lower part to the mark.
        Signal(c, has("SELECT"), 2, 9);
        // Later tests override earlier ones: a copy name with "_BMP" starts as 'C' and ends as
        // 'B', so the format mark replaces the two pages.
        char kind = has("COPY") ? 'C' : has("EXPORT") ? 'E' : 'A';
        if (has("_BMP")) kind = 'B';
        if (has("_EMF")) kind = 'V';
        if (has("_TXT")) kind = 'T';
        if (has("_REPORT") || has("_DATABASE") || has("_ETALON")) kind = 'A';
        Mark(c, kind);
        // The box sits at the lower left, beside the plus; its fill alone tells the three targets
        // apart.
        if (has("_DATABASE")) Box(c, 1, 11, 7, 16, clInk, 0xC0E0E0);
        if (has("_ETALON")) Box(c, 1, 11, 7, 16, clInk, 0x80D0F0);
        if (has("_REPORT")) Box(c, 1, 11, 7, 16, clInk, 0xFAFAFA);
    } else {
        return TBitmap();
    }
    return b;
}

}  // namespace

// name must not be null, as it becomes a std::string key. Map nodes do not move on insertion, so
// references handed out earlier stay valid while pictures are added. The empty bitmap of an
// unknown name is cached as well.
const TBitmap& BarMenuPicture(const char* name) {
    static std::map<std::string, TBitmap> pictures;
    auto it = pictures.find(name);
    if (it == pictures.end()) it = pictures.emplace(name, Draw(name)).first;
    return it->second;
}

}  // namespace vx::cscb
