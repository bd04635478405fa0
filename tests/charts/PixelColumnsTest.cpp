#include "charts/pack/PixelColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "core/general/MinMax.h"

namespace vx {
namespace {

// x: 0..1 on pixels 0..10 (one pixel per 0.1); y: 0..100 on rows 100..0 (one row per unit).
struct Maps {
    TAxisMap x = MakeAxisMap(0, 1, 0, 10, true, false);
    TAxisMap y = MakeAxisMap(0, 100, 0, 100, false, false);
};

TEST(PixelColumns, MinMaxSkipsNaNAtEveryPosition) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1000, 1000);
    for (int n : {1, 3, 7, 8, 9, 31, 64, 1000}) {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (double& e : v) e = d(rng);
        const double expMin = *std::min_element(v.begin(), v.end());
        const double expMax = *std::max_element(v.begin(), v.end());
        for (int nanAt : {0, n / 2, n - 1}) {
            std::vector<double> w = v;
            w.push_back(w[static_cast<std::size_t>(nanAt)]);  // keep the extremes present
            w[static_cast<std::size_t>(nanAt)] = NAN;
            double mn, mx;
            MinMaxOf(w.data(), static_cast<int>(w.size()), mn, mx);
            EXPECT_EQ(mn, expMin) << n << " " << nanAt;
            EXPECT_EQ(mx, expMax) << n << " " << nanAt;
        }
    }
    double mn, mx;
    const double nans[] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    MinMaxOf(nans, 9, mn, mx);
    EXPECT_GT(mn, mx);  // no number at all
}

TEST(PixelColumns, PointsOfOnePixelFormOneColumn) {
    Maps m;
    // Pixel 0: x 0, 0.02, 0.04 (y 10, 30, 20); pixel 1: x 0.1, 0.12 (y 50, 40);
    // pixel 3: x 0.3 (y 5). 0.05 rounds to pixel 0 (0.5, halves to even).
    const std::vector<double> xs{0, 0.02, 0.04, 0.05, 0.1, 0.12, 0.3};
    const std::vector<double> ys{10, 30, 20, 25, 50, 40, 5};
    std::vector<TPixelColumn> cols;
    BuildPixelColumns(xs, ys, 0, 6, m.x, m.y, 0, cols);
    const std::vector<TPixelColumn> expected{
        {0, 70, 90, 0},  // y 10..30 -> rows 90 and 70
        {1, 50, 60, 4},
        {3, 95, 95, 6},
    };
    EXPECT_EQ(cols, expected);
    // A sub-range starts and ends where asked.
    BuildPixelColumns(xs, ys, 1, 4, m.x, m.y, 0, cols);
    EXPECT_EQ(cols, (std::vector<TPixelColumn>{{0, 70, 80, 1}, {1, 50, 50, 4}}));
    // An inverted horizontal axis gives the columns right to left, in point order.
    const TAxisMap inv = MakeAxisMap(0, 1, 0, 10, true, true);
    BuildPixelColumns(xs, ys, 0, 6, inv, m.y, 0, cols);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0].X, 10);
    EXPECT_EQ(cols[2].X, 7);
}

// Columns by a plain scan: every point's pixel, extremes per run of equal pixels.
std::vector<TPixelColumn> ScanColumns(const std::vector<double>& xs, const std::vector<double>& ys,
                                      int first, int last, const TAxisMap& xm, const TAxisMap& ym) {
    std::vector<TPixelColumn> out;
    for (int i = first; i <= last;) {
        const int p = xm.ToPixel(xs[static_cast<std::size_t>(i)]);
        double mn = INFINITY, mx = -INFINITY;
        const int start = i;
        for (; i <= last && xm.ToPixel(xs[static_cast<std::size_t>(i)]) == p; ++i) {
            const double y = ys[static_cast<std::size_t>(i)];
            if (y < mn) mn = y;
            if (y > mx) mx = y;
        }
        if (mn <= mx) out.push_back({p, ym.ToPixel(mx), ym.ToPixel(mn), start});
    }
    return out;
}

