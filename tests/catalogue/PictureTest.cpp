// The BMP form of catalogue pictures.
#include <gtest/gtest.h>

#include <functional>

#include "catalogue/Blocks.h"
#include "catalogue/Picture.h"
#include "platform/ByteRecord.h"

namespace vx {
namespace {

// 0x00BBGGRR colours that 5- and 6-bit channels hold exactly.
constexpr std::uint32_t kColors[6] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};

// Colour index i lands in column i % 3 and row i / 3, so index 4 is the pixel (1, 1). The raw
// functions of the layouts use the same numbering.
TPicture Reference() {
    TPicture p(3, 2);
    for (int i = 0; i < 6; ++i) p.SetPixel(i % 3, i / 3, kColors[i]);
    return p;
}

// One way to store the reference picture. MakeBmp turns it into file bytes, so a new layout needs
// a table row and no new expected picture.
struct Layout {
    const char* what;
    std::uint32_t headerSize;
    int bpp;
    std::uint32_t compression;
    bool topDown;
    std::uint32_t masks[3];  // red, green, blue (compression 3)
    // The raw value of colour index i: a palette index, or the packed pixel.
    std::function<std::uint32_t(int)> raw;
};

// Low byte first. Bits above 16 are dropped, which Put32 relies on when it passes its whole value
// for the low half.
void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    Put16(v, x);
    Put16(v, x >> 16);
}

// A BMP of the reference picture in the given layout, written field by field.
std::vector<std::uint8_t> MakeBmp(const Layout& l) {
    const int w = 3, h = 2;
    const bool indexed = l.bpp <= 8;
    // A core header has no colour count: its palette is always whole.
    const std::size_t paletteEntries = !indexed ? 0 : l.headerSize == 12 ? (1u << l.bpp) : 6;
    // Core palette entries are three bytes, the others have a fourth zero byte.
    const std::size_t entry = l.headerSize == 12 ? 3 : 4;
    // With a 40-byte header the masks stand behind it and push the palette and pixels back by 12
    // bytes. A longer header holds them inside its own size.
    const std::size_t extraMasks = (l.compression == 3 && l.headerSize == 40) ? 12 : 0;
    // For 8 bits and a 40-byte header this is 14 + 40 + 0 + 6 * 4 = 78, for the 4-bit core layout
    // 14 + 12 + 16 * 3 = 74.
    const std::size_t off = 14 + l.headerSize + extraMasks + paletteEntries * entry;
    std::vector<std::uint8_t> v = {'B', 'M'};
    Put32(v, 0);  // file size: not read
    Put32(v, 0);
    Put32(v, static_cast<std::uint32_t>(off));
    Put32(v, l.headerSize);
    // The core branch writes the height without a sign, so a layout with a 12-byte header must
    // leave topDown false, or the rows below would not match the header.
    if (l.headerSize == 12) {
        Put16(v, w);
        Put16(v, h);
        Put16(v, 1);
        Put16(v, static_cast<std::uint32_t>(l.bpp));
    } else {
        Put32(v, w);
        Put32(v, static_cast<std::uint32_t>(l.topDown ? -h : h));
        Put16(v, 1);
        Put16(v, static_cast<std::uint32_t>(l.bpp));
        Put32(v, l.compression);
        Put32(v, 0);
        Put32(v, 0);
        Put32(v, 0);
        Put32(v, static_cast<std::uint32_t>(paletteEntries));
        Put32(v, 0);
        // Either way the masks start at file offset 54, right behind the first 40 header bytes.
        if (l.compression == 3 || l.headerSize > 40) {
            for (std::uint32_t m : l.masks) Put32(v, m);
        }
        while (v.size() < 14 + l.headerSize) v.push_back(0);
    }
    for (std::size_t i = 0; i < paletteEntries; ++i) {
        const std::uint32_t c = i < 6 ? kColors[i] : 0;
        v.push_back(static_cast<std::uint8_t>(c >> 16));
        v.push_back(static_cast<std::uint8_t>(c >> 8));
        v.push_back(static_cast<std::uint8_t>(c));
        if (entry == 4) v.push_back(0);
    }
    // Rows are padded to whole groups of 32 bits: three pixels of 24 bits are 72 bits and take 12
    // bytes, three of 4 bits are 12 bits and take 4.
    const std::size_t stride = ((w * l.bpp + 31) / 32) * 4;
    for (int r = 0; r < h; ++r) {
        // Without topDown the first row in the file is the bottom one, y = 1.
        const int y = l.topDown ? r : h - 1 - r;
        std::vector<std::uint8_t> row(stride, 0);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t raw = l.raw(y * 3 + x);
            const std::size_t bit = static_cast<std::size_t>(x * l.bpp);
            if (l.bpp < 8) {
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0, so both share byte 0; the or keeps the first when the second arrives.
                row[bit / 8] |= static_cast<std::uint8_t>(raw << (8 - l.bpp - bit % 8));
            } else {
                for (int b = 0; b < l.bpp / 8; ++b)
                    row[bit / 8 + b] = static_cast<std::uint8_t>(raw >> (8 * b));
            }
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    return v;
}

// Swaps the outer channels, so that writing the value low byte first gives B, G, R. Red 0x0000FF
// becomes 0xFF0000 and is stored as 0, 0, 0xFF.
std::uint32_t Bgr(int i) {
    const std::uint32_t c = kColors[i];
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16);  // B, G, R from the low byte up
}
// Keeps the top bits of each channel and packs red highest. Red with 5, 6, 5 bits gives 0xFF >> 3
// = 31, shifted by 11 to 0xF800.
std::uint32_t Pack(int i, int rb, int gb, int bb) {
    const std::uint32_t c = kColors[i];
    const std::uint32_t r = (c & 0xFF) >> (8 - rb), g = ((c >> 8) & 0xFF) >> (8 - gb),
                        b = (c >> 16) >> (8 - bb);
    return r << (gb + bb) | g << bb | b;
}

