// The chain's sparks named and grouped: the first-cylinder pulses of the sync channel,
// their binding to the chain, and the frames (an engine cycle in classic mode, one spark
// of the probed cylinder otherwise) with their display windows.
#include <algorithm>
#include <cmath>
#include <span>

#include "analyses/secondary/engine/SecEngine.h"

namespace vx {

namespace {

std::int64_t Round(double v) {
    // nearbyint follows the current rounding mode, by default to the nearest even number on a tie:
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Everything but 2 gives the negative side, an undecided 0 included, so callers settle the
// polarity first; RunFrameStages binds only once it is not 0.
TSyncSide SideOf(std::uint8_t polarity) {
    return polarity == 2 ? TSyncSide::Positive : TSyncSide::Negative;
}

}  // namespace

// Rates pulse k by its own area and by pulses lying one engine cycle before and after it. `before`
// and `after` are those cycles in samples, 0 where the side has no interval; n is at least 1, and
// the pulses are in ascending order of Start, on which the early break below relies.
double SyncPulseWeight(std::span<const TSyncBytePulse> pulses, std::int64_t k, std::int64_t before,
                       std::int64_t after, std::int64_t n) {
    // A cycle too short to divide leaves the pulse out.
    if ((before > 0 && before / n == 0) || (after > 0 && after / n == 0)) return 0;
    const auto count = static_cast<std::int64_t>(pulses.size());
    const auto at = [&](std::int64_t j) -> const TSyncBytePulse& {
        return pulses[static_cast<std::size_t>(j)];
    };
    const std::int64_t s = at(k).Start;
    const double a = at(k).Area;
    // A side with no interval supports nothing.
    const auto support = [&](std::int64_t L, int step) {
        // The tolerance is one cylinder's share of the cycle: 4000 samples and 4 cylinders give
        // 1000.
        const std::int64_t unit = L / n;
        double best = 0;
        if (L <= 0 || unit <= 0) return best;
        const std::int64_t ref = s + step * L;
        for (std::int64_t j = k + step; j >= 0 && j < count; j += step) {
            const std::int64_t st = at(j).Start;
            if (step < 0 ? st < ref - unit : st > ref + unit) break;
            const double dist = static_cast<double>(std::llabs(st - ref));
            // A pulse exactly a cycle away counts in full, one 250 samples off with a unit of 1000
            // counts 0.8 of its area. The break ends the walk only beyond the far edge; pulses
            // nearer to k than the tolerance weigh below 0.2 and, from 1.25 units on, nothing,
            // since best starts at 0.
            best = std::max(best, at(j).Area * (1 - 0.8 * dist / static_cast<double>(unit)));
        }
        return best;
    };
    const double b = support(before, -1), f = support(after, 1);
    // Each side's support is capped at the pulse's own area, so a small pulse between large ones
    // gains at most half of itself. Later pulses lose up to a fifth. With a = 100, b = 160, f = 40
    // and k = 5 of 20: 0.95 * (25 + 100 + 10) = 128.25.
    return (1 - 0.2 * static_cast<double>(k) / static_cast<double>(count)) *
           (0.25 * std::min(b, a) + a + 0.25 * std::min(f, a));
}

// The order matters: the polarity must be known before the binding, and the binding or the chain
// search sets FrameCycle and FramesAligned, without which BuildSecFrames makes no classic frame.
// After a loss the frames therefore go on at a later call, once a new chain is aligned.
void TSecEngine::RunFrameStages() {
    TSecWork& w = Prm.Work;
    if (Prm.Settings.Mode == kSecModeClassic) {
        if (w.UseSync) {
            SeekSyncPulses();
            if (w.SyncPolarity != 0) BindSyncToChain();
        } else if (!w.FramesAligned) {
            // Without the probe the frames start at a chain's first cycle.
            const std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
            for (std::int64_t c = std::max<std::int64_t>(0, w.FrameCycle);
                 c < static_cast<std::int64_t>(cycles.size()); ++c)
                if (cycles[static_cast<std::size_t>(c)].Kind == skChain) {
                    w.FrameCycle = c;
                    w.FramesAligned = 1;
                    break;
                }
        }
    }
    BuildSecFrames();
}

// Feeds the sync samples that are new since the last scan to the pulse search, then tries to
// settle the polarity while it is still 0.
void TSecEngine::SeekSyncPulses() {
    TSecWork& w = Prm.Work;
    const std::int64_t from = w.ScanPos, to = w.WritePos - static_cast<std::int64_t>(w.W1);
    if (to > from && w.UseSync) {
        // The runs over the samples from..to; those before to are never read again.
        const std::int64_t a = w.BaseIndex + from, b = w.BaseIndex + to;
        std::vector<TSyncRun>& runs = w.SyncRuns;
        std::vector<TSyncRun>& piece = syncPiece_;
        // A member rather than a local, so that its storage is reused from call to call.
        piece.clear();
        std::size_t i = 0, keep = 0;
        std::int64_t t = w.SyncRunsFirst, kept = t;
        for (; i < runs.size() && t < b; ++i) {
            const std::int64_t end = t + runs[i].Scans;
            const std::int64_t lo = std::max(t, a), hi = std::min(end, b);
            // Only the part of the run inside a..b is handed on. With runs of 50 and 80 scans from
            // 100, a = 100 and b = 180, the pieces are 50 and 30.
            if (hi > lo) piece.push_back({runs[i].Value, hi - lo});
            // Only a run that ends by b may be dropped. One reaching past b stays whole, with
            // `kept` at its first sample (150 in the example), and the next call cuts off what was
            // already scanned through its own a.
            if (end <= b) {
                keep = i + 1;
                kept = end;
            }
            t = end;
        }
        // Taken before SyncRunsFirst moves on below: the first piece starts here, at the later of
        // the two where the runs begin after a.
        const std::int64_t start = std::max(a, w.SyncRunsFirst);
        // Both flags are true while the polarity is 0, since either side may still win; afterwards
        // only the chosen side's is.
        w.Sync.ScanRuns(piece, start, w.SyncPolarity != 2, w.SyncPolarity != 1);
        runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(keep));
        w.SyncRunsFirst = kept;
    }
    if (w.SyncPolarity == 0) {
        const auto n =
            static_cast<std::size_t>(std::max<std::uint8_t>(1, Prm.Settings.CylinderCount));
        switch (SyncPolarityByAreas(SyncSummary(w.Sync, TSyncSide::Negative),
                                    SyncSummary(w.Sync, TSyncSide::Positive), n)) {
            case TSyncPolarity::Negative:
                w.SyncPolarity = 1;
                w.Sync.Clear(TSyncSide::Positive);
                break;
            case TSyncPolarity::Positive:
                w.SyncPolarity = 2;
                w.Sync.Clear(TSyncSide::Negative);
                break;
            // The polarity stays 0, so the next call compares the sides again with whatever pulses
            // have been added.
            case TSyncPolarity::None:
                break;
        }
    }
}

bool TSecEngine::SyncPulsesMissing() const {
    const TSecWork& w = Prm.Work;
    return Prm.Settings.Mode == kSecModeClassic && w.UseSync && w.SyncPolarity == 0 &&
           Prm.Results.CycleCount > 0;
}

// Finds which cycle of the chain belongs to the probed cylinder and sets the first frame from it.
// Each early return leaves SyncLocked at 0, and SyncCycle and SyncCursor keep the place from which
// a later call goes on with more cycles and pulses.
void TSecEngine::BindSyncToChain() {
    TSecWork& w = Prm.Work;
    const std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
    const auto count = static_cast<std::int64_t>(cycles.size());
    const auto n = std::max<std::int64_t>(1, Prm.Settings.CylinderCount);
    const auto kind = [&](std::int64_t c) { return cycles[static_cast<std::size_t>(c)].Kind; };
    const auto pos = [&](std::int64_t c) { return cycles[static_cast<std::size_t>(c)].Position; };

    // A bound chain stays bound until it is lost.
    if (w.SyncLocked) {
        for (std::int64_t c = std::max<std::int64_t>(0, w.SyncCycle); c < count; ++c)
            if (kind(c) == skLost) {
                w.SyncLocked = 0;
                w.SyncCycle = c;
                break;
            }
        if (w.SyncLocked) {
            // The last cycle is looked at again next time, the ones before it are not.
            w.SyncCycle = std::max<std::int64_t>(w.SyncCycle, count - 1);
            return;
        }
    }
    if (count <= 2) return;

    // 1. The chain's first cycle.
    std::int64_t chain = -1;
    // The last cycle is left out because the interval to the following one is needed below; where
    // no chain is found, SyncCycle stays on that last cycle so that the next call tests it.
    for (std::int64_t c = std::max<std::int64_t>(0, w.SyncCycle); c < count - 1; ++c)
        if (kind(c) == skChain) {
            chain = c;
            break;
        }
    if (chain < 0) {
        w.SyncCycle = count - 1;
        return;
    }
    w.SyncCycle = chain;

    // 2. The pulses from one interval before the chain.
    const std::vector<TSyncBytePulse>& pulses = w.Sync.Pulses(SideOf(w.SyncPolarity));
    const auto pulseCount = static_cast<std::int64_t>(pulses.size());
    const auto start = [&](std::int64_t k) { return pulses[static_cast<std::size_t>(k)].Start; };
    // Chain cycles at 10000 and 12500 let pulses in from 7500.
    const std::int64_t from = pos(chain) - (pos(chain + 1) - pos(chain));
    while (w.SyncCursor < pulseCount && start(w.SyncCursor) < from) ++w.SyncCursor;
    if (w.SyncCursor >= pulseCount) return;

    // 3. Up to the chain's loss.
    std::int64_t pulseEnd = pulseCount, cycleEnd = count;
    for (std::int64_t c = w.SyncCycle; c < count; ++c)
        if (kind(c) == skLost) {
            // The chain was lost before the first remaining pulse, so nothing can bind it; the
            // next call looks for a chain from the loss on.
            if (pos(c) <= start(w.SyncCursor)) {
                w.SyncCycle = c;
                return;
            }
            while (pulseEnd > w.SyncCursor && start(pulseEnd - 1) > pos(c)) --pulseEnd;
            // The lost cycle stays in range as the end of an interval; engineCycle refuses it as
            // the start of one.
            cycleEnd = c + 1;
            break;
        }

    // 4. Enough pulses to compare.
    if (pulseEnd - w.SyncCursor - 1 <= std::max<std::int64_t>(4, n)) return;

    // The engine cycle in samples from up to n intervals on one side of cycle c (step -1
    // before it, +1 after it); 0 with none.
    const auto engineCycle = [&](std::int64_t c, int step) {
        std::int64_t sum = 0, m = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t a = step < 0 ? c - i - 1 : c + i;
            const std::int64_t b = a + 1;
            if (a < 0 || b >= cycleEnd) break;
            if (kind(a) == skLost) break;
            sum += pos(b) - pos(a);
            ++m;
        }
        // The mean of the intervals found, scaled to n of them, so a side cut short still gives a
        // whole engine cycle: with n = 4, two intervals of 1000 and 1020 give 4 * 2020 / 2 = 4040.
        return m == 0 ? std::int64_t{0}
                      : Round(static_cast<double>(n * sum) / static_cast<double>(m));
    };