// Long series over few pixels, evenly and unevenly spaced, on normal and inverted axes,
// with and without the block summary: the columns are those of a plain scan.
TEST(PixelColumns, ManyPointsPerColumnMatchAPlainScan) {
    const int n = 300000;
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 3);
    std::exponential_distribution<double> gap(1.0);
    enum Spacing { Even, Random, Clustered };
    for (const Spacing spacing : {Even, Random, Clustered}) {
        std::vector<double> xs(n), ys(n);
        double x = 0;
        for (int i = 0; i < n; ++i) {
            xs[static_cast<std::size_t>(i)] = x;
            x += spacing == Even     ? 1e-4
                 : spacing == Random ? 1e-4 * gap(rng)
                                     : (i % 5000 < 4000 ? 1e-6 : 4e-4);
            ys[static_cast<std::size_t>(i)] = 50 + 30 * std::sin(i * 1e-3) + noise(rng);
            if (i % 9973 == 5) ys[static_cast<std::size_t>(i)] = NAN;
        }
        TMinMaxSummary summary;
        summary.Update(ys, 0);
        const double span = xs.back();
        for (const bool inverted : {false, true}) {
            const TAxisMap xm = MakeAxisMap(0, span, 0, 317, true, inverted);
            const TAxisMap ym = MakeAxisMap(0, 100, 0, 400, false, false);
            const int first = 1234, last = n - 777;
            const auto expected = ScanColumns(xs, ys, first, last, xm, ym);
            const TMinMaxSummary* summaries[] = {nullptr, &summary};
            for (const TMinMaxSummary* s : summaries) {
                std::vector<TPixelColumn> cols;
                BuildPixelColumns(xs, ys, first, last, xm, ym, 0, cols, s);
                EXPECT_EQ(cols, expected) << "spacing " << spacing << " inverted " << inverted
                                          << " summary " << (s != nullptr);
            }
        }
    }
}

TEST(PixelColumns, InsignificantEndsMoveToTheMean) {
    Maps m;
    const TAxisMap y = MakeAxisMap(0.9, 1.1, 0, 200, false, false);  // 1000 rows per unit
    const std::vector<double> xs{0, 0.01, 0.02};
    const std::vector<double> ys{1.00, 1.02, 0.99};
    std::vector<TPixelColumn> cols;
    BuildPixelColumns(xs, ys, 0, 2, m.x, y, 0.05, cols);
    ASSERT_EQ(cols.size(), 1u);
    const int mean = y.ToPixel((1.00 + 1.02 + 0.99) / 3);
    EXPECT_EQ(cols[0].Top, mean);
    EXPECT_EQ(cols[0].Bottom, mean);
    BuildPixelColumns(xs, ys, 0, 2, m.x, y, 0, cols);
    EXPECT_EQ(cols[0].Top, y.ToPixel(1.02));
    EXPECT_EQ(cols[0].Bottom, y.ToPixel(0.99));
}

TEST(PixelColumns, BadRangesGiveNothing) {
    Maps m;
    const std::vector<double> xs{0, 0.5}, ys{1, 2};
    std::vector<TPixelColumn> cols{{1, 2, 3, 4}};
    BuildPixelColumns(xs, ys, 1, 0, m.x, m.y, 0, cols);
    EXPECT_TRUE(cols.empty());
    BuildPixelColumns(xs, ys, -5, 99, m.x, m.y, 0, cols);  // clamped to the data
    EXPECT_EQ(cols.size(), 2u);
    BuildPixelColumns(std::vector<double>{}, {}, 0, 10, m.x, m.y, 0, cols);
    EXPECT_TRUE(cols.empty());
    // A column of NaN only is left out.
    const std::vector<double> nanY{NAN, 2};
    BuildPixelColumns(xs, nanY, 0, 1, m.x, m.y, 0, cols);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].X, 5);
}

// Pixels a plan paints, under the canvas's line rule (end point left out).
std::vector<TPoint> PlanPixels(const std::vector<TPoint>& pts,
                               const std::vector<TStrokeRun>& runs) {
    std::vector<TPoint> out;
    for (const TStrokeRun& r : runs) {
        for (int i = r.Begin + 1; i < r.End; ++i) {
            TPoint a = pts[static_cast<std::size_t>(i - 1)], b = pts[static_cast<std::size_t>(i)];
            // Plans only hold vertical strokes and lines between neighbouring columns.
            if (a.X == b.X) {
                const int s = b.Y > a.Y ? 1 : -1;
                for (int y = a.Y; y != b.Y; y += s) out.push_back({a.X, y});
            } else {
                out.push_back(a);
            }
        }
    }
    return out;
}

