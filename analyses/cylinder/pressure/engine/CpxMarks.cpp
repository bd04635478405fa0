/*
 * Picks out of the sync channel's pulses a chain of marks that recur at about the same phase
 * between neighbouring pressure pulses, and leaves their start positions in run.Marks. The
 * pressure pulses must already be in run.Pulses, as every phase is measured against them. The
 * polarity choice decides which list of sync pulses is used, a vote over nearby marks finds where
 * the chain starts, and each next mark is then sought about one pulse interval further on. Where
 * no mark follows, the vote is repeated from the next one.
 */
#include <algorithm>
#include <cmath>

#include "analyses/common/SyncPulseScan.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"

namespace vx {

// Returns k for the interval between pulses k and k + 1. A position before the first pulse takes
// the first interval and one after the last pulse takes the last, so two pulses are enough for an
// answer. A position exactly on an inner pulse belongs to the interval ending there. With fewer
// than two pulses the length is 0, which callers must check before dividing.
std::size_t PulseIntervalOf(const TCpxRun& run, double position, double& length) {
    const auto& p = run.Pulses;
    length = 0;
    if (p.size() < 2) return 0;
    std::size_t k = p.size() - 2;
    if (position < static_cast<double>(p.front().Position)) {
        k = 0;
    } else {
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            if (static_cast<double>(p[i].Position) <= position &&
                position <= static_cast<double>(p[i + 1].Position)) {
                k = i;
                break;
            }
    }
    length = static_cast<double>(p[k + 1].Position - p[k].Position);
    return k;
}

double MarkPhase(const TCpxRun& run, double position, double& length) {
    const std::size_t k = PulseIntervalOf(run, position, length);
    if (!(length > 0)) return 1.0;
    double ph = (position - static_cast<double>(run.Pulses[k].Position)) / length;
    // Positions outside the pulses are wrapped by one interval only: with pulses at 1000 and 3000,
    // position 500 gives -0.25 and so 0.75.
    if (ph < 0) ph += 1;
    if (ph > 1) ph -= 1;
    // Phases just after and just before a pulse are the same place on the circle, so 0.05 and 0.95
    // both become 1.0; otherwise a mark jittering about a pulse would look almost a full interval
    // off.
    if (ph < 0.1 || ph > 0.9) ph = 1.0;
    return ph;
}

namespace {

// A view that owns nothing: the scanner holding the pulses must outlive it.
struct TMarkList {
    const std::vector<TSyncBytePulse>* Marks;
    std::size_t Count() const { return Marks->size(); }
    double Pos(std::size_t i) const { return static_cast<double>((*Marks)[i].Start); }
    double Area(std::size_t i) const { return (*Marks)[i].Area; }
};

// The candidate among the next 16 marks from s whose look-alikes after it agree best in
// phase, weighted by area; -1 when there is none.
std::int64_t VoteFirstMark(const TCpxRun& run, const TMarkList& m, std::size_t s) {
    const std::size_t count = m.Count();
    std::int64_t winner = -1;
    double best = 0;
    double len = 0;
    for (std::size_t i = s; i < count && i <= s + 16; ++i) {
        const double pi = MarkPhase(run, m.Pos(i), len);
        double score = m.Area(i);
        for (std::size_t j = i + 1; j < count && j <= i + 16; ++j)
            score += (1 - std::fabs(pi - MarkPhase(run, m.Pos(j), len))) * m.Area(j);
        // Later candidates are worth less, down to half at 16 marks on, so a start near s wins
        // unless a later one agrees clearly better.
        score *= 1 - static_cast<double>(i - s) / 32;
        if (winner < 0 || score > best) {
            winner = static_cast<std::int64_t>(i);
            best = score;
        }
    }
    return winner;
}

}  // namespace

void SeekPressureSyncMarks(TCpxRun& run) {
    // Cleared before the checks, so an early return leaves no marks of a previous run.
    run.Marks.clear();
    if ((run.Sync == nullptr && !run.SyncScanned) || run.N <= 0 || run.Pulses.size() < 2) return;
    // The bytes when the run has them, else the pulses scanned while they were unpacked.
    TSyncPulseScanner bytes;
    if (run.Sync != nullptr) {
        bytes.Reset(SyncMinLength(run.Rate));
        bytes.Scan(std::span(run.Sync, static_cast<std::size_t>(run.N)), 0);
    }
    const TSyncPulseScanner& scanner = run.Sync != nullptr ? bytes : run.SyncScan;
    const TSyncPolarity pol = SyncPolarityByDepths(SyncSummary(scanner, TSyncSide::Negative),
                                                   SyncSummary(scanner, TSyncSide::Positive), 4);
    if (pol == TSyncPolarity::None) return;
    const TMarkList m{&scanner.Pulses(pol == TSyncPolarity::Negative ? TSyncSide::Negative
                                                                     : TSyncSide::Positive)};
    const std::size_t count = m.Count();
    const auto& p = run.Pulses;
    const double first = static_cast<double>(p.front().Position);
    const double secondLast = static_cast<double>(p[p.size() - 2].Position);

    std::size_t s = 0;
    while (s < count && m.Pos(s) < first) ++s;
    if (s == count) return;
    double len = 0;
    const std::size_t k = PulseIntervalOf(run, m.Pos(s), len);
    // Marks up to half an interval before the pulse may also start the chain. With pulses at 1000
    // and 3000 and the first mark at 1200, the search reaches back to position 0.
    const double back = static_cast<double>(p[k].Position) - std::floor(len / 2);
    while (s > 0 && m.Pos(s - 1) >= back) --s;

    std::int64_t w = VoteFirstMark(run, m, s);
    if (w < 0 || m.Pos(static_cast<std::size_t>(w)) > secondLast) return;
    s = static_cast<std::size_t>(w);
    for (;;) {
        run.Marks.push_back((*m.Marks)[s].Start);
        if (s + 2 >= count) break;
        const double e = m.Pos(s);
        double l = 0;
        const double phi = MarkPhase(run, e, l);
        // For a mark at 1500 between pulses at 1000 and 3000, the next is expected at 3500 and
        // sought up to 5000.
        const double expected = e + l;
        std::int64_t next = -1;
        double best = 0;
        for (std::size_t j = s + 1; j < count; ++j) {
            const double g = m.Pos(j) - expected;
            if (g > 0.75 * l) break;
            double lj = 0;
            // Phase agreement, area and closeness to the expected place multiply, so a large pulse
            // in the wrong place can lose to a smaller one that fits.
            const double score = (1 - std::fabs(phi - MarkPhase(run, m.Pos(j), lj))) * m.Area(j) *
                                 (1 - std::fabs(g) / l);
            if (score > best) {
                best = score;
                next = static_cast<std::int64_t>(j);
            }
        }
        if (next < 0) {
            // Starting past s makes every round move forward, which ends the loop.
            w = VoteFirstMark(run, m, s + 1);
            if (w < 0 || m.Pos(static_cast<std::size_t>(w)) > secondLast) break;
            next = w;
        }
        s = static_cast<std::size_t>(next);
    }
}

}  // namespace vx