    // 5. The pulse best supported by pulses one engine cycle before and after it.
    const std::span<const TSyncBytePulse> considered(
        pulses.data() + w.SyncCursor, static_cast<std::size_t>(pulseEnd - w.SyncCursor));
    std::int64_t bestCycle = -1;
    double bestTotal = 0;
    // The first and last pulse are left out as candidates, having no neighbour on one side, but
    // they still support the others.
    for (std::int64_t k = w.SyncCursor + 1; k < pulseEnd - 1; ++k) {
        const std::int64_t s = start(k);
        std::int64_t c = -1;
        for (std::int64_t j = std::max<std::int64_t>(0, w.SyncCycle - 2); j + 1 < cycleEnd; ++j) {
            if (pos(j) <= s && s <= pos(j + 1)) {
                // The nearer of the two cycles around the pulse, the earlier on a tie.
                c = s - pos(j) <= pos(j + 1) - s ? j : j + 1;
                break;
            }
        }
        if (c < 0) continue;
        const double total =
            SyncPulseWeight(considered, k - w.SyncCursor, engineCycle(c, -1), engineCycle(c, 1), n);
        // Strictly greater: the earliest of equals wins and a weight of 0 never binds.
        if (total > bestTotal) {
            bestTotal = total;
            bestCycle = c;
        }
    }
    if (bestCycle < 0) return;

