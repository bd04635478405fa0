#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/cylinder/pressure/engine/CpxMemory.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "analyses/cylinder/pressure/engine/CpxSamples.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "analyses/cylinder/pressure/engine/CpxWindow.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr std::int64_t kGridOffset = 450;  // element 0 is the angle -450

// Whole-degree accumulation of samples in order of their angle, into the grid elements
// lo .. hi held at out[0 ..] (the others are passed over).
class TDegreeAccumulator {
public:
    TDegreeAccumulator(double* out, std::int64_t lo, std::int64_t hi, std::int64_t end,
                       const TCpxGridState& from = {})
        : out_(out), lo_(lo), hi_(hi), end_(end) {
        State(from);
    }

    TCpxGridState State() const {
        return {g_, sum_, count_, prevA_, prevV_, beforeA_, beforeV_, hasPrev_, hasBefore_, last_};
    }
    void State(const TCpxGridState& s) {
        g_ = s.G;
        sum_ = s.Sum;
        count_ = s.Count;
        prevA_ = s.PrevA;
        prevV_ = s.PrevV;
        beforeA_ = s.BeforeA;
        beforeV_ = s.BeforeV;
        hasPrev_ = s.HasPrev;
        hasBefore_ = s.HasBefore;
        last_ = s.Last;
    }
    // The degree in progress: every one below it is written.
    std::int64_t Degree() const { return g_; }
    // Element i goes to out[i & mask] instead (a ring of mask + 1), and also to kept[i]
    // below keep.
    void Ring(std::int64_t mask, double* kept, std::int64_t keep) {
        mask_ = mask;
        kept_ = kept;
        keep_ = keep;
    }

    void Add(double angle, double value) {
        // Teeth out of order give no angle; nothing past the grid's end is kept, so a
        // runaway angle never walks the degrees one by one.
        if (!std::isfinite(angle)) return;
        const std::int64_t j = std::min(RoundHalfEven(angle), end_);
        if (j <= g_) {
            sum_ += value;
            ++count_;
        } else {
            write(g_, angle, value);
            for (std::int64_t d = g_ + 1; d < j; ++d)
                put(d, hasPrev_ ? Between(static_cast<double>(d), prevA_, prevV_, angle, value)
                                : value);
            g_ = j;
            sum_ = value;
            count_ = 1;
        }
        beforeA_ = prevA_;
        beforeV_ = prevV_;
        hasBefore_ = hasPrev_;
        prevA_ = angle;
        prevV_ = value;
        hasPrev_ = true;
    }

    // Samples s .. stop - 1 of a segment whose angle is a0 + (s - from) * step: Add for each.
    // Where the angle rises from above -2^52 each sample joins the degree in progress until
    // the first one that ends it, so the runs' ends are searched for, and a few runs' sums are
    // added side by side (each one in sample order, as Add adds them); else sample by sample.
    template <typename X>
    void AddRun(X x, std::int64_t s, std::int64_t stop, std::int64_t from, double a0, double step) {
        if (s >= stop) return;
        if (step > 0 && std::isfinite(step) && std::isfinite(a0) &&
            a0 + static_cast<double>(s - from) * step > -kCpxExactRound)
            AddRising(x, s, stop, from, a0, step);
        else
            AddEach(x, s, stop, from, a0, step);
    }

    // The degrees from the one in progress to the grid's end repeat the last one written.
    void Finish() {
        for (std::int64_t d = g_; d < end_; ++d) put(d, last_);
    }

private:
    template <typename X>
    void AddEach(X x, std::int64_t s, std::int64_t stop, std::int64_t from, double a0,
                 double step) {
        while (s < stop) {
            double sum = sum_;
            std::int64_t count = count_;
            double pa = prevA_, pv = prevV_, ba = beforeA_, bv = beforeV_;
            bool hp = hasPrev_, hb = hasBefore_;
            const std::int64_t g = g_;
            for (; s < stop; ++s) {
                const double angle = a0 + static_cast<double>(s - from) * step;
                if (!(std::fabs(angle) < kCpxExactRound) || std::min(CpxRound(angle), end_) > g)
                    break;
                sum += x[s];
                ++count;
                ba = pa;
                bv = pv;
                hb = hp;
                pa = angle;
                pv = x[s];
                hp = true;
            }
            sum_ = sum;
            count_ = count;
            prevA_ = pa;
            prevV_ = pv;
            beforeA_ = ba;
            beforeV_ = bv;
            hasPrev_ = hp;
            hasBefore_ = hb;
            if (s < stop) {
                Add(a0 + static_cast<double>(s - from) * step, x[s]);
                ++s;
            }
        }
    }

