/*
 * Converts between BMP files and a 24-bit pixel array held in a BMP file's own row and byte order.
 * EncodeBmp and AppendBmp put the 54 bytes from BmpHeader in front of that array, while DecodeBmp
 * brings other depths, palettes, bit masks and run-length rows to the same form. DecodeBmp checks
 * header, palette and data size before it reads pixels, and gives nullopt at the first mismatch. A
 * file held through Undecoded has no pixels, and AppendBmp writes its bytes back unchanged.
 */
#include "catalogue/Picture.h"

#include <bit>
#include <cstring>

#include "platform/BmpRle.h"
#include "platform/ByteRecord.h"

namespace vx {

TPicture::TPicture(int width, int height, std::uint32_t color) {
    if (width <= 0 || height <= 0) return;
    // The size must be set first: Stride() uses width_, and SetPixel ignores points outside width_
    // and height_.
    width_ = width;
    height_ = height;
    // Row padding starts at zero and SetPixel never reaches it, so pictures with equal pixels
    // compare equal and encode alike. A width of 5 gives 15 colour bytes and a stride of 16.
    bits_.assign(Stride() * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) SetPixel(x, y, color);
    }
}

TPicture TPicture::Undecoded(std::span<const std::uint8_t> file) {
    TPicture p;
    p.kept_.assign(file.begin(), file.end());
    return p;
}

std::uint32_t TPicture::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    // Row y counts from the top while the array starts with the bottom row: in a picture 10 high,
    // y = 0 is stored row 9.
    const std::uint8_t* p = bits_.data() + Stride() * static_cast<std::size_t>(height_ - 1 - y) +
                            3 * static_cast<std::size_t>(x);
    return static_cast<std::uint32_t>(p[2]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[0]) << 16);
}

void TPicture::SetPixel(int x, int y, std::uint32_t color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = bits_.data() + Stride() * static_cast<std::size_t>(height_ - 1 - y) +
                      3 * static_cast<std::size_t>(x);
    // Blue goes first in memory: 0x00112233 is stored as 11 22 33.
    p[0] = static_cast<std::uint8_t>(color >> 16);
    p[1] = static_cast<std::uint8_t>(color >> 8);
    p[2] = static_cast<std::uint8_t>(color);
}

// Both size fields follow from Bits(), padding included: a 2 x 2 picture has a stride of 8, so 16
// image bytes and a file size of 70.
void BmpHeader(const TPicture& picture, std::uint8_t* h) {
    const auto imageSize = static_cast<std::uint32_t>(picture.Bits().size());
    h[0] = 'B';
    h[1] = 'M';
    StoreU32(h + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize);
    StoreU32(h + 6, 0);
    StoreU32(h + 10, static_cast<std::uint32_t>(kBmpHeaderSize));
    StoreU32(h + 14, 40);
    StoreU32(h + 18, static_cast<std::uint32_t>(picture.Width()));
    StoreU32(h + 22, static_cast<std::uint32_t>(picture.Height()));  // bottom-up rows
    StoreU16(h + 26, 1);
    StoreU16(h + 28, 24);
    StoreU32(h + 30, 0);  // uncompressed
    StoreU32(h + 34, imageSize);
    StoreU32(h + 38, 3780);  // 96 pixels per inch
    StoreU32(h + 42, 3780);
    StoreU32(h + 46, 0);
    StoreU32(h + 50, 0);
}

void AppendBmp(const TPicture& picture, std::vector<std::uint8_t>& out) {
    if (picture.Empty()) {
        out.insert(out.end(), picture.Kept().begin(), picture.Kept().end());
        return;
    }
    // The position is kept as an index, since resize may move the buffer and leave an earlier
    // pointer dangling.
    const std::size_t at = out.size();
    out.resize(at + kBmpHeaderSize);
    BmpHeader(picture, out.data() + at);
    out.insert(out.end(), picture.Bits().begin(), picture.Bits().end());
}

