// The efficacy window's view rules without a screen: the legend, the axis layouts, the
// scaling, the point markers and zero lines, the raw channel overlay's plan and cache, the
// bar ranges and texts, the cursor read-outs and the spark-advance-by-load points.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/efficacy/CyfChartModel.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "core/samples/Unpack.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"

namespace vx {
namespace {

// Entry numbers are shared by the legend, the check boxes and the axis layouts in the tests below:
// cylinder places start at 0, 12 is the spark advance, 13 the rpm, and channel panels follow.
TEST(CyfChartModel, LegendShowsTheFiringOrderInTheCylinderColours) {
    // 1-3-4-2: red, green, maroon, blue, then the shown panels (as designed: the rpm).
    const int order[] = {1, 3, 4, 2};
    // The colour goes with the cylinder number, not with its place in the firing order: cylinder 4
    // fires third and is maroon, cylinder 2 fires last and is blue.
    const TColor want[] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(128, 0, 0), RGB(0, 0, 255)};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(CylinderColour(order[s]), want[s]) << s;
    EXPECT_EQ(CyfLegendEntries(4, CyfDesignedPanels()), (std::vector<int>{0, 1, 2, 3, 13}));
    std::array<bool, kCyfEntries> shown{};
    shown[15] = true;
    // The cylinder entries come from the count alone: 0 and 1 are listed although their flags are
    // false. Only the panels after the cylinders look at the flags.
    EXPECT_EQ(CyfLegendEntries(2, shown), (std::vector<int>{0, 1, 15}));
    // Columns cover the strip without gaps; boxes fit their captions.
    EXPECT_EQ(CyfColumns(100, 3), (std::vector<std::pair<int, int>>{{0, 33}, {33, 67}, {67, 100}}));
    // A caption of 40 gets 13 + 40 + 2 = 55. One of 400 cannot fit into 100, so the result is cut
    // to 87, which is 100 - 13.
    EXPECT_EQ(CyfFitCheckWidth(13, 40, 100), 55);
    EXPECT_EQ(CyfFitCheckWidth(13, 400, 100), 87);
    // Brightness is the mean of the three components: red gives 85 and takes white text, yellow
    // gives 170 and takes black, and 384 / 3 = 128 sits exactly on the limit.
    EXPECT_EQ(CyfTextColor(RGB(255, 0, 0)), clWhite);
    EXPECT_EQ(CyfTextColor(RGB(255, 255, 0)), clBlack);
    EXPECT_EQ(CyfTextColor(RGB(192, 192, 0)), clWhite);  // brightness 128 is not above
    EXPECT_NE(CyfCylinderPanelHint(3).find("цилиндра 3 в качестве активного (Ctrl+3)"),
              std::string::npos);
}

// The click function gets the flags as they are after the click and may change them. It returns
// false when it had to put the clicked box back, and true when the new state stands, so at least
// one cylinder curve stays visible.
TEST(CyfChartModel, TheLastCheckedCylinderStaysCheckedAndASecondDoubleClickEndsEmphasis) {
    std::array<bool, kCyfEntries> checked{};
    checked[2] = true;
    // Box 2 was just unchecked by the click: none of the four remains, so it comes back.
    checked[2] = false;
    EXPECT_FALSE(CyfCylinderCheckClick(checked, 4, 2));
    EXPECT_TRUE(checked[2]);
    checked[0] = true;
    checked[2] = false;
    // Box 0 is still checked here, so unchecking box 2 is accepted and the flags are left alone.
    EXPECT_TRUE(CyfCylinderCheckClick(checked, 4, 2));
    EXPECT_FALSE(checked[2]);
    // A box beyond n does not count as checked.
    std::array<bool, kCyfEntries> beyond{};
    beyond[5] = true;
    // With four cylinders the check on box 5 must not count, otherwise the user could uncheck the
    // last real cylinder and see no curve.
    EXPECT_FALSE(CyfCylinderCheckClick(beyond, 4, 1));
    EXPECT_TRUE(beyond[1]);

    // The first argument is the entry emphasised now and the last the one clicked; -1 stands for
    // no emphasis. The same entry again ends it, while another entry takes it over directly
    // without passing through -1.
    EXPECT_EQ(CyfEmphasisAfterDblClick(-1, 1, 3), 3);
    EXPECT_EQ(CyfEmphasisAfterDblClick(3, 2, 3), -1);
    EXPECT_EQ(CyfEmphasisAfterDblClick(3, 2, 5), 5);
}

// Each band of the chart draws one grid, so that axes sharing a band do not lay several grids over
// each other. The rpm axis is preferred for the second band, the spark advance takes over when rpm
// is hidden, and a band with nothing shown has no grid.
TEST(CyfChartModel, AxisLayouts) {
    // One side flag per oscilloscope channel; false puts its axis on the right, true on the left.
    const std::array<bool, 8> right{};
    std::array<bool, 8> left{};
    left.fill(true);
    struct Case {
        int layout;
        bool rpm, sa;
        int firstChannel;
        std::vector<int> grid;
    } cases[] = {
        {0, true, true, -1, {0}},          {1, true, true, -1, {0, 13}},
        {1, false, true, 15, {0, 12}},     {2, true, true, -1, {0, 13}},  // no channel panel shown
        {2, false, true, 14, {0, 12, 14}}, {2, false, false, 16, {0, 16}},
    };
    for (const Case& c : cases) {
        const auto p = CyfAxisLayout(c.layout, c.rpm, c.sa, c.firstChannel, right);
        std::vector<int> grid;
        // Collecting every entry with a grid, in ascending order, makes the comparison also catch
        // a grid that should not be there.
        for (int e = 0; e < kCyfEntries; ++e)
            if (p[static_cast<std::size_t>(e)].Grid) grid.push_back(e);
        EXPECT_EQ(grid, c.grid) << c.layout << " " << c.rpm << c.sa;
    }
    // All channel flags are set to left here, yet the spark advance and rpm axes stay on the
    // right: the flags move the channel axes only.
    const auto l0 = CyfAxisLayout(0, true, true, -1, left);
    EXPECT_TRUE(l0[11].Left);
    EXPECT_FALSE(l0[12].Left);
    EXPECT_FALSE(l0[13].Left);
    EXPECT_TRUE(l0[20].Left);  // channels take the oscilloscope's side
    // Layout 1 splits the height at 50 %. Spark advance and rpm share the lower half, so their
    // axes go to opposite sides and neither covers the other.
    const auto l1 = CyfAxisLayout(1, true, true, -1, right);
    EXPECT_EQ(l1[0].End, 50);
    EXPECT_EQ(l1[13].Start, 50);
    EXPECT_TRUE(l1[12].Left);
    EXPECT_FALSE(l1[13].Left);
    // Layout 2 cuts the height into thirds, which have no exact decimal value; hence the tolerance
    // of 0.01 at the inner borders and an exact check at 100.
    const auto l2 = CyfAxisLayout(2, true, true, -1, right);
    EXPECT_NEAR(l2[11].End, 33.33, 0.01);
    EXPECT_NEAR(l2[12].Start, 33.33, 0.01);
    EXPECT_NEAR(l2[13].End, 66.67, 0.01);
    EXPECT_NEAR(l2[14].Start, 66.67, 0.01);
    EXPECT_EQ(l2[14].End, 100);
}

// A range is built from the centre and half span of the values. For 10 to 20 the centre is 15 and
// the half span 5, widened to 5.25, giving 9.75 to 20.25.
TEST(CyfChartModel, ScalingMarkersAndZeroLines) {
    // Centring: 1.05 of the half span, the floor only while live.
    auto r = CyfCentredRange(10, 20, kCyfSaFloor, false);
    EXPECT_DOUBLE_EQ(r.first, 15 - 5.25);
    EXPECT_DOUBLE_EQ(r.second, 15 + 5.25);
    r = CyfCentredRange(10, 20, kCyfSaFloor, true);
    // While live, the half span is first raised to its minimum of 10 and then widened, so 10.5.
    // This keeps small changes from filling the whole axis as data arrives.
    EXPECT_DOUBLE_EQ(r.first, 15 - 10.5);
    r = CyfCentredRange(1000, 1100, kCyfRpmFloor, true);
    // For rpm the half span of 50 is raised to 400, and 1.05 x 400 = 420 is added to the centre of
    // 1050.
    EXPECT_DOUBLE_EQ(r.second, 1050 + 420);
    // An infinite minimum above the maximum is how a series without values looks. The result must
    // stay inverted, so that a caller can tell that there is nothing to scale to.
    r = CyfCentredRange(std::numeric_limits<double>::infinity(), -1, 10, false);
    EXPECT_GT(r.first, r.second);
    // From the larger of the design minimum and the smallest value; values all below the
    // design minimum (an advance read with the wrong TDC tooth) keep their own range.
    const struct {
        // In the first row the minimum -20 gives way to the design minimum of -10: centre 10, half
        // span 20, widened to 21. In the second row 5 already lies above it, so the values' own
        // range is used. In the third a lower bound of -10 would lie above the maximum of -50, so
        // it is ignored.
        double Min, Max, Lo, Hi;
    } above[] = {{-20, 30, 10 - 21, 10 + 21},
                 {5, 25, 5 - 0.5, 25 + 0.5},
                 {-60, -50, -60 - 0.25, -50 + 0.25}};
    for (const auto& k : above) {
        r = CyfRangeAbove(kCyfSaDesignMin, k.Min, k.Max, kCyfSaFloor, false);
        EXPECT_DOUBLE_EQ(r.first, k.Lo) << k.Min;
        EXPECT_DOUBLE_EQ(r.second, k.Hi) << k.Min;
    }
    r = CyfRangeAbove(kCyfSaDesignMin, std::numeric_limits<double>::infinity(), -1, 10, false);
    EXPECT_GT(r.first, r.second);

    // The pairs sit on both sides of each limit: up to 25 points get size 3, up to 120 size 2, and
    // from 121 on the markers disappear, as they would merge into a thick line.
    const std::pair<int, int> markers[] = {{0, 3},   {25, 3},  {26, 2},
                                           {120, 2}, {121, 0}, {100000, 0}};
    for (auto [n, size] : markers) EXPECT_EQ(CyfMarkerSize(n), size) << n;

    const int one[] = {50, 80, 50, 50};
    // A zero line is marked when an earlier one lies at the same position. The third entry follows
    // 80 but still matches the first, so the comparison must reach back over all earlier lines,
    // not just the previous one. The first line at a position keeps its own colour.
    EXPECT_EQ(CyfZeroLineContrast(one), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(CyfContrastColor(clWhite), clBlack);
    EXPECT_EQ(CyfContrastColor(clBlack), clWhite);
}

// With auto scaling the range is the values' centre and 1.05 of their half span: -1 to 3 gives 1 -
// 2.1 to 1 + 2.1. For compression the lower end is then held at 0, while the upper end may pass
// 100, as 95 + 5.25 does.
TEST(CyfChartModel, BarRanges) {
    const std::vector<double> idle{-1, 2, 3}, wide{-8, 12}, cmps{90, 95, 100}, none;
    struct Case {
        TCyfBarRange def;
        const std::vector<double>* values;
        bool result, autoScale, compression;
        double lo, hi;
    } cases[] = {
        {kCyfIdleDefault, &none, true, true, false, -5, 5},    // empty: the defaults
        {kCyfIdleDefault, &idle, false, true, false, -5, 5},   // without result
        {kCyfIdleDefault, &wide, true, false, false, -8, 12},  // auto off: widened
        {kCyfIdleDefault, &idle, true, true, false, 1 - 2.1, 1 + 2.1},
        {kCyfCmpsDefault, &cmps, true, true, true, 95 - 5.25, 95 + 5.25},
        {kCyfCmpsDefault, &idle, true, true, true, 0, 1 + 2.1},  // compression floor 0
        {kCyfWorkDefault, &idle, true, false, false, -2, 3},
    };
    // Without auto scaling a default limit moves only where a value lies beyond it. The last case
    // shows both: -2 stays, since the smallest value is -1, and the upper end is at the largest
    // value, 3.
    for (const Case& c : cases) {
        const TCyfBarRange r = CyfScaleBar(c.def, *c.values, c.result, c.autoScale, c.compression);
        EXPECT_NEAR(r.Min, c.lo, 1e-9);
        EXPECT_NEAR(r.Max, c.hi, 1e-9);
    }
}

// The decimals shrink as the value grows: two below 1, one from 1 on, none from 10 on. Positive
// values carry a plus sign, zero is a bare 0, and compression is a whole number without a sign.
TEST(CyfChartModel, BarTextsAndColours) {
    const struct {
        double v;
        bool cmps;
        const char* text;
    } texts[] = {{0.05, false, "+0,05"}, {1.5, false, "+1,5"}, {-12.3, false, "-12"},
                 {0, false, "0"},        {87.6, true, "88"},   {-0.005, false, "-0,01"},
                 {10, false, "+10"},     {-1, false, "-1,0"},  {0, true, "0"},
                 {2.25, false, "+2,3"},  {3, false, "+3,0"}};
    // The row with 2.25 pins the rounding: halves go away from zero and give 2,3, where the usual
    // half-to-even formatting of this exactly representable number would give 2,2.
    for (const auto& t : texts) EXPECT_EQ(CyfBarText(t.v, t.cmps), t.text) << t.v;
    // The font height follows the given width between two limits: 30 gives 12, 200 is held at 24,
    // and 1 still gives a usable height of 1.
    EXPECT_EQ(CyfBarFontHeight(30), 12);
    EXPECT_EQ(CyfBarFontHeight(1), 1);
    EXPECT_EQ(CyfBarFontHeight(200), 24);
    // The same green gives three answers: 0 keeps the bar's own colour, 8 of 12 takes the colour
    // that contrasts with green, and 3 of 12 falls back to black, or to white when the last flag
    // is set.
    EXPECT_EQ(CyfBarTextColor(RGB(0, 128, 0), 0, 12, false), RGB(0, 128, 0));
    EXPECT_EQ(CyfBarTextColor(RGB(0, 128, 0), 8, 12, false), clWhite);
    EXPECT_EQ(CyfBarTextColor(RGB(0, 128, 0), 3, 12, false), clBlack);
    EXPECT_EQ(CyfBarTextColor(RGB(0, 128, 0), 3, 12, true), clWhite);
}

// The caption is used for channels, in quotes, and for accelerations, joined to "Acc"; the rpm
// text ignores it. Channel values keep three decimals with a comma, the others are rounded to
// whole numbers.
TEST(CyfChartModel, CursorReadOuts) {
    const struct {
        TCyfAxisKind kind;
        const char* caption;
        double v;
        const char* text;
    } cases[] = {
        {TCyfAxisKind::Sa, "УОЗ", 12.4, "; УОЗ = 12°"},
        {TCyfAxisKind::Rpm, "Обороты", 812.6, "; Rpm = 813"},
        {TCyfAxisKind::Channel, "Канал 2", 1.23456, "; Amp \"Канал 2\" = 1,235"},
        {TCyfAxisKind::Acceleration, "3", 12345.6, "; Acc3 = 12346"},
    };
    for (const auto& c : cases) EXPECT_EQ(CyfCursorValue(c.kind, c.caption, c.v), c.text);
}

// A million samples over 800 pixels are 1250 per pixel, dense enough for min/max pairs. The step
// is 1250 / 20 = 62.5 cut to 62, so each pixel column gets about twenty groups and no peak is lost
// between them.
TEST(CyfChartModel, OverlayPlan) {
    TCyfOverlayView v;
    v.Samples = 1000000;
    v.D0 = 0;
    v.D1 = 1;
    v.ViewStart = 0;
    v.ViewEnd = 1;
    v.PlotWidth = 800;
    TCyfOverlayPlan p = CyfOverlayPlan(v);
    ASSERT_TRUE(p.Valid);
    EXPECT_EQ(p.PerPixel, 1250);
    EXPECT_TRUE(p.MinMax);
    EXPECT_EQ(p.Step, 62);
    v.ViewStart = 0.5;
    v.ViewEnd = 0.51;  // 10 000 samples
    // The view maps to samples through its share of the data range: 0.5 to 0.51 gives 500000 to
    // 510000. That is 12.5 samples per pixel, few enough to draw each one.
    p = CyfOverlayPlan(v);
    EXPECT_EQ(p.First, 500000);
    EXPECT_EQ(p.End, 510000);
    EXPECT_FALSE(p.MinMax);
    // A collapsed plot and an empty data range divide by nothing: no overlay.
    TCyfOverlayView zero = v;
    zero.PlotWidth = 0;
    EXPECT_FALSE(CyfOverlayPlan(zero).Valid);
    TCyfOverlayView flat = v;
    flat.D1 = flat.D0;
    EXPECT_FALSE(CyfOverlayPlan(flat).Valid);
    // The kept range 400000 to 600000 encloses the planned one and is in the same mode, so nothing
    // need be unpacked. The calls after it break one condition each.
    TCyfOverlayCache cache{false, 400000, 600000};
    EXPECT_FALSE(CyfOverlayNeedsUnpack(p, cache, false, 10000, 800));
    EXPECT_TRUE(CyfOverlayNeedsUnpack(p, cache, true, 10000, 800));  // a wanted series empty
    // The fourth argument is the number of kept points in view: 3000 over 800 pixels is 3.75 per
    // pixel, below the limit of 5, while 10000 gives 12.5.
    EXPECT_TRUE(CyfOverlayNeedsUnpack(p, cache, false, 3000, 800));  // under 5 per pixel
    EXPECT_TRUE(CyfOverlayNeedsUnpack(p, {true, 0, 1000000}, false, 10000, 800));  // other mode
    // The kept range starts at 505000, after the planned start of 500000, so the left part of the
    // view would be blank without a new unpacking.
    EXPECT_TRUE(CyfOverlayNeedsUnpack(p, {false, 505000, 600000}, false, 10000, 800));
}

// A record of one channel: a 1 MS/s ramp of a million samples.
const test::TCyfRecord& RampRecord() {
    // Built once on first use and kept until the program ends, since packing a million samples for
    // each use would be slow. Callers check Ok() before they rely on it.
    static const std::unique_ptr<test::TCyfRecord> rec = [] {
        std::vector<double> volts(1000000);
        // Sample i lies at i / 1e6 seconds, so the voltage is -5 + 10 t. A test can therefore
        // check a point from its own time without knowing where the unpacked range starts.
        for (std::size_t i = 0; i < volts.size(); ++i)
            volts[i] = -5 + 10.0 * static_cast<double>(i) / 1e6;
        std::vector<std::uint8_t> sync(volts.size(), 128);
        return std::make_unique<test::TCyfRecord>(volts, sync, 1e6);
    }();
    return *rec;
}

// One overlay goes through all the steps below, so their order matters: each Update starts from
// what the previous one kept, and the count of unpackings runs on from 1 to 3.
TEST(CyfChartModel, OverlayUnpacksOnlyWhatTheViewNeeds) {
    ASSERT_TRUE(RampRecord().Ok());
    const TSignalSource src = RampRecord().Source();
    const double d1 = static_cast<double>(src.Header.Samples) / src.Header.Rate;
    std::array<bool, 8> wanted{};
    wanted[0] = true;
    std::array<TCyfSensorCopy, 8> sensors{};
    TCyfOverlay o;
    const auto plan = [&](double a, double b) {
        TCyfOverlayView v{static_cast<std::int64_t>(src.Header.Samples), 0, d1, a, b, 800};
        return CyfOverlayPlan(v);
    };
    // Counts the kept points inside a view, as the window does before a paint. Update weighs this
    // number against the plot width to see whether the kept points are too sparse.
    const auto inView = [&](double a, double b) {
        const auto& x = o.Channel(0).X;
        return static_cast<std::int64_t>(
            std::count_if(x.begin(), x.end(), [&](double t) { return t >= a && t <= b; }));
    };
    // The whole record: min/max pairs.
    ASSERT_TRUE(o.Update(src, plan(0, d1), wanted, sensors, 0, d1, 0, 800));
    EXPECT_TRUE(o.Cache().MinMax);
    EXPECT_EQ(o.Unpacks(), 1);
    // A step of 62 gives about 16 130 groups of two points, near 32 000 in all. The wide bounds
    // only tell pairs from a full copy of the million samples.
    EXPECT_GT(o.Channel(0).X.size(), 1000u);
    EXPECT_LT(o.Channel(0).X.size(), 100000u);
    EXPECT_TRUE(o.Channel(1).X.empty());
    // Zoomed to 10 000 samples: plain samples, the ramp's values.
    ASSERT_TRUE(o.Update(src, plan(0.5, 0.51), wanted, sensors, 0, d1, inView(0.5, 0.51), 800));
    // The kept range already covers this view, but as pairs; the change of mode alone forces the
    // second unpacking.
    EXPECT_FALSE(o.Cache().MinMax);
    EXPECT_EQ(o.Unpacks(), 2);
    const auto& c = o.Channel(0);
    ASSERT_FALSE(c.X.empty());
    const std::size_t mid = c.X.size() / 2;
    EXPECT_NEAR(c.Y[mid], -5 + 10 * c.X[mid], 0.02);
    // Panning inside what is kept unpacks nothing.
    EXPECT_FALSE(
        o.Update(src, plan(0.502, 0.512), wanted, sensors, 0, d1, inView(0.502, 0.512), 800));
    // The panned view ends at 0.512, past the 0.51 of the view unpacked before. It is still
    // covered, so an unpacking must reach beyond its view on purpose; otherwise each small pan
    // would read the record again.
    EXPECT_EQ(o.Unpacks(), 2);
    // A sensor change drops the channel; the next paint unpacks it again.
    std::array<TCyfSensorCopy, 8> linear = sensors;
    linear[0] = {true, 2, 1};
    // The return value is the channel whose sensor changed, or -1 when the settings equal those
    // the points were made with. Its points must go, because they are already converted with the
    // old line.
    EXPECT_EQ(o.SensorChanged(sensors), -1);
    EXPECT_EQ(o.SensorChanged(linear), 0);
    EXPECT_TRUE(o.Channel(0).X.empty());
    ASSERT_TRUE(o.Update(src, plan(0.502, 0.512), wanted, linear, 0, d1, 0, 800));
    // The sensor line {true, 2, 1} turns volts into 2 v + 1. The tolerance is wider than above
    // because the slope doubles the rounding error of the codes too.
    EXPECT_NEAR(o.Channel(0).Y[o.Channel(0).Y.size() / 2],
                2 * (-5 + 10 * o.Channel(0).X[o.Channel(0).X.size() / 2]) + 1, 0.05);
    // Code 4 clears it.
    o.Clear();
    EXPECT_TRUE(o.Channel(0).X.empty());
    // The kept range must be reset together with the points, or a later plan could still look
    // covered by data that is gone.
    EXPECT_EQ(o.Cache().End, 0);
    // Nothing is unpacked for a collapsed plot.
    TCyfOverlayView v{static_cast<std::int64_t>(src.Header.Samples), 0, d1, 0, d1, 0};
    EXPECT_FALSE(o.Update(src, CyfOverlayPlan(v), wanted, sensors, 0, d1, 0, 0));
    // Still 3: the whole record, the zoom and the changed sensor. Neither the pan nor the
    // collapsed plot added one.
    EXPECT_EQ(o.Unpacks(), 3);
}

// Two channels of n scans at 1 MS/s: a slow wave with scattered spikes on channel 0 and
// pseudo-random codes on channel 1, so that block extremes differ from group to group.
struct TTwoChannelRecord {
    TSimRecord Packed;
    bool Ok = false;
    explicit TTwoChannelRecord(std::int64_t n) {
        // A packet holds samples of both channels, so the scans per packet are its size divided by
        // the channel count. The packet count is rounded up to give the tail room, and Samples is
        // then set to n so that the record ends inside the last packet.
        TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 1}, 1e6);
        const std::int64_t perPacket = kPacketSamples / std::max<int>(1, h.ScanCount);
        SetRecord(h, 0, (n + perPacket - 1) / perPacket);
        h.Samples = static_cast<std::uint32_t>(n);
        TPackSource src;
        // The codes depend only on channel and scan number, so the record is the same in every run
        // and in whatever order the packer asks. The scan is widened to 64 bits before the
        // multiplication, which would overflow 32 bits after the first scan or two.
        src.Code = [](int channel, int, std::int64_t scan) -> std::uint16_t {
            const auto u = static_cast<std::uint64_t>(scan) * 2654435761u;
            if (channel == 0) {
                const double wave = 2048 + 1200 * std::sin(static_cast<double>(scan) * 1e-5);
                // One scan in 9973 is a spike. The wave itself stays within 2048 - 1200 = 848 and
                // 3248, inside the 4096 codes, so a spike can stand out on either side and a group
                // that missed it would show a wrong extreme.
                return static_cast<std::uint16_t>(u % 9973 == 0 ? (u >> 7) % 4096
                                                                : static_cast<unsigned>(wave));
            }
            return static_cast<std::uint16_t>((u >> 11) % 4096);
        };
        src.Sync = [](std::int64_t) -> std::uint8_t { return 128; };
        std::string error;
        // A constructor cannot return the outcome, so it is kept in Ok, and the tests assert it
        // before they take the source.
        Ok = Packed.Pack(h, src, error);
    }
};

