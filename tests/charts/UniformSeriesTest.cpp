// Evenly spaced series (x kept as a rule, no list), arrays taken over without a copy, and
// the block summary of long series kept up to date at the cost of the changed points only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PixelColumns.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

std::vector<double> Listing(TUniformX rule, int n) {
    std::vector<double> xs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = rule[i];
    return xs;
}

std::vector<double> Noisy(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ys[static_cast<std::size_t>(i)] = std::sin(i * 7e-4) + noise(rng);
    }
    return ys;
}

bool Same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every value, label and colour of two series, and their extremes.
void ExpectSameSeries(const TChartSeries& a, const TChartSeries& b, const char* name) {
    ASSERT_EQ(a.Count(), b.Count()) << name;
    for (int i = 0; i < a.Count(); ++i) {
        ASSERT_TRUE(Same(a.XValues[i], b.XValues[i])) << name << " x " << i;
        ASSERT_TRUE(Same(a.YValues[i], b.YValues[i])) << name << " y " << i;
        ASSERT_EQ(a.XLabel(i), b.XLabel(i)) << name << " " << i;
        ASSERT_EQ(a.ValueColor(i), b.ValueColor(i)) << name << " " << i;
    }
    EXPECT_EQ(a.MinXValue(), b.MinXValue()) << name;
    EXPECT_EQ(a.MaxXValue(), b.MaxXValue()) << name;
    EXPECT_EQ(a.MinYValue(), b.MinYValue()) << name;
    EXPECT_EQ(a.MaxYValue(), b.MaxYValue()) << name;
}

// Whatever is done to an evenly spaced series, it holds what the same series given with
// its x values listed holds; it stays a rule while the changes keep to the rule.
TEST(UniformSeries, BehavesAsItsListing) {
    using TOp = std::function<void(TChartSeries&)>;
    struct Case {
        const char* name;
        TUniformX rule;
        TOp op;
        bool staysUniform;
    };
    const TUniformX r{2.5, 0.1};
    const int n = 50;
    const Case cases[] = {
        {"as set", r, [](TChartSeries&) {}, true},
        {"Add on the rule 0, 1", {0, 1}, [](TChartSeries& s) { s.Add(7, "seven", clBlue); }, true},
        {"AddXY on the rule", r, [&](TChartSeries& s) { s.AddXY(r[n], 1, "next"); }, true},
        {"AddXY past the rule", r, [](TChartSeries& s) { s.AddXY(100, 1); }, false},
        {"AddXY between points", r, [](TChartSeries& s) { s.AddXY(3.05, 9, "", clRed); }, false},
        {"AddXY on a point goes after it", r, [&](TChartSeries& s) { s.AddXY(r[10], 9); }, false},
        {"AddXY before all", r, [](TChartSeries& s) { s.AddXY(-1, 9); }, false},
        {"AddArrays on the rule", r,
         [&](TChartSeries& s) {
             const double xs[] = {r[n], r[n + 1], r[n + 2]}, ys[] = {1, 2, 3};
             s.AddArrays(xs, ys);
         },
         true},
        {"AddArrays off the rule", r,
         [&](TChartSeries& s) {
             const double xs[] = {r[n], r[n + 1] + 1e-9}, ys[] = {1, 2};
             s.AddArrays(xs, ys);
         },
         false},
        {"AddArrays out of order", r,
         [](TChartSeries& s) {
             const double xs[] = {4, 3}, ys[] = {1, 2};
             s.AddArrays(xs, ys);
         },
         false},
        {"Delete the last", r, [&](TChartSeries& s) { s.Delete(n - 1); }, true},
        {"Delete inside", r, [](TChartSeries& s) { s.Delete(17); }, false},
        {"SetYValue and a colour", r,
         [](TChartSeries& s) {
             s.SetYValue(3, NAN);
             s.SetValueColor(4, clGreen);
         },
         true},
        {"Clear, then Add", r,
         [](TChartSeries& s) {
             s.Clear();
             s.Add(5);
         },
         false},
    };
    const std::vector<double> ys = Noisy(n, 1);
    for (const Case& c : cases) {
        TLineSeries u, l;
        u.SetValues(c.rule.First, c.rule.Step, ys);
        l.SetValues(Listing(c.rule, n), ys);
        ASSERT_TRUE(u.XValues.Uniform()) << c.name;
        c.op(u);
        c.op(l);
        EXPECT_EQ(u.XValues.Uniform(), c.staysUniform) << c.name;
        ExpectSameSeries(u, l, c.name);
    }
    // Steps that do not give a rising rule are listed (and sorted) as given.
    struct Odd {
        double first, step;
    };
    for (const Odd o : {Odd{1, -0.5}, Odd{NAN, 1}, Odd{0, INFINITY}, Odd{-INFINITY, 1}}) {
        TLineSeries u, l;
        u.SetValues(o.first, o.step, ys);
        l.SetValues(Listing({o.first, o.step}, n), ys);
        EXPECT_FALSE(u.XValues.Uniform()) << o.first << " " << o.step;
        ExpectSameSeries(u, l, "odd rule");
    }
}

