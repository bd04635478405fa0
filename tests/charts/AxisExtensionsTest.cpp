// The axis and chart options of the oscilloscope-style charts drawn for real: painting
// order, minimum margins, label room, automatic minor ticks, the static grid and the
// grid-increment indicators, the label hooks and multi-line and text labels.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "toolkit/Recording.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

using charttest::Render;
using charttest::SaveOutput;

// Texts the recording saw, with their reference points.
struct TText {
    std::string text;
    TPoint at;
    TColor color;
};
std::vector<TText> Texts(const TRecordingCanvas& rec) {
    std::vector<TText> out;
    for (const TCanvasRecord& r : rec.Records()) {
        if (r.Kind == TRecordKind::Text) out.push_back({r.Text, r.Points[0], r.Font.Color});
    }
    return out;
}
const TText* Find(const std::vector<TText>& texts, const std::string& text) {
    for (const TText& t : texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// A chart with a line over 0..10 on both standard axes, drawn with fixed metrics.
struct AxisChart : ::testing::Test {
    TFixedTextMetrics metrics{7, 13, 10};
    TScopedTextMetrics scoped{metrics};
    TChart chart;
    TLineSeries* line = nullptr;
    void SetUp() override {
        line = chart.AddSeries<TLineSeries>();
        for (int i = 0; i <= 10; ++i) line->AddXY(i, i);
        chart.BottomAxis()->SetMinMax(0, 10);
        chart.LeftAxis()->SetMinMax(0, 10);
    }
    std::vector<TText> Draw(int w = 400, int h = 300) {
        TRecordingCanvas rec(w, h);
        chart.Draw(rec, {0, 0, w, h});
        return Texts(rec);
    }
    // The texts under the bottom axis.
    std::vector<TText> DrawBottom() {
        std::vector<TText> out;
        for (const TText& t : Draw()) {
            if (t.at.Y > chart.BottomAxis()->PosAxis()) out.push_back(t);
        }
        return out;
    }
};

// Two custom axes on one line: the later one is painted over; BringToFront on the first
// swaps them with one redraw; on the last axis it does nothing.
TEST_F(AxisChart, BringToFrontPaintsTheAxisLast) {
    TChartAxis* a = chart.AddCustomAxis();
    TChartAxis* b = chart.AddCustomAxis();
    for (TChartAxis* x : {a, b}) {
        x->SetPositionPercent(50);
        x->SetMinMax(0, 10);
    }
    a->AxisPen.Color = clRed;
    b->AxisPen.Color = clBlue;
    const auto lineColour = [&] {
        const TBitmap img = Render(chart, 400, 300);
        return img.Pixel(a->PosAxis(), (a->IStartPos() + a->IEndPos()) / 2);
    };
    EXPECT_EQ(lineColour(), clBlue);
    chart.UpdateImage();
    ASSERT_FALSE(chart.ImageDirty());
    a->BringToFront();
    EXPECT_TRUE(chart.ImageDirty());
    EXPECT_EQ(chart.AxesDrawOrder().back(), a);
    EXPECT_EQ(lineColour(), clRed);
    chart.UpdateImage();
    a->BringToFront();  // already last
    EXPECT_FALSE(chart.ImageDirty());
    EXPECT_EQ(chart.AxesDrawOrder()[chart.AxesDrawOrder().size() - 2], b);
}

// A minimum margin moves the plot edge out to it when the axes need less, and has no
// effect when they need more; each side measured from its own edge.
TEST_F(AxisChart, MinimumMarginsOnEverySide) {
    Draw();
    const TRect plain = chart.ChartRect();
    const TRect bounds{0, 0, 400, 300};
    // Distances from the drawing rectangle's edges, as the layout counts them.
    const int natural[4] = {plain.Left - bounds.Left, plain.Top - bounds.Top,
                            bounds.Right - 1 - plain.Right, bounds.Bottom - 1 - plain.Bottom};
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        chart.SetMarginMin(side, natural[side] + 15);
        EXPECT_EQ(chart.GetMarginMin(side), natural[side] + 15);
        Draw();
        const TRect r = chart.ChartRect();
        const int got[4] = {r.Left, r.Top, bounds.Right - 1 - r.Right,
                            bounds.Bottom - 1 - r.Bottom};
        EXPECT_EQ(got[side], natural[side] + 15);
        chart.SetMarginMin(side, natural[side] - 15);  // the axes need more: no effect
        Draw();
        EXPECT_EQ(chart.ChartRect(), plain);
        chart.SetMarginMin(side, 0);
    }
    EXPECT_EQ(chart.MarginLeftMin(), 0);
    chart.SetMarginMin(7, 40);  // no such side
    EXPECT_EQ(chart.GetMarginMin(7), 0);
}

// Label widths 49, 42, 35 and 56 pixels with a down step of 10: 42 keeps 49, 35 and 56
// are taken; without the step every width is taken.
TEST_F(AxisChart, LabelRoomShrinksOnlyByTheDownStep) {
    int chars = 7;
    chart.OnGetAxisLabel = [&](TChartAxis& axis, TChartSeries*, int, std::string& text) {
        if (&axis == chart.LeftAxis()) text.assign(static_cast<std::size_t>(chars), 'x');
    };
    const auto room = [&] {
        Draw();
        return chart.ChartRect().Left;
    };
    chart.LeftAxis()->SetSizeLabelsDownStep(10);
    const int base = room() - 49;
    struct Step {
        int chars, room;
    } steps[] = {{6, 49}, {5, 35}, {8, 56}, {7, 56}, {6, 42}};
    for (const Step& s : steps) {
        chars = s.chars;
        EXPECT_EQ(room() - base, s.room) << s.chars << " characters";
    }
    chart.LeftAxis()->SetSizeLabelsDownStep(0);
    chars = 5;
    EXPECT_EQ(room() - base, 35);
}

// The automatic count follows the tick spacing unless the program keeps the fixed one.
TEST_F(AxisChart, AutomaticMinorTickCountAndTheProgramSwitch) {
    TChartAxis* axis = chart.BottomAxis();
    axis->SetIncrement(2);
    axis->SetAutomaticMinorTickCount(true);
    axis->SetMinimumMinorTickDistance(0);  // ignored
    EXPECT_EQ(axis->MinimumMinorTickDistance(), 25);
    axis->SetMinimumMinorTickDistance(10);
    Draw(600, 300);
    const auto& t = axis->TickList();
    ASSERT_GE(t.size(), 2u);
    const int expected =
        AutoMinorTickCount(t.front().Pos, t.back().Pos, static_cast<int>(t.size()), 10, true);
    EXPECT_GT(expected, 3);
    EXPECT_EQ(axis->EffectiveMinorTickCount(), expected);
    // Minor ticks between 0 and 2 at the automatic spacing.
    EXPECT_NEAR(axis->MinorTickList().front().Value, 2.0 / (expected + 1), 1e-12);
    SetMinorTickStandard(true);
    Draw(600, 300);
    SetMinorTickStandard(false);
    EXPECT_EQ(axis->EffectiveMinorTickCount(), axis->MinorTickCount);
}

// A static grid on 0.3..2.0 with step 0.5: lines at 0.8, 1.3 and 1.8, no value labels,
// both indicators under the axis (the screenshot shows them).
TEST_F(AxisChart, StaticGridWithBothIndicators) {
    TChartAxis* axis = chart.BottomAxis();
    axis->SetMinMax(0.3, 2.0);
    axis->SetIncrement(0.5);
    axis->SetGridStatic(true);
    axis->MinorGrid.Visible = true;
    axis->MinorTickCount = 4;
    chart.Invalidate();
    const std::vector<TText> texts = Draw();
    std::vector<double> grid;
    for (const TAxisTick& t : axis->TickList()) grid.push_back(t.Value);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(grid[0], 0.8, 1e-12);
    EXPECT_NEAR(grid[1], 1.3, 1e-12);
    EXPECT_NEAR(grid[2], 1.8, 1e-12);
    // Only the indicators write under the axis: "0,5" in the major colour at the axis
    // start, "0,1" (0.5 / 5) in the minor colour ending at the rightmost grid line.
    std::vector<TText> under;
    for (const TText& t : texts) {
        if (t.at.Y > axis->PosAxis()) under.push_back(t);
    }
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[0].text, "0,5");
    EXPECT_EQ(under[0].color, axis->GridIncColor());
    EXPECT_EQ(under[0].at.X, axis->IStartPos());
    EXPECT_EQ(under[1].text, "0,1");
    EXPECT_EQ(under[1].color, axis->MinorGridIncColor());
    EXPECT_EQ(axis->MinorGridIncRect().Right, axis->TickList().back().Pos);
    EXPECT_EQ(axis->GridIncRect().Left, axis->IStartPos());
    // The row is kept for the indicators.
    EXPECT_GE(axis->GridIncRect().Top, axis->PosLabels());
    EXPECT_LE(axis->GridIncRect().Bottom, 300);
    // A vertical axis never shows them.
    TChartAxis* left = chart.LeftAxis();
    left->SetGridStatic(true);
    left->SetGridIncVisible(true);
    left->SetMinorGridIncVisible(true);
    left->MinorGrid.Visible = true;
    Draw();
    EXPECT_TRUE(left->GridIncRect().IsEmpty());
    EXPECT_TRUE(left->MinorGridIncRect().IsEmpty());
    // A handler gives the indicator texts.
    axis->OnGetGridInc = [](TChartAxis&, double value, std::string& text) {
        text = "шаг " + std::to_string(static_cast<int>(value * 1000));
    };
    left->SetGridStatic(false);
    left->MinorGrid.Visible = false;
    const TBitmap img = Render(chart, 400, 300);
    SaveOutput(img, "axis-static-grid-indicators.png");
    EXPECT_FALSE(axis->GridIncRect().IsEmpty());
}

