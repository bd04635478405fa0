// The memory the cylinder-pressure analysis keeps between runs: the reused buffer itself,
// and runs of the analysis that give the same results whether their context is fresh or
// kept from a longer record, a failed run or the same record; the rounding its loops use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/ReusedBuffer.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "platform/Format.h"
#include "sim/EngineKinds.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace vx {
namespace {

constexpr std::size_t kPiece = TReusedBuffer::kPiece;

TEST(ReusedBuffer, TakesWholeAlignedPiecesAndKeepsThemWhileLargeEnough) {
    struct TCase {
        std::size_t Bytes;
        std::size_t Capacity;
    };
    const TCase cases[] = {{0, kPiece},
                           {1, kPiece},
                           {kPiece, kPiece},
                           {kPiece + 1, 2 * kPiece},
                           {5 * kPiece - 3, 5 * kPiece}};
    for (const TCase& c : cases) {
        TReusedBuffer b;
        auto* p = static_cast<unsigned char*>(b.Get(c.Bytes));
        ASSERT_NE(p, nullptr) << c.Bytes;
        EXPECT_EQ(b.Capacity(), c.Capacity) << c.Bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kPiece, 0u) << c.Bytes;
        // Every byte of the capacity is writable.
        p[0] = 1;
        p[b.Capacity() - 1] = 2;
    }

    TReusedBuffer b;
    auto* first = b.Get<std::uint32_t>(1000);
    ASSERT_NE(first, nullptr);
    for (std::uint32_t i = 0; i < 1000; ++i) first[i] = i * 7;
    // Smaller and equal requests give the same memory with what the last run left.
    EXPECT_EQ(b.Get<std::uint32_t>(10), first);
    EXPECT_EQ(b.Get(kPiece), static_cast<void*>(first));
    for (std::uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(first[i], i * 7) << i;
    // A larger one grows it.
    ASSERT_NE(b.Get(3 * kPiece), nullptr);
    EXPECT_EQ(b.Capacity(), 3 * kPiece);
}

TEST(ReusedBuffer, MovesOwnershipAndRefusesSizesThatOverflow) {
    TReusedBuffer a;
    void* p = a.Get(100);
    ASSERT_NE(p, nullptr);
    TReusedBuffer b(std::move(a));
    EXPECT_EQ(a.Capacity(), 0u);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(b.Data(), p);
    TReusedBuffer c;
    ASSERT_NE(c.Get(1), nullptr);
    c = std::move(b);
    EXPECT_EQ(c.Data(), p);
    EXPECT_EQ(c.Capacity(), kPiece);
    c.Release();
    EXPECT_EQ(c.Data(), nullptr);
    EXPECT_EQ(c.Capacity(), 0u);

    TReusedBuffer d;
    EXPECT_EQ(d.Get<double>(std::numeric_limits<std::size_t>::max() / 4), nullptr);
    EXPECT_EQ(d.Get(std::numeric_limits<std::size_t>::max()), nullptr);
    EXPECT_EQ(d.Capacity(), 0u);
}

TEST(PressureRound, MatchesRoundHalfEvenEverywhere) {
    const double big = 4503599627370496.0;  // 2^52
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            1.5,
                            2.5,
                            -0.5,
                            -1.5,
                            -2.5,
                            0.49999999999999994,
                            7.5,
                            -7.5,
                            123456.5,
                            -123456.5,
                            449.4999999,
                            1e9 + 0.5,
                            big - 1.5,
                            big - 0.5,
                            -(big - 0.5),
                            big,
                            -big,
                            big * 3,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double v : cases) EXPECT_EQ(CpxRound(v), RoundHalfEven(v)) << v;
}

// A three-channel recorder record of the simulator's engine (pressure, intake pulsation,
// crank sensor, first-cylinder marks), with the snapshot and settings as the window
// gives them.
struct TEngineRecord {
    std::unique_ptr<TSimRecord> Sim = std::make_unique<TSimRecord>();
    TOscSnapshot Snap;
    TCpxSettings Set;

    TEngineRecord(double rate, double seconds, EngineProfile profile) {
        SimUnitConfig unit;
        unit.Engine.Channels[0] = "pressure";
        unit.Engine.Channels[1] = "vacuum";
        unit.Engine.Channels[2] = "crank";
        unit.Engine.Profile = profile;
        std::string error;
        EXPECT_TRUE(MakeEngineRecord(unit, rate, seconds, *Sim, error)) << error;
        Snap.Source = Sim->Source();
        Snap.Header = Snap.Source.Header;
        Snap.SignalMode = kSnapModeRecorder;
        Snap.DataMax = Snap.Header.Samples / Snap.Header.Rate;
        for (int ch = 0; ch < 8; ++ch)
            Snap.ChannelOn[static_cast<std::size_t>(ch)] =
                Snap.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
        Snap.SyncOn = true;
        const double g = Snap.Header.Gain[0], o = Snap.Header.Offset[0];
        Snap.Sensors[0] = {1 / (kPressureCodesPerBar * g), (-o / g - 2048) / kPressureCodesPerBar};
        Snap.SensorLinear[0] = true;
        Set.PressureChannel = 0;
        Set.CrankItem = 3;
        Set.SyncItem = 1;
        Set.PressureUnitText = "бар";
    }
};

