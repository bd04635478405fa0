// The comparison window's view model without a screen: one cycle's parade and cylinder
// strips, the time under an angle, the keep-still fit of the axes, the read-outs, the panel
// layouts, and the ruler's autotune on intake-vacuum signals built here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/cylinder/compare/CmpAutotune.h"
#include "analyses/cylinder/compare/CmpViews.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CompareViews, ControlPanelLayoutFollowsTheWidthAndTheReadout) {
    const struct {
        int Width;
        bool Time;
        int W, C, D, SigType, MarkerWidth, MarkerLeft, Shift, Len, Calc;
    } cases[] = {
        {800, true, 698, 34, 34, 180, 93, 522, 428, 476, 620},
        {800, false, 664, 0, 34, 180, 59, 522, 428, 476, 586},
        {650, true, 648, 18, 0, 146, 77, 488, 394, 442, 570},  // narrow: the marker first
        {650, false, 648, 0, 18, 164, 59, 506, 412, 460, 570},
    };
    for (const auto& c : cases) {
        const TCmpControlLayout l = CmpControlLayout(c.Width, c.Time);
        EXPECT_EQ(l.Width, c.W) << c.Width << c.Time;
        EXPECT_EQ(l.C, c.C) << c.Width << c.Time;
        EXPECT_EQ(l.D, c.D) << c.Width << c.Time;
        EXPECT_EQ(l.SigTypeWidth, c.SigType);
        EXPECT_EQ(l.MarkerWidth, c.MarkerWidth);
        EXPECT_EQ(l.MarkerLeft, c.MarkerLeft);
        EXPECT_EQ(l.SigShiftLeft, c.Shift);
        EXPECT_EQ(l.SigLenLeft, c.Len);
        EXPECT_EQ(l.CalcLeft, c.Calc) << c.Width << c.Time;
    }
    for (int type = 0; type <= 6; ++type) {
        const TCmpTypeLayout t = CmpTypeLayout(type);
        const bool injector = type == 2 || type == 5;
        EXPECT_EQ(t.TriggerWidth, injector ? 91 : 116) << type;
        EXPECT_EQ(t.CylinderTriggerLeft, injector ? 273 : 298) << type;
        EXPECT_EQ(t.InjectorTrigger, injector) << type;
        EXPECT_EQ(t.SigWindow, type == 0) << type;
        EXPECT_EQ(t.SparkAngle, type != 1 && type != 4) << type;
    }
}

// The channel lists grow into the width beyond the panel's whole set width, the signal's
// first, and what stands right of them moves as far.
TEST(CompareViews, ChannelListsGrowIntoTheSpareWidth) {
    const struct {
        int Width;
        bool Time;
        int WantSignal, WantTrigger;
        int Signal, Trigger, W, SigType, Calc;
    } cases[] = {
        {1000, false, 90, 60, 90, 60, 814, 330, 736},  // room for both
        {1000, true, 90, 60, 90, 60, 848, 330, 770},   // the time read-out takes its room first
        {800, false, 90, 60, 90, 44, 798, 314, 720},   // the synchronisation's list gets the rest
        {720, false, 90, 60, 54, 0, 718, 234, 640},    // the signal's list first
        {666, false, 90, 60, 0, 0, 664, 180, 586},     // the whole set width: no room
        {650, true, 90, 60, 0, 0, 648, 146, 570},      // narrower still: the set widths shrink
        {1000, false, -20, 0, 0, 0, 664, 180, 586},    // texts narrower than the set widths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        const TCmpControlLayout l =
            CmpControlLayout(c.Width, c.Time, {c.WantSignal, c.WantTrigger});
        EXPECT_EQ(l.SignalGrowth, c.Signal);
        EXPECT_EQ(l.TriggerGrowth, c.Trigger);
        EXPECT_EQ(l.Width, c.W);
        EXPECT_EQ(l.SigTypeWidth, c.SigType);
        EXPECT_EQ(l.CalcLeft, c.Calc);
        EXPECT_LE(l.Width, c.Width - 2);
        EXPECT_EQ(l.SigLenLeft - l.SigShiftLeft, 48);
    }
}

