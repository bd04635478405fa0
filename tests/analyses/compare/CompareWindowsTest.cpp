// The cylinder comparison reading its record a window at a time: the detectors, the
// first-cylinder marks and the cycle builders give, value for value, what they give over
// the whole range unpacked at once (every signal type, cylinder counts, a range that starts
// inside the record, windows far shorter than the scans' reach); and a whole run over a
// record longer than a window keeps a window's memory, not the record's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "analyses/cylinder/compare/engine/CmpCycles.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "core/samples/Unpack.h"
#include "sim/CompareRecord.h"
#include "sim/CompareSignals.h"

namespace vx {
namespace {

struct TRecordCase {
    const char* Name;
    int Type;
    int Cylinders;
    double Rpm;
    double Rate;
    double Seconds;
    double Codes;      // codes per unit the record is packed with
    double FirstPart;  // the analysed range starts this part of the record in
};

CmpSimRecord Simulated(const TRecordCase& c) {
    CmpEngine e;
    e.Cylinders = c.Cylinders;
    e.Rpm = c.Rpm;
    switch (c.Type) {
        case 1:
            return MakeCmpIntake(e, IntakeVacuum{}, c.Rate, c.Seconds);
        case 2:
            return MakeCmpInjectors(e, CmpInjectors{}, c.Rate, c.Seconds);
        case 3:
            return MakeCmpExhaust(e, CmpExhaust{}, c.Rate, c.Seconds);
        case 4: {
            CmpStarter p;
            p.StartAt = 1;
            p.StopAt = c.Seconds - 1;
            return MakeCmpStarter(e, p, c.Rate, c.Seconds);
        }
        case 5:
            return MakeCmpRail(e, CmpRail{}, c.Rate, c.Seconds);
        case 6:
            return MakeCmpPrimary(e, CmpPrimary{}, c.Rate, c.Seconds);
        default:
            return MakeCmpSlotSines(e, CmpSlotSines{}, c.Rate, c.Seconds);
    }
}

struct TPackedRecord {
    TSimRecord Record;
    TSignalSource Source;
    TAdcPrm Header;
};

std::unique_ptr<TPackedRecord> Packed(const CmpSimRecord& r, double rate, double codes) {
    auto p = std::make_unique<TPackedRecord>();
    p->Header = CmpRecordHeader(0, rate);
    std::string error;
    if (!PackCmpRecord(r.Signal, r.Sync, 0, codes, p->Header, p->Record, error))
        ADD_FAILURE() << error;
    p->Source = p->Record.Source();
    return p;
}

// The analysed range unpacked at once into the run's own arrays.
void UnpackWhole(const TSignalSource& src, std::int64_t first, std::int64_t end, CmpRun& run) {
    TUnpackPrm prm;
    prm.First = first;
    prm.End = end;
    prm.Wanted[0] = 1;
    prm.Wanted[kSyncChannel] = 1;
    prm.SyncAsBytes = 1;
    TUnpackResult res;
    ASSERT_TRUE(Unpack(src, prm, res));
    run.Signal.assign(res.Values[0].begin(), res.Values[0].end());
    run.Sync.assign(res.SyncBytes.begin(), res.SyncBytes.end());
}

// Detector, marks and builder of the type over the run.
void Analyse(CmpRun& run, int type, std::int64_t first, CmpResult& res) {
    DetectCmpEvents(run, type);
    SeekCmpSyncMarks(run);
    TCmpBuildPrm prm;
    prm.Type = type;
    prm.First = first;
    BuildCmpCycles(run, prm, res);
}

void ExpectSame(const CmpResult& a, const CmpResult& b) {
    ASSERT_EQ(a.Cycles.size(), b.Cycles.size());
    for (std::size_t k = 0; k < a.Cycles.size(); ++k) {
        EXPECT_EQ(a.Cycles[k].SlotStart, b.Cycles[k].SlotStart) << "cycle " << k;
        EXPECT_EQ(a.Cycles[k].SlotEnd, b.Cycles[k].SlotEnd) << "cycle " << k;
        EXPECT_EQ(a.Cycles[k].Speed, b.Cycles[k].Speed) << "cycle " << k;
    }
    EXPECT_EQ(a.Avr, b.Avr);
    for (std::size_t p = 0; p < a.Panels.size(); ++p) {
        EXPECT_EQ(a.Panels[p].Lines, b.Panels[p].Lines) << "panel " << p;
        EXPECT_EQ(a.Panels[p].Bars, b.Panels[p].Bars) << "panel " << p;
        EXPECT_EQ(a.Panels[p].Speed, b.Panels[p].Speed) << "panel " << p;
    }
}

TEST(CompareWindows, WindowsGiveWhatTheWholeRangeGives) {
    // Windows of 1024 samples: the scans' reach (a cranking window of 0.3 s, the rail's
    // long mean) widens them, the cycle builders step back into them.
    const TRecordCase cases[] = {
        {"any signal", 0, 4, 800, 20000, 3, 1000, 0},
        {"any signal, range inside", 0, 6, 1500, 20000, 3, 1000, 0.2},
        {"intake", 1, 4, 800, 20000, 3, 1000, 0},
        {"intake, 3 cylinders", 1, 3, 2500, 25000, 2, 1000, 0.1},
        {"injectors", 2, 4, 800, 20000, 3, 50, 0},
        {"injectors, 6 cylinders, range inside", 2, 6, 1200, 20000, 3, 50, 0.15},
        {"exhaust", 3, 4, 800, 20000, 3, 10000, 0},
        {"cranking", 4, 4, 800, 10000, 7, 50, 0},
        {"cranking, 6 cylinders", 4, 6, 800, 10000, 7, 50, 0},
        {"rail", 5, 4, 800, 20000, 3, 500, 0},
        {"rail, 8 cylinders", 5, 8, 2000, 40000, 2, 500, 0},
        {"primary", 6, 4, 800, 20000, 3, 50, 0},
        {"primary, 6 cylinders, range inside", 6, 6, 2000, 40000, 3, 50, 0.3},
    };
    for (const TRecordCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto p = Packed(Simulated(c), c.Rate, c.Codes);
        const std::int64_t samples = p->Header.Samples;
        const auto first = static_cast<std::int64_t>(c.FirstPart * static_cast<double>(samples));

        CmpRun whole;
        whole.Rate = c.Rate;
        whole.N = c.Cylinders;
        UnpackWhole(p->Source, first, samples, whole);
        CmpResult wholeResult;
        Analyse(whole, c.Type, first, wholeResult);

        TUnpackPrm req;
        TCmpMemory memory;
        CmpRecordSamples windows(p->Source, req, 0, first, samples, &memory, 1024);
        ASSERT_TRUE(windows.Open());
        ASSERT_FALSE(windows.Whole());
        CmpRun run;
        run.Rate = c.Rate;
        run.N = c.Cylinders;
        run.Source = &windows;
        CmpResult result;
        Analyse(run, c.Type, first, result);

        ASSERT_FALSE(wholeResult.Cycles.empty());
        EXPECT_EQ(run.Events, whole.Events);
        EXPECT_EQ(run.CycleStart, whole.CycleStart);
        EXPECT_EQ(run.CycleLength, whole.CycleLength);
        EXPECT_EQ(run.Marks, whole.Marks);
        EXPECT_EQ(run.FailureText, whole.FailureText);
        EXPECT_EQ(run.Converted, whole.Converted);
        ExpectSame(result, wholeResult);
    }
}

// A whole run over a record of more samples than two windows hold: the kept memory is a
// window's, whatever the record's length, and the result the one the detector and builder
// give over the whole range unpacked at once.
TEST(CompareWindows, LongRecordKeepsAWindowsMemory) {
    const TRecordCase c{"intake", 1, 4, 800, 10000, 2.2 * kCmpWindowSamples / 10000, 1000, 0};
    const auto p = Packed(Simulated(c), c.Rate, c.Codes);
    const std::int64_t samples = p->Header.Samples;
    ASSERT_GT(samples, 2 * kCmpWindowSamples);

    TOscSnapshot snap;
    snap.Header = p->Header;
    snap.Source = p->Source;
    snap.SignalMode = TSignalMode::Recorder;
    snap.DataMax = static_cast<double>(samples) / c.Rate;
    snap.ChannelOn[0] = true;
    snap.SyncOn = true;
    TCmpSettings set;
    set.SignalType = c.Type;
    set.WholeRecord = set.GoOnUnidentified = true;
    TCmpMemory memory;
    TProgressSink sink;
    const CmpResult res = RunCmp(snap, set, sink, &memory).Result;
    ASSERT_TRUE(res.Valid);
    EXPECT_LE(memory.Signal.capacity(), static_cast<std::size_t>(kCmpWindowSamples) * 5 / 4);
    EXPECT_LE(memory.Sync.capacity(), static_cast<std::size_t>(kCmpWindowSamples) * 5 / 4);

    CmpRun whole;
    whole.Rate = c.Rate;
    whole.N = c.Cylinders;
    UnpackWhole(p->Source, 0, samples, whole);
    CmpResult wholeResult;
    DetectCmpEvents(whole, c.Type);
    SeekCmpSyncMarks(whole);
    TCmpBuildPrm prm;
    prm.Type = c.Type;
    prm.SyncIndex = CmpSyncIndex(set);
    BuildCmpCycles(whole, prm, wholeResult);
    ExpectSame(res, wholeResult);
}

}  // namespace
}  // namespace vx
