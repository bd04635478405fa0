// The secondary main chart's models without a screen: the axes' order, the layout of the
// four views (ranges without a result, bands, alignment, captions, boxes, panels), the
// cylinder ticks, the boxes' widths and texts, the vertical fit, the frame plan of the
// sequential mode and the mapping of chart X back to degrees and time.
#include <gtest/gtest.h>

#include <cmath>

#include "analyses/secondary/SecChartModel.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

TSecViewInput Four(std::uint8_t mode = kSecModeClassic, int view = svParade) {
    TSecViewInput in;
    in.Settings.Mode = mode;
    in.Settings.CylinderCount = 4;
    in.Settings.FiringOrder = {1, 3, 4, 2};
    in.Settings.SparkAngle = 10;
    in.ViewMode = view;
    return in;
}

TEST(SecondaryChartModel, AxisOrderPutsEachPositionsAxesSideBySide) {
    const struct {
        int Tag, Order;
    } cases[] = {{0, 0}, {13, 1}, {1, 2}, {14, 3}, {2, 4}, {15, 5}, {12, 24}, {25, 25}};
    for (const auto& c : cases) EXPECT_EQ(SecAxisInitOrder(c.Tag), c.Order) << c.Tag;
    EXPECT_EQ(SecWasteColour(1), BlendColors(0x0000FF, clWhite, 40));
}

TEST(SecondaryChartModel, RangesWithoutAResult) {
    const struct {
        std::uint8_t Mode;
        int View, Trigger;
        double Min, Max;
        bool Fallback;
    } cases[] = {
        {kSecModeClassic, svParade, 0, -100, 620, false},
        {kSecModeClassic, svCompact, 0, -100, 620, false},
        {kSecModeClassic, svRaster, 0, -100, 80, false},
        {kSecModeClassic, svOverlay, 0, -100, 80, false},
        // One cylinder: the selected slot e = 2 * 180 with half a slot either side.
        {kSecModeSingle, svParade, 2, 260, 440, false},
        {kSecModeSingle, svRaster, 2, 260, 440, true},
    };
    for (const auto& c : cases) {
        TSecViewInput in = Four(c.Mode, c.View);
        in.Settings.TriggerIndex = static_cast<std::uint8_t>(c.Trigger);
        const TSecLayout l = SecApplyView(in);
        SCOPED_TRACE(std::to_string(c.Mode) + "/" + std::to_string(c.View));
        EXPECT_TRUE(l.FixedRange);
        EXPECT_DOUBLE_EQ(l.RangeMin, c.Min);
        EXPECT_DOUBLE_EQ(l.RangeMax, c.Max);
        EXPECT_EQ(l.ViewMode, c.Fallback ? svParade : c.View);
        EXPECT_EQ(l.RasterEnabled, c.Mode == kSecModeClassic);
        EXPECT_EQ(l.OverlayEnabled, c.Mode == kSecModeClassic);
        if (c.Mode == kSecModeClassic) {
            EXPECT_DOUBLE_EQ(l.SlotOffset[3], 3 * 180 - 10);
        } else {
            EXPECT_DOUBLE_EQ(l.SlotOffset[2], 350);
            EXPECT_TRUE(std::isnan(l.SlotOffset[0]));
        }
    }
    TSecViewInput in = Four();
    in.HasResults = true;
    EXPECT_FALSE(SecApplyView(in).FixedRange);
}

