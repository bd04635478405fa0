// The first picture of a long series is drawn from its points while its block summary is
// built afterwards on the summary thread: that picture must be the one the summary draws,
// and changes made while the summary is being built must reach the picture and the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PixelColumns.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

// Long enough for the summary to be built in the background and the points to be read in
// parts; odd, so the last blocks are cut short.
constexpr int kN = TChartValueList::kBackgroundFrom + 300007;

// A slow wave with noise of varying size, spikes, runs of NaN (longer than a column) and
// single NaN.
std::vector<double> Signal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double size = 0.02 + 0.3 * (0.5 + 0.5 * std::sin(i * 3e-6));
        double y = std::sin(i * 1.1e-5) + size * noise(rng);
        if (i % 100003 == 17) y += 3;
        if (i % 7919 == 0 || (i >= 400000 && i < 460000)) y = NAN;
        ys[static_cast<std::size_t>(i)] = y;
    }
    return ys;
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Read from the points as the summary would answer: the statistics of any range agree to the
// bit, sums included (they are added up in the summary's order, not point by point).
TEST(MinMaxSummary, ReadingThePointsAnswersAsTheSummary) {
    std::vector<double> ys = Signal(kN, 1);
    TMinMaxSummary summary;
    summary.Update(ys, 0, true);
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> at(0, kN - 1);
    std::vector<std::pair<int, int>> ranges = {
        {0, kN - 1}, {31, 32}, {8191, 8192 + 511}, {kN - 5000, kN - 1}, {399990, 460010}};
    for (int r = 0; r < 60; ++r) {
        int i = at(rng), j = at(rng);
        if (i > j) std::swap(i, j);
        ranges.emplace_back(i, std::min(j, i + (r % 3 == 0 ? 300 : 200000)));
    }
    for (const auto& [i, j] : ranges) {
        for (const bool withSum : {false, true}) {
            const auto want = summary.Query(ys, i, j, withSum);
            const auto got = TMinMaxSummary::QueryPoints(ys, i, j, withSum);
            EXPECT_TRUE(want.Min == got.Min && want.Max == got.Max && SameBits(want.Sum, got.Sum) &&
                        want.Count == got.Count)
                << i << ".." << j << " sums " << withSum << ": " << want.Sum << " " << got.Sum;
        }
    }
}

// The columns from the points (read in parts on the helper threads for a long range) are the
// columns from the summary: evenly and unevenly spaced, normal, inverted and logarithmic x
// axes, with and without insignificant ends, whole and partial views.
TEST(PixelColumns, ColumnsFromThePointsAreTheSummarysColumns) {
    const std::vector<double> ys = Signal(kN, 3);
    TMinMaxSummary summary;
    summary.Update(ys, 0, true);
    const TUniformX rule{1, 1};
    std::vector<double> clustered(static_cast<std::size_t>(kN));
    double x = 1;
    for (int i = 0; i < kN; ++i) {
        clustered[static_cast<std::size_t>(i)] = x;
        x += i % 50000 < 40000 ? 0.1 : 4;
    }
    struct Case {
        const char* name;
        bool listed;
        bool inverted;
        bool log;
        int first, last;
    };
    const Case cases[] = {
        {"even, whole", false, false, false, 0, kN - 1},
        {"even, inverted", false, true, false, 0, kN - 1},
        {"even, logarithmic", false, false, true, 0, kN - 1},
        {"even, part", false, false, false, 123457, kN - 99},
        {"clustered, whole", true, false, false, 0, kN - 1},
        {"clustered, inverted, part", true, true, false, 5, kN - 7},
        {"clustered, logarithmic", true, false, true, 0, kN - 1},
        {"short view into a gap", false, false, false, 400000 - 9000, 400000 + 700},
    };
    const TAxisMap ym = MakeAxisMap(-2, 2, 0, 400, false, false);
    for (const Case& c : cases) {
        // The view's first and last points at the ends of the axis.
        const auto xAt = [&](int i) {
            return c.listed ? clustered[static_cast<std::size_t>(i)] : rule[i];
        };
        const double lo = xAt(c.first), hi = xAt(c.last);
        TAxisMap xm = MakeAxisMap(lo, hi, 0, 777, true, c.inverted);
        if (c.log) xm = MakeLogAxisMap(lo, hi, 0, 777, true, c.inverted);
        for (const double insignificant : {0.0, 0.25}) {
            std::vector<TPixelColumn> want, got;
            if (c.listed) {
                BuildPixelColumns(clustered, ys, c.first, c.last, xm, ym, insignificant, want,
                                  &summary);
                BuildPixelColumns(clustered, ys, c.first, c.last, xm, ym, insignificant, got,
                                  nullptr, true);
            } else {
                BuildPixelColumns(rule, ys, c.first, c.last, xm, ym, insignificant, want, &summary);
                BuildPixelColumns(rule, ys, c.first, c.last, xm, ym, insignificant, got, nullptr,
                                  true);
            }
            EXPECT_GT(want.size(), 100u) << c.name;
            EXPECT_EQ(got, want) << c.name << " insignificant " << insignificant;
        }
    }
}