TEST(CompareViews, PanelsShareTheRowEvenly) {
    const struct {
        int I, N, W, Left, Width;
    } cases[] = {{0, 3, 100, 0, 33},    {1, 3, 100, 33, 34}, {2, 3, 100, 67, 33},
                 {3, 4, 401, 301, 100}, {0, 1, 57, 0, 57},   {0, 0, 100, 0, 0}};
    for (const auto& c : cases) {
        const TCmpPanelRect r = CmpPanelRect(c.I, c.N, c.W);
        EXPECT_EQ(r.Left, c.Left) << c.I << "/" << c.N;
        EXPECT_EQ(r.Width, c.Width) << c.I << "/" << c.N;
    }
}

// Two slots of 360 degrees; the second starts later than the first ends, so the slot an
// angle falls into shows in the time.
TCmpCycle TwoSlots() {
    TCmpCycle c;
    c.AngleStart[0] = 0;
    c.AngleEnd[0] = 360;
    c.TimeStart[0] = 1.0;
    c.TimeEnd[0] = 1.1;
    c.AngleStart[1] = 360;
    c.AngleEnd[1] = 720;
    c.TimeStart[1] = 1.15;
    c.TimeEnd[1] = 1.25;
    c.WindowAngle = -30;
    c.WindowAngleEnd = 150;
    c.WindowTimeStart = 2.0;
    c.WindowTimeEnd = 2.18;
    return c;
}

TEST(CompareViews, TimeAtAngleGoesThroughTheSlotOrTheWindow) {
    const TCmpCycle c = TwoSlots();
    const struct {
        int Mode;
        double X, T;
    } cases[] = {
        {kCmpViewParade, 0, 1.0},      {kCmpViewParade, 180, 1.05},
        {kCmpViewParade, 360, 1.15},  // both slots hold it: the last wins
        {kCmpViewParade, 720, 1.25},   {kCmpViewParade, -0.5, kNaN},
        {kCmpViewParade, 720.5, kNaN}, {kCmpViewRaster, 60, 2.09},
        {kCmpViewOverlay, -30, 2.0},   {kCmpViewOverlay, 150.1, kNaN},
    };
    for (const auto& k : cases) {
        const double t = CmpTimeAtAngle(c, 2, k.Mode, k.X);
        if (std::isnan(k.T)) {
            EXPECT_TRUE(std::isnan(t)) << k.Mode << " " << k.X << " " << t;
        } else {
            EXPECT_NEAR(t, k.T, 1e-12) << k.Mode << " " << k.X;
        }
    }
    // A marker outside every slot reads "-" as the time difference.
    const TCmpMarkerTexts m = CmpMarkerTexts(100, 800, CmpTimeAtAngle(c, 2, 0, 100),
                                             CmpTimeAtAngle(c, 2, 0, 800), true, "D", "с");
    EXPECT_EQ(m.TimeDelta, "-");
    EXPECT_EQ(m.Table[0], "A1=100°");
    EXPECT_EQ(m.Table[1], "A2=800°");
    EXPECT_EQ(m.Table[2], "@DT=-");
    const TCmpMarkerTexts a = CmpMarkerTexts(100, 250, 1.0, 1.0125, false, "D", "с");
    EXPECT_EQ(a.Table[2], "@DA=150°");
    EXPECT_EQ(a.TimeDelta, "12,5 мс") << "FormatSI to thousandths, and the unit";
}

TEST(CompareViews, CursorValuesKeepAboutFourDigitsNeverBelowUnits) {
    const struct {
        double Y;
        const char* Text;
    } cases[] = {{12345.678, "12346"},   {1.23456, "1.235"}, {-123.456, "-123.5"},
                 {0.0123456, "0.01235"}, {0.0005, "0,5 м"},  {kNaN, "-"}};
    for (const auto& c : cases) EXPECT_EQ(CmpCursorValue(c.Y), c.Text) << c.Y;
}