// Compares whole files byte for byte, so a change in any header field shows. The size 70 is 54
// header bytes plus two rows of 6 pixel bytes and 2 of padding.
TEST(CataloguePicture, WriterIsByteStable) {
    TPicture p(2, 2);
    p.SetPixel(0, 0, 0x0000FF);  // top-left red
    p.SetPixel(1, 0, 0x00FF00);
    p.SetPixel(0, 1, 0xFF0000);
    p.SetPixel(1, 1, 0x010203);
    const std::vector<std::uint8_t> bmp = EncodeBmp(p);
    const std::uint8_t expected[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // size,
                                                                       // w, h,
                                                                       // 24 bits
        16, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 1, 2,
        3, 0, 0,                       // bottom row: blue, then 0x010203 as B, G, R
        0, 0, 0xFF, 0, 0xFF, 0, 0, 0,  // top row: red, green
    };
    EXPECT_EQ(bmp, std::vector<std::uint8_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(DecodeBmp(bmp), p);
    EXPECT_TRUE(EncodeBmp(TPicture()).empty());
}

TEST(CataloguePicture, ReaderTakesCommonLayouts) {
    // The expected channels are 0 or 255, so the 16-bit rows need a full 5-bit channel, 31,
    // widened to 255; a bare shift by 3 would give 248 and fail. The V5 row moves all channels up
    // a byte, so its masks must be obeyed and not assumed.
    const Layout layouts[] = {
        {"24 bits", 40, 24, 0, false, {}, Bgr},
        {"24 bits top-down", 40, 24, 0, true, {}, Bgr},
        {"24 bits, core header", 12, 24, 0, false, {}, Bgr},
        {"32 bits", 40, 32, 0, false, {}, Bgr},
        {"32 bits, fields in a V5 header",
         124,
         32,
         3,
         false,
         {0xFF000000, 0xFF0000, 0xFF00},
         [](int i) { return Bgr(i) << 8; }},
        {"16 bits 5-5-5", 40, 16, 0, false, {}, [](int i) { return Pack(i, 5, 5, 5); }},
        {"16 bits 5-6-5 fields",
         40,
         16,
         3,
         false,
         {0xF800, 0x07E0, 0x001F},
         [](int i) { return Pack(i, 5, 6, 5); }},
        {"8-bit palette", 40, 8, 0, false, {}, [](int i) { return static_cast<std::uint32_t>(i); }},
        {"4-bit palette top-down",
         40,
         4,
         0,
         true,
         {},
         [](int i) { return static_cast<std::uint32_t>(i); }},
        {"4-bit palette, core header",
         12,
         4,
         0,
         false,
         {},
         [](int i) { return static_cast<std::uint32_t>(i); }},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        const auto pic = DecodeBmp(MakeBmp(l));
        ASSERT_TRUE(pic);
        EXPECT_EQ(*pic, Reference());
    }
    // One bit: indices 0 and 1 (black and white).
    Layout mono{
        "1 bit", 40, 1, 0, false, {}, [](int i) { return static_cast<std::uint32_t>(i & 1); }};
    std::vector<std::uint8_t> bmp = MakeBmp(mono);
    // The pixel offset still counts six entries and stays 78. A reader that took the pixels right
    // behind two entries, at 62, would read palette bytes as pixels.
    StoreU32(bmp.data() + 46, 2);  // two palette entries used; the rest of the palette is ignored
    const auto pic = DecodeBmp(bmp);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Pixel(0, 0), 0x000000u);
    EXPECT_EQ(pic->Pixel(1, 0), 0xFFFFFFu);
    // This is index 3, and 3 & 1 picks white.
    EXPECT_EQ(pic->Pixel(0, 1), 0xFFFFFFu);
}

