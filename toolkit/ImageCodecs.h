// Our own writers of BMP and PNG files (PNG: no row filter, as the program has always
// written them, and true 4-bit palettes, which the Qt writer does not produce), and the
// reading of pictures, which takes only whole ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/Bitmap.h"

class QImage;

namespace vx {

// The picture in the bytes, read as the given format and nothing else; a null image unless
// every pixel came from the file. Qt's readers fill a picture cut short with whatever
// memory held, so the whole is checked first: a BMP must hold all the pixel data its
// header describes (run-length BMPs, whose decoder leaves skipped pixels unset, are
// decoded here, to their end mark or last row), a GIF the whole data stream of its first
// image; Qt refuses a PNG whose rows are not all there. Bytes after the picture (a
// trailer) do no harm.
QImage DecodePicture(std::span<const std::uint8_t> data, TPictureFormat format);

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap);
std::vector<std::uint8_t> EncodePngRgb(const TBitmap& bitmap, int level);
// bitCount 1, 2, 4 or 8; the palette must have at most 1 << bitCount entries.
std::vector<std::uint8_t> EncodePngIndexed(const TIndexedImage& image, int bitCount, int level);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace vx