const TTwoChannelRecord& TwoChannelRecord() {
    // Longer than one build piece, and not a whole number of blocks.
    static const TTwoChannelRecord r(TCyfRecordSummary::kPiece + 3 * 1048576 + 77);
    return r;
}

// UnpackMinMax over the same samples is the reference here: the summary is a shortcut and must
// return the same values, or refuse the request so that the caller unpacks instead.
TEST(CyfChartModel, RecordSummaryReadsWhatUnpackingGives) {
    ASSERT_TRUE(TwoChannelRecord().Ok);
    const TSignalSource src = TwoChannelRecord().Packed.Source();
    const std::int64_t n = src.Header.Samples;
    std::array<bool, 8> wanted{};
    wanted[0] = wanted[1] = true;
    std::array<TCyfSensorCopy, 8> sensors{};
    // With -2.5 v + 1, 1 V becomes -1.5 and 2 V becomes -4, so the minimum of a group comes from
    // its largest code. A summary that only scaled its stored minimum and maximum in place would
    // return them reversed.
    sensors[1] = {true, -2.5, 1};  // a falling line swaps which code gives the minimum
    TCyfRecordSummary summary;
    ASSERT_TRUE(summary.Build(src, wanted, sensors));
    EXPECT_EQ(summary.Samples(), n);
    EXPECT_TRUE(summary.Holds(0, sensors[0]));
    EXPECT_TRUE(summary.Holds(1, sensors[1]));
    EXPECT_FALSE(summary.Holds(1, sensors[0])) << "made with another sensor line";
    EXPECT_FALSE(summary.Holds(2, sensors[2])) << "not asked for";

    constexpr std::int64_t b = TCyfRecordSummary::kBlock;
    struct TCase {
        std::int64_t First, End, Step;
        bool Read;
    };
    // The accepted requests start on a block, use groups of whole blocks, and end on a block
    // border or at the record's own end. Only there may a block be short, because the summary was
    // built with that same short block.
    const TCase cases[] = {
        {0, n, b, true},                    // every block, the last one short
        {0, n, 146 * b, true},              // the whole record as a wide view reads it
        {7 * b, n, 10 * b, true},           // the last group short
        {3 * b, 4001 * b, 4000 * b, true},  // one group
        {b, TCyfRecordSummary::kPiece + 5 * b, 1000 * b, true},  // across a build piece
        {100, n, 10 * b, false},                                 // not on a block
        {0, n, 10 * b + 1, false},                               // groups of part blocks
        {0, 1000, 10 * b, false},                                // ends inside a block
        {0, n + b, 10 * b, false},                               // past the record
    };
    for (const TCase& c : cases) {
        TUnpackResult fromSummary;
        ASSERT_EQ(summary.Read(c.First, c.End, c.Step, wanted, fromSummary), c.Read)
            << c.First << " " << c.End;
        if (!c.Read) continue;
        TUnpackPrm prm;
        // The slope and offset must repeat sensors[1]; channel 0 has no sensor line and keeps the
        // defaults. If one side is changed alone, the comparison below fails.
        prm.First = c.First;
        prm.End = c.End;
        prm.Wanted[0] = prm.Wanted[1] = 1;
        prm.Slope[1] = -2.5;
        prm.SensorOffset[1] = 1;
        TUnpackResult unpacked;
        ASSERT_TRUE(UnpackMinMax(src, prm, static_cast<std::uint32_t>(c.Step), unpacked));
        ASSERT_EQ(fromSummary.Count, unpacked.Count) << c.First << " " << c.Step;
        for (std::size_t k = 0; k < 2; ++k) {
            // The sizes are asserted first because std::equal with three iterators would run past
            // the end of a shorter second range.
            ASSERT_EQ(fromSummary.Values[k].size(), unpacked.Values[k].size());
            EXPECT_TRUE(std::equal(fromSummary.Values[k].begin(), fromSummary.Values[k].end(),
                                   unpacked.Values[k].begin()))
                << "channel " << k << ", groups of " << c.Step << " from " << c.First;
        }
    }
    std::array<bool, 8> third = wanted;
    third[2] = true;
    TUnpackResult none;
    EXPECT_FALSE(summary.Read(0, n, 10 * b, third, none)) << "a channel it does not hold";

    // A build stopped, or over a record whose data cannot be read, holds nothing.
    std::atomic<bool> stop{true};
    TCyfRecordSummary stopped;
    // The stop flag is set before the build starts, so the build must give up and leave nothing
    // that Holds would accept.
    EXPECT_FALSE(stopped.Build(src, wanted, sensors, &stop));
    EXPECT_FALSE(stopped.Holds(0, sensors[0]));
    TSignalSource cut = src;
    // Only the header grows, by a whole build piece, while the data stays as it was. The first
    // piece can still be read, so this checks that a failure further on discards the earlier
    // results too.
    cut.Header.Samples +=
        static_cast<std::uint32_t>(TCyfRecordSummary::kPiece);  // more than the file holds
    TCyfRecordSummary damaged;
    EXPECT_FALSE(damaged.Build(cut, wanted, sensors));
    EXPECT_EQ(damaged.Samples(), 0);
}