    // 6. The first frame: the probed cylinder's earliest cycle in this stretch of the
    // chain, moved back to the first cylinder of the order.
    std::int64_t stretch = -1;
    for (std::int64_t c = bestCycle - 1; c >= 0; --c)
        if (kind(c) == skLost) {
            stretch = c;
            break;
        }
    // Whole engine cycles are taken off while the result stays after the last loss: with n = 4,
    // bestCycle = 11 and stretch = 1, 11 - 4 * 2 = 3.
    w.SyncCycle = bestCycle - n * ((bestCycle - stretch - 1) / n);
    w.FrameCycle = w.SyncCycle - Prm.Settings.TriggerIndex;
    // Moving back by TriggerIndex may cross the loss: from 3 with an index of 2 it gives 1, not
    // above stretch 1, so the frame starts at 5.
    if (w.FrameCycle <= stretch) w.FrameCycle += n;
    w.SyncLocked = 1;
    w.FramesAligned = 1;
}

// Decides whether a gap at c may go into a frame. True means a found cycle follows the missing
// ones. False means a loss, with FrameCycle moved past it, or that the list ends in missing
// cycles; then FrameCycle is untouched and a later call asks again.
bool TSecEngine::SkipMissingCycles(std::int64_t c) {
    TSecWork& w = Prm.Work;
    const std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
    const auto count = static_cast<std::int64_t>(cycles.size());
    for (std::int64_t j = c; j < count; ++j) {
        const std::uint8_t k = cycles[static_cast<std::size_t>(j)].Kind;
        if (k == skMissing) continue;
        if (k == skLost) {
            if (Prm.Settings.Mode == kSecModeClassic) {
                // The next alignment looks for the chain that follows the loss (without the
                // probe a loss in the first frame would find the old chain's start again).
                w.FramesAligned = 0;
                w.FrameCycle = j + 1;
            } else
                w.FrameCycle = count;
            return false;
        }
        return true;
    }
    return false;
}

