// Bitmaps: size and pixel access, the 24-bit view, reading and writing picture files.
#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <fstream>

#include "ToolkitTestUtil.h"
#include "toolkit/Bitmap.h"
#include "toolkit/ImageCodecs.h"

namespace vx {
namespace {

// A picture with many colours, lines and text for the file tests.
TBitmap Sample(int w = 64, int h = 48) {
    TBitmap b(w, h, clWhite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2)
            b.SetPixel(x, y,
                       RGB(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                           static_cast<std::uint8_t>(255 - x * 3)));
    TCanvas& c = b.Canvas();
    c.Pen.Color = clNavy;
    c.MoveTo(0, 0);
    c.LineTo(w, h);
    c.Font.Name = "Arial";
    c.Brush.Style = bsClear;
    c.TextOut(4, 4, "Vx");
    return b;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Bitmap, SizeKeepsTheTopLeftPart) {
    TBitmap b(4, 3, clRed);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    b.Canvas().SetPixel(3, 2, clBlue);  // the canvas is live before the resize
    b.SetSize(6, 5);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
    EXPECT_EQ(b.Pixel(3, 2), clBlue);
    EXPECT_EQ(b.Pixel(5, 4), clBlack);
    b.Canvas().Brush.Color = clLime;
    b.Canvas().FillRect(Rect(4, 3, 6, 5));  // the canvas follows the new size
    EXPECT_EQ(b.Pixel(5, 4), clLime);
    b.SetSize(-3, 2);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Pixel(0, 0), clNone);
    EXPECT_EQ(b.ScanLine(0), nullptr);
    b.Canvas().Rectangle(0, 0, 5, 5);  // drawing on an empty bitmap is harmless
}

TEST(Bitmap, CopiesAreIndependent) {
    TBitmap a(3, 3, clWhite);
    a.Canvas().SetPixel(1, 1, clRed);
    TBitmap b = a;
    b.Canvas().SetPixel(1, 1, clBlue);
    EXPECT_EQ(a.Pixel(1, 1), clRed);
    EXPECT_EQ(b.Pixel(1, 1), clBlue);
    TBitmap moved = std::move(b);
    EXPECT_EQ(moved.Pixel(1, 1), clBlue);
    moved.Canvas().SetPixel(0, 0, clGreen);
    EXPECT_EQ(moved.Pixel(0, 0), clGreen);
    a = moved;
    EXPECT_TRUE(a.SameImage(moved));
}

TEST(Bitmap, QtPainterAndCanvasTakeTurns) {
    TBitmap b(10, 10, clWhite);
    b.Canvas().Brush.Color = clRed;
    b.Canvas().Ellipse(0, 0, 10, 10);  // the canvas's painter is now active
    {
        QPainter p(&b.Image());
        ASSERT_TRUE(p.isActive());
        p.fillRect(0, 0, 2, 2, Qt::blue);
    }
    b.Canvas().Ellipse(0, 0, 4, 4);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(2, 2), clRed);
}

TEST(Bitmap, ScanLinesAreBgrWords) {
    TBitmap b(3, 2, clBlack);
    b.SetPixel(2, 1, RGB(10, 20, 30));
    const std::uint8_t* line = b.ScanLine(1);
    EXPECT_EQ(line[8], 30);   // B
    EXPECT_EQ(line[9], 20);   // G
    EXPECT_EQ(line[10], 10);  // R
    EXPECT_GE(b.BytesPerLine(), 12);
}

TEST(Bitmap, TwentyFourBitAccessWritesBack) {
    TBitmap b(5, 4, clWhite);
    {
        TBitmap24Access access(b);
        const TBitmap24& bits = access.Bits();
        EXPECT_EQ(bits.width, 5);
        EXPECT_EQ(bits.stride % 4, 0);
        EXPECT_GE(bits.stride, 15);
        bits.bits[bits.stride * 2 + 3 * 1 + 2] = 0;  // R of (1, 2)
        FillBitmapRectAlpha(bits, 3, 0, 5, 1, clBlack, 0);
    }
    EXPECT_EQ(b.Pixel(1, 2), RGB(0, 255, 255));
    EXPECT_EQ(b.Pixel(3, 0), clBlack);
    EXPECT_EQ(b.Pixel(2, 0), clWhite);
    // The toolkit overload works on the bitmap itself.
    FillBitmapRectAlpha(b, Rect(0, 3, 5, 4), clBlack, 50);
    EXPECT_EQ(b.Pixel(0, 3), RGB(127, 127, 127));
}

TEST(BitmapFiles, PngAndBmpRoundTripExactly) {
    const TBitmap b = Sample();
    test::SaveForReview(b, "sample");
    for (const char* name : {"roundtrip.png", "roundtrip.bmp"}) {
        const std::string path = test::OutputPath(name);
        ASSERT_TRUE(b.SaveToFile(path)) << name;
        TBitmap back;
        ASSERT_TRUE(back.LoadFromFile(path)) << name;
        EXPECT_TRUE(back.SameImage(b)) << name;
    }
    // Qt reads our files as the formats they claim to be.
    EXPECT_EQ(QImageReader(QString::fromStdString(test::OutputPath("roundtrip.bmp"))).format(),
              "bmp");
    const auto bmp = ReadFile(test::OutputPath("roundtrip.bmp"));
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[28], 24);  // bits per pixel
    EXPECT_EQ(bmp.size(), 54u + 48u * 192u);
}