struct PlanCase {
    const char* name;
    std::vector<TPixelColumn> columns;
    std::vector<std::vector<TPoint>> runs;
};

TEST(PixelColumns, StrokePlanTable) {
    const PlanCase cases[] = {
        {"overlapping ranges: the first stroke only, inclusive",
         {{0, 1, 5, 0}, {1, 3, 8, 0}},
         {{{0, 1}, {0, 6}}, {{1, 3}, {1, 9}}}},
        {"first higher: stroke down, then a line to the next top",
         {{0, 1, 2, 0}, {1, 5, 8, 0}},
         {{{0, 1}, {0, 2}, {1, 5}, {1, 9}}}},
        {"first lower: stroke up, then a line to the next bottom",
         {{0, 5, 8, 0}, {1, 1, 2, 0}},
         {{{0, 8}, {0, 5}, {1, 2}, {1, 0}}}},
        {"single-pixel columns are only joined",
         {{0, 4, 4, 0}, {1, 6, 6, 0}, {2, 6, 6, 0}},
         {{{0, 4}, {1, 6}, {2, 6}, {2, 7}}}},
        {"one column still shows", {{7, 3, 9, 0}}, {{{7, 3}, {7, 10}}}},
        {"touching ranges are joined, not overlapped",
         {{0, 1, 5, 0}, {1, 5, 8, 0}},
         {{{0, 1}, {0, 5}, {1, 5}, {1, 9}}}},
    };
    for (const PlanCase& c : cases) {
        std::vector<TPoint> pts;
        std::vector<TStrokeRun> runs;
        PlanColumnStrokes(c.columns, {}, pts, runs);
        std::vector<std::vector<TPoint>> got;
        for (const TStrokeRun& r : runs) {
            got.emplace_back(pts.begin() + r.Begin, pts.begin() + r.End);
        }
        EXPECT_EQ(got, c.runs) << c.name;
        // Every pixel of every column is painted exactly once.
        std::vector<TPoint> px = PlanPixels(pts, runs);
        for (const TPixelColumn& col : c.columns) {
            for (int y = col.Top; y <= col.Bottom; ++y) {
                EXPECT_EQ(std::count(px.begin(), px.end(), TPoint{col.X, y}), 1)
                    << c.name << " (" << col.X << ", " << y << ")";
            }
        }
    }
}

TEST(PixelColumns, ColourKeysSplitRunsAtTheJoint) {
    const std::vector<TPixelColumn> cols{{0, 1, 2, 0}, {1, 5, 6, 3}, {2, 9, 9, 5}};
    std::vector<TPoint> pts;
    std::vector<TStrokeRun> runs;
    PlanColumnStrokes(cols, std::vector<int>{7, 7, 8}, pts, runs);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].Column, 0);
    EXPECT_EQ(runs[1].Column, 2);
    // The second run starts where the first ended (the joint pixel belongs to it).
    EXPECT_EQ(pts[static_cast<std::size_t>(runs[1].Begin)],
              pts[static_cast<std::size_t>(runs[0].End - 1)]);
    // With one key the same columns make one run.
    PlanColumnStrokes(cols, std::vector<int>{7, 7, 7}, pts, runs);
    EXPECT_EQ(runs.size(), 1u);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The block summary answers every range as a plain scan does, also after appends, edits