// The overlay of a long record: a wide view reads the summary (nothing unpacked) and draws
// the very pixels of the same view unpacked; a view of few samples per pixel unpacks.
TEST(CyfChartModel, WideViewsOfALongRecordReadTheSummaryAndDrawTheSamePixels) {
    ASSERT_TRUE(TwoChannelRecord().Ok);
    const TSignalSource src = TwoChannelRecord().Packed.Source();
    const std::int64_t n = src.Header.Samples;
    const double d1 = static_cast<double>(n) / 1e6;
    std::array<bool, 8> wanted{};
    wanted[0] = wanted[1] = true;
    std::array<TCyfSensorCopy, 8> sensors{};
    sensors[0] = {true, 3, -2};
    TCyfRecordSummary summary;
    ASSERT_TRUE(summary.Build(src, wanted, sensors));
    constexpr int kWidth = 300;
    // The axes and the size are fixed by the caller's view, not by the data, so two pictures can
    // differ only through the points of the overlays.
    const auto draw = [&](const TCyfOverlay& o, double a, double b) {
        TChart chart;
        chart.resize(kWidth + 60, 200);
        for (std::size_t k = 0; k < 2; ++k) {
            auto* s = chart.AddSeries<TFastLineSeries>();
            s->SetColor(k == 0 ? clRed : clBlue);
            s->SetValues(o.Channel(static_cast<int>(k)).X, o.Channel(static_cast<int>(k)).Y);
        }
        chart.LeftAxis()->SetMinMax(-12, 12);
        chart.BottomAxis()->SetMinMax(a, b);
        QImage image(kWidth + 60, 200, QImage::Format_RGB32);
        QPainter painter(&image);
        TCanvas canvas(painter);
        chart.Draw(canvas, TRect{0, 0, kWidth + 60, 200});
        return image;
    };
    struct TView {
        double Start, End;
        bool Summarised;
    };
    // At 300 pixels the 7 s view plans steps of about 7 000 000 / 300 / 20 = 1166 samples, and the
    // 1 s view about 166. The short view is too fine for the summary's blocks and has to go to the
    // samples.
    const TView views[] = {{0, d1, true}, {d1 / 3, d1 / 3 + 7, true}, {1, 2, false}};
    for (const TView& view : views) {
        const TCyfOverlayPlan plan = CyfOverlayPlan({n, 0, d1, view.Start, view.End, kWidth});
        ASSERT_TRUE(plan.Valid);
        EXPECT_EQ(CyfSummarised(plan, n, 0), view.Summarised) << view.Start;
        // The last argument is the record length from which summaries are used: 0 admits every
        // record, n + 1 shuts out this one however wide the view.
        EXPECT_FALSE(CyfSummarised(plan, n, n + 1)) << "a record shorter than summarised ones";
        TCyfOverlay read, unpacked;
        ASSERT_TRUE(read.Update(src, plan, wanted, sensors, 0, d1, 0, kWidth, &summary, 0));
        ASSERT_TRUE(unpacked.Update(src, plan, wanted, sensors, 0, d1, 0, kWidth, nullptr, 0));
        // The two counters prove which path was taken; the points alone cannot, since both paths
        // have to give the same ones.
        EXPECT_EQ(read.SummaryReads(), view.Summarised ? 1 : 0) << view.Start;
        EXPECT_EQ(read.Unpacks(), view.Summarised ? 0 : 1) << view.Start;
        for (int k = 0; k < 2; ++k) {
            // Exact equality needs both paths to form their groups from the same samples, so the
            // plain unpacking has to align its start and step to the blocks as well. Changing the
            // alignment in one path only breaks this.
            EXPECT_EQ(read.Channel(k).X, unpacked.Channel(k).X) << view.Start;
            EXPECT_EQ(read.Channel(k).Y, unpacked.Channel(k).Y) << view.Start;
        }
        const QImage a = draw(read, view.Start, view.End), b = draw(unpacked, view.Start, view.End);
        EXPECT_TRUE(a == b) << "the same pixels, view from " << view.Start;
        if (view.Summarised) {
            // Groups of whole blocks, at least as many as the view's own step gives.
            const std::int64_t step =
                plan.Step / TCyfRecordSummary::kBlock * TCyfRecordSummary::kBlock;
            // The number of groups is rounded up for a short last one, and each gives two points.
            // For example, 10 samples in steps of 4 make (10 + 3) / 4 = 3 groups and 6 points.
            EXPECT_EQ(static_cast<std::int64_t>(read.Channel(0).X.size()),
                      (read.Cache().End - read.Cache().First + step - 1) / step * 2);
            EXPECT_EQ(read.Cache().First % TCyfRecordSummary::kBlock, 0);
        }
    }
    // Another sensor line than the summary's: unpacked.
    std::array<TCyfSensorCopy, 8> other = sensors;
    other[0] = {};
    TCyfOverlay o;
    const TCyfOverlayPlan whole = CyfOverlayPlan({n, 0, d1, 0, d1, kWidth});
    ASSERT_TRUE(o.Update(src, whole, wanted, other, 0, d1, 0, kWidth, &summary, 0));
    EXPECT_EQ(o.Unpacks(), 1);
    EXPECT_EQ(o.SummaryReads(), 0);
}

