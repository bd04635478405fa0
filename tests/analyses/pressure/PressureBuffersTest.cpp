// The memory the cylinder-pressure analysis keeps between runs: the reused buffer itself,
// and runs of the analysis that give the same results whether their context is fresh or
// kept from a longer record, a failed run or the same record; the rounding its loops use.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analyses/common/ReusedBuffer.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"
#include "sim/EngineKinds.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/pressure/PressureRecordSetup.h"

namespace vx {
namespace {

constexpr std::size_t kPiece = TReusedBuffer::kPiece;

// Pages given back before an array is freed: the whole pages inside the stretch read as
// zeros, every byte of the partial pages at its ends and outside it stays.
TEST(ReusedBuffer, PagesGivenBackInStepsKeepTheBytesAroundThem) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = (16 << 20) + 4 * page;  // more than one step of 8 MiB
    const struct {
        std::size_t Offset, Bytes;
    } cases[] = {
        {0, size}, {page, 9 << 20}, {100, (12 << 20) + 50}, {7, page - 9}, {page / 2, page}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Offset << " + " << c.Bytes);
        void* raw = std::aligned_alloc(page, size);
        ASSERT_NE(raw, nullptr);
        auto* bytes = static_cast<unsigned char*>(raw);
        std::memset(bytes, 0xA5, size);
        ReturnPagesInSteps(bytes + c.Offset, c.Bytes);
        const std::size_t first = (c.Offset + page - 1) / page * page;
        const std::size_t end = (c.Offset + c.Bytes) / page * page;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < size; ++i)
            wrong += bytes[i] != (i >= first && i < end ? 0 : 0xA5);
        EXPECT_EQ(wrong, 0u);
        std::free(raw);
    }
}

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
        test::ReadAsPressure(Sim->Source(), true, Snap, Set);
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
    EXPECT_EQ(kept.PressureCodes, nullptr);
    EXPECT_EQ(kept.CrankCodes, nullptr);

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

// The channels are read from the record a window at a time as the steps go: the run must
// give what it gives with the whole range read at once, bit for bit, whatever the pieces
// (smaller than the teeth's look-ahead, odd, or one), with a crank or without, inverted, and
// over a selection that starts off a packet's edge.
TEST(PressureBuffers, ReadingTheRecordPieceByPieceGivesTheWholeRangesRun) {
    struct TCase {
        const char* Name;
        bool Crank, Inverted, Selection;
        EngineProfile Profile;
    };
    const TCase cases[] = {{"revving, crank", true, false, false, EngineProfile::Cycle},
                           {"idle, crank inverted", true, true, false, EngineProfile::Idle},
                           {"no crank, selection", false, false, true, EngineProfile::Cycle}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEngineRecord r(200000, 6, c.Profile);
        r.Snap.Inverted[2] = c.Inverted;
        if (!c.Crank) r.Set.CrankItem = 0;
        if (c.Selection) {
            r.Snap.SelectionActive = true;
            r.Snap.SelectionStart = 0.4321;
            r.Snap.SelectionEnd = 5.1234;
        }
        // One piece holds the whole range: what reading it at once gave.
        TCpxRun whole;
        whole.Buffers.Piece = std::int64_t{1} << 30;
        const TOutcome expected = Outcome(r, whole);
        ASSERT_TRUE(expected.Valid);
        ASSERT_GT(expected.Cycles, 3);
        EXPECT_EQ(expected.Teeth.empty(), !c.Crank);
        for (const std::int64_t piece :
             {std::int64_t{4099}, std::int64_t{77777}, std::int64_t{1} << 20}) {
            SCOPED_TRACE(piece);
            TCpxRun run;
            run.Buffers.Piece = piece;
            EXPECT_TRUE(Outcome(r, run) == expected);
        }
    }
}

// The memory a run takes does not grow with the record: a record three times as long takes
// the same buffers (its channels never held whole).
TEST(PressureBuffers, TheRunsMemoryDoesNotGrowWithTheRecord) {
    std::size_t held[2] = {0, 0};
    int i = 0;
    for (const double seconds : {6.0, 18.0}) {
        SCOPED_TRACE(seconds);
        const TEngineRecord r(200000, seconds, EngineProfile::Cycle);
        TCpxRun run;
        ASSERT_TRUE(Outcome(r, run).Valid);
        held[i++] = run.Buffers.Pressure.Capacity() + run.Buffers.Crank.Capacity() +
                    run.Buffers.Sync.Capacity();
    }
    EXPECT_EQ(held[1], held[0]);
    EXPECT_LE(held[1], std::size_t{12} << 20);
}

