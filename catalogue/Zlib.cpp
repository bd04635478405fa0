/*
 * Packs and unpacks zlib streams in memory. Both functions empty out before they read in, so in
 * must not view out's own bytes, and both leave out empty when they fail. InflateCapped enlarges
 * its buffer as it goes, but not beyond maxOut.
 */
#include "catalogue/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vx {

bool DeflateBest(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
    out.clear();
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), static_cast<uLong>(in.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        out.clear();
        return false;
    }
    // compress2 has replaced the upper bound in size with the length it wrote.
    out.resize(size);
    return true;
}

bool InflateCapped(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                   std::size_t maxOut) {
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    constexpr std::size_t kChunk = std::numeric_limits<uInt>::max();
    std::size_t inPos = 0;
    // Packs compress well; start at a few times the input and grow.
    out.resize(std::min(maxOut, std::max<std::size_t>(4096, in.size() * 4)));
    std::size_t outPos = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (outPos == out.size()) {
            if (out.size() >= maxOut) break;
            out.resize(std::min(maxOut, out.size() * 2));
        }
        // zlib counts in uInt, so longer buffers go in pieces of at most kChunk. The pointers are
        // set anew on each pass because resize may have moved out.
        const std::size_t inTake = std::min(kChunk, in.size() - inPos);
        const std::size_t outTake = std::min(kChunk, out.size() - outPos);
        z.next_in = const_cast<Bytef*>(in.data() + inPos);
        z.avail_in = static_cast<uInt>(inTake);
        z.next_out = out.data() + outPos;
        z.avail_out = static_cast<uInt>(outTake);
        rc = inflate(&z, Z_NO_FLUSH);
        inPos += inTake - z.avail_in;
        outPos += outTake - z.avail_out;
        // No progress with input left to give means the stream is cut short.
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
        // Running out of output room is not an error yet: the next pass enlarges a full buffer, or
        // stops at maxOut and fails below.
        if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    out.resize(outPos);
    return true;
}

}  // namespace vx
