/*
 * Turns the detected events and first-cylinder marks of a run into 720-degree cycles with one slot
 * per cylinder, then into an averaged curve and two statistics panels. BuildCmpCycles drives it:
 * it resets the result, builds the cycles from the marks (type 0) or from the events (other
 * types), and lets the statistics steps read the slots back from res.Cycles. Marks and events are
 * counted from the start of the analysed range, while the positions stored in a cycle have
 * prm.First added, so every step that reads samples subtracts it again. The averaged curve must
 * exist before the intake compression, and the bars must be taken from the lines before the line
 * range is set.
 */
#include "analyses/cylinder/compare/engine/CmpCycles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"

namespace vx {

namespace {

constexpr int kAvrPoints = 7200;  // 0.1 degree over 720

// Fills res.Cycles slot by slot; a slot continues where the previous ended.
class TSlotWriter {
public:
    // The parameters are kept by reference and must outlive the writer; n divides and must not be
    // zero.
    TSlotWriter(const TCmpBuildPrm& prm, double rate, int n) : prm_(prm), rate_(rate), n_(n) {}

    // Slot k of the walk from the synchronisation cylinder; start is used for the run's
    // very first slot only.
    void Slot(TCmpCycle& cy, int k, std::int64_t start, std::int64_t end, double angle,
              std::int64_t windowStart, std::int64_t windowEnd) {
        // Each slot's limits are rounded from its own local speed, so neighbours could overlap or
        // leave a gap; taking the previous end joins them. The window limits are not moved and may
        // differ from the slot's.
        if (started_) start = previousEnd_;
        // Arrays are indexed by firing-order position, not by the step of the walk: with SyncIndex
        // 2 and four cylinders, k = 0, 1, 2, 3 fills 2, 3, 0, 1.
        const auto c = static_cast<std::size_t>((prm_.SyncIndex + k) % n_);
        const double D = 720.0 / n_;
        cy.SlotStart[c] = start;
        cy.SlotEnd[c] = end;
        cy.AngleStart[c] = angle;
        cy.AngleEnd[c] = angle + D;
        cy.TimeStart[c] = Time(start);
        cy.TimeEnd[c] = Time(end);
        cy.WindowStart[c] = windowStart;
        cy.WindowEnd[c] = windowEnd;
        // The cycle has a single pair of window times, taken from the synchronisation cylinder's
        // slot.
        if (k == 0) {
            cy.WindowTimeStart = Time(windowStart);
            cy.WindowTimeEnd = Time(windowEnd);
        }
        started_ = true;
        previousEnd_ = end;
    }
    double Time(std::int64_t sample) const { return static_cast<double>(sample) / rate_ + prm_.T0; }

private:
    const TCmpBuildPrm& prm_;
    double rate_;
    int n_;
    // Kept from cycle to cycle, so the first slot of a cycle also joins the last slot of the one
    // before. One writer must therefore serve the whole run.
    bool started_ = false;
    std::int64_t previousEnd_ = 0;
};

// The positions of a type's reference events, and for every value of a cycle the index of
// the event it came from.
struct TReference {
    std::vector<double> At;
    int Field = 0;  // the value of each event that holds the reference position
};

// Picks one position out of each event of the type's width. A type without a width gives an empty
// list, which Align then turns into no alignment.
TReference ReferenceEvents(const CmpRun& run, int type) {
    TReference r;
    const int w = CmpEventWidth(type);
    if (w <= 0) return r;
    switch (type) {
        case 2:
        case 6:
            r.Field = 1;  // closings; sparks
            break;
        case 3:
            // An event holds two position and level pairs. The first event's levels tell which
            // pair is the peak: {100, -5, 160, 8} has -5 < 8, so the peak position is value 2;
            // otherwise it is value 0. The whole run is taken to keep that order.
            r.Field = run.Events.size() >= 4 && run.Events[1] < run.Events[3] ? 2 : 0;
            break;
        default:
            r.Field = 0;
            break;
    }
    // Integer division drops an incomplete event at the end.
    const std::size_t count = run.Events.size() / static_cast<std::size_t>(w);
    r.At.reserve(count);
    for (std::size_t j = 0; j < count; ++j)
        r.At.push_back(
            run.Events[j * static_cast<std::size_t>(w) + static_cast<std::size_t>(r.Field)]);
    return r;
}

// The defaults, first event and no offset, are what a run without marks uses.
struct TAligned {
    std::size_t Start = 0;  // index of the aligned reference event
    double Offset = 0;      // samples from it to the reference mark
};

// The nearest reference event to the type's reference mark; nothing when it lies farther
// than one cylinder interval (or no cycle length is known there).
std::optional<TAligned> Align(const CmpRun& run, const TCmpBuildPrm& prm,
                              const std::vector<double>& at) {
    if (at.empty()) return std::nullopt;
    // With no marks there is nothing to align to, so the walk starts at the first event and the
    // cylinder assignment is only nominal.
    if (run.Marks.empty()) return TAligned{};
    const double m1 = run.Marks[0];
    // With a single mark both ends coincide, and each formula below gives that mark itself.
    const double m2 = run.Marks.size() > 1 ? run.Marks[1] : m1;
    double reference = m1;
    // Marks at 1000 and 9000 give 5000, halfway through the cycle, for types 2 and 5 unless
    // InjectorTrigger holds them to 1000; type 3 takes a quarter of the way, 3000.
    if (prm.Type == 2 || prm.Type == 5) reference = prm.InjectorTrigger ? m1 : (m1 + m2) / 2;
    if (prm.Type == 3) reference = (3 * m1 + m2) / 4;
    std::size_t i = 0;
    // Relies on ascending positions: the walk stops at the first event that lies farther away than
    // the one before it. On a tie the later event wins.
    while (i + 1 < at.size() && std::fabs(at[i + 1] - reference) <= std::fabs(at[i] - reference))
        ++i;
    const double distance = std::fabs(at[i] - reference);
    // An unknown cycle length becomes 0 and refuses the alignment, as does an event more than L /
    // N samples away: with L = 8000 and four cylinders the limit is 2000.
    const std::int64_t L = CycleLengthAt(run, at[i]).value_or(0);
    if (L == 0 || static_cast<double>(L / run.N) < distance) return std::nullopt;
    // The offset is positive when the mark lies after the event.
    return TAligned{i, reference - at[i]};
}

// Appends to the line of the cylinder's firing-order position; cycles are numbered from 1 on the
// horizontal axis.
void AddPoint(CmpResult& res, int panel, int k, const TCmpBuildPrm& prm, int N, std::size_t cycle,
              double value) {
    const auto c = static_cast<std::size_t>((prm.SyncIndex + k) % N);
    res.Panels[static_cast<std::size_t>(panel)].Lines[c].push_back(
        {static_cast<double>(cycle + 1), value});
}

std::int64_t Rnd(double x) {
    return CmpRound(x);
}

// Type 0: one cycle between each pair of consecutive marks.
void AnySignalCycles(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    const int N = run.N;
    const double D = 720.0 / N;
    // The window may be longer or shorter than the slot; without a set length it equals one
    // cylinder interval.
    const double window = prm.SigLen.value_or(D);
    TSlotWriter w(prm, run.Rate, N);
    for (std::size_t p = 0; p + 1 < run.Marks.size(); ++p) {
        const double length = run.Marks[p + 1] - run.Marks[p];
        // Stops at the first pair that does not advance, since the length divides below; the
        // negated test also catches a NaN.
        if (!(length > 0)) break;
        // Samples per degree: marks 7200 samples apart give 10.
        const double s = length / 720;
        // Zero angle of the cycle: the mark moved by the spark angle, then shifted from the
        // analysed range to the record.
        const std::int64_t B = Rnd(prm.SparkAngle * s + run.Marks[p]) + prm.First;
        const auto b = static_cast<double>(B);
        TCmpCycle cy;
        for (int k = 0; k < N; ++k) {
            // With four cylinders and SigShift -30 the slots start at -30, 150, 330 and 510
            // degrees from the mark.
            const double q = prm.SigShift + k * D;
            w.Slot(cy, k, Rnd(q * s + b), Rnd((q + D) * s + b), q, Rnd(q * s + b),
                   Rnd((q + window) * s + b));
        }
        cy.WindowAngle = prm.SigShift;
        cy.WindowAngleEnd = prm.SigShift + window;
        // A cycle is two revolutions, hence 120 instead of 60: 12000 samples at 100000 per second
        // last 0.12 s, which is 1000 rpm.
        cy.Speed = 120 * run.Rate / length;
        res.Cycles.push_back(cy);
    }
}

// Types 1 to 6: geometry and values from the aligned reference event on.
void EventCycles(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    const int type = prm.Type;
    const int N = run.N;
    const auto uN = static_cast<std::size_t>(N);
    const double D = 720.0 / N;
    const TReference ref = ReferenceEvents(run, type);
    const std::vector<double>& at = ref.At;
    const auto aligned = Align(run, prm, at);
    // Without an alignment the result keeps no cycles, and the later steps then add no points.
    if (!aligned) return;
    const std::size_t i0 = aligned->Start;
    const auto width = static_cast<std::size_t>(CmpEventWidth(type));
    const std::size_t values = run.Events.size();
    const std::size_t startValue = i0 * width + static_cast<std::size_t>(ref.Field);
    if (startValue >= values) return;
    // Dividing by the cylinder count here and by the event width below gives whole cycles. For
    // type 3 with four cylinders, 40 events make 160 values; starting at value 14 leaves 146, so
    // rem is 36, 36 / 4 is 9, and one cycle is held back, giving 8.
    const std::size_t rem = (values - startValue) / uN;
    std::size_t cycles = 0;
    switch (type) {
        case 1:
        case 4:
        case 5:
            cycles = rem / width >= 1 ? rem / width - 1 : 0;
            break;
        case 2:
            cycles = rem / width;
            break;
        case 3:
            cycles = rem < 8 || rem / width < 1 ? 0 : rem / width - 1;
            break;
        case 6:
            cycles = rem < 4 ? 0 : rem / width;
            break;
        default:
            return;
    }
    // Events the geometry reaches beyond the cycle's own: a cycle that would need one
    // the detector did not write is not built.
    const std::size_t beyond = type == 1 ? uN / 2 + 1 : 1;
    double A = 0;
    // A is the angle from the aligned event to the reference, plus the spark angle. It is measured
    // over the first cycle and kept for the whole run: an offset of 500 samples at 10 samples per
    // degree gives 50 degrees. Types 1 and 4 place their slots on the events themselves and leave
    // it at 0.
    if (type != 1 && type != 4) {
        if (i0 + uN >= at.size()) return;
        const double s0 = (at[i0 + uN] - at[i0]) / 720;
        if (!(s0 > 0)) return;
        A = aligned->Offset / s0 + prm.SparkAngle;
    }
    const auto first = static_cast<double>(prm.First);
    TSlotWriter w(prm, run.Rate, N);
    for (std::size_t p = 0; p < cycles; ++p) {
        const std::size_t j0 = i0 + p * uN;
        // The first test guards the cycle length read from at[j0 + N], the second the farthest
        // event that the last slot reads.
        if (j0 + uN >= at.size() || j0 + uN - 1 + beyond >= at.size()) break;
        TCmpCycle cy;
        for (int k = 0; k < N; ++k) {
            const std::size_t j = j0 + static_cast<std::size_t>(k);
            std::int64_t start = 0, end = 0, ws = 0, we = 0;
            double q = 0;
            if (type == 1) {
                // The slot is built half a cycle, 360 degrees, after event j. With four cylinders
                // that is event j + 2; the speed is taken from the interval that follows it.
                const std::size_t h = j + uN / 2;
                const double s = (at[h + 1] - at[h]) / D;
                // With an odd count no event falls 360 degrees later, so the position is
                // extrapolated: for three cylinders event h is only 240 degrees on, and 360 * s is
                // added to event j instead.
                const double tdc = N % 2 == 0 ? at[h] : at[j] + 360 * s;
                const double T = tdc + first;
                q = -30 + k * D;
                start = Rnd(T - 30 * s);
                end = Rnd(T + (D - 30) * s);
                // The window, -60 to 160 degrees, is wider than the slot's lead of 30 degrees, so
                // windows of neighbouring cylinders can overlap though slots do not.
                ws = Rnd(T - 60 * s);
                we = Rnd(T + 160 * s);
            } else if (type == 4) {
                // The slot is centred on the event: half a cylinder interval on each side, at the
                // speed of the interval that follows.
                const double s = (at[j + 1] - at[j]) / D;
                const double valley = at[j] + first;
                q = -D / 2 + k * D;
                start = Rnd(valley - (D / 2) * s);
                end = Rnd(valley + (D / 2) * s);
                ws = start;
                we = end;
            } else {
                const double s = (at[j + 1] - at[j]) / D;
                // T is the reference's place for this event, A degrees after it at the local
                // speed; angles are counted from T.
                const auto T = static_cast<double>(Rnd(A * s + at[j]) + prm.First);
                // Subtracting A again brings the slot back to the event. With D = 180 and A = 50,
                // type 3 covers -50 to 130 and starts at the event, while the others cover -140 to
                // 40 and are centred on it.
                const double from = type == 3 ? -A : -A - D / 2;
                q = from + k * D;
                start = Rnd(from * s + T);
                end = Rnd((from + D) * s + T);
                ws = start;
                we = end;
            }
            w.Slot(cy, k, start, end, q, ws, we);
        }
        // These angles must agree with the ws and we offsets of slot k = 0 above, or the window's
        // angles and its samples would no longer describe the same stretch.
        switch (type) {
            case 1:
                cy.WindowAngle = -60;
                cy.WindowAngleEnd = 160;
                break;
            case 3:
                cy.WindowAngle = -A;
                cy.WindowAngleEnd = -A + D;
                break;
            case 4:
                cy.WindowAngle = -D / 2;
                cy.WindowAngleEnd = D / 2;
                break;
            default:
                cy.WindowAngle = -A - D / 2;
                cy.WindowAngleEnd = -A + D / 2;
                break;
        }
        const double length = at[j0 + uN] - at[j0];
        cy.Speed = length > 0 ? 120 * run.Rate / length : 0;
        res.Cycles.push_back(cy);

        // The per-type panel values of this cycle.
        const auto E = [&](std::size_t j, std::size_t f) { return run.Events[j * width + f]; };
        const double period = 1 / run.Rate;
        // The cycle's own largest value is the 100 % of types 4 and 5, so cylinders are compared
        // within one cycle only: 8, 10, 9 and 5 give 80, 100, 90 and 50.
        double largest = 0;
        if (type == 4 || type == 5)
            for (int k = 0; k < N; ++k)
                largest = std::max(largest, E(j0 + static_cast<std::size_t>(k), 1));
        for (int k = 0; k < N; ++k) {
            const std::size_t j = j0 + static_cast<std::size_t>(k);
            switch (type) {
                case 2: {
                    // Opening to closing, in samples. 500 samples at 100000 per second are 5 ms;
                    // in a cycle of 12000 samples that is about 4.2 %.
                    const double open = E(j, 1) - E(j, 0);
                    AddPoint(res, 0, k, prm, N, p, open * period * 1000);
                    AddPoint(res, 1, k, prm, N, p, length > 0 ? open / length * 100 : 0);
                    break;
                }
                case 4: {
                    // Both panels get the same values because one shows them as bars and the other
                    // as lines. If no value is above zero, each cylinder gets 100.
                    const double v = largest == 0 ? 100 : E(j, 1) / largest * 100;
                    AddPoint(res, 0, k, prm, N, p, v);
                    AddPoint(res, 1, k, prm, N, p, v);
                    break;
                }
                case 5:
                    AddPoint(res, 0, k, prm, N, p, E(j, 2) * period * 1000);
                    AddPoint(res, 1, k, prm, N, p, largest == 0 ? 100 : E(j, 1) / largest * 100);
                    break;
                case 6:
                    // The three positions run start of accumulation, spark, end of burning; the
                    // first difference is the burning time, the second the accumulation time.
                    AddPoint(res, 0, k, prm, N, p, (E(j, 2) - E(j, 1)) * period * 1000);
                    AddPoint(res, 1, k, prm, N, p, (E(j, 1) - E(j, 0)) * period * 1000);
                    break;
                // Types 1 and 3 get their points later, from CmpIntakeCompression and
                // ExhaustMisfires.
                default:
                    break;
            }
        }
    }
}

// One exhaust pulse: the valley after a peak and the next peak.
struct TPulse {
    double ValleyAt = 0, Valley = 0, NextPeak = 0;
};

// Gives nothing when the valley or the next peak lies past the last event, so callers need no
// bounds check of their own.
std::optional<TPulse> PulseAt(const CmpRun& run, int peakField, std::size_t j) {
    const std::size_t count = run.Events.size() / 4;
    const auto pf = static_cast<std::size_t>(peakField);
    // The valley follows the peak in the same event or opens the next one.
    const std::size_t vj = peakField == 0 ? j : j + 1;
    // With the peak first, the valley is the second pair of event j; with the valley first, the
    // pair after peak j is the first pair of event j + 1.
    const std::size_t vf = peakField == 0 ? 2 : 0;
    if (vj >= count || j + 1 >= count) return std::nullopt;
    return TPulse{run.Events[vj * 4 + vf], run.Events[vj * 4 + vf + 1],
                  run.Events[(j + 1) * 4 + pf + 1]};
}

// Type 3: the amplitude and the valley spacing of every pulse against the reference.
void ExhaustMisfires(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    if (res.Cycles.empty()) return;
    const int N = run.N;
    const auto uN = static_cast<std::size_t>(N);
    const TReference ref = ReferenceEvents(run, 3);
    // Must repeat the alignment of EventCycles exactly: cycle p is taken to start at event i0 + p
    // * N, or the scores would go to the wrong cylinders.
    const auto aligned = Align(run, prm, ref.At);
    if (!aligned) return;
    const std::size_t i0 = aligned->Start;

    struct TScored {
        std::size_t Cycle = 0;
        int K = 0;
        TPulse P;
        double A = 0, Dist = 0, Mean = 0;
        bool Ok = false;
    };
    std::vector<TScored> pulses;
    std::vector<double> amplitudes;
    for (std::size_t p = 0; p < res.Cycles.size(); ++p) {
        const std::size_t j0 = i0 + p * uN;
        const auto first = PulseAt(run, ref.Field, j0);
        const auto later = PulseAt(run, ref.Field, j0 + uN);
        // Mean valley spacing over this cycle; 0 when either end is unavailable, which switches
        // the spacing part of the score off.
        const double m = first && later ? (later->ValleyAt - first->ValleyAt) / N : 0;
        for (int k = 0; k < N; ++k) {
            const std::size_t j = j0 + static_cast<std::size_t>(k);
            TScored s;
            s.Cycle = p;
            s.K = k;
            const auto pulse = PulseAt(run, ref.Field, j);
            const auto next = PulseAt(run, ref.Field, j + 1);
            // A pulse needs the following one for its spacing. One that lacks it stays in the list
            // with Ok false and gets no point.
            if (pulse && next) {
                s.P = *pulse;
                s.A = pulse->NextPeak - pulse->Valley;
                s.Dist = next->ValleyAt - pulse->ValleyAt;
                s.Mean = m;
                s.Ok = true;
                amplitudes.push_back(s.A);
            }
            pulses.push_back(s);
        }
    }
    // Needs the amplitudes of the whole run, so the pulses are gathered first and scored in later
    // passes.
    const double r = CmpReferenceAmplitude(amplitudes);
    const auto score = [r](const TScored& s) {
        // Amplitude counts by its relative excess, spacing twenty times as strongly but only above
        // 5 %. With r = 10, an amplitude of 15 adds 0.5 and a spacing of 1100 against a mean of
        // 1000 adds 2, giving 2.5.
        double K = r > 0 && s.A > r ? s.A / r - 1 : 0;
        if (s.Mean > 0 && s.Dist > 1.05 * s.Mean) K += (s.Dist / s.Mean - 1) * 20;
        return K;
    };
    double largest = 0;
    bool any = false;
    for (const TScored& s : pulses) {
        if (!s.Ok) continue;
        largest = any ? std::max(largest, score(s)) : score(s);
        any = true;
    }
    // Set from the scores before the dip below is added, so a deep dip raises its own pulse but
    // not the bar for the others.
    const double threshold = CmpMisfireThreshold(largest);
    const std::int64_t n = run.Count();
    // 5 ms to each side of the valley, at least one sample.
    const std::int64_t half = std::max<std::int64_t>(Rnd(0.005 * run.Rate), 1);
    for (const TScored& s : pulses) {
        if (!s.Ok) continue;
        double K = score(s);
        // Samples are read only for pulses that already stand out, which spares reading the signal
        // around every valley.
        if (K > 1.75 || s.A > 1.25 * r || s.P.Valley < -0.75 * r) {
            const std::int64_t c = Rnd(s.P.ValleyAt);
            const std::int64_t from = std::clamp<std::int64_t>(c - half, 0, n);
            const std::int64_t to = std::clamp<std::int64_t>(c + half + 1, 0, n);
            // Starting from 0 means only a dip below zero can count: with r = 10 a lowest sample
            // of -15 adds 0.5.
            double lowest = 0;
            const CmpSamples x = run.Samples(from, to);
            for (std::int64_t i = from; i < to; ++i) lowest = std::min(lowest, x[i]);
            if (r > 0 && lowest < -r) K += -lowest / r - 1;
        }
        // Amplitudes up to the reference give 100 %; twice the reference gives 50 %.
        AddPoint(res, 0, s.K, prm, N, s.Cycle, s.A > 0 ? std::min(1.0, r / s.A) * 100 : 100);
        if (K > threshold) {
            const auto c = static_cast<std::size_t>((prm.SyncIndex + s.K) % N);
            auto& line = res.Panels[1].Lines[c];
            // A running count: the cylinder's third misfire gets the value 3. Cycles without a
            // misfire add no point.
            line.push_back(
                {static_cast<double>(s.Cycle + 1), static_cast<double>(line.size() + 1)});
        }
    }
}

}  // namespace

double CmpMisfireThreshold(double largestScore) {
    // Alternatives: a large score is capped, a middling one lowered, a small one raised.
    if (largestScore > 3) return 3;
    // Example: a largest score of 2 gives 1.5, so the top pulse passes, while a largest of 1 gives
    // 2, which no pulse reaches without the extra dip.
    if (largestScore > 1.25) return largestScore * 0.75;
    return 2;
}

// Groups amplitudes of similar size and returns the mean of the biggest group, so a few outliers
// do not pull the reference as they would a plain average. No amplitudes give 0, which callers
// treat as no reference.
double CmpReferenceAmplitude(const std::vector<double>& amplitudes) {
    struct TCluster {
        double Mean = 0;
        std::size_t Members = 0;
    };
    std::vector<TCluster> clusters;
    for (const double a : amplitudes) {
        bool joined = false;
        for (TCluster& c : clusters) {
            // An amplitude joins the first group it is close enough to, so the order of the input
            // matters. The test is strict: a group with mean 0 accepts nothing more, not even
            // another 0.
            if (std::fabs(a - c.Mean) < 0.2 * std::fabs(c.Mean)) {
                // The mean moves with each member: 11 joining four members of mean 10 gives 51 / 5
                // = 10.2.
                c.Mean = (c.Mean * static_cast<double>(c.Members) + a) /
                         static_cast<double>(c.Members + 1);
                ++c.Members;
                joined = true;
                break;
            }
        }
        if (!joined) clusters.push_back({a, 1});
    }
    if (clusters.empty()) return 0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < clusters.size(); ++i)
        if (clusters[i].Members > clusters[best].Members) best = i;
    std::size_t second = clusters.size();
    for (std::size_t i = 0; i < clusters.size(); ++i)
        if (i != best &&
            (second == clusters.size() || clusters[i].Members > clusters[second].Members))
            second = i;
    if (second < clusters.size()) {
        const TCluster& a = clusters[best];
        const TCluster& b = clusters[second];
        // When the two biggest groups are nearly equal in size, the smaller amplitude wins, since
        // the score counts excess above the reference. 13 members against 10 is close enough (13 <
        // 14); 15 against 10 is not.
        if (2 * b.Members >= a.Members && b.Mean < a.Mean &&
            static_cast<double>(a.Members) < 1.4 * static_cast<double>(b.Members))
            return b.Mean;
    }
    return clusters[best].Mean;
}

