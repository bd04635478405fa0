// Bitmaps: size and pixel access, the 24-bit view, reading and writing picture files.
#include <gtest/gtest.h>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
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
    // Only even columns are coloured; the odd ones stay white. That gives 32 x 48 = 1536 different
    // colours before the line and text, far more than a palette holds, while white remains the
    // commonest. The indexed PNG test relies on both.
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

// The file is read as raw bytes. One that cannot be opened gives an empty vector, which the size
// checks of the callers catch.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Bitmap, SizeKeepsTheTopLeftPart) {
    TBitmap b(4, 3, clRed);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    b.Canvas().SetPixel(3, 2, clBlue);  // the canvas is live before the resize
    // The old 4 x 3 pixels stay at the top left, and the area added on the right and below starts
    // black.
    b.SetSize(6, 5);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
    EXPECT_EQ(b.Pixel(3, 2), clBlue);
    EXPECT_EQ(b.Pixel(5, 4), clBlack);
    b.Canvas().Brush.Color = clLime;
    // Right and bottom are exclusive, so this fills columns 4 and 5 of rows 3 and 4, all of it
    // outside the old size.
    b.Canvas().FillRect(Rect(4, 3, 6, 5));  // the canvas follows the new size
    EXPECT_EQ(b.Pixel(5, 4), clLime);
    // A negative width leaves an empty bitmap. Reads then answer clNone or a null line instead of
    // touching memory.
    b.SetSize(-3, 2);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Pixel(0, 0), clNone);
    EXPECT_EQ(b.ScanLine(0), nullptr);
    b.Canvas().Rectangle(0, 0, 5, 5);  // drawing on an empty bitmap is harmless
}

TEST(Bitmap, CopiesAreIndependent) {
    TBitmap a(3, 3, clWhite);
    // The canvas of a is already in use when the copy is made, so the copy must not go on drawing
    // into the pixels of a.
    a.Canvas().SetPixel(1, 1, clRed);
    TBitmap b = a;
    b.Canvas().SetPixel(1, 1, clBlue);
    EXPECT_EQ(a.Pixel(1, 1), clRed);
    EXPECT_EQ(b.Pixel(1, 1), clBlue);
    TBitmap moved = std::move(b);
    EXPECT_EQ(moved.Pixel(1, 1), clBlue);
    // Drawing after the move shows that the canvas works on the new owner's pixels.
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
        // Qt allows one active painter per image. Asking for the image therefore has to end the
        // canvas's painter, or this one would not become active.
        QPainter p(&b.Image());
        ASSERT_TRUE(p.isActive());
        p.fillRect(0, 0, 2, 2, Qt::blue);
    }
    // The Qt painter ended with its block, so the canvas can start again. The corner (0, 0) lies
    // outside this small ellipse and keeps the blue, while (2, 2) lies inside it and turns red.
    b.Canvas().Ellipse(0, 0, 4, 4);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(2, 2), clRed);
}

TEST(Bitmap, ScanLinesAreBgrWords) {
    TBitmap b(3, 2, clBlack);
    b.SetPixel(2, 1, RGB(10, 20, 30));
    const std::uint8_t* line = b.ScanLine(1);
    // A pixel takes four bytes, so x = 2 starts at byte 2 * 4 = 8 and a line of three pixels needs
    // at least 12.
    EXPECT_EQ(line[8], 30);   // B
    EXPECT_EQ(line[9], 20);   // G
    EXPECT_EQ(line[10], 10);  // R
    EXPECT_GE(b.BytesPerLine(), 12);
}

TEST(Bitmap, TwentyFourBitAccessWritesBack) {
    TBitmap b(5, 4, clWhite);
    {
        // The 24-bit view is written back to the bitmap when this object is destroyed, so the
        // pixels are checked only after the block.
        TBitmap24Access access(b);
        const TBitmap24& bits = access.Bits();
        EXPECT_EQ(bits.width, 5);
        // Lines are padded to a multiple of four bytes: five pixels need 15, so the stride is at
        // least 16. Offsets must be computed from the stride and not from the width.
        EXPECT_EQ(bits.stride % 4, 0);
        EXPECT_GE(bits.stride, 15);
        // Two strides lead to row 2, three bytes to column 1, and two more to its red byte. White
        // without red is (0, 255, 255).
        bits.bits[bits.stride * 2 + 3 * 1 + 2] = 0;  // R of (1, 2)
        FillBitmapRectAlpha(bits, 3, 0, 5, 1, clBlack, 0);
    }
    EXPECT_EQ(b.Pixel(1, 2), RGB(0, 255, 255));
    EXPECT_EQ(b.Pixel(3, 0), clBlack);
    EXPECT_EQ(b.Pixel(2, 0), clWhite);
    // The toolkit overload works on the bitmap itself.
    FillBitmapRectAlpha(b, Rect(0, 3, 5, 4), clBlack, 50);
    // The last argument is the share of the old colour that remains, in percent. Above, 0 gave
    // plain black; here 50 leaves half of 255, rounded down to 127.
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
    // A row of 64 pixels takes 64 * 3 = 192 bytes, already a multiple of four, so there is no
    // padding. With 54 bytes of headers the file has 54 + 48 * 192 = 9270 bytes.
    EXPECT_EQ(bmp.size(), 54u + 48u * 192u);
}