TEST(CompareViews, AxesStayStillForSmallChangesAndFollowLargeOnes) {
    // From the designed range the first cycle always fits.
    const auto first = CmpFitRange({-100, 100}, -50, 50);
    ASSERT_TRUE(first.has_value());
    EXPECT_DOUBLE_EQ(first->Min, -52.5);
    EXPECT_DOUBLE_EQ(first->Max, 52.5);
    // A slightly different next cycle inside the axis keeps it.
    EXPECT_FALSE(CmpFitRange(*first, -49, 51).has_value());
    EXPECT_FALSE(CmpFitRange(*first, -52, 48).has_value());
    // Data past an end move the axis even when the ends would be near.
    EXPECT_TRUE(CmpFitRange(*first, -53, 50).has_value());
    // A large change follows.
    const auto wide = CmpFitRange(*first, -80, 80);
    ASSERT_TRUE(wide.has_value());
    EXPECT_DOUBLE_EQ(wide->Max, 84);
    // An axis of no height is left alone; flat data keep the axis' height around them.
    EXPECT_FALSE(CmpFitRange({5, 5}, 0, 1).has_value());
    const auto flat = CmpFitRange({-1, 1}, 7, 7);
    ASSERT_TRUE(flat.has_value());
    EXPECT_DOUBLE_EQ(flat->Min, 6);
    EXPECT_DOUBLE_EQ(flat->Max, 8);
}

// Four cylinders "1-3-4-2", the cycle starting at firing position 1 (cylinder 3), 100
// samples a slot from sample 1000; each window 40 samples from 10 samples into its slot.
CmpResult FourCylinders() {
    CmpResult r;
    r.Valid = true;
    r.N = 4;
    r.Order = {1, 3, 4, 2};
    r.SyncIndex = 1;
    TCmpCycle c;
    for (int i = 0; i < 4; ++i) {
        const auto k = static_cast<std::size_t>((1 + i) % 4);
        c.SlotStart[k] = 1000 + 100 * i;
        c.SlotEnd[k] = 1100 + 100 * i;
        c.AngleStart[k] = 180.0 * i;
        c.AngleEnd[k] = 180.0 * (i + 1);
        c.WindowStart[k] = 1010 + 100 * i;
        c.WindowEnd[k] = 1050 + 100 * i;
    }
    c.WindowAngle = -20;
    c.WindowAngleEnd = 60;
    c.Speed = 812.4;
    r.Cycles = {c, c};
    return r;
}

TEST(CompareViews, ACycleDrawsTheParadeInCylinderColoursAndEachWindowOnItsOwn) {
    const CmpResult r = FourCylinders();
    const auto range = CmpCycleSamples(r, 1, 5000);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->First, 1000);
    EXPECT_EQ(range->End, 1400);
    EXPECT_EQ(CmpCycleSamples(r, 1, 1200)->End, 1200) << "clamped to the record";
    EXPECT_FALSE(CmpCycleSamples(r, 0, 5000).has_value());
    EXPECT_FALSE(CmpCycleSamples(r, 3, 5000).has_value());
    std::vector<double> values(400);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(1000 + i);
    TCmpCycleFrame f;
    CmpBuildCycleFrame(r, 1, values.data(), 1000, 1400, false, clWhite, f);
    ASSERT_EQ(f.Parade.X.size(), 400u);
    ASSERT_EQ(f.Parade.Colors.size(), 400u);
    // Cylinders 3, 4, 2, 1 in turn: red, blue, green, maroon are cylinders 1..4.
    const int cylinders[] = {3, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const auto at = static_cast<std::size_t>(100 * i);
        EXPECT_DOUBLE_EQ(f.Parade.X[at], 180.0 * i) << i;
        EXPECT_DOUBLE_EQ(f.Parade.X[at + 50], 180.0 * i + 90) << i;
        EXPECT_DOUBLE_EQ(f.Parade.Y[at], 1000.0 + static_cast<double>(at)) << i;
        EXPECT_EQ(f.Parade.Colors[at + 99], CylinderColour(cylinders[i])) << i;
    }
    EXPECT_EQ(CylinderColour(1), TColor(0x0000FF));  // red in BGR
    EXPECT_EQ(CylinderColour(4), TColor(0x000080));  // maroon
    for (int k = 0; k < 4; ++k) {
        const TCmpFrameSeries& s = f.Cylinders[static_cast<std::size_t>(k)];
        ASSERT_EQ(s.X.size(), 40u) << k;
        EXPECT_DOUBLE_EQ(s.X.front(), -20) << k;
        EXPECT_DOUBLE_EQ(s.X[20], 20) << k;
        const int slot = (k + 3) % 4;  // position 1 starts at sample 1000
        EXPECT_DOUBLE_EQ(s.Y.front(), 1010.0 + 100 * slot) << k;
    }
    EXPECT_DOUBLE_EQ(f.Speed, 812.4);
    // Under the average the parade fades 70 % toward the chart colour.
    CmpBuildCycleFrame(r, 1, values.data(), 1000, 1400, true, clWhite, f);
    EXPECT_EQ(f.Parade.Colors[0], BlendColors(CylinderColour(3), clWhite, 70));
    // Part of the cycle unpacked: only those samples, nothing outside them.
    CmpBuildCycleFrame(r, 1, values.data() + 150, 1150, 1250, false, clWhite, f);
    EXPECT_EQ(f.Parade.X.size(), 100u);
    EXPECT_DOUBLE_EQ(f.Parade.X.front(), 270);
    // No cycle, nothing drawn.
    CmpBuildCycleFrame(r, 3, values.data(), 1000, 1400, false, clWhite, f);
    EXPECT_TRUE(f.Parade.X.empty());
    EXPECT_TRUE(f.Cylinders[0].X.empty());
}