// The run as the window makes it: what the working state's run gives, the window's memory
// lent and given back, and a Stop leaving nothing.
TEST(PressureBuffers, TheWindowsRunGivesTheRunsOutcomeAndHandsTheMemoryBack) {
    const TEngineRecord longer(200000, 6, EngineProfile::Cycle);
    const TEngineRecord shorter(200000, 3, EngineProfile::Idle);
    TCpxRun fresh;
    TCpxResults res;
    TResultList list;
    ASSERT_TRUE(CpxCalc(shorter.Snap, shorter.Set, res, list, fresh));

    TCpxBuffers buffers;
    TProgressSink sink;
    ASSERT_TRUE(RunCpx(longer.Snap, longer.Set, sink, &buffers).Result.CycleCount > 0);
    const std::size_t capacity = buffers.Pressure.Capacity();
    ASSERT_GT(capacity, 0u);
    const TCpxCalcRun run = RunCpx(shorter.Snap, shorter.Set, sink, &buffers);
    EXPECT_EQ(buffers.Pressure.Capacity(), capacity) << "the memory was taken anew";
    EXPECT_FALSE(run.Cancelled);
    EXPECT_EQ(run.Lines.Lines(), list.Lines());
    EXPECT_EQ(run.WheelText, fresh.WheelText);
    EXPECT_EQ(run.Result.CycleCount, res.CycleCount);
    EXPECT_EQ(run.Result.Grid.size(), res.Grid.size());

    std::int64_t clock = 0;
    TProgressSink stop([](std::int64_t, std::int64_t) { return true; },
                       [&clock] { return clock += 100; });
    const TCpxCalcRun stopped = RunCpx(shorter.Snap, shorter.Set, stop, &buffers);
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_TRUE(stopped.Lines.Lines().empty());
    EXPECT_EQ(stopped.Result.CycleCount, 0);
    EXPECT_EQ(buffers.Pressure.Capacity(), capacity);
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

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What the steps up to the grid leave, bit for bit.
struct TStepOutcome {
    std::vector<std::int64_t> Pulses, Marks;
    std::vector<double> Peaks, Teeth, Grid;
    std::int32_t TeethPerRev = 0;
    std::int32_t Cycles = 0;

    bool operator==(const TStepOutcome&) const = default;
};

TStepOutcome RunSteps(TCpxRun& run) {
    TCpxResults res;
    SeekPressurePulses(run);
    SeekCrankTeeth(run);
    CalibrateCrankWheel(run);
    SeekPressureSyncMarks(run);
    BuildDegreeGrid(run, res);
    TStepOutcome o;
    for (const TCpxPulse& p : run.Pulses) {
        o.Pulses.push_back(p.Position);
        o.Peaks.push_back(p.Peak);
    }
    o.Teeth = run.Teeth;
    o.TeethPerRev = run.TeethPerRev;
    o.Marks = run.Marks;
    o.Grid = res.Grid;
    o.Cycles = res.CycleCount;
    return o;
}

// The analysis keeps the pressure and crank channels as codes with each code's value and
// scans the marks piece by piece: every sample's value must be the unpacked value itself,
// and the steps over codes must give what they give over the values and bytes; also with
// the crank inverted, a hundredfold pressure sensor and a selection not on a packet edge.
TEST(PressureBuffers, CodesAndTheirValuesAreTheUnpackedValues) {
    struct TCase {
        const char* Name;
        bool Inverted, Hundredfold, Selection;
    };
    const TCase cases[] = {{"plain", false, false, false},
                           {"inverted crank", true, false, false},
                           {"hundredfold sensor, selection", false, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEngineRecord r(200000, 6, EngineProfile::Cycle);
        r.Snap.Inverted[2] = c.Inverted;
        // A sensor line over 50 of a unit naming neither bar nor kilopascals is read as a
        // hundredfold scale (the trace then need not hold pulses: the values alone are
        // compared).
        if (c.Hundredfold) {
            r.Snap.Sensors[0] = {64.25, -3.5};
            r.Set.PressureUnitText = "ед.";
        }
        if (c.Selection) {
            r.Snap.SelectionActive = true;
            r.Snap.SelectionStart = 0.4321;
            r.Snap.SelectionEnd = 5.1234;
        }
        TCpxRun run;
        TCpxResults res;
        TResultList list;
        const bool valid = CpxCalc(r.Snap, r.Set, res, list, run);
        EXPECT_TRUE(valid || c.Hundredfold);
        ASSERT_EQ(run.Buffers.PressureValue.size(), kCpxCodes);
        ASSERT_EQ(run.Buffers.CrankValue.size(), kCpxCodes);
        ASSERT_TRUE(run.SyncScanned);
        const std::int64_t n = run.N;

        // The values and bytes of the same range, as the unpacking gives them.
        std::array<double, 8> slopes{}, offsets{};
        SensorCoefs(r.Snap, slopes, offsets);
        TUnpackPrm prm;
        const double span = r.Snap.DataMax - r.Snap.DataMin;
        const double samples = static_cast<double>(r.Snap.Header.Samples);
        prm.First = r.Snap.SelectionActive
                        ? RoundHalfEven((r.Snap.SelectionStart - r.Snap.DataMin) * samples / span)
                        : 0;
        prm.End = prm.First + n;
        prm.Wanted[0] = prm.Wanted[2] = prm.Wanted[kSyncChannel] = 1;
        prm.SyncAsBytes = 1;
        prm.Slope = slopes;
        prm.SensorOffset = offsets;
        if (prm.Slope[0] > 50) {
            prm.Slope[0] /= 100;
            prm.SensorOffset[0] /= 100;
        }
        prm.Inverse[2] = c.Inverted ? 1 : 0;
        TUnpackResult values;
        ASSERT_TRUE(Unpack(r.Snap.Source, prm, values));
        ASSERT_EQ(values.Count, n);
        prm.AsCodes = 1;
        std::vector<std::uint16_t> pressure(static_cast<std::size_t>(n)),
            crank(static_cast<std::size_t>(n));
        prm.CodeBuffers[0] = pressure.data();
        prm.CodeBuffers[2] = crank.data();
        TUnpackResult codes;
        ASSERT_TRUE(Unpack(r.Snap.Source, prm, codes));
        const double* pv = run.Buffers.PressureValue.data();
        const double* cv = run.Buffers.CrankValue.data();
        std::int64_t wrong = 0;
        for (std::int64_t k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            wrong += !SameBits(pv[pressure[i]], values.Values[0][i]) ||
                     !SameBits(cv[crank[i]], values.Values[2][i]);
        }
        EXPECT_EQ(wrong, 0);
        if (!valid) continue;

        // The steps over values and bytes, then over codes and marks scanned in odd pieces.
        TCpxRun plain;
        plain.Pressure = values.Values[0].data();
        plain.Crank = values.Values[2].data();
        plain.Sync = values.SyncBytes.data();
        plain.N = n;
        plain.Rate = run.Rate;
        plain.Period = run.Period;
        plain.ClipLevel = run.ClipLevel;
        const TStepOutcome expected = RunSteps(plain);
        ASSERT_GT(expected.Cycles, 3);
        ASSERT_FALSE(expected.Marks.empty());
        ASSERT_GT(expected.Teeth.size(), 100u);

        TCpxRun coded;
        coded.PressureCodes = pressure.data();
        coded.PressureValue = pv;
        coded.CrankCodes = crank.data();
        coded.CrankValue = cv;
        coded.SyncScan.Reset(SyncMinLength(run.Rate));
        const std::int64_t piece = 77777;
        for (std::int64_t a = 0; a < n; a += piece)
            coded.SyncScan.Scan(std::span(values.SyncBytes.data() + a,
                                          static_cast<std::size_t>(std::min(piece, n - a))),
                                a);
        coded.SyncScanned = true;
        coded.N = n;
        coded.Rate = run.Rate;
        coded.Period = run.Period;
        coded.ClipLevel = run.ClipLevel;
        EXPECT_TRUE(RunSteps(coded) == expected);

        // And the run itself found the same.
        EXPECT_EQ(run.Teeth, expected.Teeth);
        EXPECT_EQ(run.Marks, expected.Marks);
        EXPECT_EQ(res.CycleCount, expected.Cycles);
        std::vector<std::int64_t> pulses;
        for (const TCpxPulse& p : run.Pulses) pulses.push_back(p.Position);
        EXPECT_EQ(pulses, expected.Pulses);
    }
}

}  // namespace
}  // namespace vx
