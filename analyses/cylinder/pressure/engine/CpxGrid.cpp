#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "analyses/cylinder/pressure/engine/CpxMemory.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "analyses/cylinder/pressure/engine/CpxSamples.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr std::int64_t kGridOffset = 450;  // element 0 is the angle -450

// Whole-degree accumulation of samples in order of their angle.
class TDegreeAccumulator {
public:
    TDegreeAccumulator(std::vector<double>& grid, std::int64_t end) : grid_(grid), end_(end) {}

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
        if (i >= 0 && i < static_cast<std::int64_t>(grid_.size()))
            grid_[static_cast<std::size_t>(i)] = v;
        last_ = v;
    }

    std::vector<double>& grid_;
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
    CpxEmptyWithRoom(res.Grid, static_cast<std::size_t>(e + 450));
    res.Grid.assign(static_cast<std::size_t>(e + 450), 0.0);
    run.MarkAngles.assign(run.Marks.size(), kCpxNaN);
    TDegreeAccumulator acc(res.Grid, e);
    const std::int64_t n = run.N;

    // The watches start at pulse f and at the first mark at or after the first sample.
    TWatches watch{p, static_cast<std::size_t>(f), run.Marks, run.MarkAngles, 0};
    const auto begin = [&](std::int64_t from) {
        while (watch.Mark < run.Marks.size() && run.Marks[watch.Mark] < from) ++watch.Mark;
    };
    WithCpxPressure(run, [&](auto&& feed) {
        std::remove_cvref_t<decltype(feed.Need(0, 0))> x{};
        // One segment [from, to) whose angle starts at a0 and grows by step per sample.
        double angle = 0;
        // Between the samples the watches wait for, the samples go to the grid in runs, and
        // a run that goes past the samples held ends there (the next goes on with the same
        // degree: its sums are the one run's).
        const auto segment = [&](std::int64_t from, std::int64_t to, double a0, double step) {
            const std::int64_t end = std::min(to, n);
            std::int64_t s = std::max<std::int64_t>(from, 0);
            while (s < end) {
                x = feed.Need(s, s + 1);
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
            angle = a0 + static_cast<double>(to - from) * step;
        };

        if (!useWheel) {
            const double df = f > 0 ? pos(f) - pos(f - 1) : pos(1) - pos(0);
            const std::int64_t s0 = RoundHalfEven(pos(f) - 0.625 * df);
            begin(s0);
            const std::int64_t pf = p[static_cast<std::size_t>(f)].Position;
            segment(s0, pf, -450, 450.0 / static_cast<double>(pf - s0));
            for (std::int64_t i = f + 1; i <= l - 1; ++i)
                segment(p[static_cast<std::size_t>(i - 1)].Position,
                        p[static_cast<std::size_t>(i)].Position,
                        static_cast<double>(i - f - 1) * 720, 720 / (pos(i) - pos(i - 1)));
            const std::int64_t from = p[static_cast<std::size_t>(l - 1)].Position;
            const std::int64_t to = RoundHalfEven(pos(l) + 0.625 * (pos(l) - pos(l - 1)));
            segment(from, to, static_cast<double>(l - f - 1) * 720,
                    1170.0 / static_cast<double>(to - from));
        } else {
            const auto& t = run.Teeth;
            const auto& a = run.ToothAngles;
            const std::int64_t teeth = static_cast<std::int64_t>(t.size());
            const double a0 = SampleToCrankAngle(run, pos(f));
            std::int64_t t0 = 0, t1 = 0;
            const std::int64_t s0 = CrankAngleToSample(run, a0, -450, t0);
            const std::int64_t s1 = CrankAngleToSample(run, a0, static_cast<double>(e), t1);
            t1 = std::min(t1 - 1, teeth - 1);
            t0 = std::max<std::int64_t>(t0, 1);
            const auto stepOf = [&](std::int64_t tt) {
                const std::size_t w = static_cast<std::size_t>(tt % wheel);
                const std::size_t wp = static_cast<std::size_t>((tt - 1) % wheel);
                double da = a[w] - a[wp];
                if (w == 0) da += 360;
                return da / (t[static_cast<std::size_t>(tt)] - t[static_cast<std::size_t>(tt - 1)]);
            };
            begin(s0);
            double step = 0;
            std::int64_t from = s0;
            for (std::int64_t tt = t0; tt <= t1; ++tt) {
                step = stepOf(tt);
                const std::int64_t to = RoundHalfEven(t[static_cast<std::size_t>(tt)]);
                const double start = tt == t0
                                         ? SampleToCrankAngle(run, static_cast<double>(s0)) - a0
                                         : static_cast<double>((tt - 1) / wheel) * 360 +
                                               a[static_cast<std::size_t>((tt - 1) % wheel)] - a0;
                segment(from, to, start, step);
                from = to;
            }
            if (t1 < t0) step = 0;
            segment(from, s1,
                    t1 >= t0 ? angle : SampleToCrankAngle(run, static_cast<double>(from)) - a0,
                    step);
        }
        acc.Finish();
    });

    const std::int64_t cycles = l - f + 1;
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
        const double m = GridWindowMean(res.Grid, 20, c.Angle - 220);
        c.LoadClass = static_cast<std::uint8_t>(
            std::clamp<std::int64_t>(RoundHalfEven((m + 0.9) * 10), 0, 10));
        run.LoadClassSeen[c.LoadClass] = true;
    }
    res.FirstPulse = static_cast<std::int32_t>(f);
    res.CycleCount = static_cast<std::int32_t>(cycles);
}

