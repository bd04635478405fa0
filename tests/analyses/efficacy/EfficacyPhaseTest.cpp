// The phase windows' data and mappings: the per-degree means over stub tooth tables of a
// wheel turning at constant speed (so every degree boundary is a known sample), their
// blocks, passes, restarts and a failed read; the whole analysis over the simulator's
// efficacy and phase channels; the colour map, rows, columns, bands, axis and read-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "analyses/common/Messages.h"
#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "analyses/efficacy/engine/CyfPhaseMap.h"
#include "analyses/efficacy/engine/CyfWorker.h"
#include "sim/EngineKinds.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/efficacy/EfficacyPhaseFixture.h"

namespace vx {
namespace {

using test::OneWindow;
using test::PhaseStub;

TEST(PhaseData, APulseAtThirtyDegreesLandsInDegreeThirtyOfEveryCycle) {
    PhaseStub s(10, 9);  // 3240 degrees: 4 whole cycles from the start at 5
    TCyfPhaseData ph = OneWindow();
    ASSERT_TRUE(s.Build(ph));
    ASSERT_EQ(ph.Cycles, 4);
    EXPECT_DOUBLE_EQ(ph.Start, 5);
    EXPECT_DOUBLE_EQ(ph.NextStart, 5 + 4 * 720);
    ASSERT_EQ(ph.CycleStart.size(), 5u);
    for (std::size_t c = 0; c <= 4; ++c) {
        EXPECT_EQ(ph.CycleStart[c], static_cast<std::int32_t>((5 + 720 * c) * 10)) << c;
        EXPECT_DOUBLE_EQ(ph.CycleTime[c], ph.CycleStart[c] * 1e-5 + 2) << c;
    }
    for (std::int64_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(ph.Value(0, c, 30), 1, 1e-3) << c;
        for (const int k : {0, 29, 31, 400, 719})
            EXPECT_NEAR(ph.Value(0, c, k), 0, 1e-3) << c << " " << k;
    }
    EXPECT_NEAR(ph.Min[0], 0, 1e-3);
    EXPECT_NEAR(ph.Max[0], 1, 1e-3);
    EXPECT_TRUE(std::isnan(ph.Value(0, 4, 30)));
}

TEST(PhaseData, PhaseStartIsTheFirstCylinderOfTheOrderBroughtAboveZero) {
    struct Case {
        int Cylinders, SyncPosition;
        double Ref, Start;
    };
    const Case cases[] = {
        {4, 0, 5, 5},                          // the synchronisation cylinder fires first
        {4, 1, 5, 545},                        // three strokes on
        {4, 1, -100, 440}, {4, 0, -100, 620},  // below 0: a cycle on
        {6, 5, 10, 130},
    };
    for (const Case& c : cases) {
        PhaseStub s(2, 12, c.Ref);
        s.In.Cylinders = c.Cylinders;
        s.In.SyncPosition = c.SyncPosition;
        TCyfPhaseData ph = OneWindow();
        ASSERT_TRUE(s.Build(ph));
        EXPECT_DOUBLE_EQ(ph.Start, c.Start) << c.Cylinders << " " << c.SyncPosition << " " << c.Ref;
    }
}

TEST(PhaseData, AChannelSampledBelowOneSampleADegreeFillsEveryDegree) {
    PhaseStub s(0.25, 9);  // a sample every 4 degrees
    s.Value = [](std::int64_t pos) { return static_cast<double>(pos); };
    TCyfPhaseData ph = OneWindow();
    ASSERT_TRUE(s.Build(ph));
    ASSERT_EQ(ph.Cycles, 4);
    for (std::int64_t c = 0; c < ph.Cycles; ++c)
        for (int k = 0; k < 720; ++k) {
            const double v = ph.Value(0, c, k);
            ASSERT_TRUE(std::isfinite(v)) << c << " " << k;
            // The sample at or just after the degree's boundary.
            const double at = std::nearbyint((5 + 720.0 * static_cast<double>(c) + k) * 0.25);
            ASSERT_NEAR(v, at, 1.0) << c << " " << k;
        }
}

TEST(PhaseData, BlocksAndRandomPassesGiveTheSameArraysAsOneBuild) {
    // 10 samples a degree: 7200 a cycle, 500 cycles over several 2^20-sample blocks.
    PhaseStub whole(10, 1002);
    whole.Value = [](std::int64_t pos) {
        return std::sin(static_cast<double>(pos) * 0.0013) + (pos % 7200 < 40 ? 2.0 : 0.0);
    };
    TCyfPhaseData a = OneWindow();
    ASSERT_TRUE(whole.Build(a));
    ASSERT_EQ(a.Cycles, 500);
    ASSERT_GE(whole.Reads.size(), 4u);
    for (std::size_t r = 0; r < whole.Reads.size(); ++r) {
        const auto [first, end] = whole.Reads[r];
        // Each block ends at a cycle boundary, the first beyond 2^20 samples (or the last).
        EXPECT_EQ((end - 50) % 7200, 0) << r;
        if (r + 1 < whole.Reads.size()) {
            EXPECT_GT(end - first, kPhaseBlockSamples) << r;
            EXPECT_LE(end - first - 7200, kPhaseBlockSamples) << r;
        }
    }

    PhaseStub passes(10, 1002);
    passes.Value = whole.Value;
    TCyfPhaseData b = OneWindow();
    std::mt19937 rng(20261214);
    std::int64_t count = 3;
    while (count < static_cast<std::int64_t>(passes.P.size())) {
        count = std::min<std::int64_t>(count + std::uniform_int_distribution<int>(1, 900)(rng),
                                       static_cast<std::int64_t>(passes.P.size()));
        passes.Cut(count);
        ASSERT_TRUE(passes.Build(b));
    }
    ASSERT_EQ(b.Cycles, a.Cycles);
    EXPECT_EQ(b.CycleStart, a.CycleStart);
    EXPECT_EQ(b.CycleTime, a.CycleTime);
    ASSERT_EQ(b.Values[0].size(), a.Values[0].size());
    for (std::size_t i = 0; i < a.Values[0].size(); ++i)
        ASSERT_NEAR(b.Values[0][i], a.Values[0][i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(b.Min[0], a.Min[0]);
    EXPECT_DOUBLE_EQ(b.Max[0], a.Max[0]);
}

TEST(PhaseData, ARestartedMarkingStartsOverFromCycleZero) {
    PhaseStub s(4, 9);
    TCyfPhaseData ph = OneWindow();
    ASSERT_TRUE(s.Build(ph));
    ASSERT_EQ(ph.Cycles, 4);
    EXPECT_FALSE(ph.Restarted);
    // The marking starts its table over with another reference: everything is rebuilt.
    s.D.Restarted = true;
    s.In.RefAngle = 185;
    ASSERT_TRUE(s.Build(ph));
    EXPECT_TRUE(ph.Restarted);
    EXPECT_DOUBLE_EQ(ph.Start, 185);
    EXPECT_EQ(ph.Cycles, 4);
    PhaseStub fresh(4, 9, 185);
    fresh.Value = s.Value;
    TCyfPhaseData f = OneWindow();
    ASSERT_TRUE(fresh.Build(f));
    EXPECT_EQ(ph.CycleStart, f.CycleStart);
    EXPECT_EQ(ph.Values[0], f.Values[0]);
    // Restarted with nothing processed: nothing to start over.
    TCyfPhaseData empty = OneWindow();
    s.Cut(3);
    ASSERT_TRUE(s.Build(empty));
    EXPECT_FALSE(empty.Restarted);
}

// Means over codes equal the means over the values the codes stand for up to the last
// bits; NaN where those are NaN.
void ExpectSameMeans(const TCyfPhaseData& codes, const TCyfPhaseData& values) {
    ASSERT_EQ(codes.Cycles, values.Cycles);
    EXPECT_EQ(codes.CycleStart, values.CycleStart);
    for (int w = 0; w < values.Count; ++w) {
        const auto wi = static_cast<std::size_t>(w);
        const std::vector<double>& c = codes.Values[wi];
        const std::vector<double>& v = values.Values[wi];
        ASSERT_EQ(c.size(), v.size()) << w;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (std::isnan(v[i])) {
                ASSERT_TRUE(std::isnan(c[i])) << w << " at " << i;
            } else {
                ASSERT_NEAR(c[i], v[i], 1e-12 * std::max(1.0, std::abs(v[i]))) << w << " at " << i;
            }
        }
        EXPECT_NEAR(codes.Min[wi], values.Min[wi], 1e-12 * std::max(1.0, std::abs(values.Min[wi])));
        EXPECT_NEAR(codes.Max[wi], values.Max[wi], 1e-12 * std::max(1.0, std::abs(values.Max[wi])));
    }
}

// The stub's channel built from values and from whole scans of codes (into `codes`), with
// at least `cycles` cycles: the same means.
void BuildBothWays(PhaseStub& s, std::int64_t cycles, TCyfPhaseData& codes) {
    TCyfPhaseData values = OneWindow();
    ASSERT_TRUE(s.Build(values));
    ASSERT_GE(values.Cycles, cycles);
    ASSERT_TRUE(s.BuildFromCodes(codes, kPhasePieceScans));
    ExpectSameMeans(codes, values);
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A block that cannot be read is left for the next pass, which goes on from there; read as
// whole scans of codes, a piece that cannot be read drops its whole block.
TEST(PhaseData, AFailedReadKeepsTheCyclesBeforeIt) {
    struct Case {
        const char* Name;
        bool Codes;
        int FailAt;
        std::size_t Reads;
        std::int64_t AtLeast;
    };
    const Case cases[] = {
        {"values", false, 1, 1, 1},
        {"codes", true, 40, 40, 101},  // the first block takes 33 pieces
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PhaseStub s(10, 1002);
        if (c.Codes) s.UseCodes();
        TCyfPhaseData values = OneWindow();
        ASSERT_TRUE(s.Build(values));
        const auto build = [&](TCyfPhaseData& ph) {
            return c.Codes ? s.BuildFromCodes(ph, kPhasePieceScans) : s.Build(ph);
        };
        s.Reads.clear();
        s.FailAtRead = c.FailAt;
        TCyfPhaseData ph = OneWindow();
        EXPECT_FALSE(build(ph));
        ASSERT_EQ(s.Reads.size(), c.Reads);
        const std::int64_t first = ph.Cycles;
        EXPECT_GE(first, c.AtLeast);
        EXPECT_LT(first, 500);
        EXPECT_EQ(ph.CycleStart.size(), static_cast<std::size_t>(first + 1));
        EXPECT_EQ(ph.Values[0].size(), static_cast<std::size_t>(first * 720));
        // The next pass goes on from there.
        s.FailAtRead = -1;
        ASSERT_TRUE(build(ph));
        EXPECT_EQ(ph.Cycles, 500);
        ExpectSameMeans(ph, values);
    }
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Everything a pass leaves, to the bit.
void ExpectSamePhase(const TCyfPhaseData& a, const TCyfPhaseData& b) {
    EXPECT_EQ(a.Cycles, b.Cycles);
    EXPECT_EQ(a.Restarted, b.Restarted);
    EXPECT_TRUE(SameBits(a.Start, b.Start));
    EXPECT_TRUE(SameBits(a.NextStart, b.NextStart));
    EXPECT_EQ(a.CycleStart, b.CycleStart);
    EXPECT_TRUE(SameBits(a.CycleTime, b.CycleTime));
    for (std::size_t w = 0; w < kCyfPhaseWindows; ++w) {
        EXPECT_TRUE(SameBits(a.Values[w], b.Values[w])) << w;
        EXPECT_TRUE(SameBits(a.Min[w], b.Min[w])) << w;
        EXPECT_TRUE(SameBits(a.Max[w], b.Max[w])) << w;
    }
}

// The blocks shared out between two, three or four threads give what one thread gives,
// pass by pass: over the whole record, a record that ends early (inside a block), a read
// that fails in the middle, and a marking that restarts; from values and from codes.
TEST(PhaseData, SeveralThreadsGiveWhatOneGives) {
    struct Case {
        const char* Name;
        std::int64_t Limit;   // samples the record holds
        std::int64_t FailAt;  // a read reaching this sample fails
        bool Ok;              // the full pass succeeds
    };
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"whole", kNone, kNone, true},
        {"ends early", 456789, kNone, false},
        {"read fails", kNone, 345678, false},
    };
    std::array<TCyfWorker, kCyfThreads - 1> workers;
    std::array<TCyfWorker*, kCyfThreads - 1> workerList{};
    for (std::size_t k = 0; k < workers.size(); ++k) workerList[k] = &workers[k];
    for (const Case& c : cases) {
        for (const bool codes : {false, true})
            for (int threads = 2; threads <= kCyfThreads; ++threads) {
                SCOPED_TRACE(std::string(c.Name) + (codes ? " codes, " : " values, ") +
                             std::to_string(threads) + " threads");
                PhaseStub s(10, 200);  // 100 cycles, 7200 samples each
                s.Limit = c.Limit;
                s.In.Block = 20000;  // three cycles a block
                s.In.Piece = 5000;
                if (codes) s.UseCodes();
                // Readers that keep nothing between calls but their own buffers.
                const auto scans = [&s, &c](std::vector<std::uint16_t>& buf) {
                    return [&s, &c, &buf](std::int64_t first, std::int64_t end, TPhaseScans& out) {
                        if (first <= c.FailAt && c.FailAt < end) return false;
                        buf.clear();
                        for (std::int64_t i = first; i < std::min(end, s.Limit); ++i) {
                            buf.push_back(0xABC);
                            buf.push_back(PhaseStub::Code(i));
                        }
                        out.Codes = buf.data();
                        out.Count = static_cast<std::int64_t>(buf.size() / 2);
                        return true;
                    };
                };
                std::array<std::vector<std::uint16_t>, kCyfThreads> bufs;
                TPhaseCodeReader rd;
                rd.Stride = 2;
                rd.Position.fill(1);
                rd.Gain.fill(s.Gain);
                rd.Offset.fill(s.Offset);
                rd.Read = scans(bufs[0]);
                const TPhaseReader values = [&s, &c](std::int64_t first, std::int64_t end,
                                                     std::span<const int> ch,
                                                     std::vector<std::vector<double>>& out) {
                    if (first <= c.FailAt && c.FailAt < end) return false;
                    out.assign(ch.size(), {});
                    for (auto& o : out)
                        for (std::int64_t i = first; i < std::min(end, s.Limit); ++i)
                            o.push_back(s.Value(i));
                    return first < s.Limit;
                };
                const auto build = [&](TCyfPhaseData& ph, bool two) {
                    TPhaseBuildIn in = s.In;
                    TPhaseCodeReader r = rd;
                    if (two) {
                        in.Workers = std::span<TCyfWorker* const>(workerList)
                                         .first(static_cast<std::size_t>(threads - 1));
                        r.ReadAside = [&scans, &bufs](int lane, std::int64_t first,
                                                      std::int64_t end, TPhaseScans& out) {
                            return scans(bufs[static_cast<std::size_t>(lane)])(first, end, out);
                        };
                    }
                    return codes ? BuildPhaseData(ph, in, s.D, r)
                                 : BuildPhaseData(ph, in, s.D, values);
                };
                TCyfPhaseData one = OneWindow(), two = OneWindow();
                // A first pass over part of the tables, the rest, and a restarted marking.
                s.Cut(100);
                ASSERT_EQ(build(one, false), build(two, true));
                ExpectSamePhase(one, two);
                s.Cut(static_cast<std::int64_t>(s.P.size()));
                const bool ok = build(one, false);
                EXPECT_EQ(ok, c.Ok);
                EXPECT_EQ(build(two, true), ok);
                ExpectSamePhase(one, two);
                EXPECT_GT(one.Cycles, 10);
                if (!c.Ok) {
                    EXPECT_LT(one.Cycles, 99);
                    EXPECT_EQ(one.Values[0].size(), static_cast<std::size_t>(one.Cycles * 720));
                }
                s.D.Restarted = true;
                s.In.RefAngle = 185;
                ASSERT_EQ(build(one, false), build(two, true));
                EXPECT_TRUE(two.Restarted);
                ExpectSamePhase(one, two);
            }
    }
}

TEST(PhaseData, MeansOverWholeScansOfCodesAreTheMeansOverTheirValuesInEveryPiece) {
    struct Case {
        const char* Name;
        double PerDegree;
        int Revs;
        std::int64_t Limit;
    };
    constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"ten samples a degree", 10, 9, kAll},
        {"fewer samples than degrees", 0.4, 9, kAll},
        {"three blocks", 200, 33, kAll},
        {"the record ends inside a cycle", 10, 9, 15001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PhaseStub s(c.PerDegree, c.Revs);
        s.UseCodes();
        s.Limit = c.Limit;
        TCyfPhaseData whole = OneWindow();
        ASSERT_NO_FATAL_FAILURE(BuildBothWays(s, 4, whole));
        for (const std::int64_t piece : {1, 7, 1000}) {
            TCyfPhaseData ph = OneWindow();
            ASSERT_TRUE(s.BuildFromCodes(ph, piece)) << piece;
            EXPECT_EQ(ph.Cycles, whole.Cycles) << piece;
            EXPECT_TRUE(SameBits(ph.Values[0], whole.Values[0])) << piece;
        }
    }
}

// Every scan length the unit gives (one to eight positions), the channel first or last in
// its scan: the sums over a degree's scans take its own position's codes only, also where
// a degree is a few scans long and where it is longer than the sums take at once.
TEST(PhaseData, MeansOverCodesTakeTheirOwnPositionAtEveryScanLength) {
    struct Case {
        const char* Name;
        double PerDegree;
    };
    const Case cases[] = {
        {"one scan a degree", 1}, {"three scans a degree", 3}, {"forty scans a degree", 40}};
    for (const Case& c : cases)
        for (int stride = 1; stride <= 8; ++stride)
            for (const int position : {0, stride - 1}) {
                SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(stride) +
                             " positions, at " + std::to_string(position));
                PhaseStub s(c.PerDegree, 5);
                s.UseCodes();
                s.Stride = stride;
                s.Position = position;
                TCyfPhaseData codes = OneWindow();
                ASSERT_NO_FATAL_FAILURE(BuildBothWays(s, 2, codes));
            }
}

// A Calc's input on a record of the simulator with the given channels on: four cylinders
// 1-3-4-2, idle at 800 rpm, a 60-2 wheel.
void SimInput(TCyfCalcInput& in, const TSimRecord& rec, std::initializer_list<int> on) {
    TOscSnapshot& s = in.Snapshot;
    s.Source = rec.Source();
    s.Header = s.Source.Header;
    s.SignalMode = TSignalMode::Recorder;
    for (const int ch : on) s.ChannelOn[static_cast<std::size_t>(ch)] = true;
    s.SyncOn = s.Header.SyncBytes > 0;
    s.DataMax = s.Header.Samples / s.Header.Rate;
    s.ViewMax = s.DataMax;
    in.Panel.Cylinders = 4;
    in.Panel.Order = {1, 3, 4, 2};
    in.Panel.IdleRpm = 800;
    in.Panel.Pattern = "60-2";
    in.Panel.SparkAngle = 10;
}

// The simulator's engine at 800 rpm: efficacy on channel 1, phase on the given channels
// (0-based).
bool PhaseRecord(std::initializer_list<int> phase, double rate, double seconds, TSimRecord& rec,
                 std::string& error) {
    SimUnitConfig unit;
    unit.Engine.Channels[0] = "efficacy";
    for (const int ch : phase) unit.Engine.Channels[static_cast<std::size_t>(ch)] = "phase";
    unit.Engine.Rpm = 800;
    return MakeEngineRecord(unit, rate, seconds, rec, error);
}

// The analysis over the simulator: efficacy on channel 1, phase on channel 2, 800 rpm.
TEST(PhaseData, TheAnalysisFillsThePhaseChannelFromTheSimulator) {
    SimUnitConfig unit;
    unit.Engine.Channels[0] = "efficacy";
    unit.Engine.Channels[1] = "phase";
    unit.Engine.Rpm = 800;
    TSimRecord rec;
    std::string error;
    const double rate = 100000, seconds = 3;
    ASSERT_TRUE(MakeEngineRecord(unit, rate, seconds, rec, error)) << error;

    TResultList list;
    TCyfEngine e(list);
    const TCyfPhaseData& ph = e.Phase();
    TCyfCalcInput& in = e.Input;
    SimInput(in, rec, {0, 1});
    in.Panel.PhaseCount = 1;
    in.Panel.PhaseChannels[0] = 1;
    in.PhaseBoxes[0] = 2;
    TProgressSink none;
    e.Run(e.Input, none);
    ASSERT_GE(ph.Cycles, 10);
    EXPECT_FALSE(list.HasError());
    // The channel rests at 0 V; the unit's calibration decides the sign of the excursions.
    // The pulse (5 degrees wide, centred on degree 30) has its centre of mass there.
    int pulses = 0;
    double first = 0;
    for (std::int64_t c = 0; c < ph.Cycles; ++c) {
        double sum = 0, moment = 0;
        for (int k = 15; k < 50; ++k) {
            const double v = std::abs(ph.Value(0, c, k) - ph.Value(0, c, 90));
            sum += v;
            moment += v * (k + 0.5);
        }
        const double centre = moment / sum;
        // The phase start is the analysis' TDC, which the simulated marks place within a
        // degree or two of the generator's; the same in every cycle.
        if (c == 0) first = centre;
        pulses +=
            std::abs(centre - (kPhasePulseAngle + 0.5)) < 1.5 && std::abs(centre - first) < 0.2;
        // The humps at each TDC stand out from the rest.
        for (const int tdc : {0, 180, 360, 540})
            EXPECT_GT(std::abs(ph.Value(0, c, tdc)), std::abs(ph.Value(0, c, tdc + 90)) + 0.05)
                << c;
    }
    EXPECT_EQ(pulses, ph.Cycles);
    // One cycle at 800 rpm lasts 0.15 s.
    EXPECT_NEAR(ph.CycleTime[1] - ph.CycleTime[0], 0.15, 0.002);
}

// The engine takes the means over whole scans of the record's codes: on three scanned
// channels (so scans begin inside pairs and cross packets) with windows on the crank
// channel, the phase channel twice, an inverted channel and one the record does not scan,
// they are the means over the channels' values as ReadChannels gives them, and the same to
// the bit in small pieces and blocks.
TEST(PhaseData, TheEnginesMeansOverCodesAreTheMeansOverItsChannelsValues) {
    TSimRecord rec;
    std::string error;
    ASSERT_TRUE(PhaseRecord({1, 3}, 100000, 2, rec, error)) << error;
    ASSERT_EQ(rec.Source().Header.ScanCount, 3);

    TResultList list;
    TCyfPhaseData byValues, inPieces;
    TCyfEngine e(list);
    const TCyfPhaseData& byEngine = e.Phase();
    // The offline analysis builds its phase data in its final pass: the other readers take
    // that pass's tables after it, before the summary lets the crank chain go.
    const auto others = [&] {
        TPhaseBuildIn in;
        in.Cylinders = e.Prm.Panel.Cylinders;
        in.SyncPosition = e.Prm.Panel.TriggerPos;
        in.RefAngle = e.Prm.RefAngle;
        const TCyfPassData d = e.PassData(false);
        const TPhaseReader values = [&e](std::int64_t first, std::int64_t end,
                                         std::span<const int> ch,
                                         std::vector<std::vector<double>>& out) {
            return e.ReadChannels(first, end, ch, out);
        };
        ASSERT_TRUE(BuildPhaseData(byValues, in, d, values));
        TPhaseCodeReader codes;
        codes.Stride = e.ScanStride();
        for (std::size_t w = 0; w < kCyfPhaseWindows; ++w)
            e.ScanLine(inPieces.Channel[w], codes.Position[w], codes.Gain[w], codes.Offset[w]);
        codes.Read = [&e](std::int64_t first, std::int64_t end, TPhaseScans& out) {
            return e.ReadScans(first, end, out.Codes, out.Count);
        };
        in.Block = 30000;
        in.Piece = 333;
        ASSERT_TRUE(BuildPhaseData(inPieces, in, d, codes));
    };
    TCyfCalcInput& in = e.Input;
    SimInput(in, rec, {0, 1, 3});
    in.Snapshot.Inverted[3] = true;
    in.Panel.PhaseCount = 5;
    in.Panel.PhaseChannels = {1, 3, 0, 1, 6, 0};
    ASSERT_TRUE(e.PrepareCalc(true));
    for (TCyfPhaseData* ph : {&byValues, &inPieces}) PreparePhaseData(*ph, e.Prm.Panel);
    TProgressSink none;
    e.CalcRecord(none);
    others();
    e.FinishAnalysis();
    EXPECT_FALSE(list.HasError());
    ASSERT_GE(byEngine.Cycles, 8);
    ExpectSameMeans(byEngine, byValues);
    for (std::size_t w = 0; w < 5; ++w)
        EXPECT_TRUE(SameBits(inPieces.Values[w], byEngine.Values[w])) << w;
    // The inverted channel reads the other phase channel's excursions upside down; the
    // channel not scanned reads 0 V.
    EXPECT_NEAR(byEngine.Max[1], -byEngine.Min[0], 0.05 * (byEngine.Max[0] - byEngine.Min[0]));
    EXPECT_TRUE(SameBits(byEngine.Values[3], byEngine.Values[0]));
    EXPECT_EQ(byEngine.Min[4], 0);
    EXPECT_EQ(byEngine.Max[4], 0);
}

// A copy of the record's file in a file of its own holding its first `bytes` of packets
// (all of them when negative), or -1.
int CopyRecordFile(const TSignalSource& src, std::int64_t bytes) {
    const int fd = static_cast<int>(::syscall(SYS_memfd_create, "phase-record", 0));
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(src.Place.File, &st) != 0) return fd;
    std::vector<char> all(static_cast<std::size_t>(st.st_size));
    if (::pread(src.Place.File, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size()))
        return fd;
    const std::int64_t keep =
        bytes < 0 ? st.st_size : std::min<std::int64_t>(st.st_size, src.Place.FileOffset + bytes);
    if (::write(fd, all.data(), static_cast<std::size_t>(keep)) != keep) return fd;
    return fd;
}