std::vector<std::uint8_t> EncodeBmp(const TPicture& picture) {
    std::vector<std::uint8_t> out;
    out.reserve(picture.Empty() ? picture.Kept().size() : 54 + picture.Bits().size());
    AppendBmp(picture, out);
    return out;
}

namespace {

// One colour channel described by a bit mask; the value is widened to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Splits a mask into shift and width: 0x7C00 gives shift 10 and 5 bits. A zero mask is
    // accepted, and its channel reads as 0. The bits < 32 test has to come first, because shifting
    // a 32-bit value by 32 is undefined.
    bool Set(std::uint32_t m) {
        mask = m;
        if (m == 0) return true;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        bits = std::countr_one(v);
        // Only contiguous masks describe a channel.
        return bits < 32 && (v >> bits) == 0;
    }
    std::uint8_t Get(std::uint32_t px) const {
        if (mask == 0) return 0;
        const std::uint32_t v = (px & mask) >> shift;
        // Wide channels keep their top 8 bits. Narrow ones are scaled with rounding so that the
        // full value gives 255: 5 bits holding 16 give (16 * 255 + 15) / 31 = 132.
        if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

}  // namespace

std::optional<TPicture> DecodeBmp(std::span<const std::uint8_t> data) {
    const std::uint8_t* d = data.data();
    const std::size_t size = data.size();
    // 26 bytes cover the file header and the smallest info header, so the reads at 10 and 14 stay
    // in range and size - 14 can't wrap.
    if (size < 14 + 12 || d[0] != 'B' || d[1] != 'M') return std::nullopt;
    const std::uint32_t offBits = LoadU32(d + 10);
    const std::uint32_t headerSize = LoadU32(d + 14);
    if (headerSize > size - 14) return std::nullopt;

    std::int64_t width = 0, height = 0;
    int bpp = 0;
    std::uint32_t compression = 0, colorsUsed = 0;
    std::size_t paletteAt = 14 + headerSize, entrySize = 4;
    std::uint32_t masks[3] = {0, 0, 0};
    bool haveMasks = false;
    if (headerSize == 12) {
        width = LoadU16(d + 18);
        height = static_cast<std::int16_t>(LoadU16(d + 20));
        bpp = LoadU16(d + 24);
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        width = static_cast<std::int32_t>(LoadU32(d + 18));
        height = static_cast<std::int32_t>(LoadU32(d + 22));
        bpp = LoadU16(d + 28);
        compression = LoadU32(d + 30);
        colorsUsed = LoadU32(d + 46);
        if (compression == 3) {
            std::size_t at = 54;
            // With a 40-byte header the masks follow it and push the palette back by 12 bytes. In
            // the longer headers offset 54 lies inside the header, which the length check above
            // has covered.
            if (headerSize == 40) {
                if (size < 54 + 12) return std::nullopt;
                paletteAt += 12;
            }
            for (auto& m : masks) {
                m = LoadU32(d + at);
                at += 4;
            }
            haveMasks = true;
        }
    } else {
        return std::nullopt;
    }
    const bool rle = compression == 1 || compression == 2;
    if (compression != 0 && compression != 3 && !rle) return std::nullopt;
    if (compression == 3 && bpp != 16 && bpp != 32) return std::nullopt;
    if (rle && bpp != (compression == 1 ? 8 : 4)) return std::nullopt;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    const bool topDown = height < 0;
    if (topDown && rle) return std::nullopt;  // run-length rows are bottom-up only
    if (topDown) height = -height;
    // Both sizes are 64-bit here, so neither negating the lowest 32-bit height nor multiplying two
    // 32-bit sizes can overflow before the limit is tested.
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels) return std::nullopt;