TEST(BitmapFiles, PngChunksHaveValidChecksums) {
    const auto png = Sample(9, 7).SavePngToMemory();
    ASSERT_GT(png.size(), 8u);
    // The chunks start after the eight-byte signature.
    std::size_t pos = 8;
    std::vector<std::string> chunks;
    // Besides its data a chunk has twelve bytes: length, type and checksum, four each.
    while (pos + 12 <= png.size()) {
        const std::uint32_t len =
            png[pos] << 24 | png[pos + 1] << 16 | png[pos + 2] << 8 | png[pos + 3];
        // This must stop the test, because the reads below use the length from the file as an
        // index.
        ASSERT_LE(pos + 12 + len, png.size());
        chunks.emplace_back(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        const std::uint32_t crc = png[pos + 8 + len] << 24 | png[pos + 9 + len] << 16 |
                                  png[pos + 10 + len] << 8 | png[pos + 11 + len];
        // The checksum covers the type and the data but not the length field, hence the start at
        // pos + 4 and the len + 4 bytes.
        EXPECT_EQ(crc, Crc32({png.data() + pos + 4, len + 4})) << chunks.back();
        pos += 12 + len;
    }
    // The walk must end exactly at the end of the file, so stray bytes after the last chunk would
    // fail here.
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
        // Bit depth and reduction are both part of the name, so that no case overwrites the file
        // of another.
        const std::string path = test::OutputPath("indexed" + std::to_string(c.bits) + "_" +
                                                  std::to_string(int(c.reduction)) + ".png");
        ASSERT_TRUE(b.SavePngFile(path, {c.bits, c.reduction, 9}));
        const auto png = ReadFile(path);
        ASSERT_GT(png.size(), 33u);
        // The signature takes 8 bytes, then come the chunk's length and type, 8, and the width and
        // height, 8. So the bit depth is byte 24 and the colour type byte 25.
        EXPECT_EQ(png[24], c.bits) << "IHDR bit depth";
        EXPECT_EQ(png[25], 3) << "palette colour type";
        // The IHDR chunk ends at byte 8 + 25 = 33, where the next chunk starts with its length. A
        // palette entry takes three bytes, so the length divided by three is the number of
        // entries.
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
    // White, red and the line's colour make three. The palette holds just these and is not filled
    // up to the 16 that four bits allow.
    EXPECT_EQ(q.Palette.size(), 3u);
    TBitmap back;
    ASSERT_TRUE(back.LoadFromMemory(b.SavePngToMemory({4, TColorReduction::Quantize, 9}),
                                    TPictureFormat::Png));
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
        // The first 256 indices are the top row, so x is also the grey level asked for. Sixteen
        // entries share 256 levels, 16 each; the middle of such a group is about 8 from its ends,
        // and 9 leaves room for rounding.
        EXPECT_LE(std::abs(GetRValue(p) - x), 9) << x;
    }
}

TEST(BitmapFiles, ReadsGif) {
    // A 1 x 1 picture whose one pixel is palette entry 0, red.
    const std::uint8_t gif[] = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                0,   0xFF, 0,   0,   0,   0,   0, 0x2C, 0,    0, 0,    0,
                                1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};
    TBitmap b;
    ASSERT_TRUE(b.LoadFromMemory(gif, TPictureFormat::Gif));
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Pixel(0, 0), clRed);
}

TEST(BitmapFiles, DamagedOrMissingFilesChangeNothing) {
    // Every failed load below must leave this bitmap as it is. The width of 2 at the end shows
    // that no attempt replaced it.
    TBitmap b(2, 2, clBlue);
    const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(b.LoadFromMemory(junk, TPictureFormat::Png));
    EXPECT_FALSE(b.LoadFromMemory({}, TPictureFormat::Png));
    EXPECT_FALSE(b.LoadFromFile(test::OutputPath("no-such-file.png")));
    // A PNG cut short.
    auto png = Sample().SavePngToMemory();
    png.resize(png.size() / 2);
    EXPECT_FALSE(b.LoadFromMemory(png, TPictureFormat::Png));  // not the part it got
    EXPECT_EQ(b.Width(), 2);
    // An empty bitmap has no picture to write, so saving reports failure.
    EXPECT_FALSE(TBitmap().SavePngFile(test::OutputPath("empty.png")));
}

