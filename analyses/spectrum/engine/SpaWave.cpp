/*
 * Works out which samples of a trace are played and turns them into 16-bit values. WavePlayRange
 * picks the range, WaveScale takes its factor from the trace it is given, and WaveSamples applies
 * both. WaveHeardIndex goes the other way, from the device's position to an index in the trace.
 */
#include "analyses/spectrum/engine/SpaWave.h"

#include "core/general/General.h"

#include <algorithm>
#include <cmath>

namespace vx {

TWaveRange WavePlayRange(std::span<const double> x, std::optional<double> selectionStart,
                         std::optional<double> selectionEnd, std::int64_t resume) {
    if (x.empty()) return {};
    TWaveRange range{0, static_cast<std::int64_t>(x.size()) - 1};
    if (selectionStart && selectionEnd) {
        const std::int64_t a = NearestIndex(x, *selectionStart);
        const std::int64_t b = NearestIndex(x, *selectionEnd);
        // The selection's ends may come in either order; a negative index leaves the whole trace
        // in place.
        if (a >= 0 && b >= 0 && std::abs(b - a) >= kWaveMinSamples)
            range = {std::min(a, b), std::max(a, b)};
    }
    // In a range ending at 99, resume 88 is taken and 89 is not, since 99 - 89 is not above 10.
    if (resume >= range.First && resume <= range.Last && range.Last - resume > kWaveMinSamples)
        range.First = resume;
    return range;
}

double WaveScale(std::span<const double> y) {
    double peak = 0;
    for (double v : y)
        if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
    return peak > 0 ? 32760.0 / peak : 0.0;
}

std::vector<std::int16_t> WaveSamples(std::span<const double> y, TWaveRange range, double scale) {
    range.First = std::max<std::int64_t>(range.First, 0);
    range.Last = std::min<std::int64_t>(range.Last, static_cast<std::int64_t>(y.size()) - 1);
    // An inverted range has a negative count, which would wrap to a huge size without the max.
    std::vector<std::int16_t> out(
        static_cast<std::size_t>(std::max<std::int64_t>(range.Count(), 0)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double v = y[static_cast<std::size_t>(range.First) + i] * scale;
        // nearbyint rounds half to even in the default rounding mode; what is not a number is
        // silence.
        out[i] = std::isfinite(v)
                     ? static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0))
                     : 0;
    }
    return out;
}

std::int64_t WaveHeardIndex(std::int64_t base, std::int64_t position, std::size_t count) {
    if (count == 0) return -1;
    return std::clamp<std::int64_t>(base + position - 1, 0, static_cast<std::int64_t>(count) - 1);
}

}  // namespace vx
