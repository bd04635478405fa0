// The analogue detector's own scan against its plain per-sample form: two seekings over
// the same generated record, one with each, must leave their records equal bit for bit
// after every chunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/crank/CpsScan.h"
#include "core/crank/MemManager.h"
#include "core/crank/SeekCps.h"
#include "sim/CrankGenerator.h"
#include "tests/sim/CpsScanReference.h"

namespace vx {
namespace {

// Used for both directions of the conversion and given to the seeking as well, so that codes,
// volts and detector agree on the range.
constexpr double kFullScale = 10;

// One generated signal and how it is prepared. The seeking takes its rate and wheel pattern from
// Config too, so signal and detector cannot disagree on them.
struct ScanCase {
    const char* Name;
    CrankConfig Config;
    double Seconds;
    std::int32_t Rpm;  // the working speed given to the seeking
    bool Raw = false;  // volts as made, not taken through the converter's 12-bit codes
    // Every sample below 0 V becomes a zero, of either sign in turn: the minimum tracker
    // meets runs of equal lowest values whose bits differ, so that which one it keeps shows.
    bool SignedZeroFloor = false;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.Name;
}

// The record as the unit gives it: 12-bit codes of a +-10 V range, so that equal values
// and ties are common.
std::vector<double> Record(const ScanCase& c) {
    std::vector<double> volts = GenerateCrank(c.Config, c.Seconds).Volts;
    if (!c.Raw) {
        const std::vector<std::uint16_t> codes = VoltsToCodes(volts, kFullScale);
        // One code is 20 V / 4096, about 4.9 mV, so noise of 0.001 V mostly vanishes and
        // neighbouring samples come out equal.
        for (std::size_t j = 0; j < codes.size(); ++j) volts[j] = CodeToVolts(codes[j], kFullScale);
    }
    // Done after the trip through the codes, since an integer code has no signed zero and would
    // lose the difference.
    if (c.SignedZeroFloor) {
        for (std::size_t j = 0; j < volts.size(); ++j) {
            if (volts[j] <= 0) volts[j] = j % 2 == 0 ? 0.0 : -0.0;
        }
    }
    return volts;
}

// A fresh record for each run, set up alike from the case, so that the scan passed to SeekCps is
// the one thing in which the runs differ. SeekCpsInit comes first and the settings are laid over
// what it leaves.
std::unique_ptr<TSeekCpsPrm> NewSeeking(const ScanCase& c, std::uint32_t capacity) {
    auto P = std::make_unique<TSeekCpsPrm>();
    SeekCpsInit(*P, capacity);
    P->Rate = c.Config.Rate;
    P->SamplePeriod = 1 / c.Config.Rate;
    P->Pattern = c.Config.Pattern;
    P->FullScale = kFullScale;
    P->Rpm = c.Rpm;
    P->Cylinders = 4;
    P->Precise = true;
    // 262144 samples, half of the smaller buffer capacity the test uses and an eighth of the
    // larger.
    P->Mem.Window = 1 << 18;
    return P;
}

// Comparing doubles with == would let 0.0 pass for -0.0 and would call a NaN different from
// itself; the bit patterns settle both.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// Compares the sizes, then the first count entries; what lies beyond count in a longer list is not
// looked at. The count is taken from one record only, so the caller must have found the counts
// equal before.
template <typename T>
void ExpectSameList(const char* what, const std::vector<T>& a, const std::vector<T>& b,
                    std::int32_t count) {
    // A list handed over to the teeth is emptied while its count stays.
    ASSERT_EQ(a.size(), b.size()) << what;
    // A negative count is raised to 0 first, as the cast would otherwise make it a huge size.
    const std::size_t n = std::min(a.size(), static_cast<std::size_t>(std::max(count, 0)));
    // Compared by their bits; only the first difference is reported.
    std::size_t k = 0;
    if constexpr (std::is_same_v<T, double>) {
        while (k < n && Bits(a[k]) == Bits(b[k])) ++k;
    } else {
        while (k < n && a[k] == b[k]) ++k;
    }
    // The message is built only on a failure, when k is below n, so a[k] and b[k] are in range.
    ASSERT_EQ(k, n) << what << " " << k << ": " << a[k] << " " << b[k];
}

// Everything the scan writes or leads to, doubles compared by their bits.
void ExpectSameRecord(const TSeekCpsPrm& a, const TSeekCpsPrm& b) {
    // Each field goes with its name, so that a failure says which one differs. A field added to
    // the record is compared only once it is entered in one of these tables or checked below.
    const std::vector<std::pair<const char*, std::pair<double, double>>> reals = {
        {"Sum", {a.Sum, b.Sum}},
        {"ShortSum", {a.ShortSum, b.ShortSum}},
        {"LowVal", {a.LowVal, b.LowVal}},
        {"LowConf", {a.LowConf, b.LowConf}},
        {"LowMean", {a.LowMean, b.LowMean}},
        {"LowSum", {a.LowSum, b.LowSum}},
        {"HighVal", {a.HighVal, b.HighVal}},
        {"HighConf", {a.HighConf, b.HighConf}},
        {"HighMean", {a.HighMean, b.HighMean}},
        {"HighSum", {a.HighSum, b.HighSum}},
        {"EdgeThr", {a.EdgeThr, b.EdgeThr}},
        {"StepThr", {a.StepThr, b.StepThr}},
        {"RiseMin", {a.RiseMin, b.RiseMin}},
        {"BandLo", {a.BandLo, b.BandLo}},
        {"BandHi", {a.BandHi, b.BandHi}},
        {"BandTol", {a.BandTol, b.BandTol}},
        {"AmpMax", {a.AmpMax, b.AmpMax}},
    };
    for (const auto& [name, v] : reals) {
        ASSERT_EQ(Bits(v.first), Bits(v.second)) << name << ": " << v.first << " " << v.second;
    }
    // One 64-bit type takes counters, positions and flags alike. These are checked before the
    // lists, whose lengths to compare come from the counts in here.
    const std::vector<std::pair<const char*, std::pair<std::int64_t, std::int64_t>>> ints = {
        {"CurPos", {a.CurPos, b.CurPos}},
        {"KeepPos", {a.KeepPos, b.KeepPos}},
        {"BasePos", {a.BasePos, b.BasePos}},
        {"RingPos", {a.RingPos, b.RingPos}},
        {"LastEdge", {a.LastEdge, b.LastEdge}},
        {"Hold", {a.Hold, b.Hold}},
        {"LowSpeed", {a.LowSpeed, b.LowSpeed}},
        {"SkipTeeth", {a.SkipTeeth, b.SkipTeeth}},
        {"LowPos", {a.LowPos, b.LowPos}},
        {"LowConfPos", {a.LowConfPos, b.LowConfPos}},
        {"LowNotBefore", {a.LowNotBefore, b.LowNotBefore}},
        {"LowCount", {a.LowCount, b.LowCount}},
        {"LowArmed", {a.LowArmed, b.LowArmed}},
        {"LowCode", {a.LowCode, b.LowCode}},
        {"LowClip", {a.LowClip, b.LowClip}},
        {"LowBlank", {a.LowBlank, b.LowBlank}},
        {"HighPos", {a.HighPos, b.HighPos}},
        {"HighConfPos", {a.HighConfPos, b.HighConfPos}},
        {"HighNotBefore", {a.HighNotBefore, b.HighNotBefore}},
        {"HighCount", {a.HighCount, b.HighCount}},
        {"HighArmed", {a.HighArmed, b.HighArmed}},
        {"HighCode", {a.HighCode, b.HighCode}},
        {"HighClip", {a.HighClip, b.HighClip}},
        {"HighBlank", {a.HighBlank, b.HighBlank}},
        {"Polarity", {a.Polarity, b.Polarity}},
        {"FallCount", {a.FallCount, b.FallCount}},
        {"RiseCount", {a.RiseCount, b.RiseCount}},
        {"ToothCount", {a.ToothCount, b.ToothCount}},
        {"TeethPerRev", {a.TeethPerRev, b.TeethPerRev}},
        {"Expected", {a.Expected, b.Expected}},
        {"Lost", {a.Lost, b.Lost}},
        {"Finished", {a.Finished, b.Finished}},
        {"Dropout", {a.Dropout, b.Dropout}},
        {"AmpTooSmall", {a.AmpTooSmall, b.AmpTooSmall}},
        {"SlightClip", {a.SlightClip, b.SlightClip}},
        {"HeavyClip", {a.HeavyClip, b.HeavyClip}},
        {"RangeTooSmall", {a.RangeTooSmall, b.RangeTooSmall}},
        {"GapIrregular", {a.GapIrregular, b.GapIrregular}},
        {"NoPeriod", {a.NoPeriod, b.NoPeriod}},
    };
    for (const auto& [name, v] : ints) {
        ASSERT_EQ(v.first, v.second) << name;
    }
    ExpectSameList("ToothPos", a.ToothPos, b.ToothPos, a.ToothCount);
    ExpectSameList("ToothTime", a.ToothTime, b.ToothTime, a.ToothCount);
    ExpectSameList("FallPos", a.FallPos, b.FallPos, a.FallCount);
    ExpectSameList("RisePos", a.RisePos, b.RisePos, a.RiseCount);
    ExpectSameList("FallTime", a.FallTime, b.FallTime, a.FallCount);
    ExpectSameList("RiseTime", a.RiseTime, b.RiseTime, a.RiseCount);
    ASSERT_EQ(a.Ring.size(), b.Ring.size());
    // The whole ring is compared, not just the slot written last: an old slot is read again later
    // for the tolerance of the band test.
    ExpectSameList("Ring", a.Ring, b.Ring, static_cast<std::int32_t>(a.Ring.size()));
    ASSERT_EQ(a.OddTooth, b.OddTooth);
    ASSERT_EQ(a.OddCount, b.OddCount);
}

class EdgeScan : public testing::TestWithParam<ScanCase> {};

// Feeds the record to the seekings side by side, the first with the plain scan, and
// compares the others with it after every chunk.
void SeekSideBySide(std::span<const double> volts, std::uint32_t capacity, std::size_t chunk,
                    const std::vector<TEdgeScan>& scans, const ScanCase& c) {
    // Entry k belongs to scans[k], and entry 0 is the one the others are measured against.
    std::vector<std::unique_ptr<TSeekCpsPrm>> runs;
    for (std::size_t k = 0; k < scans.size(); ++k) runs.push_back(NewSeeking(c, capacity));
    std::size_t at = 0;
    // The end is taken from the first run alone. Finished is among the compared fields, so a run
    // that ended earlier or later has already failed.
    while (at < volts.size() && !runs[0]->Finished) {
        const std::size_t n = std::min(chunk, volts.size() - at);
        for (std::size_t k = 0; k < runs.size(); ++k) {
            TSeekCpsPrm& P = *runs[k];
            TMemManager* group[] = {&P.Mem};
            // The shift comes before the copy, and Buffer and EndPos are read after it. An
            // overflow must stop the test here, or the copy could write past the buffer.
            MemManagerShift(group, static_cast<std::uint32_t>(n));
            ASSERT_FALSE(P.Mem.Overflow);
            std::copy_n(volts.data() + at, n, P.Buffer + P.EndPos);
            P.EndPos += static_cast<std::int32_t>(n);
            SeekCps(P, scans[k]);
        }
        at += n;
        // Compared only when all runs have had the same chunk. The wrapper is needed because an
        // ASSERT inside the helper leaves just the helper; without it the loop would go on after a
        // difference.
        for (std::size_t k = 1; k < runs.size(); ++k) {
            ASSERT_NO_FATAL_FAILURE(ExpectSameRecord(*runs[k], *runs[0]))
                << "kernel " << k << " after sample " << at;
        }
    }
    // Ending the seeking may still change the record, so the results are compared once more
    // afterwards.
    for (std::size_t k = 0; k < runs.size(); ++k) SeekCpsEnd(*runs[k]);
    for (std::size_t k = 1; k < runs.size(); ++k) {
        ASSERT_NO_FATAL_FAILURE(ExpectSameRecord(*runs[k], *runs[0])) << "kernel " << k;
    }
    // The case reaches the detector and finds teeth.
    EXPECT_GT(runs[0]->ToothCount + runs[0]->FallCount, 10);
}

TEST_P(EdgeScan, AgreesWithThePlainFormBitForBit) {
    const ScanCase& c = GetParam();
    const std::vector<double> record = Record(c);
    // The plain form must stay first, since SeekSideBySide takes entry 0 as the reference.
    std::vector<TEdgeScan> scans = {test::ReferenceScan};
    for (const auto isa :
         {detail::EdgeScanIsa::Plain, detail::EdgeScanIsa::Avx2, detail::EdgeScanIsa::Avx512}) {
        // Instruction sets this machine lacks are left out, so how many scans are compared depends
        // on where the test runs. The number in a failure message is the index in this list.
        if (detail::EdgeScanAvailable(isa)) scans.push_back(detail::EdgeScanOf(isa));
    }
    scans.push_back(nullptr);  // the one chosen at start
    // A small buffer shifts often; odd chunks cut the scan's blocks anywhere.
    for (const std::uint32_t capacity : {1u << 19, 1u << 21}) {
        // A fatal failure returns from SeekSideBySide only, so the remaining combinations of
        // capacity and chunk still run; the trace tells them apart.
        for (const std::size_t chunk : {997, 65536}) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity << " chunk " << chunk);
            SeekSideBySide(record, capacity, chunk, scans, c);
        }
    }
}