// Indicators with labels: in a row of their own below the labels when there is room,
// else in the label row, where the label of the minimum gives way to the major one.
TEST_F(AxisChart, IndicatorRowOrLabelRow) {
    TChartAxis* axis = chart.BottomAxis();
    axis->SetIncrement(2);
    axis->SetGridIncVisible(true);
    std::vector<TText> texts = DrawBottom();
    EXPECT_EQ(axis->GridIncRect().Top, axis->PosLabels());
    EXPECT_EQ(Find(texts, "0"), nullptr);
    ASSERT_NE(Find(texts, "10"), nullptr);  // the minor indicator is off
    ASSERT_NE(Find(texts, "2"), nullptr);
    chart.SetMarginBottomMin(60);
    texts = DrawBottom();
    EXPECT_EQ(axis->GridIncRect().Top, axis->PosLabels() + 13);
    EXPECT_NE(Find(texts, "0"), nullptr);
    // Switched off: no indicator, an empty rectangle.
    axis->SetGridIncVisible(false);
    Draw();
    EXPECT_TRUE(axis->GridIncRect().IsEmpty());
    // Labels hidden: the axis keeps a row for its indicator, unless it has a title.
    chart.SetMarginBottomMin(0);
    axis->Labels = false;
    Draw();
    const int bare = chart.ChartRect().Bottom;
    axis->SetGridIncVisible(true);
    Draw();
    EXPECT_EQ(bare - chart.ChartRect().Bottom, 13 + 1);  // a text row and its gap
    EXPECT_EQ(axis->GridIncRect().Top, axis->PosLabels());
    axis->Title.Caption = "t";
    chart.Invalidate();
    Draw();
    const int titled = chart.ChartRect().Bottom;
    axis->SetGridIncVisible(false);
    Draw();
    EXPECT_EQ(chart.ChartRect().Bottom, titled);
}