std::string CmpUnitSuffix(int exponent, const std::string& unit) {
    static const char* const prefixes[] = {"п", "н", "мк", "м", "", "К", "М", "Г", "Т"};
    // Division truncates towards zero, so -5 is treated like -3 and gives the prefix for
    // thousandths; beyond 12 either way the end prefixes are used. The clamp keeps the table index
    // within 0 to 8.
    const int e = std::clamp(exponent / 3, -4, 4);
    const std::string prefix = prefixes[e + 4];
    if (prefix.empty() && unit.empty()) return "";
    return ", " + prefix + unit;
}

TCmpStatPanel CmpDefaultPanel(int panel) {
    TCmpStatPanel p;
    p.Caption = panel == 0 ? "Максимум" : "Минимум";
    p.Icon = panel == 0 ? 139 : 140;
    return p;
}

void CmpSetPanelLabels(int type, const std::string& unitSuffix, CmpResult& res) {
    struct TLabel {
        const char* Caption;
        int Icon;
        int Kind;
    };
    static const TLabel labels[7][2] = {
        {{"Максимум", 139, kCmpStatBoth}, {"Минимум", 140, kCmpStatBoth}},
        {{"Компрессия на перекрытии, %", 139, kCmpStatBoth},
         {"Компрессия на впуске, %", 140, kCmpStatBoth}},
        {{"Время открытия, мс", 141, kCmpStatBoth}, {"Относительный расход, %", 142, kCmpStatBoth}},
        {{"Относительный выхлоп, %", 143, kCmpStatBoth},
         {"Пропуски воспламенения", 144, kCmpStatBoth}},
        {{"Относительная компрессия, %", 129, kCmpStatBars},
         {"Относительная компрессия, %", 129, kCmpStatLines}},
        {{"Время впрыска, мс", 145, kCmpStatBoth}, {"Относительный впрыск, %", 145, kCmpStatBoth}},
        {{"Время горения, мс", 28, kCmpStatBoth}, {"Время накопления, мс", 29, kCmpStatBoth}},
    };
    // Keeps the table index in range; for another type the panels keep the captions they had.
    if (type < 0 || type > 6) return;
    for (std::size_t p = 0; p < 2; ++p) {
        const TLabel& l = labels[type][p];
        res.Panels[p].Caption = l.Caption;
        // Only type 0 plots values in the signal's own unit; the other captions already name
        // theirs or show a count.
        if (type == 0) res.Panels[p].Caption += unitSuffix;
        res.Panels[p].Icon = l.Icon;
        res.Panels[p].Kind = l.Kind;
    }
}