// ---- Pictures that are not whole ----

void Add16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    // The low byte goes first, as BMP and GIF store their numbers. PNG uses the opposite order, so
    // PngOfRows has its own helper.
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Add32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Add16(v, x & 0xFFFF);
    Add16(v, x >> 16);
}

// Palette entry i of the hand-made pictures.
TColor Entry(int i) {
    // Red is the index itself, so no two entries are alike and a wrong index shows as a wrong
    // colour. Blue wraps around: entry 40 gives 280 - 256 = 24.
    return RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
               static_cast<std::uint8_t>(i * 7));
}

// An 8- or 4-bit run-length BMP, bottom-up, with a full colour table.
std::vector<std::uint8_t> RleBmp(int w, int h, int bits, std::vector<std::uint8_t> stream) {
    // Each colour takes four bytes after the 54 bytes of headers. Eight bits give 256 colours and
    // 54 + 1024 = 1078, four bits give 16 colours and 118.
    const std::uint32_t colours = 1u << bits, headers = 54 + 4 * colours;
    std::vector<std::uint8_t> v = {'B', 'M'};
    Add32(v, headers + static_cast<std::uint32_t>(stream.size()));
    Add32(v, 0);
    // This is the offset of the pixel data, which follows the colour table directly.
    Add32(v, headers);
    for (const std::uint32_t x :
         {40u, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)})
        Add32(v, x);
    Add16(v, 1);
    Add16(v, static_cast<std::uint32_t>(bits));
    // The first value is the compression: 1 for 8-bit run-length data and 2 for 4-bit. The second
    // is the size of the stream.
    for (const std::uint32_t x :
         {bits == 8 ? 1u : 2u, static_cast<std::uint32_t>(stream.size()), 0u, 0u, 0u, 0u})
        Add32(v, x);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const TColor c = Entry(static_cast<int>(i));
        // BMP stores palette entries as blue, green, red and an unused byte, unlike the GIF below,
        // which starts with red.
        v.insert(v.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    v.insert(v.end(), stream.begin(), stream.end());
    return v;
}

// A 64 x 48 GIF whose pixel (x, y) is entry (4x + y) mod 256, written with 9-bit codes
// only (a clear code every 254 pixels keeps the code size). `pixels` cuts the LZW stream
// short, the file staying whole around it.
std::vector<std::uint8_t> Gif(int pixels = 64 * 48) {
    std::vector<std::uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    Add16(v, 64);
    Add16(v, 48);
    v.insert(v.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) {
        const TColor c = Entry(i);
        v.insert(v.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    // The final 8 is the LZW minimum code size. It makes codes start at 9 bits, with 256 as the
    // clear code and 257 as the end code.
    v.insert(v.end(), {0x2C, 0, 0, 0, 0, 64, 0, 48, 0, 0, 8});
    std::vector<std::uint8_t> lzw;
    std::uint32_t acc = 0;
    int held = 0;
    // Codes are packed from the lowest bit up, and whole bytes are taken off as they fill. The
    // first code, 256, gives the byte 0 and leaves one bit set; the following code 0 completes the
    // byte 1 and leaves two bits. At most 7 bits wait between calls, so acc never holds more than
    // 16.
    auto code = [&](std::uint32_t c) {
        acc |= c << held;
        for (held += 9; held >= 8; held -= 8, acc >>= 8) lzw.push_back(acc & 0xFF);
    };
    for (int i = 0; i < pixels; ++i) {
        // After a clear code a decoder adds a table entry for every code but the first. 254 pixels
        // add 253 entries, 258 to 510, so the table never reaches the size at which codes grow to
        // 10 bits.
        if (i % 254 == 0) code(256);
        code(static_cast<std::uint32_t>((i % 64 * 4 + i / 64) & 255));
    }
    code(257);
    // The last bits rarely fill a byte, so what is left goes out padded with zeros.
    if (held > 0) lzw.push_back(acc & 0xFF);
    // GIF data comes in blocks of at most 255 bytes, each with its length in front. The zero
    // written after the loop ends the sequence.
    for (std::size_t at = 0; at < lzw.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, lzw.size() - at);
        v.push_back(static_cast<std::uint8_t>(n));
        v.insert(v.end(), lzw.begin() + at, lzw.begin() + at + n);
    }
    v.insert(v.end(), {0, 0x3B});
    return v;
}

// A w x h RGB PNG, whole as a file, whose compressed data holds only `rows` rows.
std::vector<std::uint8_t> PngOfRows(int w, int h, int rows) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // PNG numbers have their high byte first.
    auto put32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(static_cast<std::uint32_t>(data.size()));
        // The checksum starts at the type, so the position is taken after the length has been
        // written.
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        put32(Crc32({out.data() + start, out.size() - start}));
    };
    // Only the lowest byte of width and height is filled in, so both must be below 256.
    chunk("IHDR", {0, 0, 0, static_cast<std::uint8_t>(w), 0, 0, 0, static_cast<std::uint8_t>(h), 8,
                   2, 0, 0, 0});
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < rows; ++y) {
        // Each row starts with its filter type; 0 means that the bytes are stored as they are.
        raw.push_back(0);
        for (int x = 0; x < 3 * w; ++x) raw.push_back(static_cast<std::uint8_t>(x * 20));
    }
    // The stream is complete and correct in itself even when rows is less than h. Only a reader
    // that counts the rows can tell that some are missing.
    const QByteArray z = qCompress(raw.data(), static_cast<qsizetype>(raw.size()));
    chunk("IDAT", {z.begin() + 4, z.end()});  // qCompress puts a length before the stream
    chunk("IEND", {});
    return out;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> v, std::size_t size) {
    // The size must not be above the current one, since resize would then add zeros instead of
    // cutting.
    v.resize(size);
    return v;
}