// Everything a run leaves for the window and the later steps, bit for bit.
struct TOutcome {
    bool Valid = false;
    std::vector<std::string> Lines;
    std::vector<std::int64_t> Pulses;
    std::vector<double> PulseAngles, Teeth, ToothAngles, MarkAngles, Grid, CycleRpm;
    std::vector<std::int64_t> Marks, CyclePositions;
    std::string Wheel;
    std::int32_t Cycles = 0;
    std::int64_t N = 0;

    bool operator==(const TOutcome&) const = default;
};

TOutcome Outcome(const TEngineRecord& r, TCpxRun& run) {
    TCpxResults res;
    TResultList list;
    TOutcome o;
    o.Valid = CpxCalc(r.Snap, r.Set, res, list, run);
    o.Lines = list.Lines();
    for (const TCpxPulse& p : run.Pulses) {
        o.Pulses.push_back(p.Position);
        o.PulseAngles.push_back(p.Angle);
    }
    o.Teeth = run.Teeth;
    o.ToothAngles = run.ToothAngles;
    o.Marks = run.Marks;
    o.MarkAngles = run.MarkAngles;
    o.Wheel = run.WheelText;
    o.Grid = res.Grid;
    for (const TCpxCycle& c : res.Cycles) {
        o.CyclePositions.push_back(c.Position);
        o.CycleRpm.push_back(c.Rpm);
    }
    o.Cycles = res.CycleCount;
    o.N = run.N;
    // NaN angles compare unequal: mark them as a number that no angle takes.
    for (auto* v : {&o.PulseAngles, &o.MarkAngles, &o.Grid, &o.ToothAngles})
        for (double& x : *v)
            if (std::isnan(x)) x = -1e308;
    return o;
}

TEST(PressureBuffers, KeptMemoryGivesTheResultsOfFreshMemory) {
    const TEngineRecord longer(200000, 6, EngineProfile::Cycle);
    const TEngineRecord shorter(200000, 3, EngineProfile::Idle);

    TCpxRun fresh;
    const TOutcome expected = Outcome(shorter, fresh);
    ASSERT_TRUE(expected.Valid);
    ASSERT_GT(expected.Cycles, 3);
    ASSERT_FALSE(expected.Teeth.empty());
    ASSERT_FALSE(expected.Marks.empty());

    // The same context again: its memory holds the last run's samples already.
    EXPECT_EQ(Outcome(shorter, fresh), expected);

    // A context that served a longer record first: its memory is larger and holds other
    // samples beyond the shorter record's end.
    TCpxRun kept;
    const TOutcome first = Outcome(longer, kept);
    ASSERT_TRUE(first.Valid);
    const std::size_t capacity = kept.Buffers.Pressure.Capacity();
    EXPECT_EQ(Outcome(shorter, kept), expected);
    EXPECT_EQ(kept.Buffers.Pressure.Capacity(), capacity) << "the memory was taken anew";
    // The pointers to it are not left behind after the run.
    EXPECT_EQ(kept.Pressure, nullptr);
    EXPECT_EQ(kept.Crank, nullptr);
    EXPECT_EQ(kept.Sync, nullptr);

    // After a run refused for an unusable sensor line, the next run starts clean.
    TEngineRecord broken(200000, 3, EngineProfile::Idle);
    broken.Snap.Sensors[0].Slope = std::numeric_limits<double>::quiet_NaN();
    TCpxRun restarted;
    ASSERT_TRUE(Outcome(longer, restarted).Valid);
    const TOutcome refused = Outcome(broken, restarted);
    EXPECT_FALSE(refused.Valid);
    EXPECT_TRUE(refused.Pulses.empty());
    EXPECT_EQ(Outcome(shorter, restarted), expected);
}

TEST(PressureBuffers, ASelectionAtTheRecordsEndReadsTheSameFromKeptMemory) {
    TEngineRecord r(200000, 4, EngineProfile::Idle);
    // From 1.3 s to the last sample, then the whole record again.
    r.Snap.SelectionActive = true;
    r.Snap.SelectionStart = 1.3;
    r.Snap.SelectionEnd = r.Snap.DataMax;
    TCpxRun fresh;
    const TOutcome tail = Outcome(r, fresh);
    ASSERT_TRUE(tail.Valid);
    EXPECT_GT(tail.N, 0);
    EXPECT_LT(tail.N, static_cast<std::int64_t>(r.Snap.Header.Samples) * 3 / 4);

    TEngineRecord whole(200000, 4, EngineProfile::Idle);
    TCpxRun kept;
    ASSERT_TRUE(Outcome(whole, kept).Valid);
    EXPECT_EQ(Outcome(r, kept), tail);
}

}  // namespace
}  // namespace vx