void CmpAverageAllFrames(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    res.Avr.clear();
    if (res.Cycles.empty() || run.N < 1) return;
    const int N = run.N;
    std::vector<double> sums(kAvrPoints, 0.0);
    std::vector<std::int32_t> counts(kAvrPoints, 0);
    // Grid points per slot: 1800 for four cylinders. For seven the division truncates to 1028.
    const int P = kAvrPoints / N;
    const std::int64_t n = run.Count();
    CmpSamples x;
    const auto fn = static_cast<double>(n);
    for (const TCmpCycle& cy : res.Cycles) {
        for (int k = 0; k < N; ++k) {
            const auto c = static_cast<std::size_t>((prm.SyncIndex + k) % N);
            double start = static_cast<double>(cy.SlotStart[c]) - static_cast<double>(prm.First);
            double end = static_cast<double>(cy.SlotEnd[c]) - static_cast<double>(prm.First);
            // Samples per grid point. Each slot is stretched or squeezed to the same P points, so
            // cycles of different speed can be averaged by angle.
            const double m = (end - start) / P;
            if (!(m > 0)) continue;
            // Sample position of grid point 0 if this slot's speed held from there. With P = 1800,
            // a slot 3600 samples long starting at 5000 and k = 1, m is 2 and x0 is 1400, so grid
            // point 1800 falls on 5000.
            const double x0 = start - P * k * m;
            // Clamped only after m and x0 are known, so a slot cut by the range's edge keeps its
            // scale and fills just the grid points it has samples for.
            start = std::clamp(start, 0.0, fn);
            end = std::clamp(end, 0.0, fn);
            const auto from = std::clamp<std::int64_t>(Rnd((start - x0) / m), 0, kAvrPoints - 1);
            const auto to = std::clamp<std::int64_t>(Rnd((end - x0) / m), 0, kAvrPoints - 1);
            for (std::int64_t i = from; i < to; ++i) {
                const double position = static_cast<double>(i) * m + x0;
                const auto j = static_cast<std::int64_t>(position);
                // The interpolation reads sample j + 1 as well, so the last sample cannot be a
                // left neighbour.
                if (j > 0 && j < n - 1) {
                    // The samples a window at a time: j rises with i.
                    if (!x.Holds(j, j + 2)) x = run.Samples(j, j + 2);
                    sums[static_cast<std::size_t>(i)] +=
                        x[j] + (position - static_cast<double>(j)) * (x[j + 1] - x[j]);
                    ++counts[static_cast<std::size_t>(i)];
                }
            }
        }
    }
    const double x0 = res.Cycles.front().AngleStart[static_cast<std::size_t>(prm.SyncIndex % N)];
    // Grid points that got no sample are left out, so Avr can be shorter than the grid; use a
    // point's X for its angle, not its index.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kAvrPoints); ++i)
        if (counts[i] > 0)
            res.Avr.push_back({x0 + 0.1 * static_cast<double>(i), sums[i] / counts[i]});
}