TEST(PictureReading, WholePicturesLoad) {
    const auto bmp = Sample().SaveBmpToMemory();
    auto trailed = bmp;  // a reference-point trailer after the picture
    const std::string trailer = "REF-PTR:0123456789abcdef";
    trailed.insert(trailed.end(), trailer.begin(), trailer.end());
    TBitmap gif;
    ASSERT_TRUE(gif.LoadFromMemory(Gif(), TPictureFormat::Gif));
    ASSERT_EQ(gif.Width(), 64);
    ASSERT_EQ(gif.Height(), 48);
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 5) ASSERT_EQ(gif.Pixel(x, y), Entry((x * 4 + y) & 255));

    TBitmap b;
    ASSERT_TRUE(b.LoadFromMemory(trailed, TPictureFormat::Bmp));
    EXPECT_TRUE(b.SameImage(Sample()));
    ASSERT_TRUE(b.LoadFromMemory(PngOfRows(4, 4, 4), TPictureFormat::Png));
    // Bytes 3 to 5 of a row belong to x = 1 and hold 3 * 20, 4 * 20 and 5 * 20. Row 3 is the last,
    // so the whole stream was read.
    EXPECT_EQ(b.Pixel(1, 3), RGB(60, 80, 100));

    // Run-length pictures, decoded to the last pixel: the bottom row comes first; pixels
    // the stream skips take entry 0.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        // These are the entries expected in rows 0 and 1. An empty bottom belongs to a picture of
        // one row and checks nothing.
        std::vector<int> top, bottom;  // entries
    };
    const Case cases[] = {
        {"8 bits: a run, end of row, literal pixels, end",
         RleBmp(4, 2, 8, {4, 10, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}),
         {1, 2, 3, 0},
         {10, 10, 10, 10}},
        {"8 bits: a move up and right",
         RleBmp(4, 2, 8, {1, 9, 0, 2, 2, 1, 2, 5, 0, 1}),
         {0, 0, 0, 5},
         {9, 0, 0, 0}},
        {"4 bits: alternating nibbles", RleBmp(4, 1, 4, {3, 0x12, 0, 1}), {1, 2, 1, 0}, {}},
        {"rows complete without an end mark", RleBmp(2, 1, 8, {2, 7, 0, 0}), {7, 7}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(b.LoadFromMemory(c.file, TPictureFormat::Bmp)) << c.what;
        for (int x = 0; x < static_cast<int>(c.top.size()); ++x)
            EXPECT_EQ(b.Pixel(x, 0), Entry(c.top[x])) << c.what << " top " << x;
        for (int x = 0; x < static_cast<int>(c.bottom.size()); ++x)
            EXPECT_EQ(b.Pixel(x, 1), Entry(c.bottom[x])) << c.what << " bottom " << x;
    }
}

