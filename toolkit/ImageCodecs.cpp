/*
 * Writes bitmaps as BMP and PNG bytes and reads BMP, PNG and GIF bytes into a QImage. The encoders
 * build their rows in memory; both PNG forms hand them to Png, which wraps them in chunks closed
 * by Crc32. DecodePicture checks a BMP's headers and extent, or walks a GIF's first image to its
 * last pixel, before Qt's reader gets the data, while run-length BMPs are decoded here and PNG
 * goes straight to Qt. Failure shows as an empty vector or a null image.
 */
#include "toolkit/ImageCodecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/BmpRle.h"

namespace vx {

namespace {

// Low byte first, as BMP wants it; bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// High byte first, the order of the numbers in a PNG.
void Put32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the checksum covers the type and the data. The start is
// kept as an offset because the inserts may move the vector's storage.
void Chunk(std::vector<std::uint8_t>& out, const char type[4], std::span<const std::uint8_t> data) {
    Put32BE(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32BE(out, Crc32({out.data() + start, out.size() - start}));
}

// Signature, IHDR, PLTE (indexed), IDAT of the raw rows (each with filter byte 0), IEND.
std::vector<std::uint8_t> Png(int w, int h, int depth, int colorType,
                              const std::vector<TColor>* palette,
                              const std::vector<std::uint8_t>& raw, int level) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32BE(ihdr, static_cast<std::uint32_t>(w));
    Put32BE(ihdr, static_cast<std::uint32_t>(h));
    // The three zeros are the compression method, the filter method and no interlacing.
    ihdr.insert(ihdr.end(),
                {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    if (palette) {
        std::vector<std::uint8_t> plte;
        for (TColor c : *palette)
            plte.insert(plte.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
        Chunk(out, "PLTE", plte);
    }
    // qCompress gives a zlib stream behind a 4-byte length of its own.
    const QByteArray z = qCompress(reinterpret_cast<const uchar*>(raw.data()),
                                   static_cast<qsizetype>(raw.size()), level);
    // A result too short to hold the length prefix means compression failed; the caller then gets
    // an empty vector rather than a broken file.
    if (z.size() < 4) return {};
    Chunk(out, "IDAT",
          {reinterpret_cast<const std::uint8_t*>(z.constData()) + 4,
           static_cast<std::size_t>(z.size() - 4)});
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc goes
// on from there: the checksum of A then B is Crc32(B, Crc32(A)). From 0, the text "123456789"
// gives 0xCBF43926.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // Built once, on the first call; the language makes that initialisation happen once even with
    // several threads.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    const int w = bitmap.Width(), h = bitmap.Height();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const std::uint32_t stride = (3u * w + 3) & ~3u;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(h);
    std::vector<std::uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header; with no colour table the pixels
    // begin right there.
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, static_cast<std::uint32_t>(h));  // bottom-up rows
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // BI_RGB
    Put32(out, imageSize);
    Put32(out, 3780);  // 96 pixels per inch
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // The positive height written above promises the bottom row first, so the rows are taken from
    // the last to the first.
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* line = bitmap.ScanLine(y);
        // The source has four bytes to a pixel; the first three are already in BMP's B, G, R order
        // and the fourth is left out.
        for (int x = 0; x < w; ++x) out.insert(out.end(), line + 4 * x, line + 4 * x + 3);
        for (std::uint32_t pad = 3u * w; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> EncodePngRgb(const TBitmap& bitmap, int level) {
    if (bitmap.Empty()) return {};
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(3 * w + 1) * h);
    for (int y = 0; y < h; ++y) {
        // Each row begins with its filter type, 0 for none.
        raw.push_back(0);
        const std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            raw.insert(raw.end(), {line[4 * x + 2], line[4 * x + 1], line[4 * x]});
    }
    // Depth 8 with colour type 2 means three bytes to a pixel and no palette.
    return Png(w, h, 8, 2, nullptr, raw, level);
}

std::vector<std::uint8_t> EncodePngIndexed(const TIndexedImage& image, int bitCount, int level) {
    const int w = image.Width, h = image.Height;
    // The index count must match the size exactly, since the loops below read w * h of them, and
    // the palette may not exceed what the depth can address: 16 entries at 4 bits.
    if (w <= 0 || h <= 0 || image.Indices.size() != static_cast<std::size_t>(w) * h ||
        image.Palette.empty() ||
        (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8) ||
        image.Palette.size() > (1u << bitCount))
        return {};
    const int perByte = 8 / bitCount;
    // Rounds up to whole bytes: 10 pixels take 5 bytes at 4 bits and 2 bytes at 1 bit.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) + perByte - 1) / perByte;
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * h);
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << bitCount) - 1);
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        const std::uint8_t* idx = image.Indices.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t b = 0; b < rowBytes; ++b) {
            std::uint8_t v = 0;
            for (int k = 0; k < perByte; ++k) {
                const std::size_t x = b * perByte + k;
                // Places past the end of the row are filled with 0, and the mask stops an index
                // that is too large from spilling into its neighbours' bits.
                const std::uint8_t i = x < static_cast<std::size_t>(w) ? (idx[x] & mask) : 0;
                // The leftmost pixel goes into the highest bits: the 2-bit indices 1, 2, 3, 0
                // become 0x6C.
                v = static_cast<std::uint8_t>(v | i << (8 - bitCount * (k + 1)));
            }
            raw.push_back(v);
        }
    }
    return Png(w, h, bitCount, 3, &image.Palette, raw, level);
}