// ---------------------------------------------------------------------------------------
// The ruler's autotune

constexpr int kPeriod = 1000;  // samples between intake events
constexpr int kPulse = 300;    // samples above zero after each

// A vacuum-like signal: after each event a positive bump of 4, then a dip down to -2 over
// the rest of the gap; before the first event the dip of a full period.
struct TVacuum {
    std::vector<double> X, Y;
};

TVacuum Vacuum(const std::vector<int>& events, int length) {
    TVacuum v;
    v.X.resize(static_cast<std::size_t>(length));
    v.Y.resize(v.X.size());
    for (int j = 0; j < length; ++j) {
        v.X[static_cast<std::size_t>(j)] = static_cast<double>(j) / length;
        std::size_t e = 0;
        while (e < events.size() && events[e] <= j) ++e;
        const int prev = e == 0 ? events.front() - kPeriod : events[e - 1];
        const int next = e < events.size() ? events[e] : prev + kPeriod;
        const double phase = j - prev;
        v.Y[static_cast<std::size_t>(j)] =
            phase < kPulse
                ? 4 * std::sin(std::numbers::pi * phase / kPulse)
                : -2 * std::sin(std::numbers::pi * (phase - kPulse) / (next - prev - kPulse));
    }
    return v;
}

TCmpAutotuneInput Input(const TVacuum& v) {
    TCmpAutotuneInput in;
    in.X = v.X;
    in.Y = v.Y;
    in.SigMin = -1;  // three spans, as the window sets the ruler over the cycle
    in.SigMax = 2;
    in.Minimum = 0;
    in.Maximum = 720;
    in.N = 4;
    in.Order = {1, 3, 4, 2};
    in.SyncIndex = 1;
    return in;
}

std::vector<int> Events(std::initializer_list<int> periods) {
    std::vector<int> e;
    for (int p : periods) e.push_back(500 + kPeriod * p);
    return e;
}