namespace {

// The samples of slot c of a cycle, relative to the analysed range and clamped to it.
std::pair<std::int64_t, std::int64_t> SlotSamples(const TCmpCycle& cy, std::size_t c,
                                                  const TCmpBuildPrm& prm, std::int64_t n) {
    // A slot wholly outside the range collapses to an empty one, so callers test from >= to before
    // reading.
    const std::int64_t from = std::clamp<std::int64_t>(cy.SlotStart[c] - prm.First, 0, n);
    const std::int64_t to = std::clamp<std::int64_t>(cy.SlotEnd[c] - prm.First, 0, n);
    return {from, to};
}

}  // namespace

void CmpFillSlotMaxMin(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    const int N = run.N;
    const std::int64_t n = run.Count();
    for (std::size_t p = 0; p < res.Cycles.size(); ++p) {
        for (int k = 0; k < N; ++k) {
            const auto c = static_cast<std::size_t>((prm.SyncIndex + k) % N);
            const auto [from, to] = SlotSamples(res.Cycles[p], c, prm, n);
            // No point is added for an empty slot; minmax_element would return iterators that must
            // not be dereferenced.
            if (from >= to) continue;
            const CmpSamples x = run.Samples(from, to);
            const auto [lo, hi] = std::minmax_element(x.At(from), x.At(to));
            AddPoint(res, 0, k, prm, N, p, *hi);
            AddPoint(res, 1, k, prm, N, p, *lo);
        }
    }
}

