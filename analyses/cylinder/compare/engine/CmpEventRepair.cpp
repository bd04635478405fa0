/*
 * Both passes edit a flat event array in place and keep no state between calls: one cuts the tail
 * at the first uneven spacing, the other rebuilds the array with synthetic events in its gaps.
 * Neither checks that key is below width, so the caller must ensure it.
 */
#include "analyses/cylinder/compare/engine/CmpEventRepair.h"

#include <algorithm>
#include <cmath>

#include "analyses/cylinder/compare/engine/CmpRun.h"

namespace vx {

bool CmpFits(double interval, double mean) {
    // A negative or NaN mean rejects every interval.
    return interval >= 0.66 * mean && interval <= 1.33 * mean;
}

void CmpTruncateAtMisfit(std::vector<double>& values, int width, int key, int n) {
    if (width <= 0 || n <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t nn = static_cast<std::size_t>(n);
    const std::size_t events = values.size() / w;
    if (events <= nn) return;
    auto at = [&](std::size_t e) { return values[e * w + static_cast<std::size_t>(key)]; };
    for (std::size_t k = 0; k + 1 < events; ++k) {
        // Holding last at n or above keeps last - nn from wrapping below zero. With n = 2,
        // positions 0, 100, 200, 500 give a mean of 100, and the step of 300 leaves three events.
        const std::size_t last = std::max(k, nn);
        const double mean = (at(last) - at(last - nn)) / static_cast<double>(nn);
        if (!CmpFits(at(k + 1) - at(k), mean)) {
            values.resize((k + 1) * w);
            return;
        }
    }
}

void CmpRepairGaps(std::vector<double>& values, int width, int key, int n, CmpInsertEvent insert) {
    if (width <= 0 || n <= 0) return;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t kk = static_cast<std::size_t>(key);
    const std::size_t nn = static_cast<std::size_t>(n);
    const std::size_t events = values.size() / w;
    if (events < std::max<std::size_t>(2, nn)) return;
    auto at = [&](std::size_t e) { return values[e * w + kk]; };

    // With two cylinders or fewer the span of the first n positions holds one interval.
    double span = at(nn > 2 ? nn - 1 : 1) - at(0);
    double interval = nn > 2 ? span / static_cast<double>(nn - 1) : span;
    const std::int64_t most = 6 * static_cast<std::int64_t>(n);
    // The rounding leans towards one more step by 1/n (0.5/n after the first event); with
    // one or two cylinders that would turn a single interval into two (1 + 1/2 rounds to 2),
    // so they lean as three do.
    const double lean = static_cast<double>(std::max(n, 3));

    std::vector<double> out;
    out.reserve(values.size() + values.size() / 8);
    auto outAt = [&](std::size_t e) { return out[e * w + kk]; };
    for (std::size_t e = 0; e + 1 < events; ++e) {
        out.insert(out.end(), values.begin() + static_cast<std::ptrdiff_t>(e * w),
                   values.begin() + static_cast<std::ptrdiff_t>((e + 1) * w));
        const std::size_t copied = out.size() / w;
        const std::size_t m = std::min(copied, nn);
        // Inserted events count here too, so a filled gap does not stretch the mean.
        if (copied >= 2 && m >= 2)
            interval = (outAt(copied - 1) - outAt(copied - m)) / static_cast<double>(m - 1);
        if (!(interval > 0) || !std::isfinite(interval)) break;
        const double gap = at(e + 1) - at(e);
        const std::int64_t steps = CmpRound(gap / interval + (e == 0 ? 1.0 : 0.5) / lean);
        if (e == 0 && steps >= 2 && nn > 2) {
            // With n = 4, positions 0, 200, 300, 400 start at interval 133.3; 1.5 + 0.25 rounds to
            // 2 steps, and the remaining 200 over two intervals gives 100, so the insert lands at
            // 100.
            span -= gap;
            interval = span / static_cast<double>(nn - 2);
            if (!(interval > 0)) break;
        }
        if (steps - 1 > most) break;
        double position = at(e);
        for (std::int64_t s = 1; s < steps; ++s) {
            position += interval;
            // The callback must append exactly width values with the position at key, because
            // outAt reads them back.
            insert(out, position);
        }
    }
    // After a break the shortened copy still replaces the input.
    values = std::move(out);
}

}  // namespace vx
