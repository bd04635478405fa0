// The picture a catalogue entry owns: a 24-bit bitmap kept as the pixel array of a BMP
// file (rows bottom-up, B, G, R, each row padded to 4 bytes), so that writing it is a
// header and one copy. Qt-free; the catalogue editors turn it into a toolkit bitmap
// through the BMP bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vx {

class TPicture {
public:
    TPicture() = default;
    // A width x height picture filled with color (0x00BBGGRR). Sizes below 1 give an
    // empty picture.
    TPicture(int width, int height, std::uint32_t color = 0xFFFFFF);
    // A picture whose file could not be decoded: it has no pixels and keeps the file's
    // bytes, so that writing it gives them back as they were read.
    static TPicture Undecoded(std::span<const std::uint8_t> file);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    std::size_t Stride() const {
        return (3 * static_cast<std::size_t>(width_) + 3) & ~std::size_t{3};
    }

    // 0x00BBGGRR; out of range reads 0 and writes nothing.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t color);

    // The BMP pixel array: Height() rows of Stride() bytes, bottom row first.
    const std::vector<std::uint8_t>& Bits() const { return bits_; }
    // The bytes an undecoded picture keeps; empty for every other.
    const std::vector<std::uint8_t>& Kept() const { return kept_; }

    friend bool operator==(const TPicture&, const TPicture&) = default;

private:
    friend std::optional<TPicture> DecodeBmp(std::span<const std::uint8_t> data);
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
    std::vector<std::uint8_t> kept_;
};

// Pictures larger than this many pixels are not read.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 24;

// A complete BMP file: 14-byte file header, 40-byte info header, 24 bits per pixel,
// bottom-up rows, 3780 pixels per metre. The same picture always gives the same bytes;
// an undecoded picture gives the bytes it keeps, any other empty one none.
std::vector<std::uint8_t> EncodeBmp(const TPicture& picture);
void AppendBmp(const TPicture& picture, std::vector<std::uint8_t>& out);
// The two headers of that file, for a picture that is not empty: kBmpHeaderSize bytes at
// out, followed in the file by Bits().
inline constexpr std::size_t kBmpHeaderSize = 54;
void BmpHeader(const TPicture& picture, std::uint8_t* out);

// Reads a BMP file: core (12-byte), info (40), V4 and V5 headers; 1, 4, 8, 16, 24 and 32
// bits per pixel, uncompressed, with bit fields, or run-length coded (8 and 4 bits); rows
// bottom-up or top-down. nullopt unless every pixel the header describes is in the data
// and every palette index and field is in range.
std::optional<TPicture> DecodeBmp(std::span<const std::uint8_t> data);

}  // namespace vx