// Sample standard deviation of the averaged curve, so CmpAverageAllFrames must have run; fewer
// than two points give 0.
double CmpAvrSigma(const CmpResult& res) {
    const std::size_t count = res.Avr.size();
    if (count < 2) return 0;
    double mean = 0;
    for (const TCmpPoint& p : res.Avr) mean += p.Y;
    mean /= static_cast<double>(count);
    double sum = 0;
    for (const TCmpPoint& p : res.Avr) sum += (p.Y - mean) * (p.Y - mean);
    return std::sqrt(sum / static_cast<double>(count - 1));
}

// Rates each slot by its peak and by the lowest level after that peak, against the lowest ones of
// the same cycle. The spread of the averaged curve sets the scale, so the percentages do not
// depend on the signal's unit.
void CmpIntakeCompression(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    const int N = run.N;
    const std::int64_t n = run.Count();
    const double sigma = CmpAvrSigma(res);
    // A flat averaged signal leaves nothing to compare against: every slot scores 100 %.
    const auto percent = [](double scale, double excess) {
        // With scale 10, an excess of 2 gives 80 %. An excess above the scale gives a negative
        // percentage; nothing clamps it.
        return scale > 0 ? (scale - excess) / scale * 100 : 100.0;
    };
    for (std::size_t p = 0; p < res.Cycles.size(); ++p) {
        std::array<double, kCmpMaxCylinders> peak{}, valley{};
        std::array<bool, kCmpMaxCylinders> has{};
        double lowestPeak = 0, lowestValley = 0;
        bool any = false;
        for (int k = 0; k < N; ++k) {
            const auto c = static_cast<std::size_t>((prm.SyncIndex + k) % N);
            const auto [from, to] = SlotSamples(res.Cycles[p], c, prm, n);
            if (from >= to) continue;
            const CmpSamples x = run.Samples(from, to);
            std::int64_t at = from;
            for (std::int64_t i = from + 1; i < to; ++i)
                if (x[i] > x[at]) at = i;
            // Only samples after the peak count; a peak on the slot's last sample is its own
            // valley.
            double low = x[at];
            for (std::int64_t i = at + 1; i < to; ++i) low = std::min(low, x[i]);
            const auto uk = static_cast<std::size_t>(k);
            peak[uk] = x[at];
            valley[uk] = low;
            has[uk] = true;
            lowestPeak = any ? std::min(lowestPeak, peak[uk]) : peak[uk];
            lowestValley = any ? std::min(lowestValley, low) : low;
            any = true;
        }
        // A second pass, because the lowest peak and valley are known only once the whole cycle is
        // read. The slot that holds the lowest one gets 100 %.
        for (int k = 0; k < N; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            if (!has[uk]) continue;
            AddPoint(res, 0, k, prm, N, p, percent(2 * sigma, peak[uk] - lowestPeak));
            AddPoint(res, 1, k, prm, N, p, percent(1.3 * sigma, valley[uk] - lowestValley));
        }
    }
}