    // The segment's angle rises with the samples (and starts above -2^52), so whether a sample
    // ends degree g is false up to some sample and true from it on.
    struct TRising {
        double A0, Step;
        std::int64_t From, End;
        double At(std::int64_t i) const { return A0 + static_cast<double>(i - From) * Step; }
        bool Ends(std::int64_t i, std::int64_t g) const {
            const double a = At(i);
            return !(std::fabs(a) < kCpxExactRound) || std::min(CpxRound(a), End) > g;
        }
        // The first sample of at .. stop - 1 that ends degree g, else stop: a guess from the
        // slope, then halving what is left between a sample known not to end it and one known
        // to (or stop).
        std::int64_t FirstEnding(std::int64_t at, std::int64_t stop, std::int64_t g) const {
            if (at >= stop || Ends(at, g)) return at;
            std::int64_t lo = at, hi = stop;
            const double left = (static_cast<double>(g) + 0.5 - At(at)) / Step;
            if (left >= 1 && left < static_cast<double>(stop - at)) {
                const std::int64_t guess = at + static_cast<std::int64_t>(left);
                if (Ends(guess, g)) {
                    hi = guess;
                    if (!Ends(guess - 1, g)) return guess;
                    hi = guess - 1;
                } else {
                    lo = guess;
                    if (guess + 1 < stop && Ends(guess + 1, g)) return guess + 1;
                    lo = std::min(guess + 1, stop - 1);
                }
            }
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                if (Ends(mid, g))
                    hi = mid;
                else
                    lo = mid;
            }
            return hi;
        }
    };

    template <typename X>
    void AddRising(X x, std::int64_t s, std::int64_t stop, std::int64_t from, double a0,
                   double step) {
        const TRising rise{a0, step, from, end_};
        constexpr int kRuns = 4;
        while (s < stop) {
            // Up to kRuns runs: run k is [begin[k], finish[k]), each ended by the sample at
            // finish[k] (unless that is stop), which starts the next degree with its value
            // when its angle is a plain one; the look-ahead stops at any other.
            std::int64_t begin[kRuns], finish[kRuns];
            double sums[kRuns];
            int runs = 0;
            std::int64_t g = g_, at = s;
            sums[0] = sum_;
            for (;;) {
                const std::int64_t e = rise.FirstEnding(at, stop, g);
                begin[runs] = at;
                finish[runs] = e;
                ++runs;
                if (e >= stop || runs == kRuns) break;
                const double a = rise.At(e);
                if (!(std::fabs(a) < kCpxExactRound)) break;
                g = std::min(CpxRound(a), end_);
                sums[runs] = x[e];
                at = e + 1;
            }
            SumRuns(x, begin, finish, sums, runs);
            for (int k = 0; k < runs; ++k) {
                const std::int64_t b = begin[k], f = finish[k], len = f - b;
                sum_ = sums[k];
                count_ += len;
                if (len >= 2) {
                    beforeA_ = rise.At(f - 2);
                    beforeV_ = x[f - 2];
                    hasBefore_ = true;
                } else if (len == 1) {
                    beforeA_ = prevA_;
                    beforeV_ = prevV_;
                    hasBefore_ = hasPrev_;
                }
                if (len >= 1) {
                    prevA_ = rise.At(f - 1);
                    prevV_ = x[f - 1];
                    hasPrev_ = true;
                }
                if (f < stop) Add(rise.At(f), x[f]);
            }
            s = finish[runs - 1] < stop ? finish[runs - 1] + 1 : stop;
        }
    }

    // sums[k] += x[begin[k]] + ... + x[finish[k] - 1], one after another: the runs side by
    // side over their common length, so no run's chain of additions waits for another's.
    template <typename X>
    static void SumRuns(X x, const std::int64_t* begin, const std::int64_t* finish, double* sums,
                        int runs) {
        std::int64_t common = finish[0] - begin[0];
        for (int k = 1; k < runs; ++k) common = std::min(common, finish[k] - begin[k]);
        if (runs == 4) {
            double s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
            const X x0 = x + begin[0], x1 = x + begin[1], x2 = x + begin[2], x3 = x + begin[3];
            for (std::int64_t i = 0; i < common; ++i) {
                s0 += x0[i];
                s1 += x1[i];
                s2 += x2[i];
                s3 += x3[i];
            }
            sums[0] = s0;
            sums[1] = s1;
            sums[2] = s2;
            sums[3] = s3;
        } else {
            common = 0;
        }
        for (int k = 0; k < runs; ++k) {
            double t = sums[k];
            for (std::int64_t i = begin[k] + common; i < finish[k]; ++i) t += x[i];
            sums[k] = t;
        }
    }

    static double Between(double at, double a0, double v0, double a1, double v1) {
        if (a1 == a0) return v1;
        return v0 + (at - a0) / (a1 - a0) * (v1 - v0);
    }
    void write(std::int64_t g, double angle, double value) {
        double v;
        if (count_ >= 2)
            v = sum_ / static_cast<double>(count_);
        else if (count_ == 1 && g < prevA_ && hasBefore_)
            v = Between(static_cast<double>(g), beforeA_, beforeV_, prevA_, prevV_);
        else if (hasPrev_)
            v = Between(static_cast<double>(g), prevA_, prevV_, angle, value);
        else
            v = value;
        put(g, v);
    }
    void put(std::int64_t g, double v) {
        const std::int64_t i = g + kGridOffset;
        if (i >= lo_ && i <= hi_) {
            if (mask_ == 0) {
                out_[i - lo_] = v;
            } else {
                out_[i & mask_] = v;
                if (i < keep_) kept_[i] = v;
            }
        }
        last_ = v;
    }

    double* out_;
    std::int64_t lo_, hi_;
    std::int64_t mask_ = 0, keep_ = 0;
    double* kept_ = nullptr;
    std::int64_t end_;
    std::int64_t g_ = -kGridOffset;
    double sum_ = 0;
    std::int64_t count_ = 0;
    double prevA_ = 0, prevV_ = 0, beforeA_ = 0, beforeV_ = 0;
    bool hasPrev_ = false, hasBefore_ = false;
    double last_ = 0;
};