TEST(BitmapFiles, PngChunksHaveValidChecksums) {
    const auto png = Sample(9, 7).SavePngToMemory();
    ASSERT_GT(png.size(), 8u);
    std::size_t pos = 8;
    std::vector<std::string> chunks;
    while (pos + 12 <= png.size()) {
        const std::uint32_t len =
            png[pos] << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
        ASSERT_LE(pos + 12 + len, png.size());
        chunks.emplace_back(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        const std::uint32_t crc = png[pos + 8 + len] << 24 | png[pos + 9 + len] << 16 |
                                  png[pos + 10 + len] << 8 | png[pos + 11 + len];
        EXPECT_EQ(crc, Crc32({png.data() + pos + 4, len + 4})) << chunks.back();
        pos += 12 + len;
    }
    EXPECT_EQ(pos, png.size());
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

TEST(BitmapFiles, IndexedPngHasTheAskedBitDepthAndPalette) {
    struct Case {
        int bits;
        TColorReduction reduction;
        int maxPalette;
    };
    const Case cases[] = {
        {4, TColorReduction::Quantize, 16},
        {8, TColorReduction::Quantize, 256},
        {4, TColorReduction::WindowsPalette, 16},
        {8, TColorReduction::WindowsPalette, 256},
    };
    const TBitmap b = Sample();
    for (const Case& c : cases) {
        const std::string path = test::OutputPath("indexed" + std::to_string(c.bits) + "_" +
                                                  std::to_string(int(c.reduction)) + ".png");
        ASSERT_TRUE(b.SavePngFile(path, {c.bits, c.reduction, 9}));
        const auto png = ReadFile(path);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[24], c.bits) << "IHDR bit depth";
        EXPECT_EQ(png[25], 3) << "palette colour type";
        const std::uint32_t plte = png[33] << 24 | png[34] << 16 | png[35] << 8 | png[36];
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&png[37]), 4), "PLTE");
        EXPECT_EQ(plte % 3, 0u);
        EXPECT_LE(static_cast<int>(plte / 3), c.maxPalette);
        QImage read(QString::fromStdString(path));
        ASSERT_FALSE(read.isNull());
        EXPECT_EQ(read.width(), 64);
        EXPECT_LE(read.colorCount(), c.maxPalette);
        // The white background stays white (it is the commonest colour).
        EXPECT_EQ(read.pixel(63, 1) & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST(BitmapFiles, FewColoursAreKeptExactly) {
    TBitmap b(10, 10, clWhite);
    b.Canvas().Brush.Color = clRed;
    b.Canvas().FillRect(Rect(0, 0, 5, 5));
    b.Canvas().Pen.Color = RGB(1, 2, 3);
    b.Canvas().MoveTo(0, 9);
    b.Canvas().LineTo(10, 9);
    const TIndexedImage q = ReduceColors(b, TColorReduction::Quantize, 4);
    EXPECT_EQ(q.Palette.size(), 3u);
    TBitmap back;
    ASSERT_TRUE(back.LoadFromMemory(b.SavePngToMemory({4, TColorReduction::Quantize, 9})));
    EXPECT_TRUE(back.SameImage(b));
}

TEST(BitmapFiles, MedianCutSpreadsThePalette) {
    // A grey ramp of 256 levels in 16 colours: every pixel within half a step.
    TBitmap b(256, 4);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 4; ++y) b.SetPixel(x, y, RGB(x, x, x));
    const TIndexedImage q = ReduceColors(b, TColorReduction::Quantize, 4);
    EXPECT_EQ(q.Palette.size(), 16u);
    for (int x = 0; x < 256; ++x) {
        const TColor p = q.Palette[q.Indices[x]];
        EXPECT_LE(std::abs(GetRValue(p) - x), 9) << x;
    }
}

TEST(BitmapFiles, ReadsGif) {
    // A 1 x 1 picture whose one pixel is palette entry 0, red.
    const std::uint8_t gif[] = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                0,   0xFF, 0,   0,   0,   0,   0, 0x2C, 0,    0, 0,    0,
                                1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};
    TBitmap b;
    ASSERT_TRUE(b.LoadFromMemory(gif));
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
}

TEST(BitmapFiles, DamagedOrMissingFilesChangeNothing) {
    TBitmap b(2, 2, clBlue);
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(b.LoadFromMemory(junk));
    EXPECT_FALSE(b.LoadFromMemory({}));
    EXPECT_FALSE(b.LoadFromFile(test::OutputPath("no-such-file.png")));
    // A PNG cut short.
    auto png = Sample().SavePngToMemory();
    png.resize(png.size() / 2);
    b.LoadFromMemory(png);  // Qt may show the part it got; the size must stay sane
    EXPECT_LE(b.Width(), 64);
    EXPECT_FALSE(TBitmap().SavePngFile(test::OutputPath("empty.png")));
}

TEST(BitmapFiles, TranslucentPicturesAreLaidOverWhite) {
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 0));
    img.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const std::string path = test::OutputPath("translucent.png");
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
    TBitmap b;
    ASSERT_TRUE(b.LoadFromFile(path));
    EXPECT_EQ(b.Pixel(0, 0), clWhite);
    EXPECT_EQ(b.Pixel(1, 0), clRed);
}

}  // namespace
}  // namespace vx