TEST(CataloguePicture, DamagedFilesGiveNoPicture) {
    const Layout base{
        "8 bits", 40, 8, 0, false, {}, [](int i) { return static_cast<std::uint32_t>(i); }};
    const std::vector<std::uint8_t> good = MakeBmp(base);
    ASSERT_TRUE(DecodeBmp(good));
    // Every cut of a whole file fails.
    for (std::size_t n = 0; n + 1 < good.size(); ++n) {  // the last row's padding may go
        // The good file is 78 + 2 * 4 = 86 bytes and ends in one padding byte. Lengths 0 to 84
        // each lose at least one pixel; 85 still holds them all and is not tried.
        EXPECT_FALSE(DecodeBmp({good.data(), n})) << n;
    }
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Offsets count from the start of the file: 10 is the pixel offset, 14 the header size, 18 the
    // width, 22 the height, 28 the bits per pixel, 30 the compression and 46 the colour count. The
    // lowest height has no positive counterpart in 32 bits, so it cannot simply be negated as a
    // top-down height.
    const Case cases[] = {
        {"not BM", [](auto& v) { v[0] = 'X'; }},
        {"unknown header size", [](auto& v) { StoreU32(v.data() + 14, 64); }},
        {"width 0", [](auto& v) { StoreU32(v.data() + 18, 0); }},
        {"height 0", [](auto& v) { StoreU32(v.data() + 22, 0); }},
        {"lowest height", [](auto& v) { StoreU32(v.data() + 22, 0x80000000u); }},
        {"huge size",
         [](auto& v) {
             // 2^20 by 2^20 is 2^40 pixels, a product that wraps to 0 in 32 bits, so a size check
             // done in that width would let it through.
             StoreU32(v.data() + 18, 1u << 20);
             StoreU32(v.data() + 22, 1u << 20);
         }},
        {"2 bits", [](auto& v) { StoreU16(v.data() + 28, 2); }},
        {"4-bit run-length coding of 8 bits", [](auto& v) { StoreU32(v.data() + 30, 2); }},
        {"pixels past the end",
         [](auto& v) { StoreU32(v.data() + 10, static_cast<std::uint32_t>(v.size()) - 4); }},
        {"palette index out of range",
         [](auto& v) {
             v.back() = 0;
             // The file ends in the rows 3 4 5 0 and 0 1 2 0, so this is the third pixel of the
             // bottom row. The palette has six entries, which makes 5 the highest valid index.
             v[v.size() - 6] = 9;
         }},
        {"more colours than bits", [](auto& v) { StoreU32(v.data() + 46, 300); }},
        {"palette past the end", [](auto& v) { StoreU32(v.data() + 46, 200); }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so a refusal comes from that one change.
        std::vector<std::uint8_t> v = good;
        c.damage(v);
        EXPECT_FALSE(DecodeBmp(v)) << c.what;
    }
    // The red mask 0xF00F is two separate runs of bits, which one shift cannot bring together. The
    // pixels are all 0 and the other masks are whole, so only this mask can cause the refusal.
    Layout split{"split mask", 40, 16, 3, false, {0xF00F, 0x0700, 0x00F0}, [](int) { return 0u; }};
    EXPECT_FALSE(DecodeBmp(MakeBmp(split)));
}

// A 3 x 2 run-length BMP (compression 1: 8 bits, 2: 4 bits) with the six reference
// colours as its palette.
std::vector<std::uint8_t> RleBmp(std::uint32_t compression, std::vector<std::uint8_t> stream,
                                 int height = 2) {
    std::vector<std::uint8_t> v = {'B', 'M'};
    // The stream starts at 78, behind the headers and six palette entries of four bytes.
    const std::uint32_t off = 14 + 40 + 6 * 4;
    Put32(v, off + static_cast<std::uint32_t>(stream.size()));
    Put32(v, 0);
    Put32(v, off);
    Put32(v, 40);
    Put32(v, 3);
    // A negative height wraps to its two's complement, so -2 is stored as 0xFFFFFFFE.
    Put32(v, static_cast<std::uint32_t>(height));
    Put16(v, 1);
    Put16(v, compression == 1 ? 8 : 4);
    for (std::uint32_t x : {compression, static_cast<std::uint32_t>(stream.size()), 0u, 0u, 6u, 0u})
        Put32(v, x);
    for (int i = 0; i < 6; ++i) Put32(v, Bgr(i));
    v.insert(v.end(), stream.begin(), stream.end());
    return v;
}

TEST(CataloguePicture, RunLengthPicturesAreDecoded) {
    TPicture moved(3, 2, 0x000000);  // skipped pixels take colour 0 of the palette
    // The stream of this picture starts at the bottom left, (0, 1). The move 0, 2, 1, 1 leads to
    // (1, 0), and the run 2, 1 paints two white pixels there.
    moved.SetPixel(1, 0, 0xFFFFFF);
    moved.SetPixel(2, 0, 0xFFFFFF);
    // Streams begin with the bottom row. In the first one 0, 3 opens a literal 3 4 5 with a
    // padding byte to an even length, 0, 0 ends the row, three runs of one pixel give 0 1 2, and
    // 0, 1 ends the picture. In the 4-bit stream 2, 0x01 paints colours 0 and 1 in turn.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
        TPicture expected;
    } cases[] = {
        {"8 bits: literal row, end of row, runs, end of picture",
         RleBmp(1, {0, 3, 3, 4, 5, 0, 0, 0, 1, 0, 1, 1, 1, 2, 0, 1}), Reference()},
        {"8 bits: rows complete without an end mark",
         RleBmp(1, {1, 3, 1, 4, 1, 5, 0, 0, 0, 3, 0, 1, 2, 0, 0, 0}), Reference()},
        {"4 bits: literal nibbles, then runs of two colours",
         RleBmp(2, {0, 3, 0x34, 0x50, 0, 0, 2, 0x01, 1, 0x20, 0, 1}), Reference()},
        {"8 bits: a move up and right", RleBmp(1, {0, 2, 1, 1, 2, 1, 0, 1}), moved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pic = DecodeBmp(c.file);
        ASSERT_TRUE(pic);
        EXPECT_EQ(*pic, c.expected);
    }
    // The top-down stream is whole and has its end mark, so the negative height alone must cause
    // the refusal.
    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
    } refused[] = {
        {"no end mark, rows missing", RleBmp(1, {3, 1, 0, 0})},
        {"cut in a literal run", RleBmp(1, {0, 3, 3, 4})},
        {"a colour past the palette", RleBmp(1, {3, 7, 0, 0, 3, 1, 0, 1})},
        {"rows top-down", RleBmp(1, {3, 1, 0, 0, 3, 1, 0, 1}, -2)},
    };
    for (const auto& c : refused) EXPECT_FALSE(DecodeBmp(c.file)) << c.what;
}