// Stores the angles of the watched pulse, its zero crossing and the watched mark.
struct TWatches {
    std::vector<TCpxPulse>& Pulses;
    std::size_t Pulse;
    const std::vector<std::int64_t>& Marks;
    std::vector<double>& MarkAngles;
    std::size_t Mark;

    // The first sample at or after s that See acts on; none: the largest index.
    std::int64_t Next(std::int64_t s) const {
        std::int64_t next = std::numeric_limits<std::int64_t>::max();
        if (Pulse < Pulses.size()) {
            const TCpxPulse& p = Pulses[Pulse];
            if (p.ZeroCrossing >= s) next = std::min(next, p.ZeroCrossing);
            if (p.Position >= s) next = std::min(next, p.Position);
        }
        if (Mark < Marks.size() && Marks[Mark] >= s) next = std::min(next, Marks[Mark]);
        return next;
    }

    void See(std::int64_t s, double angle) {
        if (Pulse < Pulses.size()) {
            TCpxPulse& p = Pulses[Pulse];
            if (s == p.ZeroCrossing) p.ZeroAngle = angle;
            if (s == p.Position) {
                p.Angle = angle;
                ++Pulse;
            }
        }
        if (Mark < Marks.size() && s == Marks[Mark]) {
            MarkAngles[Mark] = angle;
            ++Mark;
        }
    }
};

// No watch: a stretch of the grid built again.
struct TNoWatches {
    std::int64_t Next(std::int64_t) const { return std::numeric_limits<std::int64_t>::max(); }
    void See(std::int64_t, double) {}
};

// With a wheel the accumulation's state is kept before every this many teeth.
constexpr std::int64_t kCpxWheelCheckpoint = 256;

// Segment sg's samples into acc; between the samples the watches wait for, in runs (a run
// that goes past the samples held ends there, the next going on with the same degree).
template <typename Feed, typename Watch>
void RunSegment(TDegreeAccumulator& acc, Feed& feed, Watch& watch, const TCpxSegment& sg,
                std::int64_t n) {
    const std::int64_t from = sg.From;
    const double a0 = sg.A0, step = sg.Step;
    const std::int64_t end = std::min(sg.To, n);
    std::int64_t s = std::max<std::int64_t>(from, 0);
    while (s < end) {
        auto x = feed.Need(s, s + 1);
        const std::int64_t next = std::min(end, watch.Next(s));
        const std::int64_t stop = std::min(next, feed.HeldEnd());
        acc.AddRun(x, s, stop, from, a0, step);
        s = stop;
        if (s < next) continue;
        if (s < end) {
            x = feed.Need(s, s + 1);
            const double at = a0 + static_cast<double>(s - from) * step;
            watch.See(s, at);
            acc.Add(at, x[s]);
            ++s;
        }
    }
}

// The ring the accumulation writes into when the grid is not held: enough degrees for a
// cycle's reads behind the newest, a whole-pulse segment at a time.
constexpr std::int64_t kCpxRing = std::int64_t{1} << 14;

// The ring as a grid of len elements (only the newest kCpxRing of them are there).
struct TRingGrid {
    const double* R;
    std::int64_t Mask, Len;
    std::size_t size() const { return static_cast<std::size_t>(Len); }
    double operator[](std::size_t i) const { return R[static_cast<std::int64_t>(i) & Mask]; }
};

// The same as SmoothNoisyGrid leaves a smoothed grid.
struct TSmoothedRing {
    TRingGrid Raw;
    std::size_t size() const { return Raw.size(); }
    double operator[](std::size_t u) const {
        const auto i = static_cast<std::int64_t>(u);
        if (i < 3 || i > Raw.Len - 3) return Raw[u];
        return (Raw[u - 2] + Raw[u - 1] + Raw[u] + Raw[u + 1] + Raw[u + 2]) / 5;
    }
};

}  // namespace

double SampleToCrankAngle(const TCpxRun& run, double s) {
    const auto& t = run.Teeth;
    const auto& a = run.ToothAngles;
    const std::size_t n = static_cast<std::size_t>(run.TeethPerRev);
    if (t.size() < 2 || n == 0) return 0;
    // The first interval holding s; the teeth are in order.
    const std::size_t idx =
        static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), s) - t.begin());
    std::size_t c = 0;
    if (idx >= t.size())
        c = t.size() - 2;
    else if (idx > 0)
        c = idx - 1;
    const std::size_t w = c % n;
    return static_cast<double>(c / n) * 360 + a[w] +
           (s - t[c]) / (t[c + 1] - t[c]) * (a[w + 1] - a[w]);
}