// and shrinking.
TEST(MinMaxSummary, QueriesMatchAPlainScan) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-100, 100);
    std::vector<double> ys(70000);
    for (double& v : ys) v = d(rng);
    ys[5000] = NAN;
    ys[40000] = NAN;
    // Blocks of NaN only and a flat stretch: blocks whose extremes add nothing.
    std::fill(ys.begin() + 10000, ys.begin() + 10700, NAN);
    std::fill(ys.begin() + 20000, ys.begin() + 29000, 5.0);
    // Spikes in the block where a range starts, one inside the range and one before it.
    ys[33003] = 2e6;
    ys[33007] = 1e6;
    TMinMaxSummary sum;
    sum.Update(ys, 0);
    const auto check = [&](int i, int j) {
        double mn = INFINITY, mx = -INFINITY, s = 0;
        int c = 0;
        for (int k = i; k <= j; ++k) {
            const double v = ys[static_cast<std::size_t>(k)];
            if (std::isnan(v)) continue;
            mn = std::min(mn, v);
            mx = std::max(mx, v);
            s += v;
            ++c;
        }
        const auto st = sum.Query(ys, i, j, true);
        EXPECT_EQ(st.Min, mn) << i << ".." << j;
        EXPECT_EQ(st.Max, mx) << i << ".." << j;
        EXPECT_NEAR(st.Sum, s, 1e-6) << i << ".." << j;
        EXPECT_EQ(st.Count, c) << i << ".." << j;
        const auto noSum = sum.Query(ys, i, j, false);
        EXPECT_EQ(noSum.Min, mn) << i << ".." << j;
        EXPECT_EQ(noSum.Max, mx) << i << ".." << j;
        EXPECT_EQ(noSum.Count, 0);
    };
    std::uniform_int_distribution<int> at(0, static_cast<int>(ys.size()) - 1);
    for (int r = 0; r < 300; ++r) {
        int i = at(rng), j = at(rng);
        if (i > j) std::swap(i, j);
        check(i, j);
    }
    check(0, static_cast<int>(ys.size()) - 1);
    check(4096, 8191);  // exactly one large block
    check(15, 16);
    check(10010, 10690);  // nothing but NaN
    check(9990, 20100);
    check(20001, 28999);  // flat: every block within the first points' extremes
    check(33005, 45000);
    check(20000, 33006);
    // Appending updates only the tail; an edit in the middle from there on.
    const std::size_t old = ys.size();
    for (int k = 0; k < 5000; ++k) ys.push_back(d(rng) * 3);
    sum.Update(ys, static_cast<int>(old));
    check(60000, static_cast<int>(ys.size()) - 1);
    ys[30000] = 1e6;
    sum.Update(ys, 30000);
    check(20000, 50000);
    ys.resize(9000);
    sum.Update(ys, 9000);
    EXPECT_EQ(sum.Covered(), 9000 / TMinMaxSummary::kBlock * TMinMaxSummary::kBlock);
    check(0, 8999);
}

// The summary made in one pass (extremes with sums, a new list) and in two (extremes first,
// the sums caught up later) hold the same blocks: the sums agree to the last bit, so the
// column means, and with them the insignificant ends, do not move.
TEST(MinMaxSummary, OnePassAndTwoPassesAgreeExactly) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> ys(50000);
    for (double& v : ys) v = std::exp(8 * d(rng)) * d(rng);  // widely spread magnitudes
    std::fill(ys.begin() + 700, ys.begin() + 760, NAN);
    ys[12345] = NAN;
    TMinMaxSummary one, two;
    one.Update(ys, 0, true);
    two.Update(ys, 0, false);
    EXPECT_FALSE(two.HasSums());
    two.Update(ys, static_cast<int>(ys.size()), true);
    ASSERT_TRUE(one.HasSums() && two.HasSums());
    EXPECT_EQ(one.PointsRead(), two.PointsRead()) << "both read the points once for each";
    std::uniform_int_distribution<int> at(0, static_cast<int>(ys.size()) - 1);
    for (int r = 0; r < 200; ++r) {
        int i = at(rng), j = at(rng);
        if (i > j) std::swap(i, j);
        const auto a = one.Query(ys, i, j, true), b = two.Query(ys, i, j, true);
        EXPECT_EQ(a.Min, b.Min) << i << ".." << j;
        EXPECT_EQ(a.Max, b.Max) << i << ".." << j;
        EXPECT_EQ(a.Sum, b.Sum) << i << ".." << j;
        EXPECT_EQ(a.Count, b.Count) << i << ".." << j;
    }
}

