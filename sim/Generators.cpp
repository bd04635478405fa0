/*
 * Builds test signals by adding parts onto a caller's buffer, then rounds them to converter codes.
 * Pulse trains and synchronisation marks share one loop over the periods, which places both edges
 * of a pulse with SampleAt. Noise comes from a generator seeded anew in each AddNoise call, so it
 * depends on the seed and the sample's place in the buffer, not on earlier calls.
 */
#include "sim/Generators.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

// Fills [begin, end) of every period: begin at Delay + k * Period, length `width`.
template <typename Fill>
void ForEachPulse(std::size_t n, double rate, double period, double delay, double width,
                  Fill fill) {
    // With a period that is not positive the loop below might never reach the end of the buffer.
    if (!(period > 0) || !(width > 0) || !(rate > 0)) return;
    const auto total = static_cast<std::int64_t>(n);
    for (std::int64_t k = 0;; ++k) {
        const double t0 = delay + static_cast<double>(k) * period;
        const std::int64_t begin = SampleAt(t0, rate);
        if (begin >= total) break;
        const std::int64_t end = std::min(SampleAt(t0 + width, rate), total);
        // A negative delay puts the first pulses before the buffer; only their part from sample 0
        // on is filled.
        for (std::int64_t i = std::max<std::int64_t>(begin, 0); i < end; ++i)
            fill(static_cast<std::size_t>(i));
    }
}

}  // namespace

std::int64_t SampleAt(double t, double rate) {
    // Times given as exact multiples of the sample period must not slip by one sample
    // because of rounding in t * rate.
    return static_cast<std::int64_t>(std::ceil(t * rate - 1e-9));
}

void AddConstant(std::span<double> signal, double level) {
    for (double& x : signal) x += level;
}

void AddSine(std::span<double> signal, double rate, const SineWave& w) {
    const double step = 2 * std::numbers::pi * w.Frequency / rate;
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] += w.Offset + w.Amplitude * std::sin(step * static_cast<double>(i) + w.Phase);
}

void AddPulses(std::span<double> signal, double rate, const PulseTrain& p) {
    AddConstant(signal, p.Low);
    // The limit of 1 keeps pulses from overlapping, which would add the step twice. At 1000 Hz a
    // period of 0.01 s with duty 0.25 and no delay raises samples 0, 1 and 2 of every ten.
    const double duty = std::clamp(p.Duty, 0.0, 1.0);
    ForEachPulse(signal.size(), rate, p.Period, p.Delay, duty * p.Period,
                 [&](std::size_t i) { signal[i] += p.High - p.Low; });
}

void AddNoise(std::span<double> signal, const Noise& noise) {
    NoiseSource src(noise.Seed);
    for (double& x : signal)
        x += noise.Kind == NoiseKind::Uniform ? noise.Amplitude * (2 * src.Uniform() - 1)
                                              : noise.Amplitude * src.Gaussian();
}

void AddSignal(std::span<double> signal, std::span<const double> other) {
    const std::size_t n = std::min(signal.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) signal[i] += other[i];
}

std::uint16_t ToCode(double x) {
    if (!(x > 0)) return 0;  // negative and NaN
    if (x >= kMaxCode) return kMaxCode;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::uint16_t>(std::nearbyint(x));
}

std::vector<std::uint16_t> ToCodes(std::span<const double> signal) {
    std::vector<std::uint16_t> codes(signal.size());
    std::transform(signal.begin(), signal.end(), codes.begin(), ToCode);
    return codes;
}

std::vector<std::uint8_t> MakeSyncPulses(std::size_t n, double rate, const SyncPulses& p) {
    std::vector<std::uint8_t> out(n, p.Baseline);
    ForEachPulse(n, rate, p.Period, p.Delay, p.Width, [&](std::size_t i) { out[i] = p.Level; });
    return out;
}

std::uint64_t NoiseSource::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double NoiseSource::Uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 -
    // 2^-53.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double NoiseSource::Gaussian() {
    // Each pair of uniform draws gives two values; the second is kept here, and the call that
    // returns it does not advance the state.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // Box-Muller; 1 - u keeps the logarithm's argument above zero.
    const double r = std::sqrt(-2 * std::log(1 - Uniform()));
    const double a = 2 * std::numbers::pi * Uniform();
    spare_ = r * std::sin(a);
    hasSpare_ = true;
    return r * std::cos(a);
}

}  // namespace vx
