/*
 * Drives the channel toolbar against a small chart of its own, without the oscilloscope window.
 * The fixture builds three axis tools and hands the toolbar hooks for the active axis, the list of
 * axes and the Ctrl state, so a test steers it by changing plain fields. Button presses, by mouse
 * or by a direct call, then act on the active tool, and the tests read the result back from the
 * tools. Changes made on a tool directly need an explicit refresh before the toolbar or its
 * indicator is checked.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisControlToolEx.h"
#include "oscilloscope/panel/OscChannelToolbar.h"

namespace vx {
namespace {

// Three channels on their own axes, the second the active one.
struct OscChannelToolbarWidget : ::testing::Test {
    // Members are destroyed in reverse order, so the toolbar goes before the tools list and the
    // chart that its hooks lead to.
    TChart chart;
    std::vector<TAxisControlToolEx*> tools;
    int active = 1;
    bool ctrl = false;
    std::unique_ptr<TOscChannelToolbar> bar;

    void SetUp() override {
        chart.resize(400, 300);
        chart.LeftAxis()->SetVisible(false);
        const TColor colors[] = {clRed, 0xFF0000, 0x008000};
        for (int i = 0; i < 3; ++i) {
            TChartAxis* a = chart.AddCustomAxis();
            auto* t = new TAxisControlToolEx(&chart);
            // The tool finds its axis by name, so the axis has to be added to the chart first.
            t->SetAxisVName(GetAxisName(chart, a));
            t->SetParentChart(&chart);
            t->SetColor(colors[i]);
            auto* s = chart.AddSeries<TFastLineSeries>();
            s->SetVertAxis(a);
            t->SetSeries(s);
            t->SetMinMax(-10, 10);
            tools.push_back(t);
        }
        TOscChannelToolbarHooks h;
        // The index is read at each call, so changing the field switches the active axis without
        // rebuilding the toolbar.
        h.ActiveAxis = [this] { return tools[static_cast<std::size_t>(active)]; };
        h.AllAxes = [this] { return tools; };
        h.CtrlDown = [this] { return ctrl; };
        bar = std::make_unique<TOscChannelToolbar>(std::move(h));
    }
    void Click(int tag) {
        QTest::mouseClick(bar->Buttons[static_cast<std::size_t>(tag)], Qt::LeftButton);
    }
};

TEST_F(OscChannelToolbarWidget, AHiddenAxisTakesOnlyLookButtons) {
    bar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
    TAxisControlToolEx& a = *tools[1];
    a.SetVisible(false);
    const double scale = a.Scale();
    // Zoom and shift must leave a hidden axis alone, so the scale keeps its value and the shift
    // stays at the middle, 0.5.
    Click(pcZoomIn);
    EXPECT_DOUBLE_EQ(a.Scale(), scale);
    Click(pcShiftUp);
    EXPECT_DOUBLE_EQ(a.Shift(), 0.5);
    const bool grid = a.VisibleGrid();
    Click(pcGrid);
    EXPECT_NE(a.VisibleGrid(), grid) << "a look button still acts";

    a.SetVisible(true);
    Click(pcZoomIn);
    EXPECT_NEAR(a.Scale(), scale / 1.5, 1e-12);
    Click(pcZoomUndo);
    EXPECT_DOUBLE_EQ(a.Scale(), 1);
    Click(pcShiftUp);
    // One step is 0.1 from the middle, and its sign turns round on an inverted axis.
    EXPECT_NEAR(a.Shift(), a.Inverted() ? 0.4 : 0.6, 1e-12);
    Click(pcShiftUndo);
    EXPECT_DOUBLE_EQ(a.Shift(), 0.5);

    // The look buttons follow the active axis.
    a.SetVisibleLabel(true);
    a.SetAxisLayout(alRight);
    // The label and side were set on the tool itself, so the buttons learn of them only through
    // this call. The later click on a side button needs no such call.
    bar->UpdateChannelToolbar();
    EXPECT_TRUE(bar->Buttons[pcLabel]->isChecked());
    EXPECT_TRUE(bar->Buttons[pcAxisRight]->isChecked());
    EXPECT_FALSE(bar->Buttons[pcAxisLeft]->isChecked());
    Click(pcAxisLeft);
    EXPECT_EQ(a.AxisLayout(), alLeft);
    EXPECT_TRUE(bar->Buttons[pcAxisLeft]->isChecked());

    bar->DrawCurrentChannelIndicator();
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    bar->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_channel_toolbar.png");
}

TEST_F(OscChannelToolbarWidget, CtrlCopiesScaleOrShiftToEveryVisibleAxis) {
    tools[2]->SetVisible(false);
    tools[0]->SetSDS(0.3, 0, 0.2);
    tools[1]->SetScale(0.5);
    ctrl = true;
    // The active scale goes from 0.5 to 0.5 * 1.5 = 0.75, and the first axis gets that result, not
    // its own scale multiplied.
    bar->PanelChClick(pcZoomOut);
    EXPECT_NEAR(tools[1]->Scale(), 0.75, 1e-12);
    EXPECT_NEAR(tools[0]->Scale(), 0.75, 1e-12) << "the group takes the active axis's scale";
    EXPECT_DOUBLE_EQ(tools[0]->Shift(), 0.3) << "but not its shift";
    EXPECT_DOUBLE_EQ(tools[2]->Scale(), 1) << "hidden axes stay out of the group";

    tools[1]->SetShift(0.7);
    // The active shift returns from 0.7 to 0.5, and the first axis follows from 0.3. Scales are
    // not copied by a shift button.
    bar->PanelChClick(pcShiftUndo);
    EXPECT_DOUBLE_EQ(tools[0]->Shift(), 0.5);
    EXPECT_NEAR(tools[0]->Scale(), 0.75, 1e-12);

    // Without Ctrl only the active axis moves.
    ctrl = false;
    // Zooming in divides by the same step: 0.75 / 1.5 = 0.5.
    bar->PanelChClick(pcZoomIn);
    EXPECT_NEAR(tools[1]->Scale(), 0.5, 1e-12);
    EXPECT_NEAR(tools[0]->Scale(), 0.75, 1e-12);
}

TEST_F(OscChannelToolbarWidget, TheIndicatorShowsTheActiveSlot) {
    TAxisControlToolEx& a = *tools[1];
    a.CaptionBox()->SetNumber("2");
    bar->DrawCurrentChannelIndicator();
    EXPECT_EQ(bar->imChCurrent->Number, "2");
    EXPECT_EQ(bar->imChCurrent->Base, 0xFF0000u);
    // The number's colour is worked out from the axis colour so that it stands out against it. For
    // a hidden axis it becomes plain grey.
    EXPECT_EQ(bar->imChCurrent->Text, ContrastGrey(0xFF0000, 128, 255, 255));
    a.SetVisible(false);
    bar->DrawCurrentChannelIndicator();
    EXPECT_EQ(bar->imChCurrent->Text, 0x808080u);
    EXPECT_FALSE(bar->Buttons[pcGrid]->toolTip().isEmpty());
    EXPECT_TRUE(bar->Buttons[pcZoomOut]->toolTip().endsWith("удерживайте Ctrl"));
}

}  // namespace
}  // namespace vx