std::int64_t CrankAngleToSample(const TCpxRun& run, double a0, double x, std::int64_t& nextTooth) {
    const auto& t = run.Teeth;
    const auto& a = run.ToothAngles;
    const std::int64_t n = run.TeethPerRev;
    const double at = x + a0;
    if (!std::isfinite(at) || n < 1 || t.size() < 2) {
        nextTooth = 1;
        return 0;
    }
    const std::int64_t r =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(at / 360)), 0);
    const double e = at - 360 * static_cast<double>(r);
    std::int64_t d = n - 1;
    if (e < a[0]) {
        d = 0;
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            if (a[static_cast<std::size_t>(i)] <= e && e <= a[static_cast<std::size_t>(i + 1)]) {
                d = i;
                break;
            }
    }
    const std::int64_t k =
        std::clamp<std::int64_t>(d + r * n, 0, static_cast<std::int64_t>(t.size()) - 2);
    const double ad = a[static_cast<std::size_t>(d)], ad1 = a[static_cast<std::size_t>(d + 1)];
    const double tk = t[static_cast<std::size_t>(k)], tk1 = t[static_cast<std::size_t>(k + 1)];
    nextTooth = d + r * n + 1;
    return RoundHalfEven(tk + (e - ad) / (ad1 - ad) * (tk1 - tk));
}