// The axis hands its increment options to the step search: doubling from a fixed 0.3,
// and the labels measured at the multiples of the increment.
TEST_F(AxisChart, IncrementOptionsReachTheStepSearch) {
    TChartAxis* axis = chart.BottomAxis();
    axis->SetMinMax(-1.75, 2.9);
    axis->SetIncrement(0.3);
    std::vector<double> measured;
    chart.OnGetAxisLabelVal = [&](TChartAxis& a, double v, std::string& text) {
        if (&a != axis) return;
        measured.push_back(v);
        text = std::string(40, 'x');  // wide labels: the step must grow
    };
    Draw();
    const double plain = axis->LabelStep();
    EXPECT_DOUBLE_EQ(CeilStep125(plain), plain);  // a 1-2-5 step
    axis->SetUseNextStepMul2ByCalcIncrement(true);
    Draw();
    const double k = std::log2(axis->LabelStep() / 0.3);
    EXPECT_NEAR(k, std::round(k), 1e-9);
    EXPECT_GE(k, 1);
    measured.clear();
    axis->SetUseUtmostLabelsByCalcIncrement(true);
    Draw();
    ASSERT_GE(measured.size(), 4u);
    EXPECT_NEAR(measured[0], -1.5, 1e-12);  // trunc(-1.75 / 0.3) = -5
    EXPECT_NEAR(measured[1], 2.7, 1e-12);   // trunc(2.9 / 0.3) = 9
}

