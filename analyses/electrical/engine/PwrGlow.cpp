// The glow-plug step of a diesel engine: the switch-on before the cranking, the
// switch-off (or the plugs still on at the cranking), and the currents of all plugs.
#include <algorithm>
#include <limits>

#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrSamples.h"

namespace vx {

namespace {

template <typename V>
double SignedSum(const TPwrContext& c, V I, std::int64_t a, std::int64_t b) {  // (a, b]
    double s = 0;
    // The bounds are cut to the record, so a window reaching outside it sums fewer samples.
    for (std::int64_t k = std::max<std::int64_t>(a + 1, 0); k <= b && k < c.N; ++k) s += I[k];
    return c.Sign * s;
}

template <typename V>
void GlowPlugs(TPwrContext& c, V I) {
    const std::int64_t w1s = PwrWindow(c.Rate, 1.0), w250 = PwrWindow(c.Rate, 0.25);
    // The rise must exceed 8 A for each cylinder but one: 24 A for four cylinders. A single
    // cylinder keeps 8 A instead of dropping to 0.
    const double minRise = 8.0 * (c.Cylinders == 1 ? 1 : c.Cylinders - 1);
    const double sg = c.Sign;
    double base = 0;
    // Needs room for two one-second windows before the cranking; a CrankStart of -1 fails here too
    // and ends in the warning below.
    if (w1s >= 1 && 2 * w1s < c.CrankStart) {
        double before = SignedSum(c, I, 0, w1s), after = SignedSum(c, I, w1s, 2 * w1s);
        double best = -std::numeric_limits<double>::infinity();
        std::int64_t at = w1s;
        double atBefore = before;
        // The two windows meet at i and slide by one sample, each adding one and dropping one
        // instead of summing afresh. The upper bound keeps the later window clear of CrankStart.
        for (std::int64_t i = w1s; i <= c.CrankStart - w1s - 1; ++i) {
            if (i > w1s) {
                before += sg * (I[i] - I[i - w1s]);
                after += sg * (I[i + w1s] - I[i]);
            }
            // The strict comparison keeps the earliest of equal steps.
            if (after - before > best) {
                best = after - before;
                at = i;
                atBefore = before;
            }
        }
        const double rise = best / static_cast<double>(w1s);
        // The mean current just before the switch-on, taken off later so that only the added
        // current remains.
        base = atBefore / static_cast<double>(w1s);
        if (rise > minRise) {
            c.GlowStart = at;
            c.GlowRise = rise;
        }
    }
    if (c.GlowStart == 0) {
        AddPwrMessage(c,
                      "Не удалось найти момент включения свечей накала. Возможно, запись сигнала "
                      "была запущена после включения свечей, либо свечи не включались, либо общий "
                      "ток свечей накала слишком мал.",
                      false);
        return;
    }
    AddPwrMark(c, "Gs", c.GlowStart);
    if (w250 < 1 || 2 * w250 + c.GlowStart >= c.CrankStart) return;
    // Starting one window late keeps the earlier window wholly after the switch-on.
    const std::int64_t first = c.GlowStart + w250;
    double before = SignedSum(c, I, first - w250, first),
           after = SignedSum(c, I, first, first + w250);
    double best = -std::numeric_limits<double>::infinity();
    std::int64_t off = first;
    for (std::int64_t j = first; j <= c.CrankStart - w250 - 1; ++j) {
        if (j > first) {
            before += sg * (I[j] - I[j - w250]);
            after += sg * (I[j + w250] - I[j]);
        }
        if (before - after > best) {
            best = before - after;
            off = j;
        }
    }
    const double fall = best / static_cast<double>(w250);
    // After a rise of 60 A the fall must exceed 15 A to count as the switch-off.
    if (fall > 0.25 * c.GlowRise) {
        c.GlowLength = off - c.GlowStart;
        c.GlowFinal = fall;
    } else {
        // Still on at the cranking: the end is just before the relay pulls in.
        const std::int64_t e = c.CrankStart - c.RelayLength - w250 / 5;
        c.GlowLength = e - c.GlowStart;
        c.GlowFinal = sg * RangeMeanOf(I, std::max<std::int64_t>(e - w250, 0), e) - base;
    }
    const std::int64_t end = c.GlowStart + c.GlowLength;
    AddPwrMark(c, "Ge", end);
    // An end at or before GlowStart would make the mean divide by zero or a negative length, so
    // GlowMean then stays 0.
    if (end > c.GlowStart) c.GlowMean = sg * RangeMeanOf(I, c.GlowStart, end) - base;
}

}  // namespace

void CalcGlowPlugs(TPwrContext& c) {
    WithPwrSamples(c, [&](auto I, auto) { GlowPlugs(c, I); });
}

}  // namespace vx