void BuildDegreeGrid(TCpxRun& run, TCpxResults& res) {
    res.Grid.clear();
    res.Cycles.clear();
    res.CycleCount = 0;
    run.LoadClassSeen.fill(false);
    auto& p = run.Pulses;
    const std::int64_t count = static_cast<std::int64_t>(p.size());
    if (count < 2) return;
    const auto pos = [&](std::int64_t i) {
        return static_cast<double>(p[static_cast<std::size_t>(i)].Position);
    };
    const double sp = run.Period;
    const std::int32_t wheel = run.TeethPerRev;
    const bool useWheel = wheel >= 4 && run.Teeth.size() >= 2;

    std::int64_t f = pos(0) - 0.625 * (pos(1) - pos(0)) < 0 ? 1 : 0;
    std::int64_t l = count - 1;
    if (static_cast<double>(run.N) <= pos(l) + 0.625 * (pos(l) - pos(l - 1))) --l;
    while (l > f && 120 / ((pos(l) - pos(l - 1)) * sp) < 600) --l;
    if (useWheel) {
        const std::size_t q = static_cast<std::size_t>(wheel / 4);
        const auto& t = run.Teeth;
        while (f < count - 2 && q < t.size() && pos(f) - 0.625 * (pos(f + 1) - pos(f)) < t[q]) ++f;
        const double tail = t[t.size() - std::min(q, t.size())];
        while (l > f) {
            const double delta = l + 1 < count ? pos(l + 1) - pos(l) : pos(l) - pos(l - 1);
            if (!(pos(l) + 0.625 * delta > tail)) break;
            --l;
        }
    }
    if (f >= l) return;

    const std::int64_t e = (l - f) * 720 + 450;
    const std::int64_t len = e + kGridOffset;
    const std::int64_t cycles = l - f + 1;
    const bool stream = run.StreamGrid;
    std::vector<double> ring;
    if (stream) {
        std::vector<double>().swap(res.Grid);
        ring.assign(static_cast<std::size_t>(kCpxRing), 0.0);
        // The noise is measured over the first cycles' intake strokes.
        const std::int64_t k = std::min<std::int64_t>(20, cycles - 1);
        run.GridPrefix.assign(
            static_cast<std::size_t>(k > 0 ? std::min(len, (k - 1) * 720 + 1050) : 0), 0.0);
        run.StreamCycles.assign(static_cast<std::size_t>(cycles), {});
    } else {
        CpxEmptyWithRoom(res.Grid, static_cast<std::size_t>(len));
        res.Grid.assign(static_cast<std::size_t>(len), 0.0);
    }
    run.MarkAngles.assign(run.Marks.size(), kCpxNaN);
    TDegreeAccumulator acc(stream ? ring.data() : res.Grid.data(), 0, len - 1, e);
    if (stream)
        acc.Ring(kCpxRing - 1, run.GridPrefix.data(),
                 static_cast<std::int64_t>(run.GridPrefix.size()));
    const std::int64_t n = run.N;
    run.GridBuild = std::make_shared<TCpxGridSource>();
    TCpxGridPlan& plan = run.GridBuild->Plan;
    plan.End = e;

    std::int64_t s0 = 0;
    if (!useWheel) {
        const double df = f > 0 ? pos(f) - pos(f - 1) : pos(1) - pos(0);
        s0 = RoundHalfEven(pos(f) - 0.625 * df);
        const std::int64_t pf = p[static_cast<std::size_t>(f)].Position;
        plan.Segments.reserve(static_cast<std::size_t>(l - f + 1));
        plan.Segments.push_back({s0, pf, -450, 450.0 / static_cast<double>(pf - s0)});
        for (std::int64_t i = f + 1; i <= l - 1; ++i)
            plan.Segments.push_back({p[static_cast<std::size_t>(i - 1)].Position,
                                     p[static_cast<std::size_t>(i)].Position,
                                     static_cast<double>(i - f - 1) * 720,
                                     720 / (pos(i) - pos(i - 1))});
        const std::int64_t from = p[static_cast<std::size_t>(l - 1)].Position;
        const std::int64_t to = RoundHalfEven(pos(l) + 0.625 * (pos(l) - pos(l - 1)));
        plan.Segments.push_back({from, to, static_cast<double>(l - f - 1) * 720,
                                 1170.0 / static_cast<double>(to - from)});
    } else {
        const std::int64_t teeth = static_cast<std::int64_t>(run.Teeth.size());
        const double a0 = SampleToCrankAngle(run, pos(f));
        std::int64_t t0 = 0, t1 = 0;
        s0 = CrankAngleToSample(run, a0, -450, t0);
        plan.Wheel = true;
        plan.TeethPerRev = wheel;
        plan.ToothAngles = run.ToothAngles;
        plan.A0 = a0;
        plan.S0 = s0;
        plan.S1 = CrankAngleToSample(run, a0, static_cast<double>(e), t1);
        plan.T1 = std::min(t1 - 1, teeth - 1);
        plan.T0 = std::max<std::int64_t>(t0, 1);
        plan.FirstStart = SampleToCrankAngle(run, static_cast<double>(s0)) - a0;
    }

    // The watches start at pulse f and at the first mark at or after the first sample.
    TWatches watch{p, static_cast<std::size_t>(f), run.Marks, run.MarkAngles, 0};
    while (watch.Mark < run.Marks.size() && run.Marks[watch.Mark] < s0) ++watch.Mark;
    auto& checkpoints = run.GridBuild->Checkpoints;
    // The cycles the ratio and the averages will read (known from the pulses alone): their
    // stretches are kept from the ring as it passes, not read again.
    std::vector<std::int32_t> stable;
    run.StableRaw.clear();
    if (stream) {
        TCpxResults speeds;
        speeds.FirstPulse = static_cast<std::int32_t>(f);
        speeds.Cycles.resize(static_cast<std::size_t>(cycles));
        for (std::int64_t j = 0; j < cycles; ++j) {
            const std::int64_t i = f + j;
            TCpxCycle& c = speeds.Cycles[static_cast<std::size_t>(j)];
            if (i + 1 < count)
                c.Rpm = 120 / ((pos(i + 1) - pos(i)) * sp);
            else if (j > 0)
                c.Rpm = speeds.Cycles[static_cast<std::size_t>(j - 1)].Rpm;
        }
        CpxSelectStableCycles(run, speeds, stable);
        std::sort(stable.begin(), stable.end());
        stable.erase(std::unique(stable.begin(), stable.end()), stable.end());
    }
    std::size_t kept = 0;
    const auto keep = [&](std::int64_t written) {
        for (; kept < stable.size(); ++kept) {
            const std::size_t pi = static_cast<std::size_t>(f + stable[kept]);
            if (watch.Pulse <= pi && written < len) break;
            const double a = p[pi].Angle;
            if (!std::isfinite(a)) continue;
            const std::int64_t c = RoundHalfEven(a + 450);
            const std::int64_t lo = std::max<std::int64_t>(c - 456, 0);
            const std::int64_t hi = std::min(c + 815, len - 1);
            if (hi >= written) break;
            if (lo < written - kCpxRing || lo > hi) continue;
            TCpxStretch st;
            st.First = lo;
            for (std::int64_t i = lo; i <= hi; ++i)
                st.Values.push_back(ring[static_cast<std::size_t>(i & (kCpxRing - 1))]);
            run.StableRaw.push_back(std::move(st));
        }
    };
    // Without the grid held, each cycle's reads of it are taken from the ring as soon as
    // the accumulation has gone past them (its pulse's angle seen).
    std::int64_t taken = 0;
    bool lost = false;
    const TRingGrid raw{ring.data(), kCpxRing - 1, len};
    const TSmoothedRing smoothed{raw};
    const auto take = [&](std::int64_t written) {
        for (; taken < cycles; ++taken) {
            const std::size_t pi = static_cast<std::size_t>(f + taken);
            if (watch.Pulse <= pi && written < len) break;
            const double a = p[pi].Angle;
            if (std::isfinite(a)) {
                if (!(std::min(static_cast<double>(len - 1), std::ceil(a + 450 + 364)) <
                      static_cast<double>(written)))
                    break;
                if (a + 450 - 245 < static_cast<double>(written - kCpxRing)) lost = true;
            }
            TCpxRun::TStreamCycle& sc = run.StreamCycles[static_cast<std::size_t>(taken)];
            sc.Load = GridWindowMeanOf(raw, 20, a - 220);
            sc.Intake[0] = GridWindowMeanOf(raw, 5, a - 90);
            sc.Intake[1] = GridWindowMeanOf(smoothed, 5, a - 90);
            sc.Exhaust[0] = CpxExhaustSum(raw, a);
            sc.Exhaust[1] = CpxExhaustSum(smoothed, a);
        }
    };
    WithCpxPressure(run, [&](auto&& feed) {
        const std::int64_t count = plan.Count();
        for (std::int64_t k = 0; k < count; ++k) {
            if (!plan.Wheel || k % kCpxWheelCheckpoint == 0)
                checkpoints.push_back({k, acc.State()});
            RunSegment(acc, feed, watch, plan.At(k, run.Teeth), n);
            if (stream) {
                take(acc.Degree() + kGridOffset);
                keep(acc.Degree() + kGridOffset);
            }
        }
        acc.Finish();
        if (stream) {
            take(len);
            keep(len);
        }
    });
    if (stream && lost) {
        // A cycle's reads went past the ring (pulses far out of step with the grid): the
        // grid is built again whole.
        run.StreamGrid = false;
        BuildDegreeGrid(run, res);
        return;
    }

    res.Cycles.resize(static_cast<std::size_t>(cycles));
    for (std::int64_t j = 0; j < cycles; ++j) {
        const std::int64_t i = f + j;
        TCpxCycle& c = res.Cycles[static_cast<std::size_t>(j)];
        c.Position = p[static_cast<std::size_t>(i)].Position;
        c.Angle = p[static_cast<std::size_t>(i)].Angle;
        if (i + 1 < count)
            c.Rpm = 120 / ((pos(i + 1) - pos(i)) * sp);
        else if (j > 0)
            c.Rpm = res.Cycles[static_cast<std::size_t>(j - 1)].Rpm;
        const double m = stream ? run.StreamCycles[static_cast<std::size_t>(j)].Load
                                : GridWindowMean(res.Grid, 20, c.Angle - 220);
        c.LoadClass = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(RoundHalfEven((m + 0.9) * 10), 0, 10));
        run.LoadClassSeen[c.LoadClass] = true;
    }
    res.FirstPulse = static_cast<std::int32_t>(f);
    res.CycleCount = static_cast<std::int32_t>(cycles);
}

