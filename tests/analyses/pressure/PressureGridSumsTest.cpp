// The degree grid's whole degrees: each one the mean of the samples whose angle rounds to it,
// added in sample order, bit for bit, whatever the samples a degree, wherever the segments
// are cut (pulses, their zero crossings, marks), over values and over codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {
namespace {

// Code k's value: a line whose values carry all their bits, so another order of additions
// shows in the last ones.
std::vector<double> CodeValues() {
    std::vector<double> v(kCpxCodes);
    for (std::size_t k = 0; k < kCpxCodes; ++k)
        v[k] = static_cast<double>(k) * 0.0123456789012345 - 7.3210987654321;
    return v;
}

// Codes that jump about (a linear congruential sequence's top bits).
std::vector<std::uint16_t> Codes(std::size_t n) {
    std::vector<std::uint16_t> c(n);
    std::uint32_t s = 12345;
    for (auto& x : c) {
        s = s * 1664525u + 1013904223u;
        x = static_cast<std::uint16_t>(s >> 20);
    }
    return c;
}

struct TGridCase {
    const char* Name;
    double Rate;
    std::vector<std::int64_t> Cycle;  // samples of each cycle, the first pulse one cycle in
};

// The samples' angles without a wheel: -450 .. 0 over 0.625 of the first cycle before the
// first pulse, 720 a cycle between the pulses, 1170 over the last one and 0.625 of its length.
// Each degree the grid holds is the in-order mean of the samples that round to it.
std::vector<double> Means(const std::vector<std::int64_t>& p, const std::vector<double>& x,
                          std::vector<std::int64_t>& count) {
    const std::int64_t l = static_cast<std::int64_t>(p.size()) - 1;
    const std::int64_t e = l * 720 + 450;
    std::vector<double> sum(static_cast<std::size_t>(e + 450), 0.0);
    count.assign(sum.size(), 0);
    const auto add = [&](std::int64_t from, std::int64_t to, double a0, double step) {
        for (std::int64_t s = from; s < to; ++s) {
            const double angle = a0 + static_cast<double>(s - from) * step;
            // Degree e lies past the grid's end.
            const std::int64_t d = std::min(RoundHalfEven(angle), e);
            if (d >= e) continue;
            const auto i = static_cast<std::size_t>(d + 450);
            const double v = x[static_cast<std::size_t>(s)];
            sum[i] = count[i] == 0 ? v : sum[i] + v;
            ++count[i];
        }
    };
    const auto pos = [&](std::int64_t i) {
        return static_cast<double>(p[static_cast<std::size_t>(i)]);
    };
    const std::int64_t s0 = RoundHalfEven(pos(0) - 0.625 * (pos(1) - pos(0)));
    add(s0, p[0], -450, 450.0 / static_cast<double>(p[0] - s0));
    for (std::int64_t i = 1; i <= l - 1; ++i)
        add(p[static_cast<std::size_t>(i - 1)], p[static_cast<std::size_t>(i)],
            static_cast<double>(i - 1) * 720, 720 / (pos(i) - pos(i - 1)));
    const std::int64_t from = p[static_cast<std::size_t>(l - 1)];
    const std::int64_t to = RoundHalfEven(pos(l) + 0.625 * (pos(l) - pos(l - 1)));
    add(from, to, static_cast<double>(l - 1) * 720, 1170.0 / static_cast<double>(to - from));
    for (std::size_t i = 0; i < sum.size(); ++i)
        if (count[i] > 0) sum[i] /= static_cast<double>(count[i]);
    return sum;
}

TEST(PressureGrid, EachDegreeIsTheInOrderMeanOfItsSamples) {
    const TGridCase cases[] = {
        // About 111 samples a degree: 1500 rpm at 1 MS/s.
        {"1 MS/s, 1500 rpm", 1e6, {80000, 80000, 80000, 80000, 80000}},
        // Speeding up to 6000 rpm: 111 down to 28 samples a degree.
        {"1 MS/s, speeding up", 1e6, {80000, 60000, 40000, 30000, 20000, 20000}},
        // 2.5 samples a degree: degrees of two and of three.
        {"100 kS/s, 3333 rpm", 1e5, {1800, 1800, 1800, 1800}},
        // Cycles of prime lengths: no degree starts where another did.
        {"50 kS/s, odd cycles", 5e4, {7919, 7927, 7933, 7937, 7949}},
    };
    const std::vector<double> value = CodeValues();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::int64_t> p;
        std::int64_t at = c.Cycle.front();
        for (const std::int64_t len : c.Cycle) {
            p.push_back(at);
            at += len;
        }
        const auto n = static_cast<std::size_t>(at);
        const std::vector<std::uint16_t> codes = Codes(n);
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = value[codes[i]];
        std::vector<std::int64_t> count;
        const std::vector<double> mean = Means(p, x, count);

        for (const bool asCodes : {false, true}) {
            SCOPED_TRACE(asCodes ? "codes" : "values");
            TCpxRun run;
            run.Rate = c.Rate;
            run.Period = 1 / c.Rate;
            run.N = static_cast<std::int64_t>(n);
            if (asCodes) {
                run.PressureCodes = codes.data();
                run.PressureValue = value.data();
            } else {
                run.Pressure = x.data();
            }
            // Zero crossings and marks cut the segments at odd places.
            for (std::size_t k = 0; k < p.size(); ++k) {
                TCpxPulse q;
                q.Position = p[k];
                q.ZeroCrossing = p[k] - 1 - static_cast<std::int64_t>(37 * k);
                q.Peak = 20;
                run.Pulses.push_back(q);
                run.Marks.push_back(p[k] + 11 + static_cast<std::int64_t>(k));
            }
            TCpxResults res;
            BuildDegreeGrid(run, res);
            ASSERT_EQ(res.CycleCount, static_cast<std::int32_t>(p.size()));
            ASSERT_EQ(res.Grid.size(), mean.size());
            // Every degree of two samples or more but the last, which the grid's end repeats.
            std::size_t checked = 0;
            for (std::size_t i = 0; i + 1 < mean.size(); ++i) {
                if (count[i] < 2) continue;
                ++checked;
                ASSERT_EQ(res.Grid[i], mean[i]) << "degree " << static_cast<std::int64_t>(i) - 450;
            }
            EXPECT_GT(checked, mean.size() / 2);
        }
    }
}

}  // namespace
}  // namespace vx
