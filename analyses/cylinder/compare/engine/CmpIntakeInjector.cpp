// The intake-pulsation and injector detectors, and the battery level the probes share.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpEventRepair.h"
#include "analyses/cylinder/compare/engine/CmpScan.h"

namespace vx {

// Each pulse yields one event, the index where its positive run starts. A run is judged at the
// first sample that is not above zero, so a pulse still positive at the end of the record yields
// nothing. Cancelling returns without CmpFail; too few pulses go through it.
void DetectIntakePulses(CmpRun& run) {
    if (!CmpBegin(run)) return;
    const std::int64_t n = run.Count();

    const double m = CmpSumAbs(run) / static_cast<double>(n);
    double sumHigh = 0;
    std::int64_t countHigh = 0;
    CmpSumAbove(run, 0.1 * m, sumHigh, countHigh);
    if (countHigh == 0) return;
    // Mean of the samples CmpSumAbove counted, with a tenth of the mean magnitude as its limit. A
    // pulse has to peak above this, so the threshold follows the signal's own amplitude. The
    // countHigh check above keeps the division from dividing by zero.
    const double h = sumHigh / static_cast<double>(countHigh);
    const std::int64_t L = CmpRound(0.003 * run.Rate);

    std::vector<double>& ev = run.Events;
    std::int64_t runStart = 0, runLength = 0, quiet = 0;
    double peak = 0;
    std::int64_t lastEnd = 0, lastLength = 0;
    CmpScanEnd end = CmpScanEnd::Done;
    for (std::int64_t block = 0, last = n; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        const CmpSamples x = run.Samples(block, blockEnd);
        for (std::int64_t i = block; i < blockEnd; ++i) {
            const double v = x[i];
            if (v > 0) {
                if (runLength == 0) {
                    runStart = i;
                    peak = v;
                } else if (v > peak) {
                    peak = v;
                }
                ++runLength;
                continue;
            }
            // Too short, too soon or too weak a bump is passed over without clearing quiet, so
            // noise between two pulses doesn't cost the later one its quiet time.
            if (runLength > L && quiet > L && peak > h) {
                // The gap since the last accepted pulse must exceed about a third of both lengths
                // together: after a pulse of 100 samples, one of 200 needs a gap of more than 99.
                // A pulse refused here still clears quiet but leaves lastEnd and lastLength alone.
                if (ev.empty() || static_cast<double>(runStart - lastEnd) >
                                      0.33 * static_cast<double>(lastLength + runLength)) {
                    ev.push_back(static_cast<double>(runStart));
                    lastEnd = i;
                    lastLength = runLength;
                }
                quiet = 0;
            }
            ++quiet;
            runLength = 0;
            peak = 0;
            continue;
        }
    }
    if (end == CmpScanEnd::Cancelled) return;

    CmpTruncateAtMisfit(ev, kCmpIntakeWidth, 0, run.N);
    // Checked after the truncation, which may shorten the list. With four cylinders five pulses
    // are needed.
    if (ev.size() < static_cast<std::size_t>(run.N) + 1) return CmpFail(run);
    MakeCmpCycles(run, kCmpIntakeWidth, 0);
}

bool FindCmpBatteryLevel(const CmpRun& run, std::int64_t window, double tolerance, double& level) {
    if (window <= 0) return false;
    const std::int64_t n = run.Count();
    std::int64_t count = 0;
    double sum = 0;
    // The samples read reach a window back at most (a stretch, or the step back into it).
    CmpSamples x;
    for (std::int64_t i = 0; i < n; ++i) {
        if (i >= x.To || std::max<std::int64_t>(i - window, 0) < x.From)
            x = run.Samples(i - window, i + std::max(window, kCmpPollStride));
        // Written as a negated range so that a NaN also breaks the stretch instead of getting into
        // the sum.
        if (!(x[i] > 12 && x[i] < 17)) {
            count = 0;
            sum = 0;
            continue;
        }
        sum += x[i];
        if (++count < window) continue;
        const double mean = sum / static_cast<double>(window);
        const double lo = mean * (1 - tolerance), hi = mean * (1 + tolerance);
        bool held = true;
        for (std::int64_t k = i - window + 1; k <= i && held; ++k) held = x[k] >= lo && x[k] <= hi;
        if (held) {
            level = mean;
            return true;
        }
        // Step back 3/4 of the window: the next stretch starts a quarter window on.
        i -= 3 * window / 4;
        count = 0;
        sum = 0;
    }
    return false;
}

namespace {

// Opening and closing at the same place: the missing pulse keeps its pair of values, and with it
// the order of the cylinders, at zero duration.
void InsertZeroPulse(std::vector<double>& out, double at) {
    out.push_back(at);
    out.push_back(at);
}

// The switched side's own voltage from the summing probe: y = N x + (1 - N) U.
void Reconstruct(CmpRun& run, double battery) {
    const double k = run.N, c = (1.0 - run.N) * battery;
    run.Convert(k, c);
    run.Converted = true;
    run.ConvertSlope = k;
    run.ConvertOffset = c;
}

// The start the two detectors of a switched side share: the battery level U (within
// tolerance), the mean window w of 0.5 ms, the search span R of two cylinder periods at
// 400 rpm (0.15 s of a cycle), and the switched side's own voltage y = k x + c. Nothing
// when the record holds fewer than windows × w + 1 samples.
struct TSwitchedScan {
    std::int64_t n = 0, w = 0, R = 0;
    // kw has the division by w folded in, so kw times a sum of w raw samples, plus c, is the mean
    // of y over them.
    double U = 0, k = 0, c = 0, kw = 0;
};

std::optional<TSwitchedScan> BeginSwitchedScan(CmpRun& run, double tolerance,
                                               std::int64_t windows) {
    if (!CmpBegin(run)) return std::nullopt;
    TSwitchedScan s;
    s.n = run.Count();
    if (!FindCmpBatteryLevel(run, CmpRound(0.005 * run.Rate), tolerance, s.U)) return std::nullopt;
    s.w = std::max<std::int64_t>(CmpRound(0.0005 * run.Rate), 1);
    s.R = 2 * CmpRound(0.15 * run.Rate / run.N);
    // The callers first sum samples 1 to windows × w, so the last index read needs one sample more
    // than that product.
    if (s.R <= 0 || s.n < windows * s.w + 1) return std::nullopt;
    s.k = run.N;
    s.c = (1.0 - run.N) * s.U;
    s.kw = s.k / static_cast<double>(s.w);
    return s;
}

}  // namespace

// Events come in pairs, opening then closing. The high and low counters are each cleared only when
// the other reaches w + 1, so a brief crossing of 3 V neither ends a level nor restarts its count.
// Stopped ends the scan but keeps the pulses found so far; Cancelled drops out before any cycles
// are made.
void DetectInjectorPulses(CmpRun& run) {
    const std::optional<TSwitchedScan> scan = BeginSwitchedScan(run, 0.05, 1);
    if (!scan) return;
    const auto [n, w, R, U, k, c, kw] = *scan;
    double sum = 0;  // of x over the w samples up to i
    {
        const CmpSamples x = run.Samples(1, w + 1);
        for (std::int64_t j = 1; j <= w; ++j) sum += x[j];
    }
    std::vector<double>& ev = run.Events;
    std::int64_t high = 0, low = 0, lowStart = 0, highStart = 0;
    double meanAtLowStart = 0;
    bool open = false;
    CmpScanEnd end = CmpScanEnd::Done;
    for (std::int64_t block = w, last = n; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        const CmpSamples x = run.Samples(block - w, blockEnd);
        for (std::int64_t i = block; i < blockEnd; ++i) {
            // At i = w the sum already covers samples 1 to w; from then on one sample enters and
            // one leaves.
            if (i > w) sum += x[i] - x[i - w];
            const double a = kw * sum + c;
            if (a < -3) {
                end = CmpScanEnd::Stopped;
                break;
            }
            const double y = k * x[i] + c;
            if (y >= 3) {
                if (high++ == 0) highStart = i;
                if (high == w + 1) {
                    // The closing is dated back to highStart, the first high sample counted, not
                    // to the sample that confirms it.
                    if (open && low > w) {
                        ev.push_back(static_cast<double>(highStart));
                        open = false;
                    }
                    low = 0;
                }
                // A level held for more than R samples ends the scan. At 100 kHz and four
                // cylinders R is 7500 samples, or 75 ms.
                if (high > R) {
                    end = CmpScanEnd::Stopped;
                    break;
                }
                continue;
            }
            if (low++ == 0) {
                lowStart = i;
                meanAtLowStart = a;
            }
            if (low == w + 1) {
                // Needs a confirmed high level before it, so a record that begins low doesn't
                // produce an opening there.
                if (!open && high > w) {
                    if (meanAtLowStart > U + 1) {
                        end = CmpScanEnd::Stopped;
                        break;
                    }
                    ev.push_back(static_cast<double>(lowStart));
                    open = true;
                }
                high = 0;
            }
            if (low > R) {
                end = CmpScanEnd::Stopped;
                break;
            }
            continue;
        }
    }
    if (end == CmpScanEnd::Cancelled) return;

    const std::size_t N = static_cast<std::size_t>(run.N);
    ev.resize(ev.size() / 2 * 2);  // an opening without its closing
    // N + 1 whole pulses, ten values for four cylinders. The test is repeated below because the
    // truncation can shorten the list again.
    if (ev.size() < 2 * N + 2) return CmpFail(run);
    CmpRepairGaps(ev, kCmpInjectorWidth, 1, run.N, InsertZeroPulse);
    CmpTruncateAtMisfit(ev, kCmpInjectorWidth, 0, run.N);
    if (ev.size() < 2 * N + 2) return CmpFail(run);
    Reconstruct(run, U);
    MakeCmpCycles(run, kCmpInjectorWidth, 1);
}

namespace {

// Dwell start, spark and burn end fall together and the burn voltage is 0, so the missing coil
// still fills its four values.
void InsertMissingCoil(std::vector<double>& out, double at) {
    out.push_back(at);
    out.push_back(at);
    out.push_back(at);
    out.push_back(0);
}

}  // namespace

// Each coil gives four values: dwell start, spark, burn end and mean burn voltage. The last two
// are written when the next dwell is confirmed, so the final coil of a record stays incomplete.
// Levels are judged on window means, while the edges are placed where the means before and after a
// sample differ most.
void DetectPrimaryPulses(CmpRun& run) {
    const std::optional<TSwitchedScan> scan = BeginSwitchedScan(run, 0.2, 2);
    if (!scan) return;
    const auto [n, w, R, U, k, c, kw] = *scan;
    const double burnLevel = U + 5;
    double before = 0, after = 0;  // sums of x over the w samples up to i and after i
    {
        const CmpSamples x = run.Samples(1, 2 * w + 1);
        for (std::int64_t j = 1; j <= w; ++j) before += x[j];
        for (std::int64_t j = w + 1; j <= 2 * w; ++j) after += x[j];
    }
    constexpr double kNone = -std::numeric_limits<double>::infinity();
    double dwellBest = kNone, sparkBest = kNone;
    std::int64_t dwellAt = 0, sparkAt = 0;
    std::int64_t high = 0, low = 0, burnCount = 0;
    double burnSum = 0;
    bool dwell = false;
    std::vector<double>& ev = run.Events;
    CmpScanEnd end = CmpScanEnd::Done;
    // Stops w samples short of the end because the window after i reads up to x[i + w].
    for (std::int64_t block = w, last = n - w; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        const CmpSamples x = run.Samples(block - w, blockEnd + w);
        for (std::int64_t i = block; i < blockEnd; ++i) {
            if (i > w) {
                before += x[i] - x[i - w];
                after += x[i + w] - x[i];
            }
            const double b = kw * before + c, f = kw * after + c;
            // Confirmation comes w + 1 samples after the mean has crossed 3 V, too late to date
            // the edge. The steepest fall into a low window is therefore remembered as it passes,
            // and the steepest rise out of one likewise for the spark.
            if (f < 3 && b - f > dwellBest) {
                dwellBest = b - f;
                dwellAt = i;
            }
            if (b < 3 && f - b > sparkBest) {
                sparkBest = f - b;
                sparkAt = i;
            }
            if (!ev.empty()) {
                const double y = k * x[i] + c;
                if (y > burnLevel) {
                    ++burnCount;
                    burnSum += y;
                }
            }
            if (b >= 3) {
                if (++high == w + 1) {
                    if (low > w && dwell) {
                        ev.push_back(static_cast<double>(sparkAt));
                        dwell = false;
                    }
                    low = 0;
                    sparkBest = kNone;
                }
                if (high > R) {
                    end = CmpScanEnd::Stopped;
                    break;
                }
                continue;
            }
            if (++low == w + 1) {
                if (high > w && !dwell) {
                    if (!ev.empty()) {
                        // A coil without a burn keeps its place: burn end at the spark, 0 V.
                        const double spark = ev.back();
                        ev.push_back(spark + static_cast<double>(burnCount));
                        ev.push_back(burnCount > 0 ? burnSum / static_cast<double>(burnCount) : 0);
                        burnCount = 0;
                        burnSum = 0;
                    }
                    ev.push_back(static_cast<double>(dwellBest > kNone ? dwellAt : i - w));
                    dwell = true;
                }
                high = 0;
                dwellBest = kNone;
            }
            if (low > R) {
                end = CmpScanEnd::Stopped;
                break;
            }
            continue;
        }
    }
    if (end == CmpScanEnd::Cancelled) return;

    const std::size_t N = static_cast<std::size_t>(run.N);
    // Drops the last coil's dwell start, and its spark if there is one, which had no following
    // dwell to complete them.
    ev.resize(ev.size() / 4 * 4);
    if (ev.size() < 4 * (N + 1)) return CmpFail(run);
    CmpRepairGaps(ev, kCmpPrimaryWidth, 1, run.N, InsertMissingCoil);
    CmpTruncateAtMisfit(ev, kCmpPrimaryWidth, 1, run.N);
    if (ev.size() < 4 * (N + 1)) return CmpFail(run);
    Reconstruct(run, U);
    MakeCmpCycles(run, kCmpPrimaryWidth, 1);
}

}  // namespace vx