double GridWindowMean(const std::vector<double>& grid, double h, double x) {
    return GridWindowMeanOf(grid, h, x);
}

namespace {

// Above this noise measure the grid is smoothed. A tone or noise of amplitude a over the
// intake stroke's 200 degrees measures about 0.16 a / peak (0.8 a off the 5-point mean a
// degree): 0.25 smooths a disturbance of more than about 1.5 % of the peak, which a clean
// trace never reaches. The rows of a 4-code tone on pulses of 10.7 and 10.9 bar in
// ARunWithoutTheGridHeldGivesTheHeldGridsResults (PressureGridSourceTest) hold it on either
// path; TheGridIsSmoothedAboveANoiseOfAQuarter (PressureRulesTest) holds the measure.
constexpr double kNoisyGrid = 0.25;

// The noise measure of the grid over the first k cycles' intake strokes (against their
// pulses' peaks).
template <typename G>
double GridNoise(const G& g, const TCpxRun& run, const TCpxResults& res, std::int64_t k) {
    const std::int64_t len = static_cast<std::int64_t>(g.size());
    double total = 0;
    for (std::int64_t c = 0; c < k; ++c) {
        double sum = 0;
        for (std::int64_t i = c * 720 + 848; i <= c * 720 + 1047; ++i) {
            if (i < 2 || i + 2 >= len) continue;
            const auto u = static_cast<std::size_t>(i);
            const double mean = (g[u - 2] + g[u - 1] + g[u] + g[u + 1] + g[u + 2]) / 5;
            sum += std::fabs(g[u] - mean);
        }
        const std::size_t pulse = static_cast<std::size_t>(res.FirstPulse + c);
        const double peak = pulse < run.Pulses.size() ? run.Pulses[pulse].Peak : 0;
        if (peak > 0) total += sum / peak;
    }
    return total / static_cast<double>(k);
}

// The start of a grid kept while the rest passed through a ring.
struct TPrefixGrid {
    const std::vector<double>& Kept;
    std::int64_t Len;
    std::size_t size() const { return static_cast<std::size_t>(Len); }
    double operator[](std::size_t i) const { return Kept[i]; }
};

}  // namespace

void SmoothNoisyGrid(TCpxRun& run, TCpxResults& res) {
    if (run.StreamGrid && run.GridBuild) {
        // The grid is not held: the measure comes from its start, the smoothing is done
        // wherever it is read.
        const std::int64_t len = run.GridBuild->Plan.End + kGridOffset;
        const std::int64_t k = std::min<std::int64_t>(20, res.CycleCount - 1);
        if (k <= 0 || len < 6) return;
        if (GridNoise(TPrefixGrid{run.GridPrefix, len}, run, res, k) > kNoisyGrid)
            run.GridBuild->Smoothed = true;
        return;
    }
    auto& g = res.Grid;
    const std::int64_t len = static_cast<std::int64_t>(g.size());
    const std::int64_t k = std::min<std::int64_t>(20, res.CycleCount - 1);
    // One cycle gives no noise measure: the grid stays as it is.
    if (k <= 0 || len < 6) return;
    const double noise = GridNoise(g, run, res, k);
    if (!(noise > kNoisyGrid)) return;
    if (run.GridBuild) run.GridBuild->Smoothed = true;
    const std::vector<double> raw = g;
    for (std::int64_t i = 3; i <= len - 3; ++i) {
        const auto u = static_cast<std::size_t>(i);
        g[u] = (raw[u - 2] + raw[u - 1] + raw[u] + raw[u + 1] + raw[u + 2]) / 5;
    }
}

