// The first-cylinder marks in the synchronisation bytes, and the dispatch of the detectors.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>

#include "analyses/common/SyncPulseScan.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpScan.h"

namespace vx {

// An unknown type gives 0, a width for which MakeCmpCycles makes no cycles.
int CmpEventWidth(int type) {
    switch (type) {
        case 1:
            return kCmpIntakeWidth;
        case 2:
            return kCmpInjectorWidth;
        case 3:
            return kCmpExhaustWidth;
        case 4:
            return kCmpCrankingWidth;
        case 5:
            return kCmpRailWidth;
        case 6:
            return kCmpPrimaryWidth;
        default:
            return 0;
    }
}

// An unknown type leaves the run as it is, earlier events included.
void DetectCmpEvents(CmpRun& run, int type) {
    switch (type) {
        case 1:
            return DetectIntakePulses(run);
        case 2:
            return DetectInjectorPulses(run);
        case 3:
            return DetectExhaustPulses(run);
        case 4:
            return DetectCrankingRipple(run);
        case 5:
            return DetectRailPulses(run);
        case 6:
            return DetectPrimaryPulses(run);
        default:
            return;
    }
}

// Call it after the detector: Events[0] sets where the search starts, and the detector's cycles
// give the expected spacing. It picks a first mark by score, then walks from mark to mark. Marks
// stays empty when no first mark is found.
void SeekCmpSyncMarks(CmpRun& run) {
    run.Marks.clear();
    run.Cancelled = false;
    const std::int64_t n = run.SyncCount();
    if (!(run.Rate > 0 && run.Rate < 1e12) || run.N < 1 || run.N > kCmpMaxCylinders || n == 0)
        return;
    // The cycle length assumed when the events give none, 0.15 s in samples: 1500 at 10 kHz.
    const double L = static_cast<double>(CmpRound(0.15 * run.Rate));
    if (!(L > 0)) return;

    // The pulses of both polarities, chunk by chunk between polls.
    TSyncPulseScanner scanner(SyncMinLength(run.Rate));
    for (std::int64_t i = 0; i < n; i += kCmpPollStride) {
        // Progress counts on from Count(), as the signal scan has used up the steps before it.
        if (!run.Poll(run.Count() + i)) return;
        const std::int64_t size = std::min(kCmpPollStride, n - i);
        scanner.Scan(std::span<const std::uint8_t>(run.SyncBytes(i, i + size),
                                                   static_cast<std::size_t>(size)),
                     i);
    }
    const TSyncPolarity polarity = SyncPolarityByDepths(SyncSummary(scanner, TSyncSide::Negative),
                                                        SyncSummary(scanner, TSyncSide::Positive),
                                                        static_cast<std::size_t>(run.N));
    if (polarity == TSyncPolarity::None) return;
    const std::size_t N = static_cast<std::size_t>(run.N);
    const std::vector<TSyncBytePulse>& P = scanner.Pulses(
        polarity == TSyncPolarity::Negative ? TSyncSide::Negative : TSyncSide::Positive);
    const std::size_t count = P.size();
    auto at = [&](std::size_t k) { return static_cast<double>(P[k].Start); };

    std::size_t start = 0;
    if (!run.Events.empty()) {
        while (start < count && at(start) < run.Events[0]) ++start;
        if (start == count) return;
    }
    const auto cycleAt = [&](double position, double fallback) {
        const auto length = CycleLengthAt(run, position);
        // A length of zero or less would break the divisions by the cycle below, so it falls back
        // too.
        return length && *length > 0 ? static_cast<double>(*length) : fallback;
    };

    // The first mark: the pulse that stands out from its neighbours and has a look-alike
    // one cycle on.
    double bestScore = 0;
    std::size_t first = count;
    // At most N candidates, each with a neighbour on both sides for the area ratios.
    for (std::size_t u = start + 1; u <= start + N && u + 1 < count; ++u) {
        // Each ratio is capped, so a pulse at least twice as large as both neighbours scores 2;
        // the look-alike adds up to 1.
        double score = 0.5 * std::min(2.0, P[u].Area / P[u - 1].Area) +
                       0.5 * std::min(2.0, P[u].Area / P[u + 1].Area);
        const double cycle = cycleAt(at(u), L);
        const double expected = at(u) + cycle;
        double best = 0;
        for (std::size_t v = u + 1; v + 1 < count; ++v) {
            const double offset = at(v) - expected;
            if (offset > 2 * cycle) break;
            // The weight falls from 1 at the expected place to 0 two cycles away: half a cycle off
            // counts 0.75 of the area.
            best = std::max(best, static_cast<double>(
                                      CmpRound((1 - std::fabs(offset) * 0.5 / cycle) * P[v].Area)));
        }
        if (best > 0)
            score += P[u].Area >= best ? std::min(1.0, best / P[u].Area)
                                       : std::min(1.0, P[u].Area / best);
        // The strict comparison keeps the earliest of equal candidates.
        if (score > bestScore) {
            bestScore = score;
            first = u;
        }
    }
    if (first == count) return;

    // The chain, one cycle on from each mark.
    const bool fewCycles = run.CycleStart.size() < 2;
    const bool events = !run.Events.empty();
    double expectedCycle = L;
    std::size_t mark = first;
    run.Marks.push_back(at(mark));
    // With events 20 marks are enough; without them the chain runs on until no pulse follows.
    while (!(events && run.Marks.size() >= 20)) {
        const double cycle = cycleAt(at(mark), expectedCycle);
        const double expected = at(mark) + cycle;
        // With fewer than two detector cycles the window closes earlier, but the weight falls off
        // more slowly with distance.
        const double reach = (fewCycles ? 0.75 : 1.5) * cycle;
        const double spread = fewCycles ? 2 * cycle : cycle;
        std::size_t found = count;
        double value = 0, offset = 0;
        for (std::size_t v = mark + 1; v + 1 < count; ++v) {
            const double o = at(v) - expected;
            if (o > reach) break;
            const double w = static_cast<double>(CmpRound((1 - std::fabs(o) / spread) * P[v].Area));
            // The first pulse within reach is taken whatever its weight, so found tells whether
            // there was one.
            if (found == count || w > value) {
                found = v;
                value = w;
                offset = o;
            }
        }
        if (found == count) break;
        const bool alike = value > 0 && P[mark].Area / value <= (fewCycles ? 2.0 : 3.0);
        // A pulse of unlike size still continues the chain if it lies no more than a quarter of a
        // cycle past the expected place.
        if (!alike && !(1 - offset / cycle >= 0.75)) break;
        // The assumed length moves halfway to the measured one: 1500 expected and 1300 found give
        // 1400.
        if (fewCycles) expectedCycle = (expectedCycle + (at(found) - at(mark))) / 2;
        mark = found;
        run.Marks.push_back(at(mark));
    }
}

}  // namespace vx
