// The translucent rectangle fill on a canvas and rotated fonts.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "ToolkitTestUtil.h"
#include "toolkit/Bitmap.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

TEST(FillCanvasRectAlpha, HalfTransparentOverWhite) {
    TBitmap b(40, 30, clWhite);
    // Red over white: the background gives 127 in each channel and red adds 50 x 255 div 100 =
    // 127, so 254, 127, 127. Black adds nothing and leaves 127 in all three.
    FillCanvasRectAlpha(b.Canvas(), Rect(10, 5, 30, 25), clRed, 50);
    FillCanvasRectAlpha(b.Canvas(), Rect(0, 0, 5, 5), clBlack, 50);
    test::SaveForReview(b, "fill_alpha_50");
    // h = round(50 x 655.36) = 32768: 255 -> 127, plus (100 - 50) x c div 100.
    EXPECT_EQ(b.Pixel(10, 5), RGB(127 + 127, 127, 127));
    EXPECT_EQ(b.Pixel(29, 24), RGB(254, 127, 127));
    EXPECT_EQ(b.Pixel(30, 24), clWhite);  // right and bottom edges excluded
    EXPECT_EQ(b.Pixel(29, 25), clWhite);
    EXPECT_EQ(b.Pixel(9, 5), clWhite);
    EXPECT_EQ(b.Pixel(2, 2), RGB(127, 127, 127));
    // The bounds span both fills: the black one starts at 0, 0 and the red one ends at 30, 25.
    EXPECT_EQ(test::PaintedBounds(b, clWhite), Rect(0, 0, 30, 25));
}

TEST(FillCanvasRectAlpha, MatchesTheBitmapRoutineByteForByte) {
    // Any background, any colour and transparency: the canvas fill equals FillBitmapRectAlpha
    // on a 24-bit copy.
    TBitmap a(16, 16);
    // The products stay within a byte: at most 15 x 17 = 255 and 15 x 13 = 195, and blue runs from
    // 1 to 200.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            a.SetPixel(x, y,
                       RGB(static_cast<std::uint8_t>(x * 17), static_cast<std::uint8_t>(y * 13),
                           static_cast<std::uint8_t>(200 - x * y % 200)));
    for (TTransparency t : {0, 1, 33, 50, 90, 99}) {
        for (TColor color : {clWhite, clBlue, RGB(12, 200, 77), clBtnFace}) {
            TBitmap canvasSide = a;
            TBitmap direct = a;
            // Both corners are swapped here, while the direct call below gets them in ascending
            // order, so equal images also show that the canvas fill sorts them.
            FillCanvasRectAlpha(canvasSide.Canvas(), Rect(14, 13, 2, 3), color, t);  // reversed
            {
                // The block ends the access to the bits before the images are compared.
                TBitmap24Access access(direct);
                FillBitmapRectAlpha(access.Bits(), 2, 3, 14, 13, color, t);
            }
            EXPECT_TRUE(canvasSide.SameImage(direct)) << int(t) << " " << color;
        }
    }
}

TEST(FillCanvasRectAlpha, NothingForFullTransparencyOrEmptyRectangles) {
    TBitmap b(10, 10, clWhite);
    FillCanvasRectAlpha(b.Canvas(), Rect(0, 0, 10, 10), clBlack, 100);
    FillCanvasRectAlpha(b.Canvas(), Rect(5, 5, 5, 9), clBlack, 0);
    FillCanvasRectAlpha(b.Canvas(), Rect(20, 20, 30, 30), clBlack, 0);  // outside
    // All 100 pixels of the 10 x 10 bitmap must still be white, so this count comes before the
    // fill that does paint.
    EXPECT_EQ(test::CountPixels(b, clWhite), 100);
    // Partly outside: only the inside part.
    FillCanvasRectAlpha(b.Canvas(), Rect(-5, -5, 3, 2), clBlack, 0);
    EXPECT_EQ(test::PaintedBounds(b, clWhite), Rect(0, 0, 3, 2));
}

TEST(FillCanvasRectAlpha, RespectsTheClipRectangle) {
    TBitmap b(20, 20, clWhite);
    b.Canvas().SetClipRect(Rect(5, 5, 10, 10));
    FillCanvasRectAlpha(b.Canvas(), Rect(0, 0, 20, 20), clBlack, 50);
    EXPECT_EQ(test::PaintedBounds(b, clWhite), Rect(5, 5, 10, 10));
}

TEST(FillCanvasRectAlpha, OutsidePainterOnAnImageIsExactToo) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives only in this block, so painting on the image has ended before its
        // pixels are read.
        QPainter p(&img);
        TCanvas c(p);
        FillCanvasRectAlpha(c, Rect(0, 0, 4, 4), clRed, 50);
    }
    // The mask drops the top byte, which is not part of the colour. 0xFE7F7F is 254, 127, 127, the
    // same result as on a bitmap.
    EXPECT_EQ(img.pixel(1, 1) & 0xFFFFFF, 0xFE7F7Fu);
    EXPECT_EQ(img.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(FillCanvasRectAlpha, RecordedForThePictureExports) {
    TRecordingCanvas rec(50, 50);
    FillCanvasRectAlpha(rec, Rect(30, 40, 10, 20), clNavy, 90);
    // Stops the test here if the count is wrong, as the next line indexes the first record.
    ASSERT_EQ(rec.Records().size(), 1u);
    const TCanvasRecord& r = rec.Records()[0];
    EXPECT_EQ(r.Kind, TRecordKind::FillAlpha);
    // The corners went in as 30, 40 and 10, 20; the record holds them sorted.
    EXPECT_EQ(r.Rect, Rect(10, 20, 30, 40));
    EXPECT_EQ(r.Color, clNavy);
    EXPECT_EQ(r.Transparency, 90);
}

TEST(CreateRotatedFont, SetsTenTimesTheAngleAndKeepsTheRest) {
    TFont f;
    f.Name = "Arial";
    f.Size = 14;
    f.Style = fsBold | fsItalic;
    const TFont r = CreateRotatedFont(f, -45);
    // Orientation counts tenths of a degree and keeps the sign: -45 becomes -450.
    EXPECT_EQ(r.Orientation, -450);
    EXPECT_EQ(r.Name, "Arial");
    EXPECT_EQ(r.Size, 14);
    EXPECT_EQ(r.Style, fsBold | fsItalic);
}

}  // namespace
}  // namespace vx