// A picture cut short must not be shown with whatever memory held for its missing part.
TEST(PictureReading, PicturesNotWholeAreRefused) {
    const auto bmp = Sample().SaveBmpToMemory();  // 64 x 48, 24 bits
    const auto png = Sample().SavePngToMemory();
    const auto gif = Gif();
    auto farPixels = bmp;
    // Bytes 10 and 11 are the low half of the offset to the pixels. The file has 9270 bytes, which
    // fits in 16 bits, so the upper half can stay zero.
    farPixels[10] = static_cast<std::uint8_t>(bmp.size() & 0xFF);  // pixels start past the end
    farPixels[11] = static_cast<std::uint8_t>(bmp.size() >> 8);
    const struct {
        const char* what;
        TPictureFormat format;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"BMP cut after 10 pixel bytes", TPictureFormat::Bmp, Cut(bmp, 54 + 10)},
        {"BMP cut in half", TPictureFormat::Bmp, Cut(bmp, bmp.size() / 2)},
        {"BMP one byte short", TPictureFormat::Bmp, Cut(bmp, bmp.size() - 1)},
        {"BMP headers only", TPictureFormat::Bmp, Cut(bmp, 54)},
        {"BMP pixels past the end", TPictureFormat::Bmp, farPixels},
        {"BMP run-length without its end", TPictureFormat::Bmp,
         RleBmp(4, 2, 8, {4, 10, 0, 0, 2, 20})},
        {"BMP run-length cut in a literal run", TPictureFormat::Bmp, RleBmp(4, 2, 8, {0, 4, 1, 2})},
        {"PNG cut in half", TPictureFormat::Png, Cut(png, png.size() / 2)},
        {"PNG whose rows end early", TPictureFormat::Png, PngOfRows(4, 4, 2)},
        {"GIF cut in half", TPictureFormat::Gif, Cut(gif, gif.size() / 2)},
        {"GIF without its data terminator", TPictureFormat::Gif, Cut(gif, gif.size() - 2)},
        {"GIF whose pixel data ends early", TPictureFormat::Gif, Gif(64 * 47)},
    };
    for (const auto& c : cases) {
        // A new bitmap for every case keeps one wrongly accepted picture from affecting the cases
        // after it. Size and colour are both checked, as a refused load must change neither.
        TBitmap b(2, 2, clBlue);
        EXPECT_FALSE(b.LoadFromMemory(c.bytes, c.format)) << c.what;
        EXPECT_EQ(b.Width(), 2) << c.what;
        EXPECT_EQ(b.Pixel(1, 1), clBlue) << c.what;
    }
    // The same from a file.
    const std::string path = test::OutputPath("cut.bmp");
    // The temporary stream is closed at the end of the statement, so all 64 bytes are in the file
    // before it is loaded.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), 54 + 10);
    TBitmap b(2, 2, clBlue);
    EXPECT_FALSE(b.LoadFromFile(path));
    EXPECT_EQ(b.Width(), 2);
}

// The extension says how a file is read, and only the three kinds are read.
TEST(PictureReading, TheExtensionChoosesTheReader) {
    const auto png = Sample().SavePngToMemory();
    const auto bmp = Sample().SaveBmpToMemory();
    QImage jpeg(8, 8, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    // If Qt could not write the file, the refusal expected below would only show that it is
    // missing, so the test stops here.
    ASSERT_TRUE(jpeg.save(QString::fromStdString(test::OutputPath("photo.jpg"))));
    const struct {
        const char* name;
        const std::vector<std::uint8_t>* bytes;  // nullptr: written by Qt above
        // Upper and lower case do not matter in the extension. The contents never override it: PNG
        // data named .bmp is refused, and so is a name without an extension.
        bool loads;
    } cases[] = {
        {"picture.png", &png, true},    {"PICTURE.Bmp", &bmp, true},
        {"png-named.bmp", &png, false}, {"bmp-named.gif", &bmp, false},
        {"bmp-named.png", &bmp, false}, {"photo.jpg", nullptr, false},
        {"no-extension", &png, false},
    };
    for (const auto& c : cases) {
        const std::string path = test::OutputPath(c.name);
        if (c.bytes)
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes->data()),
                       static_cast<std::streamsize>(c.bytes->size()));
        TBitmap b;
        EXPECT_EQ(b.LoadFromFile(path), c.loads) << c.name;
    }
}

TEST(BitmapFiles, TranslucentPicturesAreLaidOverWhite) {
    QImage img(2, 1, QImage::Format_ARGB32);
    // This pixel is black but fully transparent. If the alpha were simply dropped it would load as
    // black; laid over white it becomes white. The opaque red one stays unchanged.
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