// The label text passes the three hooks in order, then is split into lines; OnDrawLabel
// can suppress a label or move it.
TEST_F(AxisChart, LabelChainAndTheLastChanceEvent) {
    std::string order;
    chart.OnGetAxisLabel = [&](TChartAxis&, TChartSeries* s, int index, std::string& text) {
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(index, -1);
        text += "a";
    };
    chart.OnGetAxisLabelVal = [&](TChartAxis&, double v, std::string& text) {
        EXPECT_EQ(v, 1.5);
        text += "b";
    };
    chart.OnGetAxisLabelValue = [&](TChartAxis&, double, std::string& text) { text += "c"; };
    EXPECT_EQ(chart.BottomAxis()->LabelText(1.5), "1,5abc");
    chart.OnGetAxisLabel = nullptr;
    chart.OnGetAxisLabelVal = nullptr;
    chart.OnGetAxisLabelValue = nullptr;

    TChartAxis* axis = chart.BottomAxis();
    axis->SetIncrement(2);
    std::vector<TText> texts = DrawBottom();
    const TText* four = Find(texts, "4");
    ASSERT_NE(four, nullptr);
    const TPoint at4 = four->at;
    axis->OnDrawLabel = [](TChartAxis&, int& x, int& y, int& z, std::string& text, bool& draw) {
        EXPECT_EQ(z, 0);
        if (text == "2") draw = false;
        if (text == "4") {
            x += 5;
            y += 1;
        }
        if (text == "6") text = "six\nsix";
    };
    texts = DrawBottom();
    EXPECT_EQ(Find(texts, "2"), nullptr);
    ASSERT_NE(Find(texts, "4"), nullptr);
    EXPECT_EQ(Find(texts, "4")->at, (TPoint{at4.X + 5, at4.Y + 1}));
    // The changed text is drawn in two lines, one line height apart.
    std::vector<TPoint> six;
    for (const TText& t : texts) {
        if (t.text == "six") six.push_back(t.at);
    }
    ASSERT_EQ(six.size(), 2u);
    EXPECT_EQ(six[1].Y - six[0].Y, 13);
}