// What an analysis leaves, one thread against two: the lines, the series, the bars, the
// compression and the phase windows' data, to the bit.
struct CalcOutcome {
    std::vector<std::string> Lines;
    std::vector<std::vector<double>> Series;
    std::int64_t Remaining = 0;
    TCyfPhaseData Phase;
};

CalcOutcome Outcome(const TCyfEngine& e, const TResultList& list, const TCyfPhaseData& ph) {
    CalcOutcome o;
    o.Lines = list.Lines();
    const TCyfResults& r = e.Prm.Res;
    for (const TCyfSeries* s : {&r.Rpm, &r.Sa, &r.SaLoad, &r.CmpAvr}) {
        o.Series.push_back(s->X);
        o.Series.push_back(s->Y);
    }
    for (const TCyfSeries& s : r.Cyl) {
        o.Series.push_back(s.X);
        o.Series.push_back(s.Y);
    }
    for (const std::vector<double>& b : r.Bars) o.Series.push_back(b);
    o.Series.push_back(r.IdleBars);
    o.Series.push_back(r.WorkBars);
    o.Series.push_back(r.Compression);
    o.Remaining = e.Prm.Remaining;
    o.Phase = ph;
    return o;
}

// The analysis over the generator's engine with two phase channels, the chunks read ahead
// (in parts from three threads on) and the phase blocks shared out on two, three or four
// threads, gives what it gives on one: over the whole record, a record whose file ends
// early (the chunk after the cut cannot be read), or inside the first chunk (read in its
// turn, in parts from two threads on), a file cut before the phase blocks are
// read (their cycles end at the first block that cannot be), a Cancel in the middle and a
// progress sink that throws. The threads are joined however the analysis ends.
TEST(PhaseData, TheAnalysisOnSeveralThreadsGivesWhatItGivesOnOne) {
    TSimRecord rec;
    std::string error;
    ASSERT_TRUE(PhaseRecord({1, 2}, 1000000, 3, rec, error)) << error;
    const TSignalSource whole = rec.Source();
    const std::int64_t bytes =
        static_cast<std::int64_t>(whole.Header.Packets) * whole.Header.PacketBytes;

    enum class TWay : std::uint8_t { Whole, CutBefore, CutFirst, CutInPass, Cancel, Throw };
    struct Case {
        const char* Name;
        TWay Way;
        const char* Line;  // a line the analysis must end with, or null
    };
    const std::string noAccess = std::string("(!) ") + cyf_text::kNoAccess + " " + kSupportSentence;
    const Case cases[] = {
        {"whole", TWay::Whole, nullptr},
        {"file ends early", TWay::CutBefore, noAccess.c_str()},
        {"file ends in the first chunk", TWay::CutFirst, noAccess.c_str()},
        {"file cut before the phase blocks", TWay::CutInPass, noAccess.c_str()},
        {"cancel", TWay::Cancel, nullptr},
        {"the sink throws", TWay::Throw, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::array<CalcOutcome, kCyfThreads> out;
        for (int threads = 1; threads <= kCyfThreads; ++threads) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            TSignalSource src = whole;
            src.Place.File = CopyRecordFile(whole, c.Way == TWay::CutBefore  ? bytes * 8 / 10
                                                   : c.Way == TWay::CutFirst ? bytes / 10
                                                                             : -1);
            ASSERT_GE(src.Place.File, 0);
            TResultList list;
            TProgressSink::TUpdate update;
            // The last chunk read, the file is cut before the final pass reads the blocks.
            if (c.Way == TWay::CutInPass)
                update = [&src, bytes](std::int64_t done, std::int64_t total) {
                    if (done >= total) {
                        EXPECT_EQ(
                            ::ftruncate(src.Place.File, src.Place.FileOffset + bytes * 6 / 10), 0);
                    }
                    return false;
                };
            if (c.Way == TWay::Cancel)
                update = [](std::int64_t done, std::int64_t) { return done > 1500000; };
            if (c.Way == TWay::Throw)
                update = [](std::int64_t done, std::int64_t) -> bool {
                    if (done > 1500000) throw std::runtime_error("sink");
                    return false;
                };
            std::int64_t clock = 0;
            TProgressSink sink(update, [&clock] { return clock += 100; });
            auto e = std::make_unique<TCyfEngine>(list);
            e->Threads = threads;
            e->PhaseBlock = 200000;
            SimInput(e->Input, rec, {0, 1, 2});
            e->Input.Snapshot.Source = src;
            e->Input.Panel.PhaseCount = 2;
            e->Input.Panel.PhaseChannels[0] = 1;
            e->Input.Panel.PhaseChannels[1] = 2;
            if (c.Way == TWay::Throw) {
                ASSERT_TRUE(e->PrepareCalc(true));
                EXPECT_THROW(e->CalcRecord(sink), std::runtime_error);
            } else {
                e->Run(e->Input, sink);
            }
            const TCyfPhaseData ph = e->Phase();
            out[static_cast<std::size_t>(threads - 1)] = Outcome(*e, list, ph);
            // Whatever the analysis did, the engine lets its thread go at once.
            e.reset();
            ::close(src.Place.File);
            if (c.Way != TWay::Throw && c.Way != TWay::CutFirst) {
                EXPECT_GE(ph.Cycles, 4) << list.Text();
            }
            if (c.Line != nullptr) {
                EXPECT_NE(std::find(list.Lines().begin(), list.Lines().end(), c.Line),
                          list.Lines().end())
                    << list.Text();
            }
        }
        for (std::size_t t = 1; t < out.size(); ++t) {
            SCOPED_TRACE(std::to_string(t + 1) + " threads against one");
            EXPECT_EQ(out[t].Lines, out[0].Lines);
            ASSERT_EQ(out[t].Series.size(), out[0].Series.size());
            for (std::size_t k = 0; k < out[0].Series.size(); ++k)
                EXPECT_TRUE(SameBits(out[t].Series[k], out[0].Series[k])) << k;
            EXPECT_EQ(out[t].Remaining, out[0].Remaining);
            ExpectSamePhase(out[t].Phase, out[0].Phase);
        }
    }
}