// Base configuration of the cases. A profile entry holds seconds, first rpm, last rpm and, if
// given, the ripple: {3.0, 250, 250, 0.08} is three seconds around 250 rpm, swinging by 8 %.
CrankConfig Inductive(const char* pattern, double noise, std::vector<SpeedSegment> profile,
                      double rate = 200000) {
    CrankConfig c;
    c.Rate = rate;
    c.Pattern = pattern;
    c.Sensor = CrankSensor::Inductive;
    c.Amplitude = 3;
    c.Noise = noise;
    c.Profile = std::move(profile);
    return c;
}

// Swings of 12 V cut at 10 V give flat tops and bottoms at the ends of the converter's range, with
// long runs of equal extremes.
ScanCase Clipped() {
    ScanCase c{"ClippedAtTheRange", Inductive("60-2", 0.01, {{3.0, 800, 800}}), 3.0, 800};
    c.Config.Amplitude = 12;
    c.Config.Clip = 10;
    return c;
}

// The signal goes at 3.0 s, in the steady 800 rpm stretch, for 0.1 s: at 1.25 ms per tooth pitch
// that is 80 pitches, more than a whole turn.
ScanCase Dropout() {
    ScanCase c{"DropoutEndsInALoss",
               Inductive("60-2", 0.01, {{1.0, 250, 250, 0.05}, {0.5, 250, 800}, {2.5, 800, 800}}),
               6.0, 800};
    c.Config.DropoutAt = 3.0;
    c.Config.DropoutSeconds = 0.1;
    return c;
}

