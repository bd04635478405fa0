// The signals of the cylinder comparison's types: each generator's planted values read
// back plainly from its samples, and the streamed kinds with --cylinders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"
#include "sim/CompareSignals.h"
#include "sim/EngineKinds.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

// Builds synthetic engine signals with known events, measures them with simple means such as level
// crossings, extremes and sums, and compares the results with the generator's own Planted list.
// Planted is a flat list of fixed-width records whose positions are sample indices; at this rate a
// sample lasts 0.1 ms, so 375 samples are 37.5 ms. Field splits the records into columns,
// Crossings finds the edges, and ExpectPrefix compares the two. The last test goes through the
// command-line parser and the streamed kinds instead, turning codes into volts with the nominal
// calibration.
constexpr double kRate = 10000;

// Indices where the signal first goes below (falling) or back to at least (rising) a level.
std::vector<double> Crossings(const std::vector<double>& s, double level, bool falling) {
    // The index is that of the first sample on the new side, so a rising index less the falling
    // one before it counts the samples below the level: 14, 12, 12, 14 at level 13 falls at 1 and
    // rises at 3, a width of 2.
    std::vector<double> at;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (falling ? s[i] < level && s[i - 1] >= level : s[i] >= level && s[i - 1] < level)
            at.push_back(static_cast<double>(i));
    return at;
}

// Takes one column of the flat records: width 2 and field 1 turn a0, b0, a1, b1 into b0, b1.
std::vector<double> Field(const std::vector<double>& v, std::size_t width, std::size_t field) {
    std::vector<double> out;
    for (std::size_t i = field; i < v.size(); i += width) out.push_back(v[i]);
    return out;
}

// The signal may hold more events than were planted, but not fewer, and an empty plan fails rather
// than passing with nothing compared. The ASSERTs leave only this helper; the calling test goes
// on.
void ExpectPrefix(const std::vector<double>& read, const std::vector<double>& planted,
                  double tolerance) {
    ASSERT_FALSE(planted.empty());
    ASSERT_GE(read.size(), planted.size());
    for (std::size_t k = 0; k < planted.size(); ++k)
        EXPECT_NEAR(read[k], planted[k], tolerance) << k;
}

TEST(CompareSignals, SlotSinesHaveTheirAmplitudes) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpSlotSines(e, CmpSlotSines{}, kRate, 1);
    // Records are pairs of start and amplitude. A slot ends where the next one starts, so the last
    // pair has no end to search up to and is left out.
    for (std::size_t k = 0; k + 1 < r.Planted.size() / 2; ++k) {
        const auto first = static_cast<std::ptrdiff_t>(r.Planted[2 * k]);
        const auto end = static_cast<std::ptrdiff_t>(r.Planted[2 * k + 2]);
        const double top = *std::max_element(r.Signal.begin() + first, r.Signal.begin() + end);
        // The samples need not land on the crest of the sine, hence the small tolerance.
        EXPECT_NEAR(top, r.Planted[2 * k + 1], 1e-3) << k;
    }
    EXPECT_EQ(r.Planted[1], 1);
    EXPECT_EQ(r.Planted[3], 0.8);
}

TEST(CompareSignals, IntakeCrossingsWithALongPeriodAndALowPeak) {
    IntakeVacuum v;
    v.LongPeriod = 5;
    v.LowPeak = 3;
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpIntake(e, v, kRate, 1);
    const auto planted = r.Planted;
    // Rising crossings: the first sample above zero after a non-positive one.
    std::vector<double> read;
    for (std::size_t i = 1; i < r.Signal.size(); ++i)
        if (r.Signal[i] > 0 && r.Signal[i - 1] <= 0) read.push_back(static_cast<double>(i));
    // (A crossing that falls on a sample may read there or one on.)
    ASSERT_GE(read.size(), planted.size() - 1);
    // The last planted crossing may have no sample after it in the record, so it is neither
    // required above nor compared here.
    for (std::size_t k = 0; k + 1 < planted.size(); ++k) EXPECT_NEAR(read[k], planted[k], 1) << k;
    // Period 5 runs from crossing 5 to crossing 6 and is stretched by 1.4, to 525 samples; its
    // neighbour keeps the plain 375.
    EXPECT_NEAR(planted[6] - planted[5], 1.4 * 375, 1);
    EXPECT_NEAR(planted[5] - planted[4], 375, 1);
    // Period 3's peak at half the others'.
    const auto peak = [&](std::size_t k) {
        return *std::max_element(r.Signal.begin() + static_cast<std::ptrdiff_t>(planted[k]),
                                 r.Signal.begin() + static_cast<std::ptrdiff_t>(planted[k + 1]));
    };
    EXPECT_NEAR(peak(3) / peak(2), 0.5, 1e-3);
}