TEST(CompareAutotune, RegularIntakesTuneTheEndsAndTheTable) {
    const int length = 6500;
    const TVacuum v = Vacuum(Events({0, 1, 2, 3, 4, 5}), length);
    const TCmpAutotuneResult r = RulerAutotuneDR(Input(v));
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.RulerOrder, (std::vector<int>{2, 1, 3, 4})) << "two positions on from the sync";
    ASSERT_EQ(r.Sections.size(), 6u);
    const auto pos = [&](int k) {
        return (static_cast<double>(r.Sections[static_cast<std::size_t>(k)].Start) / length + 1) /
               3;
    };
    EXPECT_EQ(r.Sections[0].Start, 501u);
    EXPECT_DOUBLE_EQ(r.Sections[0].Peak, 4);
    ASSERT_TRUE(r.StartSet && r.EndSet);
    EXPECT_NEAR(r.StartPosition, pos(0), 1e-12);
    EXPECT_NEAR(r.EndPosition, pos(4), 1e-12);
    EXPECT_EQ(r.TableValues, (std::vector<double>{180, 360, 540}));
    ASSERT_EQ(r.TablePositions.size(), 3u);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(r.TablePositions[static_cast<std::size_t>(k - 1)], pos(k), 1e-12);
    EXPECT_TRUE(r.Points.empty()) << "points only when asked for";
}

TEST(CompareAutotune, FailuresAndTheirTexts) {
    const struct {
        const char* Name;
        std::vector<int> Events;
        int Length;
        bool Ok;
        std::string Error;
    } cases[] = {
        {"one rising crossing", Events({0}), 1500, false, CmpAutotuneNoSections()},
        {"a spacing of 2.1 mean spacings", Events({0, 1, 2, 3, 4, 7}), 8500, false,
         CmpAutotuneNotPeriodic()},
        {"a missed intake", Events({0, 1, 2, 4, 5}), 6500, true, ""},
    };
    for (const auto& c : cases) {
        const TCmpAutotuneResult r = RulerAutotuneDR(Input(Vacuum(c.Events, c.Length)));
        EXPECT_EQ(r.Ok, c.Ok) << c.Name;
        EXPECT_EQ(r.Error, c.Error) << c.Name;
    }
    EXPECT_NE(CmpAutotuneNoSections().find(
                  "Не удалось выполнить автоподстройку шкалы и границ линейки.\r\n"
                  "Не найдено характерных участков"),
              std::string::npos);
    // A ruler without a signal range, or no cylinders: refused, not divided by zero.
    const TVacuum v = Vacuum(Events({0, 1, 2, 3}), 4500);
    TCmpAutotuneInput in = Input(v);
    in.SigMax = in.SigMin;
    EXPECT_FALSE(RulerAutotuneDR(in).Ok);
    in = Input(v);
    in.N = 0;
    const TCmpAutotuneResult none = RulerAutotuneDR(in);
    EXPECT_FALSE(none.Ok);
    EXPECT_FALSE(none.Error.empty());
}

TEST(CompareAutotune, AShortSpuriousPulseIsIgnored) {
    TVacuum v = Vacuum(Events({0, 1, 2, 3, 4, 5}), 6500);
    // 60 samples high in the dip after the second event: shorter than the least run.
    for (int j = 1900; j < 1960; ++j) v.Y[static_cast<std::size_t>(j)] = 5;
    const TCmpAutotuneResult r = RulerAutotuneDR(Input(v));
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Sections.size(), 6u);
    EXPECT_EQ(r.Sections[2].Start, 2501u);
}

TEST(CompareAutotune, ReferencePointsAtValleysPeaksAndMinimaOnTheScale) {
    const TVacuum v = Vacuum(Events({0, 1, 2, 3, 4, 5}), 6500);
    TCmpAutotuneInput in = Input(v);
    in.Points = true;
    const TCmpAutotuneResult r = RulerAutotuneDR(in);
    ASSERT_TRUE(r.Ok) << r.Error;
    // The first section: the valley of the dip before it; each section on the scale
    // (0..720: the first five) its bump's top (peak and largest at once) and the bottom of
    // the dip after it. The sixth (900 degrees) gets none.
    std::vector<TCmpAutotunePoint> want{{150, true, false}};
    for (int k = 0; k < 5; ++k) {
        const std::size_t e = static_cast<std::size_t>(500 + kPeriod * k);
        want.push_back({e + 150, true, true});
        want.push_back({e + 650, false, true});
    }
    EXPECT_EQ(r.Points, want);
}

}  // namespace
}  // namespace vx