// A load class is a step of 10 %, from 0 to 10, and has its own check box and colour. The colours
// are worked out anew from classes and boxes on each call.
TEST(CyfChartModel, SparkAdvanceByLoadClasses) {
    const std::vector<std::uint8_t> classes{0, 5, 10, 5, 3};
    std::array<bool, kCyfSaLoadChecks> checked{};
    checked.fill(true);
    std::vector<std::int32_t> colours;
    CyfSaLoadColors(classes, checked, colours);
    EXPECT_EQ(colours[1], static_cast<std::int32_t>(RGB(0, 128, 0)));
    checked[5] = false;
    CyfSaLoadColors(classes, checked, colours);
    // A hidden point stays in the list with the colour clNone. Removing it would shift the later
    // points away from their classes and positions.
    for (std::size_t i = 0; i < classes.size(); ++i)
        EXPECT_EQ(colours[i] == static_cast<std::int32_t>(clNone), classes[i] == 5) << i;
    checked[5] = true;
    CyfSaLoadColors(classes, checked, colours);
    // Checking the box again restores the first colour, which shows that hiding loses nothing.
    EXPECT_EQ(colours[3], static_cast<std::int32_t>(RGB(0, 128, 0)));
    // No points: nothing changes.
    std::vector<std::int32_t> untouched{7};
    CyfSaLoadColors({}, checked, untouched);
    EXPECT_EQ(untouched, std::vector<std::int32_t>{7});

    const int px[] = {10, 50, 52}, py[] = {10, 40, 40};
    // Points 1 and 2 both lie within one pixel of (51, 41), and the earlier one wins. At (53, 40)
    // only point 2 is near enough, and -1 means that no point was hit.
    EXPECT_EQ(CyfPointAt(px, py, 51, 41, 1, 1), 1);
    EXPECT_EQ(CyfPointAt(px, py, 53, 40, 1, 1), 2);
    EXPECT_EQ(CyfPointAt(px, py, 30, 30, 1, 1), -1);
    EXPECT_EQ(CyfPointAt({}, {}, 0, 0, 1, 1), -1);

    // One string carries two texts parted by a zero character: the lines of the pop-up hint first,
    // then a single line. The string must keep its length, as a conversion through a C string
    // would lose the second text.
    const std::string hint = CyfSaLoadHint(1512.4, 15.2, 5, "2,35", "с");
    const std::size_t nul = hint.find('\0');
    ASSERT_NE(nul, std::string::npos);
    EXPECT_EQ(hint.substr(0, nul),
              "Обороты: 1512 об/мин\r\nУОЗ: 15°\r\nНагрузка: 50%\r\nВремя: 2,35 с");
    // Speed and angle are rounded to whole numbers and class 5 is shown as 50 %. Only the
    // beginning of the second text is compared, so the wording after it may change.
    EXPECT_TRUE(
        hint.substr(nul + 1).starts_with("Rpm = 1512; УОЗ = 15°; L = 50%; T = 2,35. Перейти"))
        << hint.substr(nul + 1);
    // The new view is centred on the point's time, 10. With false it keeps the width of 4 and runs
    // from 8 to 12; with true it is 2 wide and closes in on the point.
    EXPECT_EQ(CyfJumpView(10, true, 4), std::make_pair(9.0, 11.0));
    EXPECT_EQ(CyfJumpView(10, false, 4), std::make_pair(8.0, 12.0));
}

}  // namespace
}  // namespace vx
