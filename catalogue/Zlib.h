// zlib streams (RFC 1950) for packs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// A pack never inflates to more than this.
inline constexpr std::size_t kMaxInflated = std::size_t{256} << 20;

// Deflate at the best compression level.
bool DeflateBest(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out);
// The whole stream, which must reach its end within maxOut bytes; bytes after the end are
// ignored. False (out empty) for a damaged, cut or too large stream.
bool InflateCapped(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                   std::size_t maxOut = kMaxInflated);

}  // namespace vx