double GridWindowMean(const std::vector<double>& grid, double h, double x) {
    const std::int64_t len = static_cast<std::int64_t>(grid.size());
    if (len == 0 || !std::isfinite(x) || !std::isfinite(h)) return kCpxNaN;
    const double top = static_cast<double>(len - 1);
    const double lo = std::clamp(x + 450 - h, 0.0, top);
    const double hi = std::clamp(x + 450 + h, 0.0, top);
    const std::int64_t a = static_cast<std::int64_t>(std::ceil(lo));
    const std::int64_t b = static_cast<std::int64_t>(std::trunc(hi));
    double sum = 0;
    std::int64_t terms = 0;
    for (std::int64_t i = a; i <= b; ++i) {
        sum += grid[static_cast<std::size_t>(i)];
        ++terms;
    }
    if (a >= 1 && static_cast<double>(a) - lo > 0.1) {
        const double g0 = grid[static_cast<std::size_t>(a - 1)],
                     g1 = grid[static_cast<std::size_t>(a)];
        sum += g0 + (lo - static_cast<double>(a - 1)) * (g1 - g0);
        ++terms;
    }
    if (b < len - 1 && hi - static_cast<double>(b) > 0.1) {
        const double g0 = grid[static_cast<std::size_t>(b)],
                     g1 = grid[static_cast<std::size_t>(b + 1)];
        sum += g0 + (hi - static_cast<double>(b)) * (g1 - g0);
        ++terms;
    }
    return terms > 0 ? sum / static_cast<double>(terms) : kCpxNaN;
}

void SmoothNoisyGrid(TCpxRun& run, TCpxResults& res) {
    auto& g = res.Grid;
    const std::int64_t len = static_cast<std::int64_t>(g.size());
    const std::int64_t k = std::min<std::int64_t>(20, res.CycleCount - 1);
    // One cycle gives no noise measure: the grid stays as it is.
    if (k <= 0 || len < 6) return;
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
    const double noise = total / static_cast<double>(k);
    if (!(noise > 0.25)) return;
    const std::vector<double> raw = g;
    for (std::int64_t i = 3; i <= len - 3; ++i) {
        const auto u = static_cast<std::size_t>(i);
        g[u] = (raw[u - 2] + raw[u - 1] + raw[u] + raw[u + 1] + raw[u + 2]) / 5;
    }
}

}  // namespace vx