// The searches for the visible range give, by arithmetic, the indices a search of the
// listed values gives: exactly on points, between them, outside, on runs of equal x values
// (a step below the rounding of the first value) and for odd values.
TEST(UniformSeries, SearchesMatchTheListing) {
    struct Rule {
        TUniformX rule;
        int n;
    };
    const Rule rules[] = {
        {{0, 1}, 10}, {{2.5, 0.1}, 1000}, {{1e9, 1e-8}, 1000},     {{-3, 0.25}, 1},
        {{5, 0}, 20}, {{0, 1}, 0},        {{-1e-3, 3e-7}, 100000},
    };
    for (const Rule& r : rules) {
        const std::vector<double> xs = Listing(r.rule, r.n);
        std::vector<double> probes{-INFINITY, INFINITY, NAN, r.rule[0] - 1, r.rule[r.n] + 1};
        for (int i = 0; i < r.n; i += std::max(1, r.n / 97)) {
            probes.push_back(xs[static_cast<std::size_t>(i)]);
            probes.push_back(xs[static_cast<std::size_t>(i)] + r.rule.Step / 2);
            probes.push_back(std::nextafter(xs[static_cast<std::size_t>(i)], -INFINITY));
        }
        for (const double v : probes) {
            EXPECT_EQ(FirstIndexAtOrAfter(r.rule, r.n, v), FirstIndexAtOrAfter(xs, v))
                << r.rule.First << " + i * " << r.rule.Step << " at " << v;
            EXPECT_EQ(LastIndexAtOrBefore(r.rule, r.n, v), LastIndexAtOrBefore(xs, v))
                << r.rule.First << " + i * " << r.rule.Step << " at " << v;
        }
    }
}

// The columns of evenly spaced points are those of their listing: many and few points per
// column, normal and inverted axes, part ranges, with and without the block summary and
// the insignificant threshold.
TEST(UniformSeries, ColumnsMatchTheListing) {
    struct Case {
        TUniformX rule;
        int n;
        double lo, hi;  // the horizontal axis
        int pixels;
    };
    const Case cases[] = {
        {{0, 1e-4}, 300000, 0, 30, 317},              // about 95 points per column
        {{0, 1e-4}, 300000, 12.3, 12.9, 500},         // about 12 per column
        {{-7, 3e-3}, 20000, -8, 100, 1200},           // fewer points than pixels
        {{1e9, 1e-8}, 200000, 1e9, 1e9 + 1e-3, 400},  // runs of equal x values
    };
    for (const Case& c : cases) {
        const std::vector<double> xs = Listing(c.rule, c.n);
        std::vector<double> ys = Noisy(c.n, 2);
        ys[static_cast<std::size_t>(c.n / 3)] = NAN;
        TMinMaxSummary summary;
        summary.Update(ys, 0);
        const TAxisMap ym = MakeAxisMap(-1.5, 1.5, 0, 600, false, false);
        for (const bool inverted : {false, true}) {
            const TAxisMap xm = MakeAxisMap(c.lo, c.hi, 0, c.pixels, true, inverted);
            const int first = std::max(0, FirstIndexAtOrAfter(xs, c.lo) - 1);
            const int last = std::min(c.n - 1, LastIndexAtOrBefore(xs, c.hi) + 1);
            for (const TMinMaxSummary* s : {static_cast<const TMinMaxSummary*>(nullptr),
                                            static_cast<const TMinMaxSummary*>(&summary)}) {
                for (const double insignificant : {0.0, 0.1}) {
                    std::vector<TPixelColumn> listed, ruled;
                    BuildPixelColumns(xs, ys, first, last, xm, ym, insignificant, listed, s);
                    BuildPixelColumns(c.rule, ys, first, last, xm, ym, insignificant, ruled, s);
                    EXPECT_FALSE(listed.empty());
                    EXPECT_EQ(ruled, listed)
                        << c.rule.First << " + i * " << c.rule.Step << " inverted " << inverted
                        << " summary " << (s != nullptr) << " insignificant " << insignificant;
                }
            }
        }
    }
}