TEST(SecondaryChartModel, BandsAndAlignmentOfTheViews) {
    for (const bool waste : {false, true}) {
        SCOPED_TRACE(waste);
        TSecViewInput in = Four(kSecModeClassic, svOverlay);
        in.Settings.TwoChannels = 1;
        in.WasteSpark = waste;
        in.CylinderVisible = {true,  false, true,  true,  false, false,
                              false, false, false, false, false, false};
        TSecLayout l = SecApplyView(in);
        EXPECT_EQ(l.Align, 0);
        const TSecAxisLayout& m = l.Axes[static_cast<std::size_t>(SecMainAxis(0))];
        const TSecAxisLayout& w = l.Axes[static_cast<std::size_t>(SecWasteAxis(0))];
        EXPECT_TRUE(m.Band);
        EXPECT_DOUBLE_EQ(m.End, waste ? 50 : 100);
        if (waste) {
            EXPECT_DOUBLE_EQ(w.Start, 50);
            EXPECT_TRUE(w.Right);
        }
        EXPECT_FALSE(l.Axes[kSecAxisCpx].Visible);
        EXPECT_FALSE(l.Axes[kSecAxisCwx].Visible);
        // Ticked positions within n show; position 1 is unticked, 4 is beyond n.
        const bool shown[] = {true, false, true, true, false};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(i))].Visible, shown[i]) << i;
            EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecWasteAxis(i))].Visible, shown[i] && waste);
            EXPECT_EQ(l.Boxes[static_cast<std::size_t>(i)].Visible, shown[i]) << i;
            EXPECT_EQ(l.Boxes[static_cast<std::size_t>(kSecSlots + i)].Visible, shown[i] && waste);
        }
        in.ViewMode = svRaster;
        l = SecApplyView(in);
        EXPECT_EQ(l.Align, waste ? 6 : 5);
        EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecWasteAxis(0))].Grid, !waste);
        in.ViewMode = svParade;
        l = SecApplyView(in);
        EXPECT_EQ(l.Align, 5);
        EXPECT_TRUE(l.Axes[kSecAxisCpx].Visible);
        EXPECT_EQ(l.Axes[kSecAxisCwx].Visible, waste);
        // The parade views show every position's box, ticked or not.
        EXPECT_TRUE(l.Boxes[1].Visible);
    }
}

TEST(SecondaryChartModel, CaptionsColoursAndPanels) {
    TSecViewInput in = Four();
    in.Settings.IgnitionType = kSecIgnitionDis;
    in.Settings.Polarity = {1, 0, 0, 1};
    TSecLayout l = SecApplyView(in);
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(0))].Caption, "1+");
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(1))].Caption, "3-");
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecWasteAxis(1))].Caption, "3'-");
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(1))].Color, SecMainColour(3));
    EXPECT_EQ(l.Panels[1].CheckCaption, "3");
    EXPECT_TRUE(l.Panels[3].CheckVisible);
    EXPECT_FALSE(l.Panels[4].Visible);
    EXPECT_EQ(SecPanelSpan(l, 1, 4, 402), (std::pair<int, int>{101, 201}));

    // Sequential with all cylinders and a frame shown: the other slots' pulses come from
    // other frames.
    in = Four(kSecModeSequential);
    in.ContiSpark = true;
    in.HasResults = true;
    in.Settings.TriggerIndex = 2;
    in.CurrentFrame = 1;
    in.FrameCount = 5;
    l = SecApplyView(in);
    EXPECT_EQ(l.MarkedSlot, 2);
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(2))].Caption, "4");
    EXPECT_EQ(l.Axes[static_cast<std::size_t>(SecMainAxis(0))].Caption, "1'");
    EXPECT_EQ(l.Panels[0].Caption, "1'");
    EXPECT_FALSE(l.Panels[0].CheckVisible);
    EXPECT_TRUE(l.PanelsShare);
    in.CurrentFrame = 0;  // no frame: no marks
    EXPECT_EQ(SecApplyView(in).Axes[static_cast<std::size_t>(SecMainAxis(0))].Caption, "1");
    // Without all cylinders only the selected slot's box and panel show, the panel fills.
    in.ContiSpark = false;
    l = SecApplyView(in);
    EXPECT_FALSE(l.PanelsShare);
    EXPECT_EQ(SecPanelSpan(l, 2, 4, 300), (std::pair<int, int>{0, 300}));
    for (int b = 0; b < kSecBoxCount; ++b)
        EXPECT_EQ(l.Boxes[static_cast<std::size_t>(b)].Visible, b == 2);
    EXPECT_EQ(l.Axes[kSecAxisCpx].Color, SecMainColour(4));
}

TEST(SecondaryChartModel, TheLastTickedCylinderStays) {
    std::array<bool, kSecSlots> v{};
    v[2] = true;
    EXPECT_TRUE(SecCylinderClick(v, 1, 4));
    v[2] = false;  // the last tick taken away; ticks beyond the four cylinders do not count
    v[7] = true;
    EXPECT_FALSE(SecCylinderClick(v, 2, 4));
    EXPECT_TRUE(v[2]);
    // No tick at all at the layout: the first cylinder.
    TSecViewInput in = Four(kSecModeClassic, svRaster);
    in.CylinderVisible.fill(false);
    in.CylinderVisible[5] = true;
    EXPECT_TRUE(SecApplyView(in).CylinderVisible[0]);
}