// ---- Reading ----

namespace {

// Does not check the range; the caller must have made sure that at + 1 lies inside the data, or at
// + 3 for Get32.
std::uint32_t Get16(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8);
}
std::uint32_t Get32(std::span<const std::uint8_t> d, std::size_t at) {
    return Get16(d, at) | (Get16(d, at + 2) << 16);
}

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;
// A run-length picture may claim any size in a few bytes; beyond this it is refused (the
// allocation limit of Qt's own readers).
constexpr std::uint64_t kMaxRlePixels = std::uint64_t{1} << 26;

// What the headers of a BMP say about where its pixels lie.
struct BmpLayout {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool bottomUp = true;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::uint64_t colourTable = 0;  // offset
    std::uint64_t colours = 0;
    std::uint64_t entrySize = 4;  // 3 in the oldest header
    std::uint64_t pixels = 0;     // offset of the pixel data
};

// Fills b step by step, so its contents count only when the result is true. The sizes are kept in
// 64 bits so that the sums and products made from header fields do not overflow.
bool ReadBmpLayout(std::span<const std::uint8_t> d, BmpLayout& b) {
    // 18 bytes reach to the end of the field that gives the info header's size.
    if (d.size() < 18 || d[0] != 'B' || d[1] != 'M') return false;
    const std::uint64_t offBits = Get32(d, 10);
    const std::uint64_t dib = Get32(d, 14);
    // Once this holds, the fixed fields can be read unchecked: the 12-byte header ends at 26 and
    // the last read from it at 26, the longer ones end at 54 or later and the last read at 50.
    if ((dib != 12 && dib < 40) || 14 + dib > d.size()) return false;
    std::uint64_t masks = 0, used = 0;
    if (dib == 12) {
        b.width = Get16(d, 18);
        b.height = Get16(d, 20);
        b.bitCount = Get16(d, 24);
        b.entrySize = 3;
    } else {
        const auto w = static_cast<std::int32_t>(Get32(d, 18));
        const auto h = static_cast<std::int32_t>(Get32(d, 22));
        if (w <= 0 || h == 0) return false;
        b.width = static_cast<std::uint64_t>(w);
        b.bottomUp = h > 0;
        // A negative height means rows from the top down. It is negated in 64 bits because the
        // lowest 32-bit value has no positive counterpart there.
        b.height = static_cast<std::uint64_t>(h > 0 ? std::int64_t{h} : -std::int64_t{h});
        b.bitCount = Get16(d, 28);
        b.compression = Get32(d, 30);
        used = Get32(d, 46);
        // With the 40-byte header the colour masks follow it and push the colour table back;
        // longer headers hold them inside.
        if (dib == 40 && b.compression == kBiBitFields) masks = 12;
        if (dib == 40 && b.compression == kBiAlphaBitFields) masks = 16;
    }
    if (b.width == 0 || b.height == 0) return false;
    // Each compression goes with certain depths; other pairs are refused here, so the later code
    // can rely on the match.
    switch (b.compression) {
        case kBiRgb:
            if (b.bitCount != 1 && b.bitCount != 4 && b.bitCount != 8 && b.bitCount != 16 &&
                b.bitCount != 24 && b.bitCount != 32)
                return false;
            break;
        case kBiRle8:
            if (b.bitCount != 8) return false;
            break;
        case kBiRle4:
            if (b.bitCount != 4) return false;
            break;
        case kBiBitFields:
        case kBiAlphaBitFields:
            if (b.bitCount != 16 && b.bitCount != 32) return false;
            break;
        default:
            return false;
    }
    // A count of 0 stands for the full table at 8 bits and below, 256 colours at 8 bits; above
    // that it means no table.
    b.colours = b.bitCount <= 8 && used == 0 ? std::uint64_t{1} << b.bitCount : used;
    b.colourTable = 14 + dib + masks;
    // The pixels are never taken to begin inside the headers or the table, whatever the file's
    // offset says. With 256 four-byte colours after a 40-byte header they begin at 54 + 1024 =
    // 1078 at the earliest.
    b.pixels = std::max(offBits, b.colourTable + b.colours * b.entrySize);
    return true;
}