// A chart of evenly spaced series looks, pixel for pixel, like the chart of the same
// points listed: fast lines by columns and point by point, and a line with pointers.
TEST(UniformSeries, DrawsTheSamePixelsAsTheListing) {
    const TUniformX rule{-2, 5e-5};
    const int n = 200000;
    const std::vector<double> ys = Noisy(n, 3);
    const auto make = [&](TChart& chart, bool uniform) {
        auto* fast = chart.AddSeries<TFastLineSeries>();
        auto* line = chart.AddSeries<TLineSeries>();
        fast->Insignificant = 0.05;
        if (uniform) {
            fast->SetValues(rule.First, rule.Step, ys);
            line->SetValues(rule.First, rule.Step * 1000,
                            std::vector<double>(ys.begin(), ys.begin() + 200));
        } else {
            fast->SetValues(Listing(rule, n), ys);
            line->SetValues(Listing({rule.First, rule.Step * 1000}, 200),
                            std::vector<double>(ys.begin(), ys.begin() + 200));
        }
        chart.LeftAxis()->SetMinMax(-1.6, 1.6);
    };
    TChart a, b;
    make(a, true);
    make(b, false);
    struct View {
        double lo, hi;
    };
    for (const View v : {View{-2, 8}, View{0.5, 0.52}, View{1.23, 1.2304}, View{-5, -3}}) {
        a.BottomAxis()->SetMinMax(v.lo, v.hi);
        b.BottomAxis()->SetMinMax(v.lo, v.hi);
        const TBitmap ia = charttest::Render(a, 640, 400);
        const TBitmap ib = charttest::Render(b, 640, 400);
        EXPECT_TRUE(ia.SameImage(ib)) << v.lo << ".." << v.hi;
    }
}

// Moved-in arrays become the series' lists as they are; an evenly spaced series has no x
// list at all.
TEST(UniformSeries, ArraysAreTakenOverWithoutACopy) {
    TFastLineSeries s;
    std::vector<double> xs = Listing({0, 0.5}, 10000), ys = Noisy(10000, 4);
    ys.push_back(1);  // the longer list is cut to the shorter, in place
    const double* px = xs.data();
    const double* py = ys.data();
    s.SetValues(std::move(xs), std::move(ys));
    EXPECT_EQ(s.XValues.Data(), px);
    EXPECT_EQ(s.YValues.Data(), py);
    EXPECT_EQ(s.Count(), 10000);

    std::vector<double> y2 = Noisy(5000, 5);
    py = y2.data();
    s.SetValues(1, 0.25, std::move(y2));
    EXPECT_EQ(s.YValues.Data(), py);
    EXPECT_TRUE(s.XValues.Uniform());
    EXPECT_EQ(s.XValues.Data(), nullptr);
    EXPECT_EQ(s.XValues.Count(), 5000);
    EXPECT_EQ(s.XValues[4999], 1 + 4999 * 0.25);
    EXPECT_EQ(s.MinXValue(), 1);
    EXPECT_EQ(s.MaxXValue(), 1 + 4999 * 0.25);

    // Handed back with its storage, the series left empty as after Clear.
    const std::vector<double> before(s.YValues.Span().begin(), s.YValues.Span().end());
    std::vector<double> back = s.TakeYValues();
    EXPECT_EQ(back.data(), py);
    EXPECT_EQ(back, before);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.YValues.Count(), 0);
    EXPECT_EQ(s.MaxYValue(), 0);
}

