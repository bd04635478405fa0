// Our own writers of BMP and PNG files (PNG: no row filter, as the program has always
// written them, and true 4-bit palettes, which the Qt writer does not produce).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/Bitmap.h"

namespace vx {

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap);
std::vector<std::uint8_t> EncodePngRgb(const TBitmap& bitmap, int level);
// bitCount 1, 2, 4 or 8; the palette must have at most 1 << bitCount entries.
std::vector<std::uint8_t> EncodePngIndexed(const TIndexedImage& image, int bitCount, int level);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace vx