// Each bar is the mean of its cylinder's line over the cycles; a cylinder without points keeps the
// bar it had.
void CmpFillStatBarsFromLines(CmpResult& res) {
    for (TCmpStatPanel& panel : res.Panels) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(std::min(res.N, kCmpMaxCylinders));
             ++k) {
            const auto& line = panel.Lines[k];
            if (line.empty()) continue;
            double sum = 0;
            for (const TCmpPoint& p : line) sum += p.Y;
            panel.Bars[k] = sum / static_cast<double>(line.size());
        }
    }
}

void CmpFillCycleRpm(CmpResult& res) {
    for (TCmpStatPanel& panel : res.Panels) {
        panel.Speed.clear();
        for (std::size_t p = 0; p < res.Cycles.size(); ++p)
            panel.Speed.push_back({static_cast<double>(p + 1), res.Cycles[p].Speed});
    }
}

void CmpSetStatLineRange(CmpResult& res) {
    for (TCmpStatPanel& panel : res.Panels) {
        // A single cycle makes no line to draw, so the lines and speeds are dropped here; the
        // bars, computed before, keep their values.
        if (res.Cycles.size() < 2) {
            for (auto& line : panel.Lines) line.clear();
            panel.Speed.clear();
            panel.Live = true;
            panel.LiveLength = 50;
            panel.LiveStep = 1;
        } else {
            panel.Live = false;
            panel.RangeFirst = 1;
            panel.RangeLast = static_cast<double>(res.Cycles.size());
        }
    }
}