// Appends each frame whose cycles are complete, including the one after it, which gives the speed
// and the last slot's width. With 10 cycles and n = 4, a frame at cycle 5 is built and one at 6
// waits.
void TSecEngine::BuildSecFrames() {
    TSecWork& w = Prm.Work;
    TSecResults& res = Prm.Results;
    const std::vector<TSparkCycle>& cycles = res.Cycles;
    const double rate = w.ResultHeader.Rate;
    const auto missing = [&](std::int64_t c) {
        const std::uint8_t k = cycles[static_cast<std::size_t>(c)].Kind;
        return k == skMissing || k == skLost;
    };
    const auto pos = [&](std::int64_t c) { return cycles[static_cast<std::size_t>(c)].Position; };
    if (Prm.Settings.Mode == kSecModeClassic) {
        const auto n = std::max<std::int64_t>(1, Prm.Settings.CylinderCount);
        while (w.FramesAligned && w.FrameCycle >= 0 &&
               w.FrameCycle < static_cast<std::int64_t>(cycles.size()) - n) {
            // The longest burn sets the burn window of all slots alike. This loop checks every
            // cycle before a slot is filled, so a return here leaves no partial frame behind.
            std::int64_t burn = 0;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::int64_t c = w.FrameCycle + i;
                if (missing(c) && !SkipMissingCycles(c)) return;
                burn =
                    std::max<std::int64_t>(burn, cycles[static_cast<std::size_t>(c)].BurnSamples);
            }
            TSecFrame f;
            for (std::int64_t i = 0; i < n && i < kSecSlots; ++i)
                FillFrameSlot(f, static_cast<int>(i), w.FrameCycle + i, burn);
            // Two revolutions per engine cycle, hence 120 rather than 60: 12000 samples at a rate
            // of 100000 give 1000 rpm. All n cylinders count here, even where the slots stop at
            // kSecSlots.
            f.Rpm = rate * 120 / static_cast<double>(pos(w.FrameCycle + n) - pos(w.FrameCycle));
            res.Frames.push_back(f);
            ++res.FrameCount;
            w.FrameCycle += n;
        }
        return;
    }
    const int slot = std::min<int>(Prm.Settings.TriggerIndex, kSecSlots - 1);
    while (w.FrameCycle >= 0 && w.FrameCycle < static_cast<std::int64_t>(cycles.size()) - 1) {
        if (missing(w.FrameCycle) && !SkipMissingCycles(w.FrameCycle)) return;
        TSecFrame f;
        FillFrameSlot(f, slot, w.FrameCycle,
                      cycles[static_cast<std::size_t>(w.FrameCycle)].BurnSamples);
        f.Cylinder = static_cast<std::uint8_t>(slot);
        // Successive cycles here are sparks of the same cylinder, so a single interval is the
        // whole engine cycle.
        f.Rpm = rate * 120 / static_cast<double>(pos(w.FrameCycle + 1) - pos(w.FrameCycle));
        res.Frames.push_back(f);
        ++res.FrameCount;
        w.FrameCycle += 1;
    }
}