// A list long enough for the summary to be built by several threads with the wide kernels:
// every query agrees to the bit (which of -0 and +0 is the extreme included) with the
// summary built by the two-wide kernels on one thread, by appends in uneven steps, with the
// sums made with the extremes and after them.
TEST(MinMaxSummary, ThreadedWideBuildAgreesWithNarrowAndAppendedBuilds) {
    const int n = (1 << 22) + 777;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (double& v : ys) v = std::exp(8 * d(rng)) * d(rng);
    // Zeros of both signs in the same blocks, at the ends of their value range.
    for (int i = 3000000; i < 3000000 + 4096; ++i)
        ys[static_cast<std::size_t>(i)] = (i * 7) % 3 == 0 ? -0.0 : 0.0;
    std::fill(ys.begin() + 700, ys.begin() + 760, NAN);
    std::fill(ys.begin() + 1234567, ys.begin() + 1234567 + 9000, NAN);  // whole blocks
    ys[static_cast<std::size_t>(n - 5)] = NAN;

    struct TBuild {
        const char* name;
        bool wide;
        bool together;  // sums in the extremes' pass
        int step;       // 0: the whole list at once, else appended in steps of about this
    };
    const TBuild builds[] = {
        {"wide, threads, sums together", true, true, 0},
        {"wide, threads, sums after", true, false, 0},
        {"narrow, threads, sums together", false, true, 0},
        {"wide, appended", true, true, 70001},
        {"narrow, appended", false, false, 300007},
    };
    std::vector<TMinMaxSummary> summaries(std::size(builds));
    for (std::size_t b = 0; b < std::size(builds); ++b) {
        TMinMaxSummary::UseWideKernels(builds[b].wide);
        TMinMaxSummary& s = summaries[b];
        const std::span<const double> all(ys);
        if (builds[b].step == 0) {
            s.Update(all, 0, builds[b].together);
            if (!builds[b].together) s.Update(all, n, true);
        } else {
            for (int m = 0; m < n;) {
                const int next = std::min(n, m + builds[b].step + (m % 13) * 101);
                s.Update(all.first(static_cast<std::size_t>(next)), m, builds[b].together);
                m = next;
            }
            s.Update(all, n, true);
        }
        ASSERT_TRUE(s.HasSums()) << builds[b].name;
    }
    TMinMaxSummary::UseWideKernels(true);

    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::uniform_int_distribution<int> at(0, n - 1);
    std::vector<std::pair<int, int>> ranges = {{0, n - 1}, {2999990, 3004100}, {3000000, 3004095}};
    for (int r = 0; r < 300; ++r) {
        int i = at(rng), j = at(rng);
        if (i > j) std::swap(i, j);
        ranges.emplace_back(i, j);
    }
    for (const auto& [i, j] : ranges) {
        for (const bool withSum : {false, true}) {
            const auto want = summaries[0].Query(ys, i, j, withSum);
            for (std::size_t b = 1; b < std::size(builds); ++b) {
                const auto got = summaries[b].Query(ys, i, j, withSum);
                EXPECT_TRUE(same(got.Min, want.Min) && same(got.Max, want.Max))
                    << builds[b].name << " " << i << ".." << j;
                EXPECT_TRUE(same(got.Sum, want.Sum)) << builds[b].name << " " << i << ".." << j;
                EXPECT_EQ(got.Count, want.Count) << builds[b].name << " " << i << ".." << j;
            }
        }
    }
    // And the extremes are those of the points themselves.
    double mn, mx;
    MinMaxOf(ys.data(), n, mn, mx);
    const auto whole = summaries[0].Query(ys, 0, n - 1, false);
    EXPECT_EQ(whole.Min, mn);
    EXPECT_EQ(whole.Max, mx);
}

// Summaries of a list of several MiB of entries built on three threads at once (so the
// helper threads serve one while the others are built alone), with and without the sums in
// the same pass, against one built by appends short enough for one thread: every query
// agrees to the bit, the block borders and the odd tail included.
TEST(MinMaxSummary, SummariesBuiltAtOnceAgreeWithOneBuiltAlone) {
    const int n = (1 << 23) + 4321;  // a smallest-block level of more than 4 MiB
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (double& v : ys) v = std::exp(6 * d(rng)) * d(rng);
    for (int i = 8191; i < n; i += 8192 * 37) ys[static_cast<std::size_t>(i)] = NAN;
    ys[static_cast<std::size_t>(n - 1)] = 1e9;  // the largest value in the last, partial block
    const std::span<const double> all(ys);

    TMinMaxSummary alone;
    for (int m = 0; m < n;) {
        const int next = std::min(n, m + 1000003);
        alone.Update(all.first(static_cast<std::size_t>(next)), m, true);
        m = next;
    }
    std::vector<TMinMaxSummary> built(3);
    {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < built.size(); ++t) {
            threads.emplace_back([&, t] {
                built[t].Update(all, 0, t != 1);
                if (t == 1) built[t].Update(all, n, true);  // the sums after the extremes
            });
        }
        for (std::thread& t : threads) t.join();
    }

    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::uniform_int_distribution<int> at(0, n - 1);
    std::vector<std::pair<int, int>> ranges = {
        {0, n - 1}, {8191, 8192}, {8192 * 37 - 1, 8192 * 1000}, {n - 4321 - 1, n - 1}};
    for (int r = 0; r < 200; ++r) {
        int i = at(rng), j = at(rng);
        if (i > j) std::swap(i, j);
        ranges.emplace_back(i, j);
    }
    for (const auto& [i, j] : ranges) {
        for (const bool withSum : {false, true}) {
            const auto want = alone.Query(ys, i, j, withSum);
            for (std::size_t t = 0; t < built.size(); ++t) {
                const auto got = built[t].Query(ys, i, j, withSum);
                EXPECT_TRUE(same(got.Min, want.Min) && same(got.Max, want.Max) &&
                            same(got.Sum, want.Sum) && got.Count == want.Count)
                    << "thread " << t << " " << i << ".." << j;
            }
        }
    }
    EXPECT_EQ(alone.Query(ys, 0, n - 1, false).Max, 1e9);
}