// ---- Mappings ----------------------------------------------------------------------------

TEST(PhaseMap, ColoursRunFromBlueOverYellowToRedAndClamp) {
    struct Case {
        double V, Lo, Hi;
        std::uint32_t Colour;
    };
    const Case cases[] = {
        {0, 0, 10, 0x0080FF},    // lo
        {5, 0, 10, 0xF0F000},    // mid
        {10, 0, 10, 0xFF0000},   // hi
        {2.5, 0, 10, 0x78B880},  // half way up the lower half: (120, 184, 127.5 -> 128)
        {7.5, 0, 10, 0xF87800},  // (247.5 -> 248, 120, 0)
        {-5, 0, 10, 0x0010FF},   // below lo: R and B clamp, G goes on down
        {20, 0, 10, 0xFF0000},   // above hi: clamped
        {3, 3, 3, 0xF0F000},     // a flat channel: the middle colour, no NaN
        {std::nan(""), 0, 10, 0xF0F000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhaseColour(c.V, c.Lo, c.Hi), c.Colour) << c.V << " in " << c.Lo << ".." << c.Hi;
}

TEST(PhaseMap, RowsColumnsAndTheCycleUnderATime) {
    // Rows: height - round((k - min) * (height + 1) / (max - min)).
    EXPECT_EQ(PhaseRow(0, 0, 720, 719), 719);
    EXPECT_EQ(PhaseRow(720, 0, 720, 719), -1);
    EXPECT_EQ(PhaseRow(360, 0, 720, 719), 359);
    EXPECT_EQ(PhaseRow(1, 0, 720, 99), 99);  // 0.139 rounds to 0
    EXPECT_EQ(PhaseRow(-90, -90, 630, 99), 99);
    // Columns: truncated, clamped to 0 .. width.
    EXPECT_EQ(PhaseColumn(0, 0, 10, 100), 0);
    EXPECT_EQ(PhaseColumn(0.0999, 0, 10, 100), 0);
    EXPECT_EQ(PhaseColumn(5, 0, 10, 100), 50);
    EXPECT_EQ(PhaseColumn(10, 0, 10, 100), 100);
    EXPECT_EQ(PhaseColumn(-3, 0, 10, 100), 0);
    EXPECT_EQ(PhaseColumn(30, 0, 10, 100), 100);
    TCyfPhaseData ph = OneWindow();
    EXPECT_EQ(PhaseCycleAt(ph, 1), -1);
    ph.Cycles = 3;
    ph.CycleTime = {1, 2, 3, 4};
    EXPECT_EQ(PhaseCycleAt(ph, 0.5), 0);
    EXPECT_EQ(PhaseCycleAt(ph, 1), 0);
    EXPECT_EQ(PhaseCycleAt(ph, 2.99), 1);
    EXPECT_EQ(PhaseCycleAt(ph, 3), 2);
    EXPECT_EQ(PhaseCycleAt(ph, 9), 2);
}

TEST(PhaseMap, BandsAxisStepsAndLabels) {
    const std::vector<std::uint8_t> order{1, 3, 4, 2};
    const std::vector<TPhaseBand> b = PhaseBands(4, order, 0, 720);
    ASSERT_EQ(b.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(b[i].To - b[i].From, 180);
        EXPECT_EQ(b[i].Cylinder, order[i]);
    }
    // The pixel rows: 180 degrees of a 400-pixel plot are 100 rows, the axis upwards.
    const TPhaseBandRows r0 = PhaseBandRows(b[0], 0, 720, 10, 410);
    EXPECT_EQ(r0.Top, 310);
    EXPECT_EQ(r0.Bottom, 410);
    // A range across the cycle's start: the band before it is cylinder 2, clamped.
    const std::vector<TPhaseBand> c = PhaseBands(4, order, -90, 200);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].Cylinder, 2);
    EXPECT_EQ(PhaseBandRows(c[0], -90, 200, 0, 290).Bottom, 290);
    EXPECT_EQ(c[2].Cylinder, 3);
    EXPECT_EQ(PhaseBandRows(c[2], -90, 200, 0, 290).Top, 0);

    struct Step {
        double Range;
        int Cylinders;
        double Increment;
    };
    const Step steps[] = {{720, 4, 45}, {450, 6, 30}, {720, 1, 90},
                          {449, 4, 5},  {400, 4, 5},  {800, 12, 15}};
    for (const Step& s : steps)
        EXPECT_DOUBLE_EQ(PhaseAxisIncrement(s.Range, s.Cylinders), s.Increment)
            << s.Range << " " << s.Cylinders;
    const std::pair<double, int> labels[] = {{-90, 630},   {800, 80}, {0, 0},    {720, 720},
                                             {359.6, 360}, {-720, 0}, {1500, 60}};
    for (const auto& [v, l] : labels) EXPECT_EQ(PhaseAxisLabel(v), l) << v;
}