TEST(SecondaryChartModel, BoxWidthsAndTexts) {
    const struct {
        int Height;
        bool Large;
        const char* Caption;
        int Width;
    } widths[] = {{20, true, "1", 13},    {20, false, "1", 20},    {20, false, "1'", 30},
                  {20, false, "12'", 30}, {20, false, "12'+", 40}, {100, true, "12'+", 66}};
    for (const auto& c : widths)
        EXPECT_EQ(SecBoxWidth(c.Height, c.Large, c.Caption), c.Width) << c.Caption;
    const struct {
        double V;
        const char* Text;
    } texts[] = {{SecNaN(), "-"}, {12.34, "12 КВ"}, {-3.25, "-3.3 КВ"}, {0.456, "0.46 КВ"}};
    for (const auto& c : texts) EXPECT_EQ(SecBoxValueText(c.V, SecVoltUnit(3)), c.Text);
    EXPECT_EQ(SecVoltUnit(0), "В");
    EXPECT_EQ(SecVoltUnit(30), "ТВ");  // clamped

    std::vector<TSparkCycle> cycles(3);
    cycles[1] = {skStrong, 1000, -9, 1500, -1.5, 3000};
    cycles[2].Position = 16000;
    TSecBoxValues v;
    SecFillBoxValues(v, 1, cycles, 1, 1e6, 180, 100);
    EXPECT_DOUBLE_EQ(v.Breakdown[1], 9);
    EXPECT_DOUBLE_EQ(v.Burn[1], 1.5);
    EXPECT_DOUBLE_EQ(v.BurnTime[1], 1.5);
    EXPECT_DOUBLE_EQ(v.StorageMs[1], 3);
    EXPECT_DOUBLE_EQ(v.StorageDeg[1], 3000 * 180 / 15000.0);
    EXPECT_DOUBLE_EQ(v.StoragePct[1], 20);
    EXPECT_TRUE(std::isnan(v.Breakdown[0]));
    // The last cycle has no following interval, a missing one nothing measured.
    SecFillBoxValues(v, 2, cycles, 2, 1e6, 180, 100);
    EXPECT_TRUE(std::isnan(v.StorageDeg[2]));
    cycles[0].Kind = skMissing;
    SecFillBoxValues(v, 0, cycles, 0, 1e6, 180, 100);
    EXPECT_TRUE(std::isnan(v.Breakdown[0]));
}

TEST(SecondaryChartModel, FitKeepsARangeCloseAroundTheNewOne) {
    const struct {
        TSecRange Current, Wanted;
        double S;
        bool Kept;
    } cases[] = {
        {{-11, 11}, {-10, 10}, 10, true},   // within 0.2 S outside
        {{-13, 11}, {-10, 10}, 10, false},  // too far below
        {{-9, 11}, {-10, 10}, 10, false},   // does not hold the new range
        {{-20, 20}, {-20, 20}, 40, true},
    };
    for (const auto& c : cases) {
        const TSecRange r = SecKeepRange(c.Current, c.Wanted, c.S);
        const TSecRange want = c.Kept ? c.Current : c.Wanted;
        EXPECT_DOUBLE_EQ(r.Min, want.Min);
        EXPECT_DOUBLE_EQ(r.Max, want.Max);
    }
}

TSecFrame FrameOf(int slot, double rpm, std::int64_t at) {
    TSecFrame f;
    const auto i = static_cast<std::size_t>(slot);
    f.Cylinder = static_cast<std::uint8_t>(slot);
    f.Rpm = rpm;
    f.CycleIndex[i] = at;
    f.WinStart[i] = at * 1000;
    f.WinEnd[i] = at * 1000 + 500;
    f.BurnStart[i] = at * 1000 + 100;
    f.BurnEnd[i] = at * 1000 + 300;
    return f;
}