// Rows of the uncompressed and bit-field forms: each padded to 32 bits.
bool BmpPixelsThere(std::span<const std::uint8_t> d, const BmpLayout& b) {
    // 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives 32 bytes.
    const std::uint64_t stride = (b.width * b.bitCount + 31) / 32 * 4;
    // The first test keeps the subtraction from wrapping, and dividing instead of multiplying
    // means a huge height cannot overflow. stride is at least 4, as width and depth are not 0.
    return b.pixels <= d.size() && b.height <= (d.size() - b.pixels) / stride;
}

// Run-length BMPs (8 or 4 bits); pixels the stream skips take colour 0 of the table.
QImage DecodeBmpRle(std::span<const std::uint8_t> d, const BmpLayout& b) {
    // Run-length data is accepted from the bottom up only, and the size limit comes before the
    // expansion allocates anything.
    if (!b.bottomUp || b.width * b.height > kMaxRlePixels) return {};
    const std::uint64_t entries = std::min<std::uint64_t>(b.colours, 256);
    if (b.colourTable + entries * b.entrySize > d.size() || b.pixels > d.size()) return {};
    std::array<QRgb, 256> palette;
    // Indices beyond a short table come out black instead of reading unset entries.
    palette.fill(qRgb(0, 0, 0));
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::size_t at = b.colourTable + i * b.entrySize;
        palette[i] = qRgb(d[at + 2], d[at + 1], d[at]);
    }
    std::vector<std::uint8_t> indices;
    if (!ExpandBmpRle(d.subspan(b.pixels), b.compression == kBiRle4, b.width, b.height, indices))
        return {};
    const int w = static_cast<int>(b.width), h = static_cast<int>(b.height);
    QImage img(w, h, QImage::Format_RGB32);
    if (img.isNull()) return {};
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * b.width;
        // Row 0 of the indices belongs to the bottom of the picture, so it goes to the last scan
        // line.
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(h - 1 - y));
        for (int x = 0; x < w; ++x) out[x] = palette[row[x]];
    }
    return img;
}

// Counts the pixels an LZW stream of a GIF yields, without producing them: a code stands
// for one more pixel than the code before it did when it was added.
std::uint64_t GifLzwPixels(const std::vector<std::uint8_t>& data, int minCodeSize,
                           std::uint64_t enough) {
    // With minCodeSize 2 the codes 0 to 3 are single pixels, 4 clears, 5 ends, 6 is the first free
    // one and the codes start at 3 bits.
    const std::uint32_t clear = 1u << minCodeSize, end = clear + 1;
    // Holds the number of pixels for each code; 4096 entries suffice because codes never grow past
    // 12 bits. The single-pixel codes keep the initial 1.
    std::vector<std::uint32_t> length(4096, 1);
    int codeSize = minCodeSize + 1;
    std::uint32_t next = clear + 2;
    std::int64_t prev = -1;
    std::uint64_t pixels = 0, bits = 0;
    const std::uint64_t total = std::uint64_t{data.size()} * 8;
    // Stops as soon as enough pixels are counted or when the remaining bits no longer make up a
    // whole code.
    while (pixels < enough && bits + codeSize <= total) {
        std::uint32_t code = 0;
        for (int k = 0; k < codeSize; ++k, ++bits)
            code |= ((data[bits / 8] >> (bits % 8)) & 1u) << k;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end) break;
        // A code equal to next is the one about to be added: it repeats the previous code's pixels
        // and one more. After a clear with minCodeSize 2, the codes 1, 6, 7 give 1 + 2 + 3 = 6
        // pixels.
        std::uint32_t len;
        if (code < clear || (code > end && code < next))
            len = length[code];
        else if (code == next && prev >= 0)
            len = length[prev] + 1;
        else
            break;  // a code nothing stands for yet
        pixels += len;
        // The first code after a clear adds no entry, having none before it. A full table stays as
        // it is until the next clear.
        if (prev >= 0 && next < 4096) {
            length[next++] = length[prev] + 1;
            // The width grows once next no longer fits: 3-bit codes last until next reaches 8. At
            // 12 bits it stays.
            if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;
    }
    return pixels;
}

