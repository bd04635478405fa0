// The scroll bar bound to a real chart and selection: hooks, shortcuts, overlay switches,
// labels, the default look and the removal of either side.
#include <gtest/gtest.h>

#include <memory>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/ScrollBarBinding.h"
#include "charts/tools/ScrollBarShortCuts.h"

namespace vx {
namespace {

TEST(ScrollBarBindingTest, BoundChartTakesTheBarsHooksAndGivesThemBack) {
    // The bar is declared first because the binding works on it by reference. Locals are destroyed
    // in reverse order, so the binding goes before the bar.
    TScrollBarModel bar;
    TScrollBarBinding binding(bar);
    auto chart = std::make_unique<TChart>();
    auto& tools = TChartToolsEx::Of(*chart);
    binding.SetChart(chart.get());
    EXPECT_EQ(tools.EventTool, &binding.Hook());
    EXPECT_FALSE(tools.KeysEnabled);
    EXPECT_FALSE(tools.BufferedAuto());
    EXPECT_TRUE(tools.Buffered());
    // The bar's keys reach it through the chart's tools, so each one has to be registered there
    // while the chart is bound.
    for (TShortCut key : BarShortCuts()) EXPECT_TRUE(tools.IsShortCutRegistered(key)) << key;

    bar.SetDataRange(false, 0, 1, 1e-6, 1);
    bar.SetView(0, 0.02);
    EXPECT_DOUBLE_EQ(chart->BottomAxis()->Minimum(), 0);
    // The view set on the bar is passed on to the bottom axis, whose grid step is the bar's as
    // well.
    EXPECT_NEAR(chart->BottomAxis()->Maximum(), 0.02, 1e-15);
    EXPECT_DOUBLE_EQ(chart->BottomAxis()->Increment(), bar.GridStep);

    // Bottom-axis labels are the bar's, after the window's value hook; others stay.
    std::string text = "x";
    // The hook is called directly, with no need to show or paint the chart. 0.0125 s comes out in
    // milliseconds with a decimal comma: 12,5.
    chart->OnGetAxisLabelValue(*chart->BottomAxis(), 0.0125, text);
    EXPECT_EQ(text, "12,5");
    // The value hook runs before the text is made: 0.0125 * 2 = 0.025, which reads 25.
    bar.OnGetLabelValue = [](double& v) { v *= 2; };
    chart->OnGetAxisLabelValue(*chart->BottomAxis(), 0.0125, text);
    EXPECT_EQ(text, "25");
    // Reset to a marker, so that a left-axis label the bar does not touch can be told from one it
    // wrote.
    text = "x";
    chart->OnGetAxisLabelValue(*chart->LeftAxis(), 0.0125, text);
    EXPECT_EQ(text, "x");
    bar.SetAxisDimension("с");
    // With a unit set, the grid step gets a matching prefix: 0.001 of the unit reads as 1 with the
    // milli sign.
    chart->BottomAxis()->OnGetGridInc(*chart->BottomAxis(), 0.001, text);
    EXPECT_EQ(text, "1 мс");

    binding.SetChart(nullptr);
    EXPECT_EQ(tools.EventTool, nullptr);
    EXPECT_TRUE(tools.KeysEnabled == false) << "the chart's own key handling stays off";
    for (TShortCut key : BarShortCuts()) EXPECT_FALSE(tools.IsShortCutRegistered(key)) << key;
    // The hooks must be empty again, otherwise the chart would go on calling into a bar it no
    // longer belongs to.
    EXPECT_FALSE(chart->OnGetAxisLabelValue);
    EXPECT_FALSE(chart->BottomAxis()->OnGetGridInc);
    EXPECT_EQ(bar.Chart(), nullptr);
}

TEST(ScrollBarBindingTest, ChartOrSelectionFreedFirstIsDetached) {
    TScrollBarModel bar;
    TScrollBarBinding binding(bar);
    auto chart = std::make_unique<TChart>();
    auto* tool = new TSelectedToolEx;
    tool->SetParentChart(chart.get());
    binding.SetChart(chart.get());
    binding.SetSelected(tool);
    // Deleted while still bound: both the binding and the bar must drop their pointers by
    // themselves.
    delete tool;
    EXPECT_EQ(binding.Selected(), nullptr);
    EXPECT_EQ(bar.Selection(), nullptr);
    // The same for the chart, freed while the binding is still alive.
    chart.reset();
    EXPECT_EQ(binding.Chart(), nullptr);
    EXPECT_EQ(bar.Chart(), nullptr);
    bar.SetDataRange(false, 0, 10, 1, 10);  // nothing left to reach
    EXPECT_TRUE(bar.DataMode);
}

TEST(ScrollBarBindingTest, SelectionShowsItsRangeThroughTheBar) {
    TScrollBarModel bar;
    TScrollBarBinding binding(bar);
    // Declared after the binding and so destroyed before it: the end of this test also frees a
    // chart that is still bound.
    TChart chart;
    auto* tool = new TSelectedToolEx;
    tool->SetParentChart(&chart);
    binding.SetChart(&chart);
    bar.SetDataRange(false, 0, 5, 1, 10);
    bar.SetView(0, 8);
    binding.SetSelected(tool);
    EXPECT_FALSE(tool->SelfControlCursor);
    // The range was set before the selection was bound, so binding has to hand over the present
    // values as well as later changes.
    EXPECT_DOUBLE_EQ(tool->DataMax(), 5);
    bar.SetDataRange(false, 0, 6, 1, 10);
    EXPECT_DOUBLE_EQ(tool->DataMax(), 6) << "the data range reaches the selection";

    // Calling an empty std::function throws, so both hooks are checked before use.
    ASSERT_TRUE(tool->OnSetViewRange && tool->OnRestoreView);
    // A temporary view: the axis goes to 1..2 and automatic repainting stays off until
    // OnRestoreView brings back the former 0..8.
    tool->OnSetViewRange(1, 2);
    EXPECT_NEAR(chart.BottomAxis()->Minimum(), 1, 1e-12);
    EXPECT_NEAR(chart.BottomAxis()->Maximum(), 2, 1e-12);
    EXPECT_FALSE(chart.AutoRepaint());
    tool->OnRestoreView();
    EXPECT_NEAR(chart.BottomAxis()->Maximum(), 8, 1e-12);
    EXPECT_TRUE(chart.AutoRepaint());

    // Leaving data mode removes the selection.
    tool->SetSelection(true, 1, 2);
    // Makes sure there is a selection to lose; without it the check after the mode change would
    // pass for nothing.
    ASSERT_TRUE(tool->Selected());
    bar.SetDataMode(false);
    EXPECT_FALSE(tool->Selected());

    binding.SetSelected(nullptr);
    EXPECT_FALSE(tool->OnSetViewRange);
    EXPECT_FALSE(tool->OnRestoreView);
}

TEST(ScrollBarBindingTest, DefaultLookOfTheChart) {
    TScrollBarModel bar;
    TScrollBarBinding binding(bar);
    TChart chart;
    // The bar is to be placed under the chart: same left and width, top = 20 + 200 = 220.
    chart.setGeometry(10, 20, 300, 200);
    // A colour other than the expected white, so the check below shows that the default look did
    // set it.
    chart.SetColor(clRed);
    // -1 is none of the expected values, so a callback that does not run is noticed.
    int left = -1, top = -1, width = -1;
    binding.OnPlaceUnderChart = [&](int l, int t, int w) {
        left = l;
        top = t;
        width = w;
    };
    binding.SetChart(&chart);
    // Switched off before the look is applied: the bottom axis must follow the bar here, while the
    // left axis still gets its minor grid.
    bar.SetMGridVisible(false);
    binding.SetChartDefaultProperty();
    EXPECT_TRUE(binding.ChartDefaultProperty());
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 220);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(chart.Color(), clWhite);
    EXPECT_TRUE(chart.ExportWithoutBevel);
    const TChartAxis& bottom = *chart.BottomAxis();
    EXPECT_EQ(bottom.LabelsSeparation, 75);
    // The axis starts with the bar's whole data range.
    EXPECT_DOUBLE_EQ(bottom.Minimum(), bar.DataMin);
    EXPECT_DOUBLE_EQ(bottom.Maximum(), bar.DataMax);
    EXPECT_TRUE(bottom.UseUtmostLabelsByCalcIncrement());
    EXPECT_TRUE(bottom.UseNextStepMul2ByCalcIncrement());
    EXPECT_TRUE(chart.LeftAxis()->Grid.SmallDots);
    EXPECT_EQ(chart.LeftAxis()->Grid.Color, clSilver);
    EXPECT_TRUE(chart.LeftAxis()->MinorGrid.Visible);
    EXPECT_FALSE(bottom.MinorGrid.Visible) << "the bar's minor grid is off";
    // A new chart forgets the look was applied.
    TChart other;
    binding.SetChart(&other);
    EXPECT_FALSE(binding.ChartDefaultProperty());
}

}  // namespace
}  // namespace vx
