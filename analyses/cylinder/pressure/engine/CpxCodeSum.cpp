#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

#include <algorithm>
#include <vector>

namespace vx {

double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts) {
    // Four count tables side by side (a code repeated sample after sample does not wait for
    // its own last count), added into the totals before any could pass 2^32.
    constexpr std::int64_t kFlush = std::int64_t{1} << 31;
    constexpr std::uint16_t kMask = kCpxCodes - 1;
    std::vector<std::uint32_t> part(4 * kCpxCodes, 0);
    std::uint32_t *p0 = part.data(), *p1 = p0 + kCpxCodes, *p2 = p1 + kCpxCodes,
                  *p3 = p2 + kCpxCodes;
    counts.fill(0);
    double s = 0;
    for (std::int64_t from = 0; from < n; from += kFlush) {
        const std::int64_t end = std::min(n, from + kFlush);
        std::int64_t i = from;
        for (; i + 4 <= end; i += 4) {
            const std::uint16_t a = codes[i], b = codes[i + 1], c = codes[i + 2], d = codes[i + 3];
            s += term[a];
            s += term[b];
            s += term[c];
            s += term[d];
            ++p0[a & kMask];
            ++p1[b & kMask];
            ++p2[c & kMask];
            ++p3[d & kMask];
        }
        for (; i < end; ++i) {
            s += term[codes[i]];
            ++p0[codes[i] & kMask];
        }
        for (std::size_t c = 0; c < kCpxCodes; ++c) {
            counts[c] += std::int64_t{p0[c]} + p1[c] + p2[c] + p3[c];
            p0[c] = p1[c] = p2[c] = p3[c] = 0;
        }
    }
    return s;
}

}  // namespace vx
