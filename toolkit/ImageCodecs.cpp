#include "toolkit/ImageCodecs.h"

#include <QByteArray>
#include <array>

namespace vx {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put32BE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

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
    if (z.size() < 4) return {};
    Chunk(out, "IDAT",
          {reinterpret_cast<const std::uint8_t*>(z.constData()) + 4,
           static_cast<std::size_t>(z.size() - 4)});
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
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
    const std::uint32_t stride = (3u * w + 3) & ~3u;
    const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(h);
    std::vector<std::uint8_t> out;
    out.reserve(54 + imageSize);
    out.push_back('B');
    out.push_back('M');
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
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t* line = bitmap.ScanLine(y);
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
        raw.push_back(0);
        const std::uint8_t* line = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            raw.insert(raw.end(), {line[4 * x + 2], line[4 * x + 1], line[4 * x]});
    }
    return Png(w, h, 8, 2, nullptr, raw, level);
}

std::vector<std::uint8_t> EncodePngIndexed(const TIndexedImage& image, int bitCount, int level) {
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0 || image.Indices.size() != static_cast<std::size_t>(w) * h ||
        image.Palette.empty() ||
        (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8) ||
        image.Palette.size() > (1u << bitCount))
        return {};
    const int perByte = 8 / bitCount;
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
                const std::uint8_t i = x < static_cast<std::size_t>(w) ? (idx[x] & mask) : 0;
                v = static_cast<std::uint8_t>(v | i << (8 - bitCount * (k + 1)));
            }
            raw.push_back(v);
        }
    }
    return Png(w, h, bitCount, 3, &image.Palette, raw, level);
}

}  // namespace vx
