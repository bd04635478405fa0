// Tooth period learning on tooth lists built by hand.

#include "core/crank/CpsPeriod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/crank/MarkCps.h"
#include "core/crank/SeekLfc.h"

namespace vx {
namespace {

constexpr int kNormal = 100;  // samples of a normal tooth interval

// A record at 100 kHz whose working speed makes one revolution of `positions` tooth
// pitches last positions * 100 samples.
void Learning(TSeekCpsPrm& P, int positions, std::uint8_t mode = 2) {
    P.Rate = 100000;
    P.SamplePeriod = 1 / P.Rate;
    P.Rpm = static_cast<int>(60 * P.Rate / (positions * kNormal));
    P.Mode = mode;
    P.MinTooth = 8;
    P.MinInterval = std::numeric_limits<std::int32_t>::max();
    P.MinIntervalLimit = mode == 1 ? 20 : 10;
}

// Intervals of one revolution: `positions` pitches with the gaps (missing teeth) closing
// the turn; a gap of m missing teeth is one interval of m + 1 pitches.
std::vector<int> Revolution(int positions, const std::vector<int>& gaps) {
    std::vector<int> iv;
    const int share = gaps.empty() ? positions : positions / static_cast<int>(gaps.size());
    for (std::size_t g = 0; g < std::max<std::size_t>(gaps.size(), 1); ++g) {
        const int gap = gaps.empty() ? 0 : gaps[g];
        for (int k = 0; k < share - gap - 1; ++k) iv.push_back(kNormal);
        iv.push_back(kNormal * (gap + 1));
    }
    return iv;
}

// Appends teeth one by one as the seeking does, running DetectPeriod after each while
// the period is unknown. Returns the number of teeth appended.
int Feed(TSeekCpsPrm& P, const std::vector<int>& intervals, int revolutions, int first = 1000) {
    int pos = P.ToothCount > 0 ? P.ToothPos[P.ToothCount - 1] : first;
    int added = 0;
    auto add = [&](int a) {
        if (static_cast<int>(P.ToothPos.size()) <= P.ToothCount)
            P.ToothPos.resize(P.ToothCount + 128);
        P.ToothPos[P.ToothCount++] = a;
        ++added;
        if (P.TeethPerRev == 0) DetectPeriod(P);
    };
    if (P.ToothCount == 0) add(pos);
    for (int r = 0; r < revolutions && !P.Finished; ++r)
        for (std::size_t k = 0; k < intervals.size() && !P.Finished; ++k) {
            pos += intervals[k];
            add(pos);
        }
    return added;
}

struct WheelCase {
    const char* Name;
    int Positions;
    std::vector<int> Gaps;
    const char* Pattern;
    int TeethPerRev;
};

class DetectPeriodWheels : public testing::TestWithParam<WheelCase> {};

TEST_P(DetectPeriodWheels, FindsTheTeethPerRevolution) {
    const WheelCase& w = GetParam();
    TSeekCpsPrm P;
    Learning(P, w.Positions);
    P.Pattern = w.Pattern;
    P.Cylinders = 4;
    const std::vector<int> rev = Revolution(w.Positions, w.Gaps);
    Feed(P, rev, 8);
    ASSERT_EQ(P.TeethPerRev, w.TeethPerRev);
    EXPECT_EQ(P.TeethPerCycle, 2 * w.TeethPerRev);
    EXPECT_FALSE(P.NoPeriod);
    EXPECT_FALSE(P.RpmMismatch);
    EXPECT_NEAR(P.MeasuredRpm, P.Rpm, 1);
    // The tables follow the wheel: pitch in sixtieths of a turn, the hold ratio from the
    // normal interval, the ratio to the interval before.
    const int B = P.TeethPerRev;
    for (int j = P.PeriodStart; j < P.PeriodStart + B; ++j) {
        const double iv = P.ToothPos[j + 1] - P.ToothPos[j];
        // The first tooth takes its previous interval one turn later.
        const int k = j == P.PeriodStart ? j + B : j;
        const double prev = P.ToothPos[k] - P.ToothPos[k - 1];
        EXPECT_DOUBLE_EQ(P.Pitch[j % B], iv * 60 / (w.Positions * kNormal)) << j;
        EXPECT_DOUBLE_EQ(P.HoldRatio[j % B], 0.4 * kNormal / iv) << j;
        EXPECT_DOUBLE_EQ(P.NextRatio[j % B], iv / prev) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectPeriodWheels,
    testing::Values(WheelCase{"W60m2", 60, {2}, "", 58},
                    WheelCase{"W60m2Pattern", 60, {2}, "60-2", 58},
                    WheelCase{"W36m1", 36, {1}, "", 35}, WheelCase{"W36m2", 36, {2}, "", 34},
                    WheelCase{"W60m2m2Pattern", 60, {2, 2}, "60-2-2", 56},
                    WheelCase{"W36m2m2m2Pattern", 36, {2, 2, 2}, "36-2-2-2", 30},
                    WheelCase{"W60Pattern", 60, {}, "60", 60},
                    // A pattern that does not match the wheel: the table still finds it.
                    WheelCase{"W60m2WrongPattern", 60, {2}, "36-1", 58}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DetectPeriod, PitchOfA60m2WheelIsOneAndThreeAtTheGap) {
    TSeekCpsPrm P;
    Learning(P, 60);
    Feed(P, Revolution(60, {2}), 6);
    ASSERT_EQ(P.TeethPerRev, 58);
    int gaps = 0;
    for (int j = 0; j < 58; ++j) {
        if (P.Pitch[j] > 2) {
            ++gaps;
            EXPECT_DOUBLE_EQ(P.Pitch[j], 3.0);
            EXPECT_DOUBLE_EQ(P.NextRatio[j], 3.0);
            EXPECT_DOUBLE_EQ(P.NextRatio[(j + 1) % 58], 1.0 / 3);
        } else {
            EXPECT_DOUBLE_EQ(P.Pitch[j], 1.0);
            EXPECT_DOUBLE_EQ(P.HoldRatio[j], 0.4);
        }
    }
    EXPECT_EQ(gaps, 1);
}

// A distorted gap that codes as 5 in every other turn.
std::vector<int> DistortedGaps(int revolutions) {
    std::vector<int> iv;
    for (int r = 0; r < revolutions; ++r) {
        for (int k = 0; k < 57; ++k) iv.push_back(kNormal);
        iv.push_back(r % 2 ? 250 : 300);
    }
    return iv;
}

TEST(DetectPeriod, GapCodedAsFiveIsReadAsSixOnlyForAnalogueSignals) {
    TSeekCpsPrm analogue;
    Learning(analogue, 60, 1);
    Feed(analogue, DistortedGaps(8), 1);
    EXPECT_EQ(analogue.TeethPerRev, 58);

    TSeekCpsPrm digital;
    Learning(digital, 60, 2);
    Feed(digital, DistortedGaps(8), 1);
    EXPECT_EQ(digital.TeethPerRev, 0);
}

TEST(DetectPeriod, GaplessWheelNeedsThePatternOrTheMarks) {
    // No pattern: constant codes are never taken from the table.
    TSeekCpsPrm P;
    Learning(P, 60);
    Feed(P, Revolution(60, {}), 12);
    EXPECT_EQ(P.TeethPerRev, 0);

    // With first-cylinder marks every two turns and a marker speed, the marks count 120
    // teeth per cycle.
    TSeekCpsPrm M;
    Learning(M, 60);
    std::vector<std::int32_t> marks;
    for (int k = 0; k < 10; ++k) marks.push_back(1000 + 350 + k * 120 * kNormal);
    std::int32_t count = static_cast<std::int32_t>(marks.size());
    std::int32_t lfcRpm = M.Rpm;
    M.LfcMarks = &marks;
    M.LfcCount = &count;
    M.LfcRpm = &lfcRpm;
    Feed(M, Revolution(60, {}), 12);
    EXPECT_EQ(M.TeethPerRev, 60);
    EXPECT_TRUE(M.PeriodFromLfc);
    EXPECT_FALSE(M.LfcRpmMismatch);
    EXPECT_FALSE(M.CamSensor);
}

TEST(DetectPeriod, MarkerSpeedFarFromTheGivenOneIsFlagged) {
    TSeekCpsPrm P;
    Learning(P, 60);
    std::int32_t count = 0;
    std::int32_t lfcRpm = P.Rpm * 2;
    std::vector<std::int32_t> marks;
    P.LfcMarks = &marks;
    P.LfcCount = &count;
    P.LfcRpm = &lfcRpm;
    Feed(P, Revolution(60, {}), 6);
    EXPECT_TRUE(P.LfcRpmMismatch);
    EXPECT_EQ(P.TeethPerRev, 0);
}

TEST(DetectPeriod, NoPeriodAfterFiveSecondsOfTeeth) {
    TSeekCpsPrm P;
    Learning(P, 60);
    // 5 s at 100 kHz is 5,000 normal intervals.
    const int added = Feed(P, Revolution(60, {}), 90);
    EXPECT_TRUE(P.NoPeriod);
    EXPECT_TRUE(P.Finished);
    EXPECT_GT(P.ToothPos[P.ToothCount - 1] - P.ToothPos[0], 5 * P.Rate);
    EXPECT_LT(P.ToothPos[P.ToothCount - 1] - P.ToothPos[0], 5 * P.Rate + 2 * kNormal);
    EXPECT_GT(added, 5000);
}

TEST(DetectPeriod, FewerThanSevenTeethInFourTurnsDoNothing) {
    TSeekCpsPrm P;
    Learning(P, 60);
    // One tooth per revolution (6,000 samples) for 10 s.
    Feed(P, {6000}, 170);
    EXPECT_EQ(P.TeethPerRev, 0);
    EXPECT_EQ(P.PeriodStart, 0);
    EXPECT_FALSE(P.NoPeriod);
}

TEST(DetectPeriod, ImplausiblyShortIntervalRestartsTheSearchBehindIt) {
    TSeekCpsPrm P;
    Learning(P, 60);
    std::vector<int> first = Revolution(60, {2});
    first[10] = 3;  // a spike 3 samples after tooth 10
    first[11] = kNormal - 3;
    Feed(P, first, 1);
    Feed(P, Revolution(60, {2}), 6);
    EXPECT_EQ(P.TeethPerRev, 58);
    EXPECT_GE(P.PeriodStart, 11);  // behind the short interval
    EXPECT_FALSE(P.RateTooLow);
}

TEST(DetectPeriod, FewTeethForManyCylinders) {
    for (const auto& [cylinders, few] : {std::pair{8, false}, {12, true}, {14, true}, {6, false}}) {
        TSeekCpsPrm P;
        Learning(P, 36);
        P.Cylinders = cylinders;
        Feed(P, Revolution(36, {1}), 8);
        ASSERT_EQ(P.TeethPerRev, 35);
        EXPECT_EQ(P.FewTeeth, few) << cylinders;  // 70 teeth per cycle
    }
}

TEST(DetectPeriod, ReferenceToothFollowsTheLastIrregularity) {
    TSeekCpsPrm P;
    Learning(P, 60);
    // Slow, irregular cranking teeth first, then the regular wheel.
    Feed(P, {400, 260, 330, 500}, 1);
    const int irregularEnd = P.ToothCount - 1;  // the last irregular tooth
    Feed(P, Revolution(60, {2}), 6);
    ASSERT_EQ(P.TeethPerRev, 58);
    EXPECT_GE(P.RefTooth, irregularEnd);
    EXPECT_LT(P.RefTooth, irregularEnd + 58 / 2 + 2);
    // It sits among regular pitches.
    for (int t : {P.RefTooth - 1, P.RefTooth, P.RefTooth + 1}) {
        const double p = P.Pitch[((t % 58) + 58) % 58];
        EXPECT_GE(p, 0.9);
        EXPECT_LE(p, 1.1);
    }
    EXPECT_EQ(P.MinInterval, kNormal);
}

// ---- Cranking ----

// Tooth intervals (samples at 100 kHz) of a 60-2 wheel turned by the starter of a
// four-cylinder engine: each compression brakes the crank up to its TDC and the expansion
// drives it on, so the speed swings twice a turn between its lowest at TDC and `swing`
// times that half a stroke later, omega = omega0 x (1 - r cos 2(theta - TDC)). The teeth
// stand at their true angles (every 6 degrees, the gap's two missing before tooth 0);
// a tooth comes when the integral of dtheta / omega from the start reaches it.
std::vector<int> Cranking(double rpm, double swing, double seconds) {
    const double rate = 100000;
    const double r = (swing - 1) / (swing + 1);
    const double tdc = 120;  // degrees after tooth 0
    const double pi = std::acos(-1.0);
    const auto dt = [&](double deg) {  // seconds per degree at crank angle deg
        return 1 / (rpm * 6 * (1 - r * std::cos(2 * (deg - tdc) * pi / 180)));
    };
    std::vector<int> iv;
    double t = 0, angle = 0;
    long last = 0;
    while (t < seconds) {
        // The next edge: 6 degrees on, 18 across the gap after tooth 57.
        const double step = std::fmod(angle, 360.0) > 341 ? 18 : 6;
        constexpr int kSteps = 64;  // Simpson's rule over the step
        const double h = step / kSteps;
        double sum = dt(angle) + dt(angle + step);
        for (int k = 1; k < kSteps; ++k) sum += (k % 2 ? 4 : 2) * dt(angle + k * h);
        t += sum * h / 3;
        angle += step;
        const long pos = std::lround(t * rate);
        iv.push_back(static_cast<int>(pos - last));
        last = pos;
    }
    return iv;
}

TEST(DetectPeriod, ASpeedSwingingWithTheCompressionsIsNoWheel) {
    // The idle given is 800 rpm; the starter turns the crank at about 250 rpm.
    struct Case {
        double Swing;  // highest over lowest speed within a stroke
        const char* Pattern;
        int TeethPerRev;  // 0: no period, and after 5 s of teeth NoPeriod
    };
    const Case cases[] = {
        // The ripple of a steady crank (+-5 %): the wheel.
        {1.1, "60-2", 58},
        // Cranking: the intervals swing 2 to 3 times within each stroke. A period learned
        // there would measure the swing as the wheel's pitches.
        {2.0, "60-2", 0},
        {2.5, "60-2", 0},
        {3.0, "60-2", 0},
        {2.5, "", 0},
        {2.5, "36-1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "swing " << c.Swing << " pattern '" << c.Pattern << "'");
        TSeekCpsPrm P;
        Learning(P, 60);
        P.Rpm = 800;
        P.Pattern = c.Pattern;
        P.Cylinders = 4;
        Feed(P, Cranking(250, c.Swing, 6), 1);
        EXPECT_EQ(P.TeethPerRev, c.TeethPerRev);
        EXPECT_EQ(P.NoPeriod, c.TeethPerRev == 0);
        if (c.TeethPerRev != 0) {
            // Learned at a speed four times below the idle given: the speed says so.
            EXPECT_TRUE(P.RpmMismatch);
            EXPECT_NEAR(P.MeasuredRpm, 250, 250 * 0.1);
        }
    }
}

// Tooth intervals (samples at 100 kHz) of a wheel whose tooth edges stand at `angles`
// (degrees within the turn, ascending) turned by an engine of four cylinders: the speed
// swings twice a turn, omega = omega0 x (1 - r cos 2(theta - 120)), lowest at each TDC and
// `swing` times that half a stroke later (1.0: not at all). A tooth comes when the
// integral of dtheta / omega reaches its angle.
std::vector<int> Turned(const std::vector<double>& angles, double rpm, double swing,
                        double seconds) {
    const double rate = 100000;
    const double r = (swing - 1) / (swing + 1);
    const double pi = std::acos(-1.0);
    const auto dt = [&](double deg) {
        return 1 / (rpm * 6 * (1 - r * std::cos(2 * (deg - 120) * pi / 180)));
    };
    std::vector<int> iv;
    double t = 0, angle = angles[0];
    long last = 0;
    for (std::size_t k = 1; t < seconds; ++k) {
        const double turn = 360.0 * static_cast<double>(k / angles.size());
        const double next = angles[k % angles.size()] + turn;
        constexpr int kSteps = 64;  // Simpson's rule over the step
        const double h = (next - angle) / kSteps;
        double sum = dt(angle) + dt(next);
        for (int j = 1; j < kSteps; ++j) sum += (j % 2 ? 4 : 2) * dt(angle + j * h);
        t += sum * h / 3;
        angle = next;
        const long pos = std::lround(t * rate);
        iv.push_back(static_cast<int>(pos - last));
        last = pos;
    }
    return iv;
}

TEST(DetectPeriod, AWheelWithAnExtraToothIsAWheelAtASteadySpeed) {
    // Twelve teeth 30 degrees apart and one 10 degrees after tooth 0: its intervals are 10,
    // 20 and eleven times 30 degrees, the long ones in a run as no gap gives.
    std::vector<double> extra = {0, 10};
    for (int k = 1; k < 12; ++k) extra.push_back(30.0 * k);
    struct Case {
        double Rpm, Swing;
        const char* Pattern;
        int TeethPerRev;  // 0: no period (after 5 s of teeth NoPeriod)
    };
    const Case cases[] = {
        // Steady, with the ripple of the compressions (+-3 %): the wheel, named as its
        // measured pitches name it, or found through the common search without a pattern.
        {800, 1.06, "36-1-2-2-2-2-2-2-2-2-2-2-2", 13},
        {190, 1.06, "36-1-2-2-2-2-2-2-2-2-2-2-2", 13},
        {800, 1.06, "", 13},
        // Without a pattern the search waits for ten windows of teeth, past 5 s at 190 rpm.
        {190, 1.0, "", 0},
        // "12+1" is no pattern of the notation (a TDC tooth may not follow the count): as
        // without one. A pattern of another tooth count is another wheel: refused.
        {800, 1.06, "12+1", 13},
        {800, 1.06, "12-1", 0},
        // Cranking: the intervals swing 2.5 times within each stroke.
        {250, 2.5, "36-1-2-2-2-2-2-2-2-2-2-2-2", 0},
        {250, 2.5, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Rpm << " rpm, swing " << c.Swing << ", pattern '" << c.Pattern << "'");
        TSeekCpsPrm P;
        Learning(P, 60);
        P.Rpm = static_cast<int>(c.Rpm);
        P.Pattern = c.Pattern;
        P.Cylinders = 4;
        Feed(P, Turned(extra, c.Rpm, c.Swing, 8), 1);
        EXPECT_EQ(P.TeethPerRev, c.TeethPerRev);
        EXPECT_EQ(P.NoPeriod, c.TeethPerRev == 0);
        if (c.TeethPerRev != 0) {
            EXPECT_NEAR(P.MeasuredRpm, c.Rpm, c.Rpm * 0.02);
            // The turn's pitches in sixtieths: 10, 20 and 30 degrees.
            std::vector<double> pitch(P.Pitch.begin(), P.Pitch.end());
            std::sort(pitch.begin(), pitch.end());
            EXPECT_NEAR(pitch[0], 60.0 / 36, 0.1);
            EXPECT_NEAR(pitch[1], 120.0 / 36, 0.1);
            EXPECT_NEAR(pitch.back(), 5, 0.2);
        }
    }
}

TEST(DetectPeriod, LongerIntervalsBesideTheGapOfASteadyWheelAreStillAWheel) {
    // A steady 60-2 wheel whose teeth beside the gap stand off their places: longer
    // intervals on either side of it (codes 3, 6, 3) or half pitches (3, 5, 3), one of
    // them across the turn's end.
    struct Case {
        const char* Name;
        int Before, Gap, After;  // the intervals ending the turn and the first of the next
    };
    const Case cases[] = {{"edges off beside the gap", 130, 300, 130},
                          {"half pitches round a 2.5", 150, 250, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> rev = Revolution(60, {2});
        rev[0] = c.After;
        rev[rev.size() - 2] = c.Before;
        rev.back() = c.Gap;
        TSeekCpsPrm P;
        Learning(P, 60);
        P.Pattern = "60-2";
        Feed(P, rev, 8);
        EXPECT_EQ(P.TeethPerRev, 58);
    }
}

// Tooth edges (degrees within the turn) of the wheels the cranking rules were made for.
std::vector<double> EvenTeeth(int positions, int missing) {
    std::vector<double> a;
    for (int k = 0; k < positions - missing; ++k) a.push_back(360.0 * k / positions);
    return a;
}
std::vector<double> ExtraToothWheel() {  // 12+1: 10, 20 and eleven 30 degree intervals
    std::vector<double> a = {0, 10};
    for (int k = 1; k < 12; ++k) a.push_back(30.0 * k);
    return a;
}

enum class Reading { Named, SwingLine, Refused };

TEST(CrankingRules, EachWheelIsNamedGivenTheSwingLineOrRefusedEitherSideOfTheBorders) {
    // A four-cylinder crank turned with the compressions' swing (highest over lowest speed
    // within a stroke), its teeth learned and the wheel measured as the efficacy run does.
    // The rows stand just either side of the numbers that part a steady wheel from the
    // starter's swing:
    // - intervals alike within 1.15 (kAlike): a fine wheel's normal pitches stay in one such
    //   group while the speed swings less than 1.15 / 0.85 = 1.35 times (+-15 %): the period
    //   is learned at 1.33 and refused at 1.38. A coarse wheel's averaged pitches cross it
    //   sooner: the extra-tooth wheel at 190 rpm is named at 1.22 and given the swing line
    //   at 1.25; the 8-1 wheel's turn still has four alike at 1.60, not at 1.63.
    // - the starter's speed, below 500 rpm (kSwingRpm): a wheel whose teeth match the
    //   pattern's count but whose pitches do not, is the swing's at 450 rpm, and a wrong
    //   pattern of a running engine at 550 rpm.
    // The recorded cases beside them: the extra-tooth wheel steady at 190 and 800 rpm, the
    // 8-1 and the gapless wheel while cranking.
    struct Case {
        const char* Name;
        std::vector<double> Teeth;
        double Rpm, Swing;
        const char* Pattern;
        Reading Read;
        const char* Text;     // Named: the measured wheel
        bool Mismatch;        // Named: the pattern differs
        int SteadyTurns = 0;  // turns at a swing of 1.06 before it (a decompressor let go)
    };
    const std::vector<double> w602 = EvenTeeth(60, 2), extra = ExtraToothWheel(),
                              w81 = EvenTeeth(8, 1), w4 = EvenTeeth(4, 0);
    const char* kExtra = "36-1-2-2-2-2-2-2-2-2-2-2-2";
    const Case cases[] = {
        {"60-2 +-14 %", w602, 250, 1.33, "60-2", Reading::Named, "60-2", false},
        {"60-2 +-16 %", w602, 250, 1.38, "60-2", Reading::Refused, "", false},
        {"12+1 steady", extra, 190, 1.06, kExtra, Reading::Named, kExtra, false},
        {"12+1 steady", extra, 800, 1.06, kExtra, Reading::Named, kExtra, false},
        {"12+1 +-10 %", extra, 190, 1.22, kExtra, Reading::Named, kExtra, false},
        {"12+1 +-11 %", extra, 190, 1.25, kExtra, Reading::SwingLine, "", false},
        {"8-1 +-23 %", w81, 250, 1.60, "8-1", Reading::SwingLine, "", false},
        {"8-1 +-24 %", w81, 250, 1.63, "8-1", Reading::Refused, "", false},
        {"8-1 cranking", w81, 250, 2.5, "8-1", Reading::Refused, "", false},
        {"8-1 at a fast starter's speed", w81, 450, 1.5, "8-1", Reading::SwingLine, "", false},
        {"a wrong pattern at a low idle", w602, 550, 1.06, "60-1-1", Reading::Named, "60-2", true},
        {"gapless cranking", w4, 250, 3.0, "4", Reading::SwingLine, "", false},
        {"gapless steady", w4, 250, 1.06, "4", Reading::Named, "4", false},
        // The period learned over steady turns, the wheel measured over the swing after
        // them: the averaged pitches keep the wheel at 1.3 and spread at 1.5.
        {"60-2 after steady turns", w602, 250, 1.3, "60-2", Reading::Named, "60-2", false, 5},
        {"60-2 after steady turns", w602, 250, 1.5, "60-2", Reading::SwingLine, "", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " at " << c.Rpm << " rpm, swing " << c.Swing
                                        << ", pattern '" << c.Pattern << "'");
        TSeekCpsPrm P;
        Learning(P, 60);
        P.Rpm = 800;  // the idle given
        P.Pattern = c.Pattern;
        P.Cylinders = 4;
        std::vector<int> iv = Turned(c.Teeth, c.Rpm, 1.06, 8);
        iv.resize(static_cast<std::size_t>(c.SteadyTurns) * c.Teeth.size());
        const std::vector<int> swung = Turned(c.Teeth, c.Rpm, c.Swing, 8);
        iv.insert(iv.end(), swung.begin(), swung.end());
        Feed(P, iv, 1);
        if (c.Read == Reading::Refused) {
            EXPECT_EQ(P.TeethPerRev, 0);
            EXPECT_TRUE(P.NoPeriod);
            continue;
        }
        ASSERT_EQ(P.TeethPerRev, static_cast<int>(c.Teeth.size()));
        TSeekLfcPrm lfc;
        TMarkCpsPrm M;
        M.Cps = &P;
        M.Lfc = &lfc;
        MarkCps(M);
        if (c.Read == Reading::SwingLine) {
            EXPECT_TRUE(M.GearSwing);
            EXPECT_EQ(M.GearPositions, 0);
            EXPECT_EQ(M.GearText, "");
            EXPECT_FALSE(M.PatternMismatch);
        } else {
            EXPECT_FALSE(M.GearSwing);
            EXPECT_EQ(M.GearText, c.Text);
            EXPECT_EQ(M.PatternMismatch, c.Mismatch);
        }
        MarkCpsFree(M);
    }
}

TEST(DetectPeriod, ACamSensorIsOneWhoseTurnHoldsThreeQuartersOfTheCycleOrMore) {
    // A 60-2 wheel; the first-cylinder pickup gives a mark once per cycle. On the crank a
    // turn holds half the teeth between two marks, on the camshaft all of them. The share
    // between says which, at 0.75: a cam wheel whose pickup misses one spark in every k + 1
    // holds k / (k + 1) of them, a crank wheel whose pickup also takes another lead's spark
    // in e of k cycles (k + e) / 2k. No real signal lies at 0.75 itself; the rows are such
    // mixes either side of it (0.8 and 0.7 over the marks counted when the period is found).
    struct Case {
        const char* Name;
        std::vector<int> Turns;  // turns of the wheel between one mark and the next, repeated
        bool Cam;
    };
    const Case cases[] = {
        {"crank", {2}, false},
        {"camshaft", {1}, true},
        {"camshaft, one spark in five missed: 0.8", {1, 1, 1, 2}, true},
        {"camshaft, one spark in three missed: 0.67", {2, 1}, false},
        {"crank, stray marks in two cycles of five: 0.7", {1, 1, 2, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSeekCpsPrm P;
        Learning(P, 60);
        // A working speed a third of the wheel's: the period is learned over twelve turns,
        // and the marks of the first ten are all counted then.
        P.Rpm /= 3;
        std::vector<std::int32_t> marks;
        for (std::int32_t at = 1000 + 350, k = 0; at <= 1000 + 10 * 60 * kNormal + 350; ++k) {
            marks.push_back(at);
            at += c.Turns[k % c.Turns.size()] * 60 * kNormal;
        }
        std::int32_t count = static_cast<std::int32_t>(marks.size());
        P.LfcMarks = &marks;
        P.LfcCount = &count;
        Feed(P, Revolution(60, {2}), 40);
        ASSERT_EQ(P.TeethPerRev, 58);
        EXPECT_EQ(P.CamSensor, c.Cam);
    }
}

// ---- First-cylinder marks along the teeth ----

void Teeth(TSeekCpsPrm& P, const std::vector<std::int32_t>& positions) {
    P.ToothPos = positions;
    P.ToothCount = static_cast<std::int32_t>(positions.size());
}

struct FindCase {
    std::int32_t A;
    std::int32_t Start;
    std::int32_t Result;
    std::int32_t StartAfter;
};

class FindToothCases : public testing::TestWithParam<FindCase> {};

TEST_P(FindToothCases, GivesTheNearestTooth) {
    TSeekCpsPrm P;
    Teeth(P, {100, 200, 300, 400});
    const FindCase& c = GetParam();
    std::int32_t start = c.Start;
    EXPECT_EQ(FindTooth(P, c.A, start), c.Result);
    EXPECT_EQ(start, c.StartAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, FindToothCases,
                         testing::Values(FindCase{99, 0, -1, 0},   // before the first
                                         FindCase{401, 0, -1, 0},  // after the last
                                         FindCase{100, 0, 0, 0},   // on a tooth
                                         FindCase{140, 0, 0, 0},   // nearer the earlier
                                         FindCase{150, 0, 1, 0},   // a tie: the later
                                         FindCase{390, 1, 3, 2},   // searching on
                                         FindCase{150, 2, -1, 2},  // behind the start
                                         FindCase{400, 2, 3, 2},   // the last tooth
                                         FindCase{400, 3, -1, 3},  // no pair left
                                         FindCase{250, 7, -1, 7},  // start out of range
                                         FindCase{250, -1, -1, -1}));

TEST(CountLfcTeeth, CountsTeethBetweenConsecutiveMarks) {
    std::vector<std::int32_t> pos;
    for (int i = 0; i < 100; ++i) pos.push_back(1000 + 10 * i);
    TSeekCpsPrm P;
    Teeth(P, pos);
    // Marks at teeth 5, 25, 45, a missing one (-p), 85; and one beyond the teeth.
    std::vector<std::int32_t> marks = {1050, 1250, 1450, -1650, 1850, 5000};
    std::int32_t count = 100;  // more than the list holds
    P.LfcMarks = &marks;
    P.LfcCount = &count;
    const TLfcTeeth r = CountLfcTeeth(P, 0);
    EXPECT_EQ(r.Intervals, 2);  // 5-25 and 25-45; pairs with the missing mark are skipped
    EXPECT_EQ(r.Teeth, 40);
    EXPECT_EQ(r.FirstTooth, 5);

    // From a later tooth the earlier marks are not found.
    const TLfcTeeth later = CountLfcTeeth(P, 30);
    EXPECT_EQ(later.Intervals, 0);
    EXPECT_EQ(later.FirstTooth, -1);

    P.LfcMarks = nullptr;
    EXPECT_EQ(CountLfcTeeth(P, 0).Intervals, 0);
}

}  // namespace
}  // namespace vx