void BuildCmpCycles(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res) {
    res.Cycles.clear();
    res.Avr.clear();
    res.Panels = {CmpDefaultPanel(0), CmpDefaultPanel(1)};
    // Past this point the steps divide by N and Rate and index arrays of kCmpMaxCylinders; a
    // refused run leaves no cycles and the default panels.
    if (run.N < 1 || run.N > kCmpMaxCylinders || !(run.Rate > 0)) return;
    res.N = run.N;
    CmpSetPanelLabels(prm.Type, CmpUnitSuffix(prm.Exponent, prm.Unit), res);
    if (prm.Type == 0)
        AnySignalCycles(run, prm, res);
    else
        EventCycles(run, prm, res);

    switch (prm.Type) {
        case 0:
            CmpAverageAllFrames(run, prm, res);
            CmpFillSlotMaxMin(run, prm, res);
            break;
        case 1:
            CmpAverageAllFrames(run, prm, res);
            // Must follow the averaging, which supplies the sigma it scales by.
            CmpIntakeCompression(run, prm, res);
            break;
        case 3:
            ExhaustMisfires(run, prm, res);
            CmpAverageAllFrames(run, prm, res);
            break;
        // The panel points of these types were already added by EventCycles.
        default:
            CmpAverageAllFrames(run, prm, res);
            break;
    }
    CmpFillStatBarsFromLines(res);
    CmpFillCycleRpm(res);
    CmpSetStatLineRange(res);
    if (prm.Type == 3) {
        TCmpStatPanel& misfires = res.Panels[1];
        // Replaces the mean set by CmpFillStatBarsFromLines: a line counting 1, 2, 3 has a mean of
        // 2, while the bar should show 3 misfires.
        for (std::size_t k = 0; k < static_cast<std::size_t>(run.N); ++k)
            misfires.Bars[k] = static_cast<double>(misfires.Lines[k].size());
        misfires.LineMarkers = true;
    }
}

}  // namespace vx
