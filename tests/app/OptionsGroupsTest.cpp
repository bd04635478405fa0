/*
 * These tests drive the options dialog's model without a window. Open takes the chart and ruler
 * state into View, LoadGroups copies targets into control values, a test edits those values, and
 * StoreGroups writes them back to the unit settings or to View. ApplyViewOptions then carries View
 * to the chart, its axis tools and the ruler. Loading comes before editing in most tests, so that
 * untouched controls hold current values when the store runs. The firing order strip and the valve
 * diagram arithmetic are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/OptionsGroups.h"
#include "app/SettingsTable.h"
#include "app/ViewOptions.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/app/OptionsTestUtil.h"

namespace vx {
namespace {

using optest::TChartContext;
using optest::TUnitSettings;

// The groups keep pointers into units and chart, so both are declared first and outlive them.
// Targets is set before Open, and a test that changes the chart or ruler afterwards must call Open
// again to refresh View.
struct TGroupsFixture {
    TUnitSettings units;
    TChartContext chart;
    TOptionsGroups groups;
    explicit TGroupsFixture(int axes = 2, bool ruler = true) : chart(axes, ruler) {
        groups.Targets = &units.Targets;
        groups.Open(chart.Context());
    }
    // Reads the stored value through the table row's own getter, whether it lives in the units or
    // in View. The row is dereferenced unchecked, so the control name must be in the table.
    double Target(const char* control) {
        TSettingData d{&units.Targets, &groups.View};
        return FindSettingRow(control)->Get(d);
    }
};

// Every row of the table: Default writes the row's default (the ruler's saved default for
// ruler fields), and Load shows the target in the row's control.
TEST(SettingsTable, EveryRowDefaultsAndLoads) {
    TGroupsFixture f;
    f.chart.ruler->SetRange(-100, 1000);
    f.chart.ruler->SetValveTimeAngles(1, 2, 3, 4);
    f.chart.ruler->SetCylinderMarking(cmTotal);
    f.chart.ruler->SetDeadPointVisible(false);
    // The constructor opened the groups before the ruler was changed, so View still held the old
    // values. The assertion after this proves the range differs from the default, which keeps the
    // default check from passing on unchanged data.
    f.groups.Open(f.chart.Context());
    ASSERT_NE(f.groups.View.Ruler.Minimum, f.chart.ruler->DefaultMinimum());

    f.groups.DefaultGroups(og::All);
    const TRulerOptions rd = RulerDefaultOptions(f.chart.ruler);
    TViewOptions expectRuler;
    expectRuler.Ruler = rd;
    // The null targets are enough here because only rows marked RulerDefault are read through this
    // data, and their values come from the view.
    TSettingData rulerData{nullptr, &expectRuler};
    for (const TSettingRow& r : SettingRows()) {
        const double want = r.RulerDefault ? r.Get(rulerData) : r.Default;
        EXPECT_EQ(f.Target(r.Control), want) << r.Control;
    }
    f.groups.LoadGroups(og::All);
    for (const TSettingRow& r : SettingRows()) {
        const double target = f.Target(r.Control);
        // A radio control holds just 0 or 1, so its target is reduced to zero or non-zero before
        // comparing. Its paired radio must show the opposite state.
        EXPECT_EQ(f.groups.Controls.Value(r.Control),
                  r.Kind == TSettingKind::Radio ? target != 0 : target)
            << r.Control;
        if (r.Pair) {
            EXPECT_EQ(f.groups.Controls.Value(r.Pair), target == 0) << r.Pair;
        }
    }
    // 27 is binary 11011, so bits 0, 1, 3 and 4 are set. The unit starts at 0, which shows that
    // the default went through the pointer.
    EXPECT_EQ(f.units.ReadDataFileMode, 27);
    EXPECT_FALSE(f.units.ShowHint);
}

struct TClampCase {
    const char* control;
    double typed;
    double stored;
};

TEST(SettingsTable, StoreClampsAndRoundsSpinValues) {
    // Out-of-range values go to the nearest limit, as 1000 becomes 720 and 2 becomes 3 for the
    // same control. Halves in whole-number fields round to the even neighbour: 2.5 gives 2, 3.5
    // gives 4 and 55.5 gives 56. The spark angle keeps its fraction.
    const TClampCase cases[] = {
        {"seOscRpmAngle", 1000, 720},
        {"seOscRpmAngle", 2, 3},
        {"seSelectTrans", 10, 20},
        {"seSelectTrans", 55.5, 56},
        {"seRulerValveCount", 1, 2},
        {"seRulerToothCount", 1200, 999},
        {"seRulerToothSkip", 0, 1},
        {"seSecTimeAbsence", 2.5, 2},
        {"seSecTimeContShow", 3.5, 4},
        {"seRulerMin", 5, 3},
        {"seRulerMax", 1, 6},
        {"seRulerAngleCC", -120, -90},
        {"seRulerSparkAngle", 12.25, 12.25},
    };
    for (const TClampCase& c : cases) {
        // A fresh fixture for each case keeps one clamped value from affecting the next.
        TGroupsFixture f;
        f.groups.LoadGroups(og::All);
        f.groups.Controls[c.control].Value = c.typed;
        f.groups.StoreGroups(0x1F);
        EXPECT_EQ(f.Target(c.control), c.stored) << c.control << " " << c.typed;
    }
    // A blank edit stores nothing.
    TGroupsFixture f;
    f.groups.LoadGroups(og::All);
    // NaN stands for the blank edit. The angle must keep the 90 it started with, neither becoming
    // 0 nor being clamped to the lower limit 3.
    f.groups.Controls["seOscRpmAngle"].Value = std::nan("");
    f.groups.StoreGroups(0x1F);
    EXPECT_EQ(f.units.EquivRpmAngle, 90);
}

TEST(SettingsGroups, StoreWritesInverseLockDrawModeBitsAndRadioStates) {
    TGroupsFixture f;
    f.groups.LoadGroups(og::All);
    EXPECT_EQ(f.groups.Controls.Value("cbSecLockDraw"), 0);  // LockDraw true
    f.groups.Controls["cbSecLockDraw"].Value = 1;
    f.groups.Controls["cbRestoreAxisSecPrm"].Value = 1;
    f.groups.Controls["cbRestoreChOptions"].Value = 1;
    // Both radios of the pair are set by hand, since writing a value straight into the model is
    // not a user's click.
    f.groups.Controls["rbOscShowSelect"].Value = 0;
    f.groups.Controls["rbOscShowMarker"].Value = 1;
    f.groups.StoreGroups(0x1F);
    EXPECT_FALSE(f.units.LockDraw);
    // The mode starts at 0, so exactly the two ticked boxes may appear as bits, each shifted by
    // its enum value.
    EXPECT_EQ(f.units.ReadDataFileMode, (1 << rmAxisSecPrm) | (1 << rmChOptions));
    EXPECT_FALSE(f.units.MarkerOrSelect);
    EXPECT_EQ(f.units.EquivalentBand, 1);
}

// The starting values differ from the defaults, so each check sees a real change: the restore
// flags go from false to true, LockDraw from true to false, and the times from 3, 5 and 15 to 5, 2
// and 10.
TEST(SettingsGroups, DefaultOnAnalysisSetsEveryRestoreFlag) {
    TGroupsFixture f;
    f.groups.DefaultGroups(og::Analyze);
    EXPECT_TRUE(f.units.SecRestoreOpt);
    EXPECT_TRUE(f.units.CyfRestoreOpt);
    EXPECT_TRUE(f.units.CmpRestoreOpt);
    EXPECT_TRUE(f.units.SpaRestoreOpt);
    EXPECT_TRUE(f.units.PwrRestoreOpt);
    EXPECT_TRUE(f.units.AutoPolarity);
    EXPECT_FALSE(f.units.LockDraw);
    EXPECT_EQ(f.units.TimePresence, 5);
    EXPECT_EQ(f.units.TimeContShow, 2);
    EXPECT_EQ(f.units.TimeAbsence, 10);
    // Only the analysis group moved.
    EXPECT_TRUE(f.units.ShowHint);
    EXPECT_EQ(f.units.EquivRpmAngle, 90);
}

TEST(SettingsGroups, WithoutRulerCarValuesAreLeftAlone) {
    TGroupsFixture f(1, false);
    // The 5 is a marker that differs from the unit's 4. It must survive the load, and the store
    // must not write it to the unit.
    f.groups.Controls["seRulerValveCount"].Value = 5;
    f.groups.LoadGroups(og::All);
    EXPECT_EQ(f.groups.Controls.Value("seRulerValveCount"), 5);
    f.groups.StoreGroups(0x1F);
    f.groups.DefaultGroups(og::All);
    EXPECT_EQ(f.units.ValveCount, 4);
    EXPECT_EQ(f.units.ToothCount, 36);
    EXPECT_EQ(f.units.ToothSkip, 1);
    EXPECT_EQ(f.units.ToothTdp, 7);
    // With a ruler the same steps reset them.
    TGroupsFixture g;
    g.groups.DefaultGroups(og::All);
    EXPECT_EQ(g.units.ValveCount, 2);
    EXPECT_EQ(g.units.ToothCount, 60);
    EXPECT_EQ(g.units.ToothSkip, 2);
    EXPECT_EQ(g.units.ToothTdp, 20);
}

TEST(SettingsGroups, MissingTargetsAreSkipped) {
    TChartContext chart(1, true);
    // With no targets there is nothing to read or write, so the 33 typed below must come through
    // load, store and default unchanged.
    TOptionsGroups groups;  // no targets at all
    groups.Open(chart.Context());
    groups.Controls["seOscRpmAngle"].Value = 33;
    groups.LoadGroups(og::All);
    groups.StoreGroups(0x1F);
    groups.DefaultGroups(og::All);
    EXPECT_EQ(groups.Controls.Value("seOscRpmAngle"), 33);
}

TEST(FiringOrder, InvalidTextsTurnTheFrameRedAndKeepTheOrder) {
    // A valid order uses each number from 1 up to its length once. "1-5-3" has three entries but
    // contains 5, "1-2-2" repeats 2, "0-1" starts below 1 and "2-3" lacks 1. The remaining text
    // has thirteen entries.
    const char* invalid[] = {"1-5-3", "1-2-2", "1-2-3-4-5-6-7-8-9-10-11-12-13", "0-1", "2-3"};
    for (const char* text : invalid) {
        TGroupsFixture f;
        f.groups.LoadGroups(og::All);
        const std::string before = f.groups.View.Ruler.CylinderOrder;
        EXPECT_FALSE(f.groups.ChangeCylinderOrder(text)) << text;
        EXPECT_EQ(f.groups.OrderFrameColor, clRed) << text;
        // Storing after a refused text must leave the earlier order in View, so a red frame never
        // costs the user the last good one.
        f.groups.StoreGroups(0x1F);
        EXPECT_EQ(f.groups.View.Ruler.CylinderOrder, before) << text;
    }
    TGroupsFixture f;
    f.groups.LoadGroups(og::All);
    EXPECT_TRUE(f.groups.ChangeCylinderOrder("1-5-3-6-2-4"));
    EXPECT_EQ(f.groups.OrderFrameColor, clBtnShadow);
    EXPECT_EQ(f.groups.CylinderCount, 6);
    f.groups.StoreGroups(0x1F);
    EXPECT_EQ(f.groups.View.Ruler.CylinderOrder, "1-5-3-6-2-4");
}

TEST(FiringOrder, StripColumnsAndBorderClicks) {
    TGroupsFixture f;
    // "n-" is 9 px wide for one digit, 16 for two.
    f.groups.TextWidth = [](const std::string& t) { return t.size() == 2 ? 9 : 16; };
    ASSERT_TRUE(f.groups.ChangeCylinderOrder("1-10-2-3-4-5-6-7-8-9"));
    // Each right border is the previous one plus the text width plus 1: 0+9+1=10, then 10+16+1=27
    // for the two-digit cylinder, then 27+9+1=37.
    EXPECT_EQ(f.groups.ColumnRight[0], 10);
    EXPECT_EQ(f.groups.ColumnRight[1], 27);
    EXPECT_EQ(f.groups.ColumnRight[2], 37);
    // A border pixel belongs to the column on its left, so 10 is still column 0 and 11 is column
    // 1. Positions before the strip or past the last border give -1.
    struct {
        int x, column;
    } const cases[] = {{0, 0},
                       {10, 0},
                       {11, 1},
                       {27, 1},
                       {28, 2},
                       {f.groups.ColumnRight[9], 9},
                       {f.groups.ColumnRight[9] + 1, -1},
                       {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(f.groups.StripColumnAt(c.x), c.column) << c.x;
    // Clearing the flags first means that one toggle must switch column 0 on. A click outside the
    // strip returns false.
    f.groups.StripVisible = {};
    EXPECT_TRUE(f.groups.ToggleStripAt(10));
    EXPECT_TRUE(f.groups.StripVisible[0]);
    EXPECT_FALSE(f.groups.StripVisible[1]);
    EXPECT_FALSE(f.groups.ToggleStripAt(500));
    // The toggle changes only the strip's own flags; storing the ruler group is what brings them
    // into View.
    f.groups.StoreGroups(og::Ruler);
    EXPECT_TRUE(f.groups.View.Ruler.CylinderVisible[0]);
}

TEST(ValveDiagram, AnglesMapOntoTheImage) {
    // The position is the angle times the width over 720, plus the left offset: 540 * 300 / 720 +
    // 10 = 235. Halves round to even, so 0.5 becomes 0 and 1.5 becomes 2.
    struct {
        double a;
        int w, l, x;
    } const cases[] = {{0, 720, 5, 5}, {720, 720, 5, 725}, {180, 360, 0, 90},
                       {1, 360, 0, 0}, {3, 360, 0, 2},     {540, 300, 10, 235}};
    for (const auto& c : cases) EXPECT_EQ(DiagramX(c.a, c.w, c.l), c.x) << c.a;
    // Openings count back from a dead point and closings count on from one: exhaust runs from
    // 180-40=140 to 360+90=450, intake from 360-20=340 to 540+10=550.
    const TValveBars b = ValveBars(40, 20, 200, 10);
    EXPECT_EQ(b.ExhaustFrom, 140);
    EXPECT_EQ(b.ExhaustTo, 450);  // 200 clamped to 90
    EXPECT_EQ(b.IntakeFrom, 340);
    EXPECT_EQ(b.IntakeTo, 550);
}

TEST(SettingsColors, WithoutSelectionToolTheBackgroundShowsTheZoomRectangle) {
    TGroupsFixture f;
    TChartScrollControlBar bar;
    bar.Model().ZoomRectBrusColor = RGB(1, 2, 3);
    bar.Model().ZoomRectTransparency = 44;
    // Context returns a copy, so changes to c reach the groups only through the next Open.
    TOptionsContext c = f.chart.Context();
    c.ScrollBar = &bar;
    f.groups.Open(c);
    f.groups.LoadGroups(og::All);
    EXPECT_FALSE(f.groups.Controls.Enabled("ceSelectMarker"));
    EXPECT_EQ(f.groups.Controls.Value("ceSelectBg"), RGB(1, 2, 3));
    EXPECT_EQ(f.groups.Controls.Value("seSelectTrans"), 44);
    EXPECT_FALSE(f.groups.Controls.Enabled("pnMarkers"));
    // With a selection tool its colours are shown and editable.
    auto* sel = new TSelectedToolEx(f.chart.chart.get());
    sel->SetParentChart(f.chart.chart.get());
    sel->SetSelectedBrushColor(RGB(9, 9, 9));
    // The scroll bar stays in the context, so reading 9, 9, 9 rather than 1, 2, 3 shows that the
    // selection tool takes precedence.
    c.Selection = sel;
    f.groups.Open(c);
    f.groups.LoadGroups(og::All);
    EXPECT_TRUE(f.groups.Controls.Enabled("ceSelectMarker"));
    EXPECT_EQ(f.groups.Controls.Value("ceSelectBg"), RGB(9, 9, 9));
    // Without a scroll bar either: the default colour and 70.
    TGroupsFixture g;
    g.groups.LoadGroups(og::All);
    EXPECT_EQ(g.groups.Controls.Value("ceSelectBg"), RGB(167, 177, 203));
    EXPECT_EQ(g.groups.Controls.Value("seSelectTrans"), 70);
    // Without a chart the view page is off.
    TOptionsGroups none;
    none.Open({});
    none.LoadGroups(og::All);
    EXPECT_FALSE(none.Controls.Enabled("tsView"));
}

TEST(ApplyView, AutotunedRulerReturnsToContinuousScaleAndTakesTheRange) {
    TGroupsFixture f;
    TRulerVtToolEx& r = *f.chart.ruler;
    r.SetRange(0, 720);
    r.AutotuneValues = {180, 360, 540};
    r.SetScale(rsPiecewise);
    // Stops the test if the ruler never became piecewise, because the return to a continuous scale
    // would then prove nothing.
    ASSERT_TRUE(r.Piecewise());
    f.groups.Open(f.chart.Context());
    f.groups.LoadGroups(og::All);
    f.groups.Controls["seRulerMin"].Value = -90;
    f.groups.Controls["seRulerMax"].Value = 810;
    f.groups.Controls["cbRulerShowDP"].Value = 0;
    f.groups.StoreGroups(0x1F);
    ApplyViewOptions(f.groups.View, f.groups.Context);
    EXPECT_EQ(r.Scale(), rsContinuous);
    EXPECT_EQ(r.Minimum(), -90);
    EXPECT_EQ(r.Maximum(), 810);
    EXPECT_FALSE(r.DeadPointVisible());
    // Repainting is held during the apply and must be switched on again afterwards.
    EXPECT_TRUE(TChartToolsEx::Of(*f.chart.chart).AutoRepaint);
}

TEST(ApplyView, ChartColoursReachTheBottomAxisAndEveryAxisToolsZoomRectangle) {
    TGroupsFixture f;
    f.groups.LoadGroups(og::All);
    f.groups.Controls["ceAxisX"].Value = clRed;
    f.groups.Controls["ceAxisXGrid"].Value = clBlue;
    f.groups.Controls["cbShowAxisXGrid"].Value = 0;
    f.groups.Controls["ceSelectBg"].Value = clYellow;
    f.groups.Controls["seSelectTrans"].Value = 30;
    f.groups.StoreGroups(0x1F);
    ApplyViewOptions(f.groups.View, f.groups.Context);
    const TChartAxis& x = *f.chart.chart->BottomAxis();
    // One axis colour control feeds the line, the labels and the minor ticks. Likewise, one grid
    // box hides both the major and the minor grid.
    EXPECT_EQ(x.AxisPen.Color, clRed);
    EXPECT_EQ(x.LabelsFont.Color, clRed);
    EXPECT_EQ(x.MinorTicks.Color, clRed);
    EXPECT_EQ(x.MinorGrid.Color, clBlue);
    EXPECT_FALSE(x.Grid.Visible);
    EXPECT_FALSE(x.MinorGrid.Visible);
    for (TAxisControlToolEx* t : f.chart.tools) {
        EXPECT_EQ(t->ZoomRectBrusColor, clYellow);
        EXPECT_EQ(t->ZoomRectTransparency, 30);
    }
}

// The order of the apply: repainting held, chart colours, then the axes, the ruler last.
TEST(ApplyView, ChartBeforeAxesBeforeRulerWithRepaintHeld) {
    TGroupsFixture f(2, true);
    TChart& chart = *f.chart.chart;
    TChartToolsEx& tools = TChartToolsEx::Of(chart);
    std::vector<std::string> log;
    for (TAxisControlToolEx* t : f.chart.tools) {
        // The callback records the state at the moment an axis colour changes. Each suffix is
        // added only if repainting is on, the chart already has its new colour, or the ruler
        // already has its new minimum.
        t->OnChange = [&](TAxisControlToolEx*, TActxProperty p) {
            if (p != apColor) return;
            log.push_back(std::string("axis") + (tools.AutoRepaint ? " repaint" : "") +
                          (chart.Color() == clAqua ? " chart-new" : "") +
                          (f.chart.ruler->Minimum() == -30 ? " ruler-new" : ""));
        };
    }
    f.groups.LoadGroups(og::All);
    f.groups.Controls["ceChartBg"].Value = clAqua;
    f.groups.Controls["seRulerMin"].Value = -30;
    f.groups.StoreGroups(0x1F);
    // The axis colours are written straight into View after the store, giving the apply a colour
    // change that fires the callback.
    for (TAxisViewOptions& a : f.groups.View.Axes) a.Color = clFuchsia;
    ApplyViewOptions(f.groups.View, f.groups.Context);
    // Without this, an empty log would pass the loop below. Two entries are the least expected
    // from two axes.
    ASSERT_GE(log.size(), 2u);
    // This exact text means the chart was already recoloured, repainting was off and the ruler
    // still had its old minimum.
    for (const std::string& entry : log) EXPECT_EQ(entry, "axis chart-new");
    EXPECT_EQ(f.chart.ruler->Minimum(), -30);
    EXPECT_TRUE(tools.AutoRepaint);
}

}  // namespace
}  // namespace vx