// Multi-line labels take the room of their lines; text labels stand on a vertical axis at
// their points' values; VisibleForce gives value labels to an axis without series.
TEST_F(AxisChart, MultiLineAndVerticalTextLabels) {
    chart.OnGetAxisLabel = [&](TChartAxis& axis, TChartSeries*, int, std::string& text) {
        if (&axis == chart.BottomAxis()) text += "\nмс";
    };
    chart.BottomAxis()->SetIncrement(2);
    chart.BottomAxis()->LabelStyle = talValue;
    Draw();
    const int twoLines = 300 - 1 - chart.ChartRect().Bottom;
    auto* tagged = chart.AddSeries<TLineSeries>();
    const char* names[] = {"низ", "середина", "верх"};
    for (int i = 0; i < 3; ++i) tagged->AddXY(i * 5, i * 5, names[i]);
    chart.LeftAxis()->LabelStyle = talText;
    chart.Invalidate();
    const TBitmap img = Render(chart, 400, 300);
    SaveOutput(img, "axis-multiline-and-text-labels.png");
    TRecordingCanvas rec(400, 300);
    chart.Draw(rec, {0, 0, 400, 300});
    const std::vector<TText> texts = Texts(rec);
    const TChartAxis* left = chart.LeftAxis();
    for (int i = 0; i < 3; ++i) {
        const TText* t = Find(texts, names[i]);
        ASSERT_NE(t, nullptr) << names[i];
        EXPECT_EQ(t->at.Y, left->CalcYPosValue(i * 5) - 13 / 2);
        EXPECT_EQ(t->at.X + static_cast<int>(Utf8Length(names[i])) * 7, left->PosLabels());
    }
    EXPECT_EQ(300 - 1 - chart.ChartRect().Bottom, twoLines);
    // Two lines of 13 pixels under the axis, plus ticks and margin.
    chart.OnGetAxisLabel = nullptr;
    Draw();
    EXPECT_EQ(twoLines - (300 - 1 - chart.ChartRect().Bottom), 13);

    TChartAxis* spare = chart.AddCustomAxis();
    EXPECT_EQ(spare->EffectiveLabelStyle(), talNone);
    spare->SetVisibleForce(true);
    EXPECT_EQ(spare->EffectiveLabelStyle(), talValue);
}

// The tick indent widens the tick room twice with minor ticks shown (once without), and
// by 2 more pixels on a right axis.
TEST_F(AxisChart, TickIndentWidensTheTickRoom) {
    chart.RightAxis()->SetMinMax(0, 10);
    Draw();
    const TRect plain = chart.ChartRect();
    chart.LeftAxis()->SetTickIndent(5);
    chart.RightAxis()->SetTickIndent(5);
    Draw();
    EXPECT_EQ(chart.ChartRect().Left - plain.Left, 10);
    EXPECT_EQ(plain.Right - chart.ChartRect().Right, 12);
    chart.LeftAxis()->MinorTicks.Visible = false;
    chart.Invalidate();
    Draw();
    EXPECT_EQ(chart.ChartRect().Left - plain.Left, 5);
}

// The export path switches buffering off while it draws and restores it, also when the
// drawing throws.
TEST_F(AxisChart, ExportPathRestoresBuffering) {
    chart.ExportWithoutBevel = true;
    bool sawExporting = false, sawBuffered = true;
    chart.OnAfterDraw = [&](TChart& c, TCanvas&) {
        sawExporting = c.Exporting();
        sawBuffered = c.BufferedDisplay;
        throw std::runtime_error("drawing failed");
    };
    TRecordingCanvas rec(300, 200);
    EXPECT_THROW(chart.DrawToCanvas(rec, {0, 0, 300, 200}), std::runtime_error);
    EXPECT_TRUE(sawExporting);
    EXPECT_FALSE(sawBuffered);
    EXPECT_TRUE(chart.BufferedDisplay);
    EXPECT_FALSE(chart.Exporting());
    EXPECT_TRUE(chart.ImageDirty());
    chart.OnAfterDraw = nullptr;
    chart.ExportWithoutBevel = false;
    chart.DrawToCanvas(rec, {0, 0, 300, 200});
    EXPECT_FALSE(chart.Exporting());
}

}  // namespace
}  // namespace vx