// Evenly spaced samples drawn with insignificant ends from the one-pass summary: every
// column as a naive scan gives it, at the edges too (a first column of one sample, a view
// starting inside a block, a last column cut short). Values on a quarter grid add up
// exactly in any order, so the means compare exactly.
TEST(PixelColumns, SummaryColumnsWithMeansMatchANaiveScan) {
    const int n = 40000;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> q(-400, 400);
    std::vector<double> ys(n);
    for (int i = 0; i < n; ++i) {
        // Mostly small noise around a slow wave, now and then a spike.
        const int wave = static_cast<int>(200 * std::sin(i * 2e-4));
        ys[static_cast<std::size_t>(i)] = (wave + q(rng) / (i % 97 == 0 ? 1 : 40)) * 0.25;
    }
    std::fill(ys.begin() + 9000, ys.begin() + 9100, NAN);
    const TUniformX rule{0.5, 0.001};  // 40 s of samples
    const double insignificant = 2;
    TMinMaxSummary summary;
    summary.Update(ys, 0, true);
    const TAxisMap ym = MakeAxisMap(-100, 100, 0, 300, false, false);
    const auto naive = [&](int first, int last, const TAxisMap& xm) {
        std::vector<TPixelColumn> out;
        for (int i = first; i <= last;) {
            const int p = RoundPixel(xm.ToPixelF(rule[i]));
            const int start = i;
            double mn = INFINITY, mx = -INFINITY, sum = 0;
            int count = 0;
            for (; i <= last && RoundPixel(xm.ToPixelF(rule[i])) == p; ++i) {
                const double y = ys[static_cast<std::size_t>(i)];
                if (std::isnan(y)) continue;
                mn = std::min(mn, y);
                mx = std::max(mx, y);
                sum += y;
                ++count;
            }
            if (count == 0) continue;
            const double mean = sum / count;
            if (std::fabs(mn - mean) < insignificant) mn = mean;
            if (std::fabs(mx - mean) < insignificant) mx = mean;
            const int a = ym.ToPixel(mn), b = ym.ToPixel(mx);
            out.push_back({p, std::min(a, b), std::max(a, b), start});
        }
        return out;
    };
    // About 137 samples per pixel column.
    const TAxisMap xm = MakeAxisMap(rule[0], rule[n - 1], 0, 291, true, false);
    // The last sample of a column: the view's first column holds it alone.
    int lone = 5000;
    while (RoundPixel(xm.ToPixelF(rule[lone + 1])) == RoundPixel(xm.ToPixelF(rule[lone]))) ++lone;
    struct Case {
        int first, last;
    };
    for (const Case c : {Case{0, n - 1}, Case{lone, n - 1}, Case{33, 30001}, Case{4097, 8191},
                         Case{8995, 9300}, Case{lone, lone + 1}}) {
        const auto expected = naive(c.first, c.last, xm);
        std::vector<TPixelColumn> cols;
        BuildPixelColumns(rule, ys, c.first, c.last, xm, ym, insignificant, cols, &summary);
        EXPECT_EQ(cols, expected) << c.first << ".." << c.last;
        if (c.first == lone) {
            ASSERT_FALSE(cols.empty());
            EXPECT_EQ(cols[0].FirstIndex, lone);
            ASSERT_GT(cols.size(), 1u);
            EXPECT_EQ(cols[1].FirstIndex, lone + 1) << "a column of one sample";
        }
    }
}

}  // namespace
}  // namespace vx