std::int64_t TCpxGridPlan::Count() const {
    if (!Wheel) return static_cast<std::int64_t>(Segments.size());
    return std::max<std::int64_t>(T1 - T0 + 1, 0) + 1;
}

TCpxSegment TCpxGridPlan::At(std::int64_t k, const std::vector<double>& t) const {
    if (!Wheel) return Segments[static_cast<std::size_t>(k)];
    const std::int64_t teeth = std::max<std::int64_t>(T1 - T0 + 1, 0);
    const auto& a = ToothAngles;
    const std::int64_t wheel = TeethPerRev;
    if (k < teeth) {
        const std::int64_t tt = T0 + k;
        const std::size_t w = static_cast<std::size_t>(tt % wheel);
        const std::size_t wp = static_cast<std::size_t>((tt - 1) % wheel);
        double da = a[w] - a[wp];
        if (w == 0) da += 360;
        const double step =
            da / (t[static_cast<std::size_t>(tt)] - t[static_cast<std::size_t>(tt - 1)]);
        const std::int64_t from = k == 0 ? S0 : RoundHalfEven(t[static_cast<std::size_t>(tt - 1)]);
        const double start = k == 0 ? FirstStart
                                    : static_cast<double>((tt - 1) / wheel) * 360 +
                                          a[static_cast<std::size_t>((tt - 1) % wheel)] - A0;
        return {from, RoundHalfEven(t[static_cast<std::size_t>(tt)]), start, step};
    }
    if (teeth == 0) return {S0, S1, FirstStart, 0};
    // The last one goes on with the angle and step of the last tooth's.
    const TCpxSegment prev = At(k - 1, t);
    return {prev.To, S1, prev.A0 + static_cast<double>(prev.To - prev.From) * prev.Step, prev.Step};
}

TCpxGridSource::~TCpxGridSource() {
    if (Source.Place.File >= 0) ::close(Source.Place.File);
}