TEST(CompareSignals, InjectorsOpenAndCloseWherePlanted) {
    CmpInjectors p;
    p.Missing = 4;
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, p, kRate, 1);
    // One open injector lowers the signal by its share of the battery voltage, Battery /
    // Cylinders. Half that drop is the level that tells open from closed; with four cylinders it
    // lies an eighth of the battery voltage below rest.
    const double mid = p.Battery - p.Battery / (2 * e.Cylinders);
    const auto opens = Crossings(r.Signal, mid, true), closes = Crossings(r.Signal, mid, false);
    auto plantedOpen = Field(r.Planted, 2, 0), plantedClose = Field(r.Planted, 2, 1);
    // The missing one is planted as a zero-length pulse, one slot after the last closing.
    EXPECT_EQ(plantedOpen[4], plantedClose[4]);
    EXPECT_NEAR(plantedClose[4] - plantedClose[3], e.SlotSeconds() * kRate, 1e-9);
    // A zero-length pulse leaves no crossing in the signal. Its entry has to go from both lists,
    // or the later pulses would be compared with their neighbours.
    plantedOpen.erase(plantedOpen.begin() + 4);
    plantedClose.erase(plantedClose.begin() + 4);
    ExpectPrefix(opens, plantedOpen, 0);
    ExpectPrefix(closes, plantedClose, 0);
    // The lowest sample is one injector's share below the battery, which also shows that no two
    // pulses overlap.
    EXPECT_EQ(*std::min_element(r.Signal.begin(), r.Signal.end()), p.Battery - p.Battery / 4);
}

TEST(CompareSignals, ExhaustPeaksValleysAndTheStop) {
    CmpExhaust p;
    p.Missing = 6;
    p.StopAt = 0.6;
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpExhaust(e, p, kRate, 1);
    // Records have four fields, with the peak's position in field 0 and the valley's in field 2.
    // The positions can fall between samples, so the nearest sample is read.
    const auto peaks = Field(r.Planted, 4, 0), valleys = Field(r.Planted, 4, 2);
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const auto near = [&](double at) {
            return r.Signal[static_cast<std::size_t>(std::llround(at))];
        };
        EXPECT_NEAR(near(peaks[k]), p.Amplitude, 1e-3) << k;
        EXPECT_NEAR(near(valleys[k]), -p.Amplitude, 1e-3) << k;
    }
    // Slot 6 is flat, and so is everything from the stop on.
    const auto flat = [&](double from, double to) {
        return std::all_of(r.Signal.begin() + static_cast<std::ptrdiff_t>(from * kRate),
                           r.Signal.begin() + static_cast<std::ptrdiff_t>(to * kRate),
                           [](double v) { return v == 0; });
    };
    // The margins of 1e-4 s are one sample at kRate and keep the neighbouring slots' edges out of
    // the check.
    EXPECT_TRUE(flat(e.EventTime(6) + 1e-4, e.EventTime(7) - 1e-4));
    EXPECT_TRUE(flat(0.6, 1));
    // Unlike the missing injector, a missing exhaust pulse gets no record at all, so nothing is
    // erased here: 15 slots less one leave 14.
    EXPECT_EQ(peaks.size(), 14u) << "slots 0..14 before the stop but 6";
}

