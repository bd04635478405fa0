#include <algorithm>
#include <array>
#include <cmath>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "core/link/DevCmd.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr int kBins = 201;  // 0.1 unit each, 0 .. 20.0

int BinOf(double value) {
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(value * 10), 0, kBins - 1));
}

}  // namespace

double CpxClipLevel(const TSignalSource& src, int channel, double slope, double offset,
                    double sensorTop) {
    double top = 20.0;
    if (src.SignalOrigin == kOriginOwn)
        top = src.Header.Offset[static_cast<std::size_t>(channel)];
    else if (src.SignalOrigin == kOriginOlder)
        top = src.Header.Offset[std::min<std::size_t>(ChannelPos(src.Header, channel), 8)];
    const double range = std::fabs(top * slope + offset) * 0.95;
    double sensor = sensorTop;
    if (sensor > 50) sensor /= 100;
    sensor *= 0.9;
    return std::isfinite(sensor) ? std::min(range, sensor) : range;
}

void SeekPressurePulses(TCpxRun& run) {
    run.Pulses.clear();
    const double* x = run.Pressure;
    const std::int64_t n = run.N;
    const std::int64_t w = RoundHalfEven(run.Rate * 0.0005);
    const std::int64_t m = RoundHalfEven(run.Rate * 0.001);
    if (x == nullptr || w < 1 || n <= w) return;

    double sum = 0;
    for (std::int64_t j = 0; j < w; ++j) sum += x[j];
    double prev = sum / static_cast<double>(w);

    double threshold = 1.0;
    bool waiting = true;
    std::int64_t k = 0, below = 0, z = -1;
    std::int64_t period = 0;
    double peak = 0, weighted = 0, total = 0;
    std::int64_t peakAt = 0;
    std::array<std::int32_t, kBins> hist{};

    for (std::int64_t j = w; j < n; ++j) {
        sum += x[j] - x[j - w];
        const double mean = sum / static_cast<double>(w);
        const std::int64_t q = j - w + w / 2;
        if (prev <= 0 && mean >= 0) z = q;
        prev = mean;
        if (waiting && mean < threshold) waiting = false;
        if (waiting) continue;
        if (mean > threshold) {
            if (k == 0) {
                peak = 0;
                weighted = 0;
                total = 0;
                hist.fill(0);
            }
            weighted += static_cast<double>(q) * mean;
            total += mean;
            ++hist[static_cast<std::size_t>(BinOf(x[q]))];
            if (mean > peak) {
                peak = mean;
                peakAt = q;
            }
            ++k;
            if (k > m) below = 0;
            continue;
        }
        if (k >= m && below >= m) {
            bool rejected = false;
            if (period > 0 && !run.Pulses.empty() &&
                120 / (static_cast<double>(period) * run.Period) >= 600)
                rejected = static_cast<double>(peakAt - run.Pulses.back().Position) <=
                           0.66 * static_cast<double>(period);
            if (!rejected) {
                TCpxPulse p;
                p.Position = peakAt;
                p.ZeroCrossing = z;
                p.Peak = peak;
                if (peak > run.ClipLevel) {
                    int best = BinOf(peak);
                    std::int32_t bestCount = hist[static_cast<std::size_t>(best)];
                    for (int b = BinOf(peak - 0.5); b <= BinOf(peak + 1.0); ++b)
                        if (hist[static_cast<std::size_t>(b)] > bestCount) {
                            best = b;
                            bestCount = hist[static_cast<std::size_t>(b)];
                        }
                    if (best >= 10) {
                        std::int64_t under = 0;
                        for (int b = best - 10; b < best; ++b)
                            under += hist[static_cast<std::size_t>(b)];
                        if (static_cast<double>(bestCount) > 0.4 * static_cast<double>(under) &&
                            total != 0) {
                            p.FlatTop = true;
                            p.Position = RoundHalfEven(weighted / total);
                        }
                    }
                }
                if (!run.Pulses.empty()) period = p.Position - run.Pulses.back().Position;
                run.Pulses.push_back(p);
                const bool fast =
                    period > 0 && 120 / (static_cast<double>(period) * run.Period) > 3000;
                threshold = fast ? peak / 3 : peak / 2;
            }
            waiting = true;
            k = 0;
            below = 0;
        }
        ++below;
        if (below > m) k = 0;
    }
}

}  // namespace vx