// The first image of a GIF, its data sub-blocks to their terminator and its LZW stream
// to the last pixel.
bool GifFirstImageWhole(std::span<const std::uint8_t> d) {
    if (d.size() < 13 ||
        (std::memcmp(d.data(), "GIF87a", 6) != 0 && std::memcmp(d.data(), "GIF89a", 6) != 0))
        return false;
    std::uint64_t pos = 13;
    // Skips the global colour table, 3 bytes for each of 2 to 256 colours; low bits of 7 give 3 <<
    // 8 = 768.
    if (d[10] & 0x80) pos += 3u << ((d[10] & 7) + 1);
    auto skipBlocks = [&] {
        while (pos < d.size() && d[pos] != 0) pos += 1u + d[pos];
        if (pos >= d.size()) return false;
        ++pos;
        return true;
    };
    while (pos < d.size()) {
        const std::uint8_t introducer = d[pos++];
        if (introducer == 0x21) {  // an extension: label, sub-blocks
            ++pos;
            if (!skipBlocks()) return false;
            continue;
        }
        // Anything but an image descriptor ends the search, including the end mark of a file
        // without an image.
        if (introducer != 0x2C || pos + 9 > d.size()) return false;
        // The size follows the left and top positions, hence the offsets 4 and 6; the product is
        // taken in 64 bits.
        const std::uint64_t pixels = std::uint64_t{Get16(d, pos + 4)} * Get16(d, pos + 6);
        const std::uint8_t flags = d[pos + 8];
        pos += 9;
        if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
        if (pos >= d.size()) return false;
        const int minCodeSize = d[pos++];
        // Up to 11 the first code width is at most 12 bits, so the codes stay inside the 4096
        // entries of the length table.
        if (minCodeSize < 2 || minCodeSize > 11) return false;
        // The sub-blocks are joined first, because a code may begin in one and end in the next.
        std::vector<std::uint8_t> stream;
        while (pos < d.size() && d[pos] != 0) {
            const std::uint64_t len = d[pos];
            if (pos + 1 + len > d.size()) return false;
            stream.insert(stream.end(), d.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                          d.begin() + static_cast<std::ptrdiff_t>(pos + 1 + len));
            pos += 1 + len;
        }
        if (pos >= d.size()) return false;  // no terminator
        // Pixels beyond the image's size do no harm to the result; too few mean the stream was cut
        // short.
        return GifLzwPixels(stream, minCodeSize, pixels) >= pixels;
    }
    return false;
}

QImage ReadWithQt(std::span<const std::uint8_t> data, const char* format) {
    // fromRawData does not copy, so data has to stay alive until the read is done, which it does
    // within this call.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                               static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // this format or nothing
    return reader.read();
}

}  // namespace

QImage DecodePicture(std::span<const std::uint8_t> data, TPictureFormat format) {
    switch (format) {
        case TPictureFormat::Bmp: {
            BmpLayout layout;
            if (!ReadBmpLayout(data, layout)) return {};
            // Run-length files leave before BmpPixelsThere, whose fixed row size does not hold for
            // them.
            if (layout.compression == kBiRle8 || layout.compression == kBiRle4)
                return DecodeBmpRle(data, layout);
            if (!BmpPixelsThere(data, layout)) return {};
            return ReadWithQt(data, "bmp");
        }
        case TPictureFormat::Png:
            return ReadWithQt(data, "png");
        case TPictureFormat::Gif:
            if (!GifFirstImageWhole(data)) return {};
            return ReadWithQt(data, "gif");
    }
    // Reached when format holds a value that none of the cases names.
    return {};
}

}  // namespace vx