// The summary of a long fast line is read from the points once per change of the values,
// from the first changed point on; drawing, zooming, property changes and the automatic
// axes read nothing more. Every drawing is that of the same series drawn without one.
TEST(UniformSeries, SummaryIsBuiltOncePerChange) {
    const int n = 100000;  // 3125 whole blocks
    TChart chart, plain;
    auto* s = chart.AddSeries<TFastLineSeries>();
    auto* t = plain.AddSeries<TFastLineSeries>();
    t->YValues.SetKeepSummary(false);
    for (TChart* c : {&chart, &plain}) {
        c->LeftAxis()->SetMinMax(-1.5, 6);
        c->BottomAxis()->SetMinMax(0, n - 1);
    }
    const auto both = [&](const std::function<void(TChart&, TFastLineSeries&)>& op) {
        op(chart, *s);
        op(plain, *t);
    };
    const auto blockStart = [](int i) {
        return i / TMinMaxSummary::kBlock * TMinMaxSummary::kBlock;
    };
    struct Step {
        const char* name;
        std::function<void(TChart&, TFastLineSeries&)> op;
        long long read;  // points read for the summary by the step and its drawing
    };
    const std::vector<double> ys = Noisy(n, 6);
    const Step steps[] = {
        {"first drawing", [&](TChart&, TFastLineSeries& f) { f.SetValues(0, 1, ys); }, n},
        {"drawing again", [](TChart&, TFastLineSeries&) {}, 0},
        {"colour and pen",
         [](TChart&, TFastLineSeries& f) {
             f.SetColor(clBlue);
             f.Pen.Width = 2;
         },
         0},
        {"zoom", [](TChart& c, TFastLineSeries&) { c.BottomAxis()->SetMinMax(2000, 50000); }, 0},
        {"automatic axes",
         [](TChart& c, TFastLineSeries&) {
             c.LeftAxis()->SetAutomatic(true);
             c.BottomAxis()->SetAutomatic(true);
         },
         0},
        {"insignificant: the sums, once",
         [](TChart&, TFastLineSeries& f) { f.Insignificant = 0.1; }, n},
        {"insignificant changed", [](TChart&, TFastLineSeries& f) { f.Insignificant = 0.3; }, 0},
        {"one value", [](TChart&, TFastLineSeries& f) { f.SetYValue(n - 1000, 5); },
         2LL * (n - blockStart(n - 1000))},
        {"an append on the rule",
         [&](TChart&, TFastLineSeries& f) {
             const double xs[] = {n, n + 1.0, n + 2.0}, y3[] = {4, 4, 4};
             f.AddArrays(xs, y3);
         },
         0},  // the new points fill no whole block yet
        {"more appended",
         [&](TChart&, TFastLineSeries& f) {
             std::vector<double> xs, y2;
             for (int i = n + 3; i < n + 100; ++i) {
                 xs.push_back(i);
                 y2.push_back(-1);
             }
             f.AddArrays(xs, y2);
         },
         2LL * ((n + 100) / 32 * 32 - n)},
        {"new values", [&](TChart&, TFastLineSeries& f) { f.SetValues(0, 1, Noisy(n, 7)); },
         2LL * n},
    };
    long long before = 0;
    for (const Step& step : steps) {
        both(step.op);
        const TBitmap a = charttest::Render(chart, 500, 300);
        const TBitmap b = charttest::Render(plain, 500, 300);
        EXPECT_TRUE(a.SameImage(b)) << step.name;
        EXPECT_EQ(t->YValues.Summary(false), nullptr);
        const long long read = s->YValues.Summary(false)->PointsRead();
        EXPECT_EQ(read - before, step.read) << step.name;
        before = read;
    }
}

}  // namespace
}  // namespace vx