// At 900 rpm the plain teeth swing by about 0.9 V around 1.5 V, roughly 0.6 to 2.4 V, so they do
// not cross zero. The speed given to the seeking, 800, is deliberately not the signal's own.
ScanCase Offset() {
    ScanCase c{"OffsetAndWeak", Inductive("60-2", 0.02, {{3.0, 900, 900, 0.03}}), 3.0, 800};
    c.Config.Offset = 1.5;
    c.Config.Amplitude = 0.8;
    return c;
}

ScanCase FlooredAtZero() {
    ScanCase c{"FlooredAtSignedZeros", Inductive("60-2", 0.01, {{2.0, 800, 800}}), 2.0, 800};
    c.SignedZeroFloor = true;
    return c;
}

// Takes the inductive settings and changes the sensor only, which turns the smooth swings into
// jumps between two levels.
ScanCase Hall() {
    ScanCase c{"HallSensor", Inductive("60-2", 0.01, {{2.0, 800, 800}}), 2.0, 800};
    c.Config.Sensor = CrankSensor::Hall;
    return c;
}

// The last argument makes the case's name part of the test's name, so a Name must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EdgeScan,
    testing::Values(
        ScanCase{"IdleClean", Inductive("60-2", 0.001, {{2.0, 800, 800}}), 2.0, 800, true},
        ScanCase{"IdleCodes", Inductive("60-2", 0.001, {{2.0, 800, 800}}), 2.0, 800},
        ScanCase{"IdleNoisy", Inductive("60-2", 0.08, {{2.0, 800, 800, 0.02}}), 2.0, 800},
        // Slow: the trackers' low-speed refinement and the sums' blanking are in play.
        ScanCase{"CrankingRipple", Inductive("36-1", 0.01, {{3.0, 250, 250, 0.08}}), 3.0, 250},
        // Noise far from the window's mean blanks the trackers.
        ScanCase{"CrankingNoisy", Inductive("60-2", 0.15, {{3.0, 250, 250, 0.05}}), 3.0, 250},
        ScanCase{"LateStartRevUp",
                 Inductive("60-2", 0.02,
                           {{0.3, 0, 0}, {1.0, 800, 800}, {1.0, 800, 3000}, {1.0, 3000, 3000}}),
                 3.3, 800},
        ScanCase{"ExtraToothWheel", Inductive("60-2+20", 0.01, {{2.0, 1200, 1200}}), 2.0, 1200},
        ScanCase{"CoastDownToRest", Inductive("60-2", 0.01, {{1.0, 800, 800}, {1.5, 800, 0}}), 3.5,
                 800},
        ScanCase{"FastAtOneMegahertz", Inductive("60-2", 0.01, {{0.6, 3000, 3000}}, 1e6), 0.6,
                 3000},
        Clipped(), Dropout(), Offset(), FlooredAtZero(), Hall()),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vx