TEST(PhaseMap, ValueTexts) {
    struct Case {
        double V, Slope, Offset;
        const char* Unit;
        const char* Text;
    };
    const Case cases[] = {
        {0.01, 0, 0, "", "0"},
        {-0.009, 0, 0, "В", "0 В"},
        {1.23456, 0, 0, "В", "1,235 В"},   // 10^-3
        {123.456, 0, 0, "", "123,5"},      // 10^-1
        {12345.67, 0, 0, "", "12346"},     // at most whole numbers
        {0.0123456, 0, 0, "", "0,01235"},  // 10^-5
        {2, 10, 1, "бар", "21 бар"},       // converted
        {0.001, 10, 0.5, "", "0,51"},
        {-3.14159, 0, 0, "", "-3,142"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhaseValueText(c.V, c.Slope, c.Offset, c.Unit), c.Text) << c.V;
}

TEST(PhaseMap, ThePictureShowsThePulseRowInEveryCycleColumn) {
    PhaseStub s(10, 9);
    TCyfPhaseData ph = OneWindow();
    ASSERT_TRUE(s.Build(ph));
    // 4 cycles into 80 x 719 pixels over 0 .. 720 degrees: degree k on row 718 - k.
    TPhaseView v;
    v.XMin = ph.CycleTime[0];
    v.XMax = ph.CycleTime[4];
    v.Background = 0x123456;
    const int w = 80, h = 719;
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(w * h), 0);
    RenderPhasePicture(ph, 0, v, bits.data(), w, w, h);
    const auto at = [&](int x, int y) {
        return bits[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
    };
    for (const int x : {0, 19, 20, 45, 79}) {
        EXPECT_EQ(at(x, PhaseRow(31, 0, 720, h)), kPhaseColourHi) << x;
        EXPECT_EQ(at(x, PhaseRow(31, 0, 720, h) - 1), kPhaseColourLo) << x;
        EXPECT_EQ(at(x, PhaseRow(30, 0, 720, h)), kPhaseColourLo) << x;
        EXPECT_EQ(at(x, 0), kPhaseColourLo) << x;
    }
    // A view past the last cycle, or without cycles, is the background alone.
    for (const double from : {ph.CycleTime[4], ph.CycleTime[4] + 1}) {
        v.XMin = from;
        v.XMax = from + 1;
        RenderPhasePicture(ph, 0, v, bits.data(), w, w, h);
        EXPECT_EQ(at(40, 300), 0x123456u);
    }
}

TEST(PhaseMap, ThePicturesColoursStayWithinAUnitOfTheMap) {
    // One cycle whose degrees ramp from -3 to 5: every row of the picture against the map.
    TCyfPhaseData ph = test::OneWindow();
    ph.Cycles = 1;
    ph.CycleTime = {0, 1};
    ph.Values[0].resize(720);
    for (int k = 0; k < 720; ++k) ph.Values[0][static_cast<std::size_t>(k)] = -3 + 8.0 * k / 719;
    ph.Min[0] = -3;
    ph.Max[0] = 5;
    TPhaseView v;
    v.XMin = 0;
    v.XMax = 1;
    const int w = 4, h = 719;
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(w * h), 0);
    RenderPhasePicture(ph, 0, v, bits.data(), w, w, h);
    for (int k = 0; k < 719; ++k) {
        const std::uint32_t got = bits[static_cast<std::size_t>((718 - k) * w + 2)];
        const std::uint32_t want = PhaseColour(ph.Values[0][static_cast<std::size_t>(k)], -3, 5);
        for (const int shift : {0, 8, 16})
            ASSERT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) -
                               static_cast<int>((want >> shift) & 0xFF)),
                      1)
                << k;
    }
    EXPECT_EQ(bits[static_cast<std::size_t>(718 * w)] & 0xFFFFFF, kPhaseColourLo);
}

}  // namespace
}  // namespace vx
