/*
 * Decodes the stream with a read position for the bytes and a column and row for the pixels. The
 * cursor may leave the picture, because put checks it before each write.
 */
#include "platform/BmpRle.h"

namespace vx {

bool ExpandBmpRle(std::span<const std::uint8_t> d, bool fourBits, std::uint64_t width,
                  std::uint64_t height, std::vector<std::uint8_t>& indices) {
    indices.assign(width * height, 0);
    std::uint64_t pos = 0, x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](std::uint8_t index) {
        // x counts on past the right edge, so an overlong run is cut and does not wrap into the
        // next row.
        if (x < width && y < height) indices[y * width + x] = index;
        ++x;
    };
    // The high half comes first: in 4-bit mode a count of 3 with the byte 0x12 gives 1, 2, 1.
    auto nibble = [](std::uint8_t byte, std::uint64_t i) {
        return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 15);
    };
    for (;;) {
        if (y >= height) return true;  // every row is there
        if (pos + 2 > d.size()) return false;
        const std::uint8_t count = d[pos], value = d[pos + 1];
        pos += 2;
        if (count > 0) {
            for (std::uint64_t i = 0; i < count; ++i) put(fourBits ? nibble(value, i) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (pos + 2 > d.size()) return false;
            x += d[pos];
            y += d[pos + 1];
            pos += 2;
        } else {
            // Five 4-bit pixels take 3 bytes plus 1 of padding.
            const std::uint64_t bytes = fourBits ? (value + 1u) / 2 : value;
            if (pos + bytes + bytes % 2 > d.size()) return false;
            for (std::uint64_t i = 0; i < value; ++i)
                put(fourBits ? nibble(d[pos + i / 2], i) : d[pos + i]);
            pos += bytes + bytes % 2;
        }
    }
}

}  // namespace vx