// One fast line of kN points on a chart, set up by a case.
struct TScene {
    TChart chart;
    TFastLineSeries* series = nullptr;
    std::shared_ptr<TChartSharedValues> sharedX;
    int drawn = 0;
    bool fromPoints = false;  // the last drawing had no summary to read

    TScene() {
        series = chart.AddSeries<TFastLineSeries>();
        series->SetColor(clNavy);
        chart.LeftAxis()->SetMinMax(-2.5, 4.5);
        series->OnBeforeDrawValues = [this](TChartSeries&, TCanvas&) {
            // What the series is about to ask for (asking twice changes nothing).
            const int visible = series->LastValueIndex() - series->FirstValueIndex() + 1;
            const bool sums = series->Insignificant > 0;
            fromPoints = series->YValues.Coded()
                             ? series->YValues.DrawingCodeSummary(sums, visible) == nullptr
                             : series->YValues.DrawingSummary(sums, visible) == nullptr;
            ++drawn;
        };
    }
};

// The first picture, drawn from the points, equals pixel for pixel the picture drawn from
// the summary once it is built, for a few shapes of series and axes.
TEST(FirstPicture, EqualsThePictureDrawnFromTheSummary) {
    struct Case {
        const char* name;
        void (*setUp)(TScene&);
    };
    const Case cases[] = {
        {"evenly spaced with NaN gaps",
         [](TScene& s) {
             s.series->SetValues(0, 1e-6, Signal(kN, 5));
             s.chart.BottomAxis()->SetMinMax(0, (kN - 1) * 1e-6);
         }},
        {"means of insignificant ends",
         [](TScene& s) {
             s.series->Insignificant = 0.2;
             s.series->SetValues(0, 1e-6, Signal(kN, 6));
             s.chart.BottomAxis()->SetMinMax(0, (kN - 1) * 1e-6);
         }},
        {"points coloured clNone and others",
         [](TScene& s) {
             s.series->SetValues(0, 1, Signal(kN, 7));
             for (int i = 0; i < kN; i += 1001) {
                 s.series->SetValueColor(i, (i / 1001) % 3 == 0   ? clNone
                                            : (i / 1001) % 3 == 1 ? clRed
                                                                  : clGreen);
             }
             s.chart.BottomAxis()->SetMinMax(1000, kN - 5000);
         }},
        {"shared sorted x, unevenly spaced",
         [](TScene& s) {
             std::vector<double> xs(static_cast<std::size_t>(kN));
             double x = 0;
             for (int i = 0; i < kN; ++i) {
                 xs[static_cast<std::size_t>(i)] = x;
                 x += i % 30000 < 20000 ? 1 : 7;
             }
             s.sharedX = std::make_shared<TChartSharedValues>(std::move(xs));
             s.series->SetValues(s.sharedX, Signal(kN, 8));
             s.chart.BottomAxis()->SetMinMax(0, x);
         }},
        {"logarithmic x, means",
         [](TScene& s) {
             s.series->Insignificant = 0.1;
             s.series->SetValues(1, 1, Signal(kN, 9));
             s.chart.BottomAxis()->SetLogarithmic(true);
             s.chart.BottomAxis()->SetMinMax(1, kN);
         }},
        {"automatic axes, inverted",
         [](TScene& s) {
             s.series->SetValues(0, 1, Signal(kN, 10));
             s.chart.LeftAxis()->SetAutomatic(true);
             s.chart.BottomAxis()->SetAutomatic(true);
             s.chart.BottomAxis()->SetInverted(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScene s;
        c.setUp(s);
        const TBitmap first = charttest::Render(s.chart, 640, 320);
        EXPECT_TRUE(s.fromPoints) << "the first picture is drawn from the points";
        const bool withSums = s.series->Insignificant > 0;
        ASSERT_NE(s.series->YValues.Summary(withSums), nullptr);  // waits for it
        EXPECT_EQ(s.series->YValues.Summary(withSums)->PointsRead(),
                  (withSums ? 2LL : 1LL) * (kN / TMinMaxSummary::kBlock * TMinMaxSummary::kBlock))
            << "built once";
        const TBitmap again = charttest::Render(s.chart, 640, 320);
        EXPECT_FALSE(s.fromPoints) << "drawn from the summary";
        EXPECT_EQ(s.drawn, 2);
        EXPECT_TRUE(first.SameImage(again));
        charttest::SaveOutput(first,
                              std::string("first-picture-") + std::to_string(&c - cases) + ".png");
    }
}

// Changes while the summary is being built: they end the build where it is, and the next
// pictures and the summary show the changed values, as a chart given those values at once
// does. A chart let go during a build ends it first.
TEST(FirstPicture, ChangesDuringTheBuildReachPictureAndSummary) {
    using TChange = void (*)(TFastLineSeries&);
    struct Case {
        const char* name;
        TChange change;
    };
    const Case cases[] = {
        {"one value", [](TFastLineSeries& f) { f.SetYValue(kN - 1000, 4); }},
        {"appended",
         [](TFastLineSeries& f) {
             std::vector<double> xs, ys;
             for (int i = kN; i < kN + 5000; ++i) {
                 xs.push_back(i);
                 ys.push_back(i % 2 ? -2.0 : 3.0);
             }
             f.AddArrays(xs, ys);
         }},
        {"new values", [](TFastLineSeries& f) { f.SetValues(0, 1, Signal(kN, 12)); }},
        {"deleted", [](TFastLineSeries& f) { f.Delete(kN / 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScene s, fresh;
        for (TScene* t : {&s, &fresh}) {
            t->series->SetValues(0, 1, Signal(kN, 11));
            t->chart.BottomAxis()->SetMinMax(0, kN + 5000);
        }
        (void)charttest::Render(s.chart, 500, 300);  // starts the build
        c.change(*s.series);
        c.change(*fresh.series);
        fresh.series->YValues.SetKeepSummary(false);  // drawn point by point, column by column
        const TBitmap want = charttest::Render(fresh.chart, 500, 300);
        EXPECT_TRUE(charttest::Render(s.chart, 500, 300).SameImage(want)) << "while building";
        const TMinMaxSummary* summary = s.series->YValues.Summary(false);
        ASSERT_NE(summary, nullptr);
        const std::span<const double> ys = s.series->YValues.Span();
        const int n = static_cast<int>(ys.size());
        TMinMaxSummary plain;
        plain.Update(ys, 0, false);
        for (const auto& [i, j] : {std::pair{0, n - 1},
                                   {n / 3 - 40, n / 3 + 40},
                                   {kN - 2000, n - 1},
                                   {700000, 1300000}}) {
            const auto a = summary->Query(ys, i, j, false), b = plain.Query(ys, i, j, false);
            EXPECT_TRUE(a.Min == b.Min && a.Max == b.Max) << i << ".." << j;
        }
        EXPECT_TRUE(charttest::Render(s.chart, 500, 300).SameImage(want)) << "built";
        EXPECT_FALSE(s.fromPoints);
    }
    // Let go while its summary is being built.
    for (int k = 0; k < 3; ++k) {
        auto scene = std::make_unique<TScene>();
        scene->series->SetValues(0, 1, Signal(kN, 13 + k));
        scene->chart.BottomAxis()->SetMinMax(0, kN);
        (void)charttest::Render(scene->chart, 300, 200);
        scene.reset();
    }
}

// A unit's 12-bit codes of Signal (its NaN as code 0) and the lines they are read through.
std::vector<std::uint16_t> Codes(int n, unsigned seed) {
    const std::vector<double> ys = Signal(n, seed);
    std::vector<std::uint16_t> codes(ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i)
        codes[i] = std::isnan(ys[i]) ? 0
                                     : static_cast<std::uint16_t>(std::clamp(
                                           std::lround((ys[i] + 2.5) / 7 * 4095), 0L, 4095L));
    return codes;
}
const TValueLine kVolts{7.0 / 4095, -2.5};
const TValueLine kInverted{-7.0 / 4095, 4.5};

// A long coded series the same: its first picture reads the codes, the summary is built on
// the summary thread after it, and the picture drawn from the summary is the same.
TEST(FirstPicture, CodedSeriesFirstReadTheCodes) {
    struct Case {
        const char* name;
        TValueLine line;
        double insignificant;
    };
    const Case cases[] = {
        {"volts", kVolts, 0},
        {"inverted line, means of insignificant ends", kInverted, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScene s;
        s.series->Insignificant = c.insignificant;
        s.series->SetCodes(0, 1e-6, Codes(kN, 21), c.line);
        s.chart.BottomAxis()->SetMinMax(0, (kN - 1) * 1e-6);
        const TBitmap first = charttest::Render(s.chart, 640, 320);
        EXPECT_TRUE(s.fromPoints) << "the first picture is drawn from the codes";
        ASSERT_NE(s.series->YValues.CodeSummary(c.insignificant > 0), nullptr);  // waits for it
        const TBitmap again = charttest::Render(s.chart, 640, 320);
        EXPECT_FALSE(s.fromPoints) << "drawn from the summary";
        EXPECT_TRUE(first.SameImage(again));
        // The summary built in the background is the one made at once.
        TCodeSummary plain;
        const std::span<const std::uint16_t> codes = s.series->YValues.Codes();
        plain.Update(codes, c.line, 0, c.insignificant > 0);
        for (const auto& [i, j] : {std::pair{0, kN - 1}, {5, 70000}, {kN / 2, kN - 3}}) {
            const auto a = s.series->YValues.CodeSummary(false)->Query(codes, c.line, i, j, false);
            const auto b = plain.Query(codes, c.line, i, j, false);
            EXPECT_TRUE(a.Min == b.Min && a.Max == b.Max) << i << ".." << j;
        }
        charttest::SaveOutput(
            first, std::string("first-picture-coded-") + std::to_string(&c - cases) + ".png");
    }
}

// Changes to a coded series while its summary is being built reach the next pictures, as
// a chart given the changed series at once shows them; one let go during a build ends it.
TEST(FirstPicture, CodedSeriesChangedDuringTheBuild) {
    using TChange = void (*)(TFastLineSeries&);
    struct Case {
        const char* name;
        TChange change;
    };
    const Case cases[] = {
        {"new codes", [](TFastLineSeries& f) { f.SetCodes(0, 1, Codes(kN, 23), kVolts); }},
        {"one value edited", [](TFastLineSeries& f) { f.SetYValue(kN - 1000, 4); }},
        {"values instead", [](TFastLineSeries& f) { f.SetValues(0, 1, Signal(kN, 24)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScene s, fresh;
        for (TScene* t : {&s, &fresh}) {
            t->series->SetCodes(0, 1, Codes(kN, 22), kVolts);
            t->chart.BottomAxis()->SetMinMax(0, kN);
        }
        (void)charttest::Render(s.chart, 500, 300);  // starts the build
        c.change(*s.series);
        c.change(*fresh.series);
        fresh.series->YValues.SetKeepSummary(false);  // drawn column by column from the points
        const TBitmap want = charttest::Render(fresh.chart, 500, 300);
        EXPECT_TRUE(charttest::Render(s.chart, 500, 300).SameImage(want)) << "while building";
        if (s.series->YValues.Coded()) {
            ASSERT_NE(s.series->YValues.CodeSummary(false), nullptr);
        } else {
            ASSERT_NE(s.series->YValues.Summary(false), nullptr);
        }
        EXPECT_TRUE(charttest::Render(s.chart, 500, 300).SameImage(want)) << "built";
        EXPECT_FALSE(s.fromPoints);
    }
    for (int k = 0; k < 3; ++k) {
        auto scene = std::make_unique<TScene>();
        scene->series->SetCodes(0, 1, Codes(kN, 25 + k), kVolts);
        scene->chart.BottomAxis()->SetMinMax(0, kN);
        (void)charttest::Render(scene->chart, 300, 200);
        scene.reset();
    }
}

}  // namespace
}  // namespace vx
