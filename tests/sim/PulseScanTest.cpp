// The marker seeking's pulse scan that steps over quiet stretches against its plain
// per-sample form: two seekings over the same synchronisation bytes in the same chunks,
// one with each scan, must leave their records equal after every chunk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/crank/MemManager.h"
#include "core/crank/SeekLfc.h"
#include "tests/sim/CrankRunHelpers.h"

namespace vx {
namespace {

struct PulseCase {
    const char* Name;
    CrankConfig Config;
    double Seconds;
    int Noise = 0;  // +- this much uniform noise on every byte
    bool OldSync = false;
    bool Marks = true;  // the chain finds marks
};

void PrintTo(const PulseCase& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<std::uint8_t> Bytes(const PulseCase& c) {
    std::vector<std::uint8_t> sync = GenerateCrank(c.Config, c.Seconds).Sync;
    if (sync.empty())  // no pulses: the channel at rest
        sync.assign(static_cast<std::size_t>(c.Seconds * c.Config.Rate), c.Config.MarkerBaseline);
    if (c.Noise > 0) {
        std::mt19937 rng(17);
        std::uniform_int_distribution<int> d(-c.Noise, c.Noise);
        for (std::uint8_t& b : sync) b = static_cast<std::uint8_t>(std::clamp(b + d(rng), 0, 255));
    }
    return sync;
}

std::unique_ptr<TSeekLfcPrm> NewSeeking(const PulseCase& c, std::uint32_t capacity) {
    auto P = std::make_unique<TSeekLfcPrm>();
    SeekLfcInit(*P, capacity);
    P->Rate = c.Config.Rate;
    P->SamplePeriod = 1 / c.Config.Rate;
    P->Rpm = 800;
    P->OldSync = c.OldSync;
    P->Mem.Window = 1 << 16;
    return P;
}

// One chunk as CrankAnalysis hands it over; false when it did not fit.
bool Pass(TSeekLfcPrm& P, const std::uint8_t* bytes, std::uint32_t n, TPulseScan scan) {
    TMemManager* group[] = {&P.Mem};
    MemManagerShift(group, n);
    if (P.Mem.Overflow) return false;
    std::memcpy(P.Buffer + P.EndPos, bytes, n);
    P.EndPos += static_cast<std::int32_t>(n);
    SeekLfc(P, scan);
    return true;
}

void ExpectSameList(const char* what, const std::vector<std::int32_t>& a,
                    const std::vector<std::int32_t>& b) {
    ASSERT_EQ(a.size(), b.size()) << what;
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    ASSERT_TRUE(at.first == a.end())
        << what << " " << (at.first - a.begin()) << ": " << *at.first << " " << *at.second;
}

// Everything the scan writes or leads to.
void ExpectSameRecord(const TSeekLfcPrm& a, const TSeekLfcPrm& b) {
    const std::vector<std::pair<const char*, std::pair<std::int64_t, std::int64_t>>> ints = {
        {"CurPos", {a.CurPos, b.CurPos}},
        {"KeepPos", {a.KeepPos, b.KeepPos}},
        {"EndPos", {a.EndPos, b.EndPos}},
        {"BasePos", {a.BasePos, b.BasePos}},
        {"Started", {a.Started, b.Started}},
        {"Settling", {a.Settling, b.Settling}},
        {"LastBase", {a.LastBase, b.LastBase}},
        {"LongSum", {a.LongSum, b.LongSum}},
        {"SumA", {a.SumA, b.SumA}},
        {"SumB", {a.SumB, b.SumB}},
        {"Polarity", {a.Polarity, b.Polarity}},
        {"NegMin", {a.NegMin, b.NegMin}},
        {"NegZMin", {a.NegZMin, b.NegZMin}},
        {"NegArea", {a.NegArea, b.NegArea}},
        {"NegSlope", {a.NegSlope, b.NegSlope}},
        {"NegPos", {a.NegPos, b.NegPos}},
        {"NegThr", {a.NegThr, b.NegThr}},
        {"NegActive", {a.NegActive, b.NegActive}},
        {"PosMax", {a.PosMax, b.PosMax}},
        {"PosZMax", {a.PosZMax, b.PosZMax}},
        {"PosArea", {a.PosArea, b.PosArea}},
        {"PosSlope", {a.PosSlope, b.PosSlope}},
        {"PosPos", {a.PosPos, b.PosPos}},
        {"PosThr", {a.PosThr, b.PosThr}},
        {"PosActive", {a.PosActive, b.PosActive}},
        {"NegPulseCount", {a.NegPulseCount, b.NegPulseCount}},
        {"PosPulseCount", {a.PosPulseCount, b.PosPulseCount}},
        {"Locked", {a.Locked, b.Locked}},
        {"SearchStart", {a.SearchStart, b.SearchStart}},
        {"ChainLen", {a.ChainLen, b.ChainLen}},
        {"CycleLen", {a.CycleLen, b.CycleLen}},
        {"LockedIdx", {a.LockedIdx, b.LockedIdx}},
        {"MarkBase", {a.MarkBase, b.MarkBase}},
        {"MissRun", {a.MissRun, b.MissRun}},
        {"Extras", {a.Extras, b.Extras}},
        {"Misses", {a.Misses, b.Misses}},
        {"Finished", {a.Finished, b.Finished}},
        {"FalseMarks", {a.FalseMarks, b.FalseMarks}},
        {"Unstable", {a.Unstable, b.Unstable}},
        {"LfcRpm", {a.LfcRpm, b.LfcRpm}},
        {"MarkCount", {a.MarkCount, b.MarkCount}},
    };
    for (const auto& [name, v] : ints) {
        ASSERT_EQ(v.first, v.second) << name;
    }
    ExpectSameList("NegPulsePos", a.NegPulsePos, b.NegPulsePos);
    ExpectSameList("NegPulseArea", a.NegPulseArea, b.NegPulseArea);
    ExpectSameList("NegPulseSlope", a.NegPulseSlope, b.NegPulseSlope);
    ExpectSameList("PosPulsePos", a.PosPulsePos, b.PosPulsePos);
    ExpectSameList("PosPulseArea", a.PosPulseArea, b.PosPulseArea);
    ExpectSameList("PosPulseSlope", a.PosPulseSlope, b.PosPulseSlope);
    ExpectSameList("Marks", a.Marks, b.Marks);
}

CrankConfig Wheel(double rate, std::vector<SpeedSegment> profile) {
    CrankConfig c = test::SyncWheel(rate);
    c.Profile = std::move(profile);
    return c;
}

std::vector<PulseCase> Cases() {
    std::vector<PulseCase> out;
    // Positive pulses at idle, clean and with noise that often crosses the bounds.
    out.push_back({"positive_idle", Wheel(100000, {{100, 800, 800}}), 3.0});
    out.push_back({"positive_noisy", Wheel(100000, {{100, 800, 800}}), 3.0, 40});
    // The same at a faster rate, whose longer short windows take sixteen-sample steps.
    out.push_back({"positive_noisy_fast", Wheel(200000, {{100, 800, 800}}), 3.0, 40});
    // Negative pulses with smaller ones of both signs, through a rev-up and a run-down.
    {
        CrankConfig c = Wheel(200000, {{1, 800, 800}, {1, 800, 3000}, {1, 3000, 900}});
        c.MarkerLevel = 30;
        c.ExtraPulses = {{40, 170, 0.5e-3}, {70, 90, 2e-3}};
        out.push_back({"negative_with_others", c, 3.0, 20});
    }
    // A channel that sits near zero: window sums too small for eight-sample steps.
    {
        CrankConfig c = Wheel(100000, {{100, 800, 800}});
        c.MarkerBaseline = 4;
        c.MarkerLevel = 90;
        out.push_back({"low_level", c, 2.0, 2});
    }
    // Older data: the polarity from the level at the start.
    out.push_back({"old_sync", Wheel(100000, {{100, 1500, 1500}}), 2.0, 6, true, false});
    // Bytes of noise only, and a channel that swings between its extremes.
    {
        CrankConfig c = Wheel(100000, {{100, 800, 800}});
        c.MarkerTooth = -1;
        c.MarkerBaseline = 128;
        out.push_back({"noise_only", c, 2.0, 127, false, false});
    }
    return out;
}

class PulseScan : public ::testing::TestWithParam<PulseCase> {};

TEST_P(PulseScan, LeavesTheRecordAsThePlainScanAfterEveryChunk) {
    const PulseCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = Bytes(c);
    ASSERT_FALSE(bytes.empty());
    const std::uint32_t capacity = 1 << 20;
    auto plain = NewSeeking(c, capacity);
    auto quiet = NewSeeking(c, capacity);
    ASSERT_FALSE(plain->AllocFailed || quiet->AllocFailed);
    // Seeded chunk sizes from a few samples to a large part of the buffer.
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::uint32_t> size(1, 40000);
    std::size_t at = 0, chunks = 0;
    while (at < bytes.size() && !plain->Finished) {
        const auto n = static_cast<std::uint32_t>(
            std::min<std::size_t>(chunks % 7 == 3 ? 5 : size(rng), bytes.size() - at));
        const bool a = Pass(*plain, bytes.data() + at, n, detail::PulseScanOf(false));
        const bool b = Pass(*quiet, bytes.data() + at, n, detail::PulseScanOf(true));
        ASSERT_EQ(a, b);
        if (!a) break;
        ExpectSameRecord(*plain, *quiet);
        if (HasFatalFailure()) {
            ADD_FAILURE() << "after chunk " << chunks << " ending at " << at + n;
            return;
        }
        at += n;
        ++chunks;
    }
    EXPECT_GT(chunks, 10u);
    // The run went somewhere: the detectors started, and with pulses found marks.
    EXPECT_TRUE(plain->Started);
    if (c.Marks) {
        EXPECT_GT(plain->MarkCount, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PulseScan, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vx