    std::uint8_t palette[256][3] = {};
    std::uint32_t paletteCount = 0;
    if (bpp <= 8) {
        paletteCount = colorsUsed == 0 ? (1u << bpp) : colorsUsed;
        if (paletteCount > (1u << bpp)) return std::nullopt;
        // Ruling out paletteAt > size first keeps the subtraction from wrapping.
        if (paletteAt > size || (size - paletteAt) / entrySize < paletteCount) return std::nullopt;
        for (std::uint32_t i = 0; i < paletteCount; ++i) {
            // Palette entries are blue, green, red like the stored pixels, so three bytes are
            // copied as they are; entrySize steps over a fourth byte where there is one.
            std::memcpy(palette[i], d + paletteAt + i * entrySize, 3);
        }
    }

    Channel ch[3];  // red, green, blue
    if (bpp == 16 || bpp == 32) {
        if (!haveMasks) {
            if (bpp == 16) {
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            } else {
                masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
            }
        }
        for (int i = 0; i < 3; ++i) {
            if (!ch[i].Set(masks[i])) return std::nullopt;
        }
    }

    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    TPicture pic;
    pic.width_ = static_cast<int>(width);
    pic.height_ = static_cast<int>(height);
    const std::size_t dstStride = pic.Stride();

    if (rle) {
        std::vector<std::uint8_t> indices;
        if (offBits > size || !ExpandBmpRle(data.subspan(offBits), compression == 2, w, h, indices))
            return std::nullopt;
        pic.bits_.assign(dstStride * h, 0);
        for (std::size_t row = 0; row < h; ++row) {
            std::uint8_t* o = pic.bits_.data() + row * dstStride;
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t index = indices[row * w + x];
                if (index >= paletteCount) return std::nullopt;
                std::memcpy(o + 3 * x, palette[index], 3);
            }
        }
        return pic;
    }

    // Source rows are padded to 4 bytes, but the last one needs only its used bytes: 5 pixels at 4
    // bits give a stride of 4 and a lastRow of 3.
    const std::size_t srcStride = ((w * static_cast<std::size_t>(bpp) + 31) / 32) * 4;
    const std::size_t lastRow = (w * static_cast<std::size_t>(bpp) + 7) / 8;
    if (offBits > size || size - offBits < lastRow ||
        (size - offBits - lastRow) / srcStride < h - 1)
        return std::nullopt;

    pic.bits_.assign(dstStride * h, 0);
    for (std::size_t row = 0; row < h; ++row) {
        // Destination rows are bottom-up, as are source rows unless the height was negative.
        const std::size_t srcRow = topDown ? h - 1 - row : row;
        const std::uint8_t* s = d + offBits + srcRow * srcStride;
        std::uint8_t* o = pic.bits_.data() + row * dstStride;
        switch (bpp) {
            case 24:
                std::memcpy(o, s, 3 * w);
                break;
            case 32:
            case 16:
                for (std::size_t x = 0; x < w; ++x) {
                    const std::uint32_t px = bpp == 32 ? LoadU32(s + 4 * x) : LoadU16(s + 2 * x);
                    o[3 * x] = ch[2].Get(px);
                    o[3 * x + 1] = ch[1].Get(px);
                    o[3 * x + 2] = ch[0].Get(px);
                }
                break;
            default: {
                // Pixels are packed from the high bits down: at 4 bits, x = 0 uses shift 4 and x =
                // 1 shift 0; at 1 bit, x = 0 uses shift 7.
                const int perByte = 8 / bpp;
                const unsigned mask = (1u << bpp) - 1;
                for (std::size_t x = 0; x < w; ++x) {
                    const int slot = static_cast<int>(x % perByte);
                    const unsigned index = (s[x / perByte] >> (8 - bpp * (slot + 1))) & mask;
                    // The palette may hold fewer than 1 << bpp colours, so an index that fits its
                    // bits can still be past the end.
                    if (index >= paletteCount) return std::nullopt;
                    std::memcpy(o + 3 * x, palette[index], 3);
                }
                break;
            }
        }
    }
    return pic;
}

}  // namespace vx
