// Pixel results of the canvas primitives: the conventions the system's drawing relies on.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

#include "ToolkitTestUtil.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/LineRaster.h"

namespace vx {
namespace {

using test::CountPixels;
using test::PaintedBounds;
using test::SaveForReview;

// Which pixels of a row are not white, as a string of '#' and '.'.
std::string Row(const TBitmap& b, int y, int x0, int x1) {
    // Both ends count, so the text has x1 - x0 + 1 characters: Row(b, 5, 8, 21) gives 14. A pixel
    // of another colour than white is '#', so this tells where something was painted and not in
    // which colour.
    std::string s;
    for (int x = x0; x <= x1; ++x) s += b.Pixel(x, y) == clWhite ? '.' : '#';
    return s;
}

TEST(CanvasLines, LastPixelIsNotDrawnInEveryDirection) {
    struct Case {
        TPoint a, b;
        TPoint lastDrawn, notDrawn;
    };
    const Case cases[] = {
        {{10, 5}, {20, 5}, {19, 5}, {20, 5}},      // right
        {{20, 8}, {10, 8}, {11, 8}, {10, 8}},      // left
        {{5, 10}, {5, 20}, {5, 19}, {5, 20}},      // down
        {{7, 20}, {7, 10}, {7, 11}, {7, 10}},      // up
        {{10, 10}, {20, 20}, {19, 19}, {20, 20}},  // diagonal
        {{30, 30}, {20, 20}, {21, 21}, {20, 20}},  // diagonal back
    };
    for (const Case& c : cases) {
        // A new bitmap for each case, so that the pixel count further down sees one line alone.
        TBitmap b(40, 40);
        b.Canvas().Pen.Color = clBlack;
        b.Canvas().MoveTo(c.a.X, c.a.Y);
        b.Canvas().LineTo(c.b.X, c.b.Y);
        EXPECT_EQ(b.Pixel(c.a.X, c.a.Y), clBlack);
        EXPECT_EQ(b.Pixel(c.lastDrawn.X, c.lastDrawn.Y), clBlack);
        EXPECT_EQ(b.Pixel(c.notDrawn.X, c.notDrawn.Y), clWhite)
            << "line to " << c.b.X << "," << c.b.Y;
        // One pixel is lit for each step along the longer axis and the end is left out: (10,10) to
        // (20,20) gives 10 pixels, not 11 and not the 14 of the slanted distance.
        const int length = std::max(std::abs(c.b.X - c.a.X), std::abs(c.b.Y - c.a.Y));
        EXPECT_EQ(CountPixels(b, clBlack), length);
        // The pen stands on the end point although that pixel is still white. A following LineTo
        // starts there and lights it, which is how joined lines avoid a gap.
        EXPECT_EQ(b.Canvas().PenPos(), c.b);
    }
}

TEST(CanvasLines, HorizontalLineProbe) {
    TBitmap b(32, 12);
    b.Canvas().Pen.Color = clRed;
    b.Canvas().MoveTo(10, 5);
    b.Canvas().LineTo(20, 5);
    SaveForReview(b, "line_10_to_20");
    EXPECT_EQ(Row(b, 5, 8, 21), "..##########..");
    EXPECT_EQ(b.Pixel(20, 5), clWhite);
    // The right and bottom of the bounds are exclusive as well: columns 10 to 19 of row 5 give
    // (10, 5, 20, 6).
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 5, 20, 6));
}