TEST(SecondaryChartModel, FramePlans) {
    // Sequential, all cylinders: the other slots take the frame nearest in rpm within 10 %.
    TSecViewInput in = Four(kSecModeSequential);
    in.ContiSpark = true;
    in.HasResults = true;
    const TSecFrameList frames = {FrameOf(0, 1000, 1), FrameOf(1, 1080, 2), FrameOf(1, 1200, 3),
                                  FrameOf(2, 1150, 4), FrameOf(3, 930, 5)};
    in.FrameCount = static_cast<std::int64_t>(frames.size());
    const TSecLayout l = SecApplyView(in);
    TSecFramePlan p = SecPlanFrame(in, l, frames, 1);
    ASSERT_TRUE(p.Valid);
    EXPECT_EQ(p.ShownSlot, 0);
    EXPECT_EQ(p.Slots[1].Frame, 1);   // 1080 rather than 1200
    EXPECT_FALSE(p.Slots[2].Filled);  // 15 % away
    EXPECT_EQ(p.Slots[3].Frame, 4);   // 7 % below
    EXPECT_EQ(p.Slots[3].Start, 5000);
    for (const std::int64_t bad : {std::int64_t{0}, std::int64_t{6}, std::int64_t{-1}})
        EXPECT_FALSE(SecPlanFrame(in, l, frames, bad).Valid) << bad;
    in.ContiSpark = false;
    p = SecPlanFrame(in, SecApplyView(in), frames, 2);
    EXPECT_EQ(p.ShownSlot, 1);
    EXPECT_FALSE(p.Slots[0].Filled);

    // Classic DIS: the channel of the position's polarity with the waste curve, the
    // difference without.
    TSecViewInput c = Four();
    c.Settings.TwoChannels = 1;
    c.Settings.Polarity = {1, 0, 1, 0};
    c.HasResults = true;
    TSecFrame f = FrameOf(0, 1000, 1);
    for (int i = 1; i < 4; ++i) f.CycleIndex[static_cast<std::size_t>(i)] = i + 1;
    c.FrameCount = 1;
    for (const bool waste : {false, true}) {
        c.WasteSpark = waste;
        p = SecPlanFrame(c, SecApplyView(c), {f}, 1);
        EXPECT_TRUE(p.OneFetch);
        EXPECT_EQ(p.Slots[0].Channel, waste ? 1 : 2);
        EXPECT_EQ(p.Slots[1].Channel, waste ? 0 : 2);
        EXPECT_EQ(p.Slots[1].WasteCurve, waste);
        EXPECT_EQ(p.Slots[1].WasteChannel, waste ? 1 : 0);
    }
}

TEST(SecondaryChartModel, SlotGeometryAndMapping) {
    TSecFrame f;
    f.WinStart[1] = 1000, f.WinEnd[1] = 2000;
    f.WinStartDeg[1] = 150, f.WinEndDeg[1] = 250;
    f.WinStartTime[1] = 1.0, f.WinEndTime[1] = 1.1;
    f.BurnStart[1] = 1200, f.BurnEnd[1] = 1400;
    f.BurnStartDeg[1] = 170, f.BurnEndDeg[1] = 190;
    f.BurnStartTime[1] = 1.02, f.BurnEndTime[1] = 1.04;
    // Parade: true degrees; the fetch cut at 1500 draws half.
    TSecSlotDraw d = SecSlotGeometry(svParade, f, 1, f, 1, 1100, 0, 1500);
    EXPECT_EQ(d.First, 1000);
    EXPECT_EQ(d.Count, 500);
    EXPECT_DOUBLE_EQ(d.XStep, 0.1);
    EXPECT_DOUBLE_EQ(d.Offset, 160);
    EXPECT_NEAR(d.Scale.Deg1, 199.9, 1e-9);
    // Compact: the burn spread over the spark window's degrees; X maps back to true ones.
    d = SecSlotGeometry(svCompact, f, 1, f, 1, 1200, 0, 5000);
    EXPECT_EQ(d.Count, 200);
    EXPECT_DOUBLE_EQ(d.XStart, 150);
    EXPECT_DOUBLE_EQ(d.XStep, 0.5);
    std::array<TSecSlotScale, kSecSlots> scales{};
    scales[1] = d.Scale;
    double x = d.Scale.X0 + (d.Scale.X1 - d.Scale.X0) / 2;
    const double t = SecMapChartX(scales, svCompact, x);
    EXPECT_NEAR(x, (d.Scale.Deg0 + d.Scale.Deg1) / 2, 1e-9);
    EXPECT_NEAR(t, (d.Scale.Time0 + d.Scale.Time1) / 2, 1e-12);
    EXPECT_GT(x, 169.9);
    EXPECT_LT(x, 190);
    // Nothing drawn: NaN, X untouched; a fetch outside the window draws nothing.
    x = 5;
    EXPECT_TRUE(std::isnan(SecMapChartX({}, svCompact, x)));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(SecSlotGeometry(svParade, f, 1, f, 1, 1100, 3000, 4000).Count, 0);
}

}  // namespace
}  // namespace vx