TEST(CompareSignals, StarterDipAndCompressionValleys) {
    CmpStarter p;
    p.HalfDepth = 5;
    p.Missing = 8;
    const CmpSimRecord r = MakeCmpStarter(CmpEngine{}, p, kRate, 4);
    // Both samples lie outside the cranking, one before it and one after, and read the resting
    // voltage exactly.
    EXPECT_EQ(r.Signal[static_cast<std::size_t>(0.4 * kRate)], 12.5);
    EXPECT_EQ(r.Signal[static_cast<std::size_t>(3.2 * kRate)], 12.5);
    // Pairs of position and depth. The missing valley keeps its pair with depth 0, so pair k is
    // still cylinder event k and the loop checks that the signal stays at the cranking level
    // there.
    for (std::size_t k = 0; k < r.Planted.size(); k += 2) {
        const auto at = static_cast<std::size_t>(std::llround(r.Planted[k]));
        EXPECT_NEAR(p.Cranking - r.Signal[at], r.Planted[k + 1], 1e-3) << k / 2;
    }
    EXPECT_EQ(r.Planted[2 * 5 + 1], p.Depth / 2);
    EXPECT_EQ(r.Planted[2 * 8 + 1], 0);
    // At 300 rpm a cycle of two turns takes 0.4 s; four cylinders make that 0.1 s, or 1000
    // samples, between valleys.
    EXPECT_NEAR(r.Planted[2] - r.Planted[0], 0.1 * kRate, 1e-6);  // 300 rpm, 4 cylinders
}

TEST(CompareSignals, RailDipsHaveTheirWidthAndArea) {
    CmpRail p;
    p.Missing = 3;
    const CmpSimRecord r = MakeCmpRail(CmpEngine{}, p, kRate, 1);
    const auto downs = Crossings(r.Signal, p.Pressure - p.Depth / 2, true);
    const auto ups = Crossings(r.Signal, p.Pressure - p.Depth / 2, false);
    std::vector<double> centre, width, area;
    // A dip cut off by the record's end has a fall but no rise, so only complete pairs are
    // measured.
    for (std::size_t k = 0; k < std::min(downs.size(), ups.size()); ++k) {
        // The dip covers samples down to up - 1. With a fall at 100 and a rise at 120 the centre
        // is 109.5 and the width 20.
        centre.push_back((downs[k] + ups[k] - 1) / 2);
        width.push_back(ups[k] - downs[k]);
        double a = 0;
        for (auto i = static_cast<std::size_t>(downs[k]); i < static_cast<std::size_t>(ups[k]); ++i)
            a += p.Pressure - r.Signal[i];
        area.push_back(a);
    }
    // The planted order is centre, area, width. The missing dip has zero area and width and makes
    // no crossings, so its record is erased from the three lists before comparing.
    auto pc = Field(r.Planted, 3, 0), pa = Field(r.Planted, 3, 1), pw = Field(r.Planted, 3, 2);
    EXPECT_EQ(pa[3], 0);
    EXPECT_EQ(pw[3], 0);
    for (auto* v : {&pc, &pa, &pw}) v->erase(v->begin() + 3);
    ExpectPrefix(centre, pc, 0);
    ExpectPrefix(width, pw, 0);
    ExpectPrefix(area, pa, 1e-9);
    EXPECT_EQ(pw[0], 20);
}

TEST(CompareSignals, PrimaryDwellSparkAndBurn) {
    CmpPrimary p;
    p.Missing = 2;
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpPrimary(e, p, kRate, 1);
    const double n = e.Cylinders;
    // The signal sits at the battery level between events, drops during the dwell and rises above
    // it during the burn. Separate levels below and above the battery keep a dwell edge from being
    // taken for a burn edge; each is half of one coil's share, which is why n divides both.
    const auto dwells = Crossings(r.Signal, p.Battery - p.Battery / (2 * n), true);
    const auto sparks = Crossings(r.Signal, p.Battery + p.BurnVolts / (2 * n), false);
    const auto burnEnds = Crossings(r.Signal, p.Battery + p.BurnVolts / (2 * n), true);
    auto pd = Field(r.Planted, 4, 0), ps = Field(r.Planted, 4, 1), pe = Field(r.Planted, 4, 2),
         pv = Field(r.Planted, 4, 3);
    EXPECT_EQ(pv[2], 0);
    // The missing ignition is planted as a dwell of no length, one slot after the previous spark,
    // with no burn voltage.
    EXPECT_EQ(pd[2], ps[2]);
    EXPECT_NEAR(ps[2] - ps[1], e.SlotSeconds() * kRate, 1e-9);
    for (auto* v : {&pd, &ps, &pe, &pv}) v->erase(v->begin() + 2);
    ExpectPrefix(dwells, pd, 0);
    ExpectPrefix(sparks, ps, 0);
    ExpectPrefix(burnEnds, pe, 0);
    // The planted voltage is that of the coil itself, while the signal carries only its share, as
    // the last check shows.
    for (const double v : pv) EXPECT_EQ(v, p.Battery + p.BurnVolts);
    // The probe: one coil's burn over N.
    EXPECT_EQ(*std::max_element(r.Signal.begin(), r.Signal.end()), p.Battery + p.BurnVolts / n);
}