// A catalogue keeps its pictures across a read and a save: a run-length picture comes
// back as the same pixels, one that cannot be decoded as the very bytes that were read.
TEST(CataloguePicture, PicturesSurviveAReadAndASave) {
    // Wraps the file in a data block, reads that as a picture block and writes the result again.
    // Reading must succeed even when the picture cannot be decoded, or one odd picture would stop
    // the whole read.
    const auto throughBlocks = [](const std::vector<std::uint8_t>& file) {
        TBufferSink in;
        EXPECT_TRUE(WriteDataBlock(in, file.data(), file.size()));
        TBlockSource source(in.Bytes());
        std::optional<TPicture> picture;
        EXPECT_TRUE(ReadPictureBlock(source, picture));
        TBufferSink out;
        EXPECT_TRUE(WritePictureBlock(out, picture));
        return std::make_pair(picture, out.Bytes());
    };
    const auto [rle, rleSaved] =
        throughBlocks(RleBmp(2, {0, 3, 0x34, 0x50, 0, 0, 2, 0x01, 1, 0x20, 0, 1}));
    ASSERT_TRUE(rle);
    EXPECT_EQ(*rle, Reference());
    ASSERT_GT(rleSaved.size(), 4u);
    // Four bytes stand before the BMP in the saved block. The size check above keeps the unsigned
    // subtraction from wrapping.
    EXPECT_EQ(DecodeBmp({rleSaved.data() + 4, rleSaved.size() - 4}), Reference());

    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
    } kept[] = {
        {"run-length without its end", RleBmp(1, {3, 1, 0, 0})},
        {"a picture of another kind", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        const auto [picture, saved] = throughBlocks(c.file);
        ASSERT_TRUE(picture);
        // A picture that cannot be decoded is present but has no pixels, which differs from having
        // no picture. Code that drops pictures because they are Empty() would lose the bytes
        // compared below.
        EXPECT_TRUE(picture->Empty());
        TBufferSink expected;
        WriteDataBlock(expected, c.file.data(), c.file.size());
        EXPECT_EQ(saved, expected.Bytes());
    }
}

}  // namespace
}  // namespace vx