TEST(CanvasLines, PolylineDrawsEachJointOnceAndLeavesTheEnd) {
    TBitmap b(30, 30);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.Pen.Mode = pmNotXor;  // a joint drawn twice would come out white again
    // Three sides of a square with the fourth left open, so the last point is a real end and not a
    // joint.
    const TPoint pts[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    c.Polyline(pts);
    EXPECT_EQ(b.Pixel(15, 5), clBlack);   // joint
    EXPECT_EQ(b.Pixel(15, 15), clBlack);  // joint
    EXPECT_EQ(b.Pixel(6, 15), clBlack);
    EXPECT_EQ(b.Pixel(5, 15), clWhite);  // end point
    // Each of the three segments lights its start and leaves its end to the next one: 3 x 10 = 30.
    // A joint drawn by both neighbours would turn white again and lower the count.
    EXPECT_EQ(CountPixels(b, clBlack), 30);
}

TEST(CanvasLines, MinorAxisRoundsToTheNearestPixel) {
    TBitmap b(12, 6);
    // The pen is left as a new canvas has it; the black expected below relies on that default.
    b.Canvas().MoveTo(0, 0);
    b.Canvas().LineTo(10, 3);
    // y = 0.3 i: rows 0 0 1 1 1 1 2 2 2 3 (1.5 goes to the smaller row)
    const int rows[] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(b.Pixel(x, rows[x]), clBlack) << x;
    EXPECT_EQ(CountPixels(b, clBlack), 10);
}

// The minor coordinate carried from step to step is the nearest pixel of each step, in
// every direction and slope, for long lines and for lines cut to a small visible area, solid
// and dashed.
TEST(CanvasLines, SteppedLinesLightTheNearestPixelOfEachStep) {
    // Shallow, steep and diagonal lines, some in both directions. Several have ends far outside
    // the small area used below, so the raster has to enter the line at some middle step with the
    // right minor coordinate.
    struct TCase {
        TPoint a, b;
    };
    const TCase cases[] = {
        {{0, 0}, {10, 3}},         {{10, 3}, {0, 0}},           {{5, 40}, {6, -30}},
        {{-7, 2}, {900, 355}},     {{900, 355}, {-7, 2}},       {{3, 3}, {-250, 999}},
        {{0, 0}, {37, -37}},       {{100, 7}, {-1000, 8}},      {{1, -500}, {-2, 700}},
        {{40000, 3}, {-40000, 5}}, {{-3, 123456}, {4, -99999}},
    };
    // The first area holds all the lines whole, the longest reaching 123456. The second, 64 x 48,
    // cuts the long ones.
    for (const TRect visible : {TRect{-1000000, -1000000, 1000000, 1000000}, TRect{0, 0, 64, 48}})
        for (const TPenStyle style : {psSolid, psDash, psDashDot})
            for (const TCase& c : cases) {
                // Sets compare which pixels are lit, not the order or the number of times they
                // were reported.
                std::set<std::pair<int, int>> lit, nearest;
                TLineRaster raster(style, visible);
                // The raster reports blocks of w x h pixels. They are taken apart into single
                // pixels, and what lies outside the visible area is dropped, so a block may reach
                // over its edge without failing the test.
                raster.Line(c.a, c.b, [&](int x, int y, int w, int h) {
                    for (int i = 0; i < w; ++i)
                        for (int j = 0; j < h; ++j)
                            if (x + i >= visible.Left && x + i < visible.Right &&
                                y + j >= visible.Top && y + j < visible.Bottom)
                                lit.insert({x + i, y + j});
                });
                const long long dx = c.b.X - c.a.X, dy = c.b.Y - c.a.Y;
                // The number of steps. The loop below stops at n - 1, so the end point is not
                // among the expected pixels.
                const long long n = std::max(std::llabs(dx), std::llabs(dy));
                // On a tie, as in (0,0) to (37,-37), x leads. The choice does not matter there,
                // since both coordinates move by one at each step.
                const bool xMajor = std::llabs(dx) >= std::llabs(dy);
                for (long long i = 0; i < n; ++i) {
                    int x, y;
                    if (xMajor) {
                        x = static_cast<int>(c.a.X + (dx > 0 ? i : -i));
                        // The minor coordinate is worked out afresh from the start for each step,
                        // with nothing carried over. For (0,0) to (10,3) step 4 lies at 3 * 4 / 10
                        // = 1.2 and so in row 1. The raster's carried value has to agree with it.
                        y = TLineRaster::Nearest(c.a.Y, dy, n, i);
                    } else {
                        y = static_cast<int>(c.a.Y + (dy > 0 ? i : -i));
                        x = TLineRaster::Nearest(c.a.X, dx, n, i);
                    }
                    // The same cut as for the lit pixels; without it the two sets would differ for
                    // each line that leaves the area.
                    if (x >= visible.Left && x < visible.Right && y >= visible.Top &&
                        y < visible.Bottom)
                        nearest.insert({x, y});
                }
                // A solid line must match in both directions: a missing pixel fails just as an
                // extra one does.
                if (style == psSolid) {
                    EXPECT_EQ(lit, nearest)
                        << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y;
                } else {
                    // A dashed line lights some of the steps' pixels and no others.
                    for (const auto& p : lit)
                        EXPECT_TRUE(nearest.count(p)) << p.first << "," << p.second;
                }
            }
}

// The start is also the end, and the end is not drawn, so not even a single point appears.
TEST(CanvasLines, ZeroLengthLineDrawsNothing) {
    TBitmap b(10, 10);
    b.Canvas().MoveTo(4, 4);
    b.Canvas().LineTo(4, 4);
    EXPECT_EQ(CountPixels(b, clBlack), 0);
}

TEST(CanvasLines, PenStylesLeaveGaps) {
    // The 24 columns hold whole periods of the patterns: dot is 3 on and 3 off, four times over;
    // dash is 18 on and 6 off; dash-dot is 9, 6, 3, 6; dash-dot-dot is 9 on and then 3 off, 3 on,
    // 3 off, 3 on, 3 off.
    struct Case {
        TPenStyle style;
        const char* first24;
    };
    const Case cases[] = {
        {psSolid, "########################"},      {psDot, "###...###...###...###..."},
        {psDash, "##################......"},       {psDashDot, "#########......###......"},
        {psDashDotDot, "#########...###...###..."}, {psClear, "........................"},
    };
    for (const Case& c : cases) {
        TBitmap b(40, 3);
        b.Canvas().Pen.Style = c.style;
        b.Canvas().MoveTo(0, 1);
        b.Canvas().LineTo(40, 1);
        EXPECT_EQ(Row(b, 1, 0, 23), c.first24) << int(c.style);
    }
}

TEST(CanvasLines, StyleContinuesAcrossPolylineSegments) {
    TBitmap b(20, 3);
    b.Canvas().Pen.Style = psDot;
    // The first segment covers columns 0 to 3: three lit pixels and one of the gap. The second
    // must begin with the two gap pixels still owed, so the next dot starts at column 6.
    // Restarting the pattern at the joint would give "###.###...##".
    const TPoint pts[] = {{0, 1}, {4, 1}, {12, 1}};
    b.Canvas().Polyline(pts);
    EXPECT_EQ(Row(b, 1, 0, 11), "###...###...");
}

TEST(CanvasLines, FarOffEndsDrawTheSamePixelsAndCostNothing) {
    TBitmap b(40, 40);
    TCanvas& c = b.Canvas();
    // These lines are two billion steps long and 40 of the steps fall on the bitmap, so the raster
    // has to skip to the visible part and still arrive at the exact pixels.
    c.MoveTo(-1000000000, 5);
    c.LineTo(1000000000, 5);
    c.MoveTo(-1000000000, -1000000000);
    c.LineTo(1000000000, 1000000000);
    for (int x = 0; x < 40; ++x) {
        EXPECT_EQ(b.Pixel(x, 5), clBlack) << x;
        EXPECT_EQ(b.Pixel(x, x), clBlack) << x;
    }
    // Two lines of 40 pixels that share (5, 5): 40 + 40 - 1 = 79.
    EXPECT_EQ(CountPixels(b, clBlack), 79);
    c.Pen.Width = 3;
    // The ends are 4,000,000,000 apart, more than a 32-bit signed integer holds, so the distance
    // needs a wider type. A width of three around row 20 reaches row 21.
    c.MoveTo(-2000000000, 20);
    c.LineTo(2000000000, 20);
    EXPECT_EQ(b.Pixel(30, 21), clBlack);

    // The style runs on through the part left out.
    TBitmap cut(40, 3), whole(300, 3);
    cut.Canvas().Pen.Style = psDashDot;
    whole.Canvas().Pen.Style = psDashDot;
    // Column x of the cut line is step x + 117, the same step as column x + 117 of the whole one.
    // Since 117 = 4 * 24 + 21, the visible part opens with the last three gap pixels of a period
    // and the dash starts at column 3. A pattern restarted at the bitmap's edge would open with a
    // dash.
    cut.Canvas().MoveTo(-117, 1);
    cut.Canvas().LineTo(100, 1);
    whole.Canvas().MoveTo(0, 1);
    whole.Canvas().LineTo(217, 1);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(cut.Pixel(x, 1), whole.Pixel(x + 117, 1)) << x;
}

TEST(CanvasLines, WidePenIsThickerAndSolid) {
    TBitmap b(40, 40);
    b.Canvas().Pen.Width = 5;
    b.Canvas().Pen.Style = psDot;  // a wide pen draws solid
    b.Canvas().MoveTo(5, 20);
    b.Canvas().LineTo(35, 20);
    SaveForReview(b, "wide_pen");
    // The columns next to both ends are left out, so the shape of the line's ends is not pinned
    // down here. A dotted line would show gaps within this range.
    for (int x = 8; x < 32; ++x) EXPECT_EQ(b.Pixel(x, 20), clBlack) << x;
    // Five pixels centred on row 20 are rows 18 to 22, the two outermost checked here; row 25 is
    // well clear of them.
    EXPECT_EQ(b.Pixel(20, 18), clBlack);
    EXPECT_EQ(b.Pixel(20, 22), clBlack);
    EXPECT_EQ(b.Pixel(20, 25), clWhite);
}

TEST(CanvasShapes, RectangleExcludesRightAndBottomEdges) {
    TBitmap b(30, 30);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.Brush.Color = clRed;
    c.Rectangle(10, 10, 20, 20);
    SaveForReview(b, "rectangle_10_10_20_20");
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 10, 20, 20));
    EXPECT_EQ(b.Pixel(19, 19), clBlack);
    EXPECT_EQ(b.Pixel(10, 19), clBlack);
    EXPECT_EQ(b.Pixel(11, 11), clRed);
    EXPECT_EQ(b.Pixel(18, 18), clRed);
    // The box is 10 x 10 pixels, columns and rows 10 to 19. Its outline has 4 * 10 - 4 = 36 of
    // them, corners counted once, and the inside 8 x 8 = 64.
    EXPECT_EQ(CountPixels(b, clBlack), 36);
    EXPECT_EQ(CountPixels(b, clRed), 64);
}

