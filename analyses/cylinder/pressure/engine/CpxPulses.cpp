#include <algorithm>
#include <array>
#include <cmath>

#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "analyses/cylinder/pressure/engine/CpxSamples.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "core/link/DevCmd.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr int kBins = 201;  // 0.1 unit each, 0 .. 20.0

int BinOf(double value) {
    return static_cast<int>(std::clamp<std::int64_t>(CpxRound(value * 10), 0, kBins - 1));
}

}  // namespace

double CpxClipLevel(const TSignalSource& src, int channel, double slope, double offset,
                    double sensorTop, TPressureUnit unit) {
    double top = 20.0;
    if (src.SignalOrigin == kOriginOwn)
        top = src.Header.Offset[static_cast<std::size_t>(channel)];
    else if (src.SignalOrigin == kOriginOlder)
        top = src.Header.Offset[std::min<std::size_t>(ChannelPos(src.Header, channel), 8)];
    const double range = std::fabs(top * slope + offset) * 0.95;
    double sensor = sensorTop;
    if (unit == TPressureUnit::Kilopascal || (unit == TPressureUnit::Unnamed && sensor > 50))
        sensor /= 100;
    sensor *= 0.9;
    return std::isfinite(sensor) ? std::min(range, sensor) : range;
}

namespace {

template <typename Feed>
void SeekPulses(TCpxRun& run, Feed& feed) {
    const std::int64_t n = run.N;
    const std::int64_t w = RoundHalfEven(run.Rate * 0.0005);
    const std::int64_t m = RoundHalfEven(run.Rate * 0.001);
    if (!feed.Has() || w < 1 || n <= w) return;

    // The scan reads back to the start of its 0.5 ms mean: the samples from there to as many
    // as the feed holds are taken in one stretch, then the next.
    auto x = feed.Need(0, w);
    double sum = 0;
    for (std::int64_t j = 0; j < w; ++j) sum += x[j];
    const double wd = static_cast<double>(w);
    // The mean is sum / w. Its sign is the sum's (no sum of these values comes near
    // underflow), and away from threshold * w the sum alone tells the mean's side of the
    // threshold; the division is made only near the threshold and above it.
    bool prevNotPositive = sum <= 0;

    double threshold = 1.0;
    // Sums below sureBelow give a mean below the threshold, above sureAbove one above it
    // (a margin far beyond the rounding of the product and of the division).
    double sureBelow = 0, sureAbove = 0;
    const auto margins = [&] {
        const bool usable = threshold > 1e-250 && threshold < 1e250;
        sureBelow = usable ? threshold * wd * (1 - 1e-9) : -1e308;
        sureAbove = usable ? threshold * wd * (1 + 1e-9) : 1e308;
    };
    margins();
    bool waiting = true;
    std::int64_t k = 0, below = 0, z = -1;
    std::int64_t period = 0;
    double peak = 0, weighted = 0, total = 0;
    std::int64_t peakAt = 0;
    std::array<std::int32_t, kBins> hist{};

    for (std::int64_t j = w; j < n;) {
        x = feed.Need(j - w, j + 1);
        const std::int64_t held = std::min(n, feed.HeldEnd());
        for (; j < held; ++j) {
            // Between the pulses (not waiting, none begun) a sample whose mean is surely below
            // the threshold only counts one more below it: such samples go in a loop of their own.
            if (!waiting && k == 0 && m >= 1) {
                for (; j < held; ++j) {
                    sum += x[j] - x[j - w];
                    if (prevNotPositive && sum >= 0) z = j - w + w / 2;
                    prevNotPositive = sum <= 0;
                    if (!(sum < sureBelow)) break;
                    ++below;
                }
                if (j == held) break;
            } else {
                sum += x[j] - x[j - w];
                if (prevNotPositive && sum >= 0) z = j - w + w / 2;
                prevNotPositive = sum <= 0;
            }
            const std::int64_t q = j - w + w / 2;
            // -1: the mean is below the threshold, 1: above, 0: neither.
            int side;
            if (sum < sureBelow) {
                side = -1;
            } else if (sum > sureAbove) {
                side = 1;
            } else {
                const double mean = sum / wd;
                side = mean < threshold ? -1 : (mean > threshold ? 1 : 0);
            }
            if (waiting && side < 0) waiting = false;
            if (waiting) continue;
            if (side > 0) {
                const double mean = sum / wd;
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
                    margins();
                }
                waiting = true;
                k = 0;
                below = 0;
            }
            ++below;
            if (below > m) k = 0;
        }
    }
}

}  // namespace

void SeekPressurePulses(TCpxRun& run) {
    run.Pulses.clear();
    WithCpxPressure(run, [&](auto&& feed) { SeekPulses(run, feed); });
}

}  // namespace vx