TEST(CompareSignals, MarksRestAt128AndDipFor2Ms) {
    const CmpEngine e;
    std::vector<double> at;
    const auto s = MakeCmpMarks(e, 10000, kRate, &at);
    ASSERT_EQ(at.size(), 7u);  // every 0.15 s from 0.015 s
    for (std::size_t k = 0; k < at.size(); ++k) {
        const auto i = static_cast<std::size_t>(at[k]);
        EXPECT_EQ(s[i - 1], 128);
        EXPECT_EQ(s[i], 40);
        // 2 ms are 20 samples at this rate, so the dip's last sample is i + 19 and the next is
        // back at rest.
        EXPECT_EQ(s[i + 19], 40);
        EXPECT_EQ(s[i + 20], 128);
        EXPECT_NEAR(at[k], (e.FirstEvent - e.MarkLead + 0.15 * k) * kRate, 1) << k;
    }
}

TEST(CompareSignals, StreamKindsParseAndFollowTheCylinders) {
    for (const char* kind : {"injector", "exhaust", "starter", "rail", "primary"}) {
        SCOPED_TRACE(kind);
        ASSERT_NE(FindEngineKind(kind), nullptr);
        // The spaces around the name make this match an entry in the list of kinds, not the word
        // inside other text.
        EXPECT_NE(UnitSimUsage().find("  " + std::string(kind) + " "), std::string::npos);
        // The arguments are string views, so the joined text needs a named string that outlives
        // the parsing.
        const std::string signal = std::string("0=") + kind;
        for (const char* cylinders : {"1", "6", "12"}) {
            UnitSimArgs a;
            std::string error;
            const std::vector<std::string_view> args = {"--signal", signal,  "--cylinders",
                                                        cylinders,  "--rpm", "1200"};
            ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
            EXPECT_EQ(a.Config.Units[0].Engine.Cylinders, std::stoi(cylinders));
            EXPECT_EQ(a.Config.Units[0].Engine.Channels[0], kind);
        }
    }
    for (const char* bad : {"0", "13", "x", ""}) {
        UnitSimArgs a;
        std::string error;
        const std::vector<std::string_view> args = {"--cylinders", bad};
        EXPECT_FALSE(ParseUnitSimArgs(args, a, error)) << bad;
        EXPECT_EQ(error, "--cylinders: 1 to 12");
    }
    EXPECT_NE(UnitSimUsage().find("--cylinders N"), std::string::npos);

    // The starter's compression, of a healthy engine's: the cylinders load the starter less
    // the less air they trap, and with every plug out the battery falls least (the cranking
    // model reads 1.6 V healthy, 0.7 V plugs out).
    const struct {
        // Null leaves the option out, which must give the same fall as 100. The bands meet but do
        // not overlap, so 50 has to land strictly between the healthy engine and the one with its
        // plugs out.
        const char* Value;
        double FallLow, FallHigh;  // V: the battery at rest less its mean while cranking
    } compressions[] = {{nullptr, 1.45, 1.75},
                        {"100", 1.45, 1.75},
                        {"50", 0.8, 1.45},
                        {"none", 0.55, 0.8},
                        {"0", 0.55, 0.8}};
    // Gives the fall in codes, not volts: the resting code at 1 s, before the cranking, less the
    // mean while cranking. The time step equals the scan period, and fabs drops the sign because
    // codes run opposite to voltage.
    const auto fall = [](double compression) {
        EngineKindSetup setup;
        setup.Compression = compression;
        setup.ScanRate = 10000;
        const EngineChannelSignal signal = FindEngineKind("starter")->Make(setup);
        EngineSample at;
        at.Time = 1;
        const double rest = signal(at);
        // The last 1.5 s of the crank, whole cycles at about 320 rpm and more.
        double sum = 0;
        int count = 0;
        for (double t = 3.5; t < 4.9; t += 1e-4) {
            at.Time = t;
            sum += signal(at);
            ++count;
        }
        return std::fabs(rest - sum / count);
    };
    std::uint8_t probeRange = 0;
    GetRangeCode(probeRange, kProbeRangeVolts);
    // A difference of two codes needs only the gain, as the offset cancels.
    const double voltsPerCode = std::fabs(DefaultClbrGain(probeRange, 0));
    for (const auto& c : compressions) {
        SCOPED_TRACE(c.Value == nullptr ? "default" : c.Value);
        UnitSimArgs a;
        std::string error;
        std::vector<std::string_view> args = {"--signal", "0=starter"};
        if (c.Value != nullptr) args.insert(args.end(), {"--compression", c.Value});
        ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
        // The parsed value goes straight into the generator, so the option's conversion is tested
        // along with the signal.
        const double volts = fall(a.Config.Units[0].Engine.Compression) * voltsPerCode;
        EXPECT_GT(volts, c.FallLow);
        EXPECT_LT(volts, c.FallHigh);
    }
    // The value is a whole percentage: 0.2 is refused although it lies between 0 and 100.
    for (const char* bad : {"101", "x", "-5", "0.2"}) {
        UnitSimArgs a;
        std::string error;
        const std::vector<std::string_view> args = {"--compression", bad};
        EXPECT_FALSE(ParseUnitSimArgs(args, a, error)) << bad;
        EXPECT_EQ(error, "--compression: 0 to 100 or none");
    }
    EXPECT_NE(UnitSimUsage().find("--compression P"), std::string::npos);

    // The probe kinds read in volts through the unit's nominal calibration at the 50 V range
    // (the range a recorded preset gives them): the battery level at rest.
    std::uint8_t range = 0;
    GetRangeCode(range, kProbeRangeVolts);
    const auto volts = [range](int channel, double code) {
        return code * DefaultClbrGain(range, channel) + DefaultClbrOffset(range, channel);
    };
    const struct {
        const char* Kind;
        double RestTime;  // s: between two events (or before the starter cranks)
        double Rest;      // V
    } probes[] = {{"injector", 0.02, 14}, {"primary", 0.06, 14}, {"starter", 1.0, 12.6}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.Kind);
        EXPECT_EQ(FindEngineKind(p.Kind)->RangeVolts, kProbeRangeVolts);
        EngineKindSetup setup;
        // The calibration depends on the channel, so this has to be the channel passed to volts
        // below.
        setup.Channel = 3;
        EngineSample s;
        s.Time = p.RestTime;
        // One rpm is 6 degrees a second, so 800 rpm turn 4800 degrees a second and 0.02 s is 96
        // degrees. Angle and time must agree, whichever of them a kind follows.
        s.Angle = p.RestTime * 6 * 800;
        s.Rpm = 800;
        const double code = FindEngineKind(p.Kind)->Make(setup)(s);
        EXPECT_NEAR(volts(3, code), p.Rest, 0.01);
        EXPECT_LT(code, 2048) << "a rising voltage is a falling code";
    }
    // The injector kind over one cycle: as many openings as cylinders.
    for (const int cylinders : {3, 4, 6}) {
        SCOPED_TRACE(cylinders);
        EngineKindSetup setup;
        setup.Cylinders = cylinders;
        const EngineChannelSignal signal = FindEngineKind("injector")->Make(setup);
        int openings = 0;
        bool open = false;
        // 720 degrees are the two turns of one four-stroke cycle. Openings are counted where the
        // voltage goes below 13 V, a volt under rest; a pulse lying across the cycle's ends would
        // count twice.
        for (double angle = 0; angle < 720; angle += 0.25) {
            EngineSample s;
            s.Angle = angle;
            s.Rpm = 800;
            const bool now = volts(0, signal(s)) < 13;
            openings += now && !open ? 1 : 0;
            open = now;
        }
        EXPECT_EQ(openings, cylinders);
    }
}

}  // namespace
}  // namespace vx
