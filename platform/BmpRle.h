// The run-length pixel streams of BMP files (8 or 4 bits a pixel), expanded into one
// palette index a pixel. Shared by the toolkit's picture reader and the catalogue's
// pictures, which must agree on what such a file shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// Pairs of count and colour, or a 0 and an escape: 0 ends the row, 1 the picture, 2 moves
// by the next two bytes, 3 and more are that many colours as they stand, padded to 16 bits.
// indices gets width x height entries, rows bottom-up as in the file; pixels the stream
// skips keep index 0 and pixels past the right edge are dropped. False when the stream
// ends before its end mark or its last row.
bool ExpandBmpRle(std::span<const std::uint8_t> stream, bool fourBits, std::uint64_t width,
                  std::uint64_t height, std::vector<std::uint8_t>& indices);

}  // namespace vx