TEST(CanvasShapes, FillAndFrameWithoutPen) {
    TBitmap b(30, 30);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clBlue;
    c.FillRect(Rect(2, 3, 7, 9));
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(2, 3, 7, 9));
    // Right and bottom are exclusive here too: 5 columns by 6 rows make 30.
    EXPECT_EQ(CountPixels(b, clBlue), 30);

    b.Fill(clWhite);
    // The frame is one pixel wide and takes the brush colour, not the pen's: 2 * 5 + 2 * 4 - 4 =
    // 14 blue pixels.
    c.FrameRect(Rect(10, 10, 15, 14));
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 10, 15, 14));
    EXPECT_EQ(CountPixels(b, clBlue), 14);

    // A rectangle with a clear pen fills one pixel less, as the system's does.
    b.Fill(clWhite);
    c.Pen.Style = psClear;
    c.Rectangle(0, 0, 5, 5);
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(0, 0, 4, 4));

    // A clear brush fills nothing.
    b.Fill(clWhite);
    c.Brush.Style = bsClear;
    c.FillRect(Rect(0, 0, 5, 5));
    // All of the 30 x 30 bitmap is still white.
    EXPECT_EQ(CountPixels(b, clWhite), 900);
}

TEST(CanvasShapes, ReversedRectangleIsNormalised) {
    TBitmap b(30, 30);
    // Opposite corners given in the wrong order cover the same pixels as (10, 10, 20, 20), again
    // without column and row 20.
    b.Canvas().Rectangle(20, 20, 10, 10);
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 10, 20, 20));
}