// Fills slot i from cycle c, which must have a successor in the list. Slots are filled in
// ascending order, as each window starts from the end of the one before.
void TSecEngine::FillFrameSlot(TSecFrame& f, int i, std::int64_t c, std::int64_t burn) const {
    const TSecWork& w = Prm.Work;
    const std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
    const bool classic = Prm.Settings.Mode == kSecModeClassic;
    const double n = std::max<std::uint8_t>(1, Prm.Settings.CylinderCount);
    const double A = 720 / n;
    const std::int64_t a = cycles[static_cast<std::size_t>(c)].Position;
    const std::int64_t b = cycles[static_cast<std::size_t>(c) + 1].Position;
    // Samples per degree. In classic mode the interval spans one cylinder's share, otherwise the
    // full 720: with 4 cylinders, 3600 samples over 180 degrees give 20.
    const double d = static_cast<double>(b - a) / (classic ? A : 720.0);
    const double half = 360 / n;
    const double e = half * d;
    const auto I = static_cast<std::size_t>(i);
    f.CycleIndex[I] = c;
    // Joined to the previous slot's end, so uneven spark spacing leaves neither gap nor overlap;
    // without a positive end before it, the window opens half a share ahead of the spark.
    f.WinStart[I] = i > 0 && f.WinEnd[I - 1] > 0 ? f.WinEnd[I - 1] : a - Round(e);
    f.WinEnd[I] = a + Round(e);
    const double h = i * A + Prm.Settings.SparkAngle;
    f.WinStartDeg[I] = h - half;
    f.WinEndDeg[I] = h + half;
    // Without a measured burn the spike gap stands in; a measured one counts as at least MergeGap.
    const std::int64_t C = burn != 0 ? std::max<std::int64_t>(burn, w.MergeGap) : w.SpikeGap;
    const std::int64_t D = C / 2;
    const std::int64_t F = Round(1.25 * static_cast<double>(C));
    // The window is centred on the middle of the burn and 2.5 times as wide: C = 1000 gives D =
    // 500 and F = 1250, from a - 750 to a + 1750.
    f.BurnStart[I] = a + D - F;
    f.BurnEnd[I] = a + D + F;
    // Keeps the divisions below defined where two cycles share a position.
    const double dd = d > 0 ? d : 1;
    f.BurnStartDeg[I] = h + D / dd - F / dd;
    f.BurnEndDeg[I] = h + D / dd + F / dd;
    const double rate = w.ResultHeader.Rate;
    const auto pre = static_cast<double>(w.ResultHeader.PreTrigger);
    const auto time = [&](std::int64_t sample) {
        // Time 0 lies at the PreTrigger sample, so earlier samples come out negative.
        return (static_cast<double>(sample) - pre) / rate;
    };
    f.WinStartTime[I] = time(f.WinStart[I]);
    f.WinEndTime[I] = time(f.WinEnd[I]);
    f.BurnStartTime[I] = time(f.BurnStart[I]);
    f.BurnEndTime[I] = time(f.BurnEnd[I]);
}

}  // namespace vx