bool TCpxGridSource::Hold(const TSignalSource& source) {
    if (source.Place.File < 0 || source.Place.Memory != nullptr) return false;
    const int fd = ::fcntl(source.Place.File, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    if (Source.Place.File >= 0) ::close(Source.Place.File);
    Source = source;
    Source.Place.File = fd;
    return true;
}

std::int64_t CpxGridLength(const TCpxResults& r) {
    if (!r.Grid.empty() || !r.GridSource) return static_cast<std::int64_t>(r.Grid.size());
    return r.GridSource->Plan.End + kGridOffset;
}

bool CpxGridRebuild(const TCpxGridSource& src, const TCpxResults& r, std::int64_t lo,
                    std::int64_t hi, std::vector<double>& out, std::int64_t& first,
                    const std::vector<double>* teeth) {
    const std::vector<double>& wheelTeeth = teeth != nullptr ? *teeth : src.Plan.Teeth;
    out.clear();
    const TCpxGridPlan& plan = src.Plan;
    const std::int64_t len = plan.End + kGridOffset;
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min(hi, len - 1);
    first = lo;
    if (lo > hi) return true;
    // The rebuilt tops reaching the stretch read the grid at their ends: the stretch grows
    // over them (and over any top reaching those).
    const bool rebuild = r.Compression > 1;
    std::int64_t a = lo, b = hi;
    for (bool grown = rebuild; grown;) {
        grown = false;
        for (const TCpxCycle& cy : r.Cycles) {
            if (cy.Rebuilt == 0 || cy.RebuildEnd < a || cy.RebuildStart > b) continue;
            if (cy.RebuildStart < a || cy.RebuildEnd > b) grown = true;
            a = std::min<std::int64_t>(a, cy.RebuildStart);
            b = std::max<std::int64_t>(b, cy.RebuildEnd);
        }
    }
    a = std::max<std::int64_t>(a, 0);
    b = std::min(b, len - 1);
    // The smoothing's means reach two elements either way.
    const std::int64_t ra = std::max<std::int64_t>(a - 2, 0);
    const std::int64_t rb = std::min(b + 2, len - 1);
    std::vector<double> raw(static_cast<std::size_t>(rb - ra + 1), 0.0);
    // The last state kept before the degree ra is in progress.
    const auto& cps = src.Checkpoints;
    if (cps.empty()) return false;
    auto it =
        std::upper_bound(cps.begin(), cps.end(), ra - kGridOffset,
                         [](std::int64_t g, const TCpxGridCheckpoint& c) { return g < c.State.G; });
    if (it != cps.begin()) --it;
    TDegreeAccumulator acc(raw.data(), ra, rb, plan.End, it->State);
    try {
        TCpxCodeWindow window;
        TReusedBuffer memory;
        window.Open(src.Source, src.Request, src.Channel, src.First, src.N, src.Value.data(),
                    memory, std::int64_t{1} << 16);
        TNoWatches none;
        const std::int64_t count = plan.Count();
        std::int64_t k = it->Segment;
        for (; k < count && acc.Degree() + kGridOffset <= rb; ++k)
            RunSegment(acc, window, none, plan.At(k, wheelTeeth), src.N);
        if (k == count) acc.Finish();
    } catch (const TCpxUnreadable&) {
        return false;
    }
    std::vector<double> g(static_cast<std::size_t>(b - a + 1));
    for (std::int64_t i = a; i <= b; ++i) {
        const auto u = static_cast<std::size_t>(i - ra);
        g[static_cast<std::size_t>(i - a)] =
            src.Smoothed && i >= 3 && i <= len - 3
                ? (raw[u - 2] + raw[u - 1] + raw[u] + raw[u + 1] + raw[u + 2]) / 5
                : raw[u];
    }
    if (rebuild)
        for (const TCpxCycle& cy : r.Cycles)
            if (cy.Rebuilt != 0 && cy.RebuildEnd >= a && cy.RebuildStart <= b)
                CpxRebuildTop(g.data(), a, cy, cy.RebuildStart, cy.RebuildEnd, r.Compression);
    out.assign(g.begin() + (lo - a), g.begin() + (hi - a + 1));
    return true;
}

bool CpxGridRange(const TCpxResults& r, std::int64_t lo, std::int64_t hi, std::vector<double>& out,
                  std::int64_t& first) {
    if (!r.Grid.empty() || !r.GridSource) {
        out.clear();
        const std::int64_t len = static_cast<std::int64_t>(r.Grid.size());
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min(hi, len - 1);
        first = lo;
        if (lo <= hi) out.assign(r.Grid.begin() + lo, r.Grid.begin() + hi + 1);
        return true;
    }
    return CpxGridRebuild(*r.GridSource, r, lo, hi, out, first);
}

TCpxGridCache::TCpxGridCache(const TCpxGridSource& src, const std::vector<double>& teeth,
                             const TCpxResults& res)
    : src_(src), teeth_(teeth), res_(res), len_(src.Plan.End + kGridOffset) {}

double TCpxGridCache::operator[](std::size_t u) const {
    const auto i = static_cast<std::int64_t>(u);
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it)
        if (i >= it->First && i < it->First + static_cast<std::int64_t>(it->Values.size()))
            return it->Values[static_cast<std::size_t>(i - it->First)];
    // A stretch from a little before on (the steps read on along the cycles), a few kept.
    constexpr std::int64_t kBefore = 1024, kAfter = 8192;
    constexpr std::size_t kPieces = 4;
    TPiece piece;
    if (!CpxGridRebuild(src_, res_, i - kBefore, i + kAfter, piece.Values, piece.First, &teeth_) ||
        i < piece.First || i >= piece.First + static_cast<std::int64_t>(piece.Values.size()))
        throw TCpxUnreadable();
    if (pieces_.size() >= kPieces + seeded_) {
        pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(seeded_));
    }
    pieces_.push_back(std::move(piece));
    const TPiece& p = pieces_.back();
    return p.Values[static_cast<std::size_t>(i - p.First)];
}

void TCpxGridCache::Seed(const std::vector<TCpxStretch>& raw) {
    // As CpxGridRebuild gives them: smoothed where the run smooths, no top rebuilt yet.
    for (const TCpxStretch& r : raw) {
        const std::int64_t n = static_cast<std::int64_t>(r.Values.size());
        if (n < 5) continue;
        TPiece piece;
        piece.First = r.First + 2;
        for (std::int64_t k = 2; k < n - 2; ++k) {
            const std::int64_t i = r.First + k;
            const auto u = static_cast<std::size_t>(k);
            const auto& v = r.Values;
            piece.Values.push_back(src_.Smoothed && i >= 3 && i <= len_ - 3
                                       ? (v[u - 2] + v[u - 1] + v[u] + v[u + 1] + v[u + 2]) / 5
                                       : v[u]);
        }
        pieces_.push_back(std::move(piece));
        ++seeded_;
    }
}

void TCpxGridCache::Rebuilt(const TCpxCycle& cy, double compression) {
    const std::int64_t a = cy.RebuildStart, b = cy.RebuildEnd;
    for (std::size_t k = 0; k < pieces_.size();) {
        TPiece& p = pieces_[k];
        const std::int64_t last = p.First + static_cast<std::int64_t>(p.Values.size()) - 1;
        if (b < p.First || a > last) {
            ++k;
        } else if (a >= p.First && b <= last) {
            CpxRebuildTop(p.Values.data(), p.First, cy, a, b, compression);
            ++k;
        } else {
            if (k < seeded_) --seeded_;
            pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

}  // namespace vx