TEST(CanvasShapes, EllipseAndRoundRectStayInsideTheirBox) {
    TBitmap b(60, 40);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clYellow;
    c.Ellipse(5, 5, 25, 21);
    // The outline touches all four sides of the box, with the right and bottom ones exclusive as
    // for a rectangle.
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(5, 5, 25, 21));
    EXPECT_EQ(b.Pixel(15, 13), clYellow);
    EXPECT_EQ(b.Pixel(5, 5), clWhite);  // the corner is outside the ellipse
    b.Fill(clWhite);
    c.RoundRect(30, 5, 55, 30, 8, 8);
    SaveForReview(b, "round_rect");
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(30, 5, 55, 30));
    // The rounding leaves the very corner unpainted, while the middle of the top edge, column 42
    // between 30 and 55, carries the outline.
    EXPECT_EQ(b.Pixel(30, 5), clWhite);
    EXPECT_EQ(b.Pixel(42, 5), clBlack);
}

TEST(CanvasShapes, PolygonFillsInsideItsEdges) {
    TBitmap b(30, 30);
    TCanvas& c = b.Canvas();
    // Without an outline the fill alone decides the extent. It covers columns and rows 10 to 19,
    // 100 pixels; a Rectangle with a clear pen would be one column and one row smaller.
    c.Pen.Style = psClear;
    c.Brush.Color = clGreen;
    const TPoint square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    c.Polygon(square);
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 10, 20, 20));
    EXPECT_EQ(CountPixels(b, clGreen), 100);
}

TEST(CanvasShapes, PieAndArcFollowTheirRays) {
    TBitmap b(50, 50);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clRed;
    // The quarter from the right ray counter-clockwise to the top ray.
    c.Pie(0, 0, 41, 41, 40, 20, 20, 0);
    SaveForReview(b, "pie_quarter");
    EXPECT_EQ(b.Pixel(30, 10), clRed);    // upper right
    EXPECT_EQ(b.Pixel(10, 10), clWhite);  // upper left
    EXPECT_EQ(b.Pixel(30, 30), clWhite);  // lower right
    b.Fill(clWhite);
    c.Arc(0, 0, 41, 41, 40, 20, 20, 0);
    // An arc has no inside, so the red brush must leave no trace.
    EXPECT_EQ(CountPixels(b, clRed), 0);
    EXPECT_GT(CountPixels(b, clBlack), 20);
    // The arc ends above the centre, at column 20; one column is allowed for rounding.
    EXPECT_EQ(PaintedBounds(b, clWhite).Left >= 19, true);
}

TEST(CanvasNotXor, DrawingTwiceRestoresTheImageByteForByte) {
    TBitmap b(64, 48);
    TCanvas& c = b.Canvas();
    // A colourful background so that every channel takes part.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            b.SetPixel(x, y,
                       RGB(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                           static_cast<std::uint8_t>(x * y)));
    // Taken before the first stroke; the drawing on b must not reach this copy, or the comparisons
    // below would compare an image with itself.
    const TBitmap before = b;
    c.Pen.Mode = pmNotXor;
    c.Pen.Color = clRed;
    c.Brush.Style = bsClear;
    // Strokes may cross within one pass and flip a pixel more than once. That does no harm: the
    // second pass flips each pixel as often as the first, so the total is even.
    auto draw = [&] {
        c.MoveTo(3, 40);
        c.LineTo(60, 2);
        c.Rectangle(10, 10, 50, 30);
        const TPoint pts[] = {{1, 1}, {30, 45}, {62, 1}};
        c.Polyline(pts);
    };
    draw();
    SaveForReview(b, "notxor_once");
    // Pixel (10, 10), checked next, is touched by the rectangle's corner alone and so flipped
    // once: (40, 50, 100) becomes (40, 205, 155).
    EXPECT_FALSE(b.SameImage(before));
    // Not-XOR with red: red channel kept, green and blue inverted.
    EXPECT_EQ(b.Pixel(10, 10), RGB(GetRValue(before.Pixel(10, 10)),
                                   static_cast<std::uint8_t>(~GetGValue(before.Pixel(10, 10))),
                                   static_cast<std::uint8_t>(~GetBValue(before.Pixel(10, 10)))));
    draw();
    EXPECT_TRUE(b.SameImage(before));
    // Four bytes for each of the 64 pixels, so the byte beside the three colour channels has to
    // come back as well.
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(std::memcmp(b.ScanLine(y), before.ScanLine(y), 64 * 4), 0) << "row " << y;
}

TEST(CanvasNotXor, WorksThroughAnOutsidePainterToo) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(10, 120, 230));
    // A deep copy, which the painter on img cannot change.
    const QImage before = img.copy();
    {
        QPainter p(&img);
        TCanvas c(p);
        c.Pen.Mode = pmNotXor;
        c.Pen.Color = clLime;
        for (int k = 0; k < 2; ++k) {
            c.MoveTo(0, 0);
            c.LineTo(39, 29);
            c.MoveTo(5, 20);
            c.LineTo(35, 20);
            // After one pass the image must differ; otherwise a canvas that draws nothing would
            // pass the final comparison.
            if (k == 0) {
                EXPECT_NE(img, before);
            }
        }
    }
    EXPECT_EQ(img, before);
}

TEST(CanvasPainter, OutsidePainterFollowsTheSameConventions) {
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        TCanvas c(p);
        c.Brush.Color = clRed;
        c.Rectangle(10, 10, 20, 20);
        c.MoveTo(0, 25);
        c.LineTo(10, 25);
        EXPECT_EQ(c.Pixel(12, 12), clRed);
        EXPECT_EQ(c.DeviceSize(), (TSize{30, 30}));
    }
    // The mask removes the alpha byte, which QImage sets to 0xFF for this format.
    EXPECT_EQ(img.pixel(19, 19) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(img.pixel(9, 25) & 0xFFFFFF, 0u);
    EXPECT_EQ(img.pixel(10, 25) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(CanvasPainter, InactivePainterDrawsNothingAndDoesNotFail) {
    // This painter was never begun on a device, so there is nothing to draw on or to read from.
    // Drawing, clipping and text must simply return, and the queries answer with an empty size and
    // clNone.
    QPainter idle;
    TCanvas c(idle);
    c.Rectangle(0, 0, 10, 10);
    c.SetClipRect(Rect(0, 0, 5, 5));
    c.TextOut(0, 0, "x");
    EXPECT_EQ(c.DeviceSize(), (TSize{0, 0}));
    EXPECT_EQ(c.Pixel(0, 0), clNone);
}

TEST(CanvasPainter, PrinterPagesTakeTheSameCalls) {
    const std::string path = test::OutputPath("printer.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    {
        // The painter has to end before the file is measured, because the PDF is completed only
        // then; hence the inner block.
        QPainter p(&printer);
        TCanvas c(p);
        EXPECT_GT(c.DeviceSize().cx, 1000);
        c.Brush.Color = clYellow;
        c.Rectangle(100, 100, 2000, 1000);
        c.MoveTo(0, 0);
        c.LineTo(3000, 3000);
        c.Font.Size = 40;
        c.TextOut(200, 300, "Печать");
        EXPECT_EQ(c.Pixel(10, 10), clNone);  // a printer cannot be read back
        TBitmap grab;
        EXPECT_FALSE(c.GrabImage(Rect(0, 0, 10, 10), grab));
        c.FillRectAlpha(Rect(0, 0, 500, 500), clRed, 50);  // a translucent fill instead
    }
    // A loose lower bound, enough to tell a written document from an empty file.
    EXPECT_GT(std::filesystem::file_size(path), 500u);
}

TEST(CanvasClip, PrimitivesStayInsideTheClipRectangle) {
    TBitmap b(40, 40);
    TCanvas& c = b.Canvas();
    c.SetClipRect(Rect(10, 10, 30, 30));
    c.Brush.Color = clBlue;
    c.FillRect(Rect(0, 0, 40, 40));
    c.Pen.Color = clRed;
    c.MoveTo(0, 20);
    c.LineTo(40, 20);
    c.Ellipse(0, 0, 40, 40);
    c.TextOut(0, 12, "WWWWWWWWWWWWW");
    // The fill reaches all of the clip rectangle, and the line, ellipse and text, which all start
    // outside it, add nothing beyond.
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(10, 10, 30, 30));
    EXPECT_EQ(c.ClipRect(), Rect(10, 10, 30, 30));
    // Intersecting can only narrow the clip: (10, 10, 30, 30) with (0, 0, 15, 15) leaves (10, 10,
    // 15, 15).
    c.IntersectClipRect(Rect(0, 0, 15, 15));
    EXPECT_EQ(c.ClipRect(), Rect(10, 10, 15, 15));
    c.RemoveClip();
    EXPECT_FALSE(c.HasClip());
    EXPECT_EQ(c.ClipRect(), Rect(0, 0, 40, 40));
    // This corner lay outside the old clip, so painting it shows that the clip is gone for drawing
    // and not just in what ClipRect reports.
    c.FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
}

TEST(CanvasPixels, ReadAndWriteWithinTheDevice) {
    TBitmap b(5, 5);
    TCanvas& c = b.Canvas();
    c.SetPixel(2, 3, RGB(1, 2, 3));
    EXPECT_EQ(c.Pixel(2, 3), RGB(1, 2, 3));
    // Valid columns are 0 to 4; one step outside on either side reads as clNone, not as some
    // colour.
    EXPECT_EQ(c.Pixel(-1, 0), clNone);
    EXPECT_EQ(c.Pixel(5, 0), clNone);
    c.SetPixel(7, 7, clRed);      // ignored
    c.SetPixel(0, 0, clBtnFace);  // a system colour is resolved
    EXPECT_EQ(c.Pixel(0, 0), ColorToRGB(clBtnFace));
}

TEST(CanvasImages, TransparentColourIsLeftOut) {
    // Sixteen pixels: 14 in the key colour and 2 blue.
    TBitmap sprite(4, 4, clFuchsia);
    sprite.SetPixel(1, 1, clBlue);
    sprite.SetPixel(2, 2, clBlue);
    TBitmap b(10, 10, clWhite);
    TCanvas& c = b.Canvas();
    // The sprite's (1, 1) lands on (4, 4) and its (2, 2) on (5, 5). The other 98 of the 100 pixels
    // keep their white.
    c.DrawTransparent(Bounds(3, 3, 4, 4), sprite, sprite.BoundsRect(), clFuchsia);
    EXPECT_EQ(CountPixels(b, clFuchsia), 0);
    EXPECT_EQ(b.Pixel(4, 4), clBlue);
    EXPECT_EQ(b.Pixel(5, 5), clBlue);
    EXPECT_EQ(CountPixels(b, clWhite), 98);

    // Draw of a bitmap marked transparent takes the bottom-left pixel as the key.
    TBitmap b2(10, 10, clWhite);
    sprite.Transparent = true;
    b2.Canvas().Draw(0, 0, sprite);
    EXPECT_EQ(CountPixels(b2, clBlue), 2);
    EXPECT_EQ(CountPixels(b2, clFuchsia), 0);
    // With the mark off the whole sprite is copied, key colour included, which makes the 14
    // fuchsia pixels.
    sprite.Transparent = false;
    b2.Canvas().Draw(0, 0, sprite);
    EXPECT_EQ(CountPixels(b2, clFuchsia), 14);
}

TEST(CanvasImages, PixelDropAndSmoothStretch) {
    TBitmap src(2, 2);
    src.SetPixel(0, 0, clBlack);
    src.SetPixel(1, 0, clWhite);
    src.SetPixel(0, 1, clWhite);
    src.SetPixel(1, 1, clBlack);
    // Red occurs in neither source colour, so a pixel the stretch missed would make the black and
    // white counts fall short.
    TBitmap b(8, 8, clRed);
    b.Canvas().StretchDraw(Rect(0, 0, 8, 8), src);
    // Pixel drop: 4 x 4 blocks of pure colours.
    EXPECT_EQ(CountPixels(b, clBlack), 32);
    EXPECT_EQ(CountPixels(b, clWhite), 32);
    // Columns 0 to 3 come from source column 0 and columns 4 to 7 from source column 1, so the
    // colour changes sharply between 3 and 4.
    EXPECT_EQ(b.Pixel(3, 3), clBlack);
    EXPECT_EQ(b.Pixel(4, 3), clWhite);

    TBitmap s(8, 8, clRed);
    s.Canvas().StretchMode = smSmooth;
    s.Canvas().StretchDraw(Rect(0, 0, 8, 8), src);
    SaveForReview(s, "stretch_smooth");
    // Smoothing makes in-between greys near the middle.
    const TColor mid = s.Pixel(3, 4);
    EXPECT_NE(mid, clBlack);
    EXPECT_NE(mid, clWhite);
    EXPECT_EQ(GetRValue(mid), GetGValue(mid));
}

TEST(CanvasImages, ConstantAlphaBlends) {
    TBitmap src(4, 4, clBlack);
    TBitmap b(4, 4, clWhite);
    b.Canvas().DrawAlpha(b.BoundsRect(), src, src.BoundsRect(), 128);
    const TColor c = b.Pixel(2, 2);
    // Black at 128 of 255 over white leaves 255 - 128 = 127; the tolerance of one allows for
    // rounding.
    EXPECT_NEAR(GetRValue(c), 127, 1);
    EXPECT_EQ(GetRValue(c), GetBValue(c));
    b.Canvas().DrawAlpha(b.BoundsRect(), src, src.BoundsRect(), 0);  // nothing
    EXPECT_EQ(b.Pixel(2, 2), c);
    b.Canvas().DrawAlpha(b.BoundsRect(), src, src.BoundsRect(), 255);
    EXPECT_EQ(b.Pixel(2, 2), clBlack);
}

TEST(CanvasImages, CopyRectBetweenCanvases) {
    TBitmap a(20, 20, clWhite);
    a.Canvas().Brush.Color = clGreen;
    a.Canvas().FillRect(Rect(5, 5, 10, 10));
    TBitmap b(20, 20, clWhite);
    b.Canvas().CopyRect(Rect(0, 0, 5, 5), a.Canvas(), Rect(5, 5, 10, 10));
    EXPECT_EQ(PaintedBounds(b, clWhite), Rect(0, 0, 5, 5));
    EXPECT_EQ(CountPixels(b, clGreen), 25);
    // Source outside the device reads as black.
    b.Canvas().CopyRect(Rect(10, 10, 14, 14), a.Canvas(), Rect(18, 18, 22, 22));
    // Source columns 18 and 19 exist, 20 and 21 do not. Target (10, 10) therefore gets the white
    // of (18, 18), and target (13, 13) stands for (21, 21), outside the bitmap.
    EXPECT_EQ(b.Pixel(10, 10), clWhite);
    EXPECT_EQ(b.Pixel(13, 13), clBlack);
    // A copy within one canvas reads before it writes.
    a.Canvas().CopyRect(Rect(7, 7, 12, 12), a.Canvas(), Rect(5, 5, 10, 10));
    // Two squares of 25 pixels that overlap in columns and rows 7 to 9, nine pixels counted once:
    // 41.
    EXPECT_EQ(CountPixels(a, clGreen), 25 + 25 - 9);
}

}  // namespace
}  // namespace vx
