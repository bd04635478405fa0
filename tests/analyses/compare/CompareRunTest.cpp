// The cylinder comparison's run over an oscilloscope snapshot: the checks and their order,
// the range, the questions, the progress above 5,000,000 samples, the first-cylinder
// fallback, cancelling, and the result's header copy. The records are the simulator's
// signals packed as a recorder record; the message boxes and view steps are recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "sim/CompareRecord.h"

namespace vx {
namespace {

constexpr double kRate = 10000;

struct TPacked {
    TSimRecord Record;
    TOscSnapshot Snap;
};

// A recorder record of one channel (0) with the sync bytes beside it, as the snapshot of
// an oscilloscope showing it whole.
std::unique_ptr<TPacked> Pack(const std::vector<double>& signal,
                              const std::vector<std::uint8_t>& sync, double rate,
                              double codesPer = 1000) {
    auto p = std::make_unique<TPacked>();
    TAdcPrm h = CmpRecordHeader(0, rate);
    std::string error;
    if (!PackCmpRecord(signal, sync, 0, codesPer, h, p->Record, error)) {
        ADD_FAILURE() << error;
        return p;
    }
    TOscSnapshot& s = p->Snap;
    s.Header = h;
    s.Source = p->Record.Source();
    s.SignalMode = TSignalMode::Recorder;
    s.DataMin = 0;
    s.DataMax = h.Samples / h.Rate;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    return p;
}

std::unique_ptr<TPacked> Generated(int type, double seconds = 3) {
    const CmpEngine e;
    CmpSimRecord r;
    double codes = 1000;
    switch (type) {
        case 2:
            r = MakeCmpInjectors(e, CmpInjectors{}, kRate, seconds);
            codes = 50;
            break;
        default:
            r = MakeCmpSlotSines(e, CmpSlotSines{}, kRate, seconds);
            break;
    }
    return Pack(r.Signal, r.Sync, kRate, codes);
}

// The window's side: runs as the window does (a question the run stops at answered Answer,
// Yes running it again with the answer), keeps the last run's boxes and steps, and gives
// each run a progress sink that reaches it on every step (its clock moves 100 ms a call).
struct TWindow {
    bool Answer = true;
    std::int64_t CancelAt = -1;  // the dialog's Cancel once the progress reaches this
    std::vector<std::pair<TCmpIcon, std::string>> Shown, Asked;
    std::vector<TCmpViewStep> Steps;
    std::vector<std::int64_t> Totals;  // each dialog shown, with its total
    bool Cancelled = false;
    std::int64_t Clock = 0;

    bool Calc(const TOscSnapshot& s, TCmpSettings set, CmpResult& res,
              TCmpMemory* memory = nullptr) {
        for (;;) {
            TProgressSink sink([this](std::int64_t done,
                                      std::int64_t) { return CancelAt >= 0 && done >= CancelAt; },
                               [this] { return Clock += 100; });
            sink.SetShow([this](std::int64_t total) { Totals.push_back(total); });
            set.TimeReadout = res.TimeReadout;
            TCmpCalcRun run = RunCmp(s, set, sink, memory);
            Shown.clear();
            for (const TCmpBox& b : run.Boxes) Shown.push_back({b.Icon, b.Text});
            if (!run.Asked.empty()) {
                EXPECT_EQ(run.Asked.size(), 1u);  // the run stops at the first
                EXPECT_TRUE(run.Boxes.empty());
                const TCmpBox q = CmpQuestionBox(run.Asked[0]);
                Asked.push_back({q.Icon, q.Text});
                if (Answer) {
                    CmpAnswer(set, run.Asked[0], true);
                    continue;
                }
            }
            Steps = run.Steps;
            Cancelled = run.Cancelled;
            res = std::move(run.Result);
            return res.Valid;
        }
    }
    bool Stepped(TCmpViewStep s) const {
        return std::find(Steps.begin(), Steps.end(), s) != Steps.end();
    }
};

TCmpSettings Settings(int type) {
    TCmpSettings s;
    s.SignalType = type;
    return s;
}

TEST(CompareRun, ModeAndUnreadableRecordsAreRefusedWithoutAResult) {
    auto good = Generated(0);
    const struct {
        const char* Name;
        TSignalMode Mode;
        bool CutShort;
        TCmpText Text;
    } cases[] = {
        {"frames", TSignalMode::Frames, true, TCmpText::Mode},
        {"oscilloscope", TSignalMode::Osc, true, TCmpText::Mode},
        {"recorder, file cut short", TSignalMode::Recorder, true, TCmpText::Access},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOscSnapshot s = good->Snap;
        s.SignalMode = c.Mode;
        if (c.CutShort) {  // the header announces far more than the file holds
            s.Header.Samples += 200000;
            s.Header.Packets += 2000;
            s.Source.Header = s.Header;
        }
        TWindow w;
        CmpResult res;
        res.Valid = true;  // a result of an earlier run goes
        EXPECT_FALSE(w.Calc(s, Settings(0), res));
        ASSERT_EQ(w.Shown.size(), 1u);
        EXPECT_EQ(w.Shown[0].first, TCmpIcon::Error);
        EXPECT_EQ(w.Shown[0].second, CmpText(c.Text));
        EXPECT_FALSE(res.Valid);
        EXPECT_EQ(res.SignalType, -1);
        EXPECT_TRUE(res.Cycles.empty());
    }
    EXPECT_TRUE(CmpText(TCmpText::Mode).starts_with("Не удалось выполнить анализ.\r\n"));
}

TEST(CompareRun, ChecksOfTheControlPanel) {
    auto p = Generated(0);
    const struct {
        const char* Name;
        int Type;
        bool SignalInvalid, SyncInvalid, SyncEnabled, OrderInvalid;
        TCmpText First;  // the first message
    } cases[] = {
        {"signal channel off", 0, true, false, true, false, TCmpText::ChannelOff},
        {"type 0, sync invalid and enabled", 0, false, true, true, false, TCmpText::ChannelOff},
        {"type 0, sync invalid but disabled", 0, false, true, false, false, TCmpText::NoCycle},
        {"type 2, sync invalid and enabled", 2, false, true, true, false, TCmpText::Injectors},
        {"order invalid", 0, false, false, true, true, TCmpText::Order},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCmpSettings set = Settings(c.Type);
        set.SignalComboInvalid = c.SignalInvalid;
        set.SyncComboInvalid = c.SyncInvalid;
        set.SyncComboEnabled = c.SyncEnabled;
        set.OrderInvalid = c.OrderInvalid;
        TWindow w;
        CmpResult res;
        EXPECT_FALSE(w.Calc(p->Snap, set, res));
        ASSERT_FALSE(w.Shown.empty());
        EXPECT_EQ(w.Shown[0].second, CmpText(c.First));
    }
}

TEST(CompareRun, ShortestRangeIsFifteenHundredthsOfASecond) {
    auto p = Generated(0);
    ASSERT_EQ(p->Snap.Header.Rate, kRate);
    for (const auto& [samples, refused] : {std::pair{1500, false}, std::pair{1499, true}}) {
        SCOPED_TRACE(samples);
        TOscSnapshot s = p->Snap;
        s.SelectionActive = true;
        s.SelectionStart = 0.5;
        s.SelectionEnd = 0.5 + samples / kRate;
        TCmpSettings set = Settings(0);
        set.CalcSelect = true;
        TWindow w;
        CmpResult res;
        w.Calc(s, set, res);
        ASSERT_FALSE(w.Shown.empty());
        EXPECT_EQ(w.Shown[0].second == CmpText(TCmpText::TooShort), refused);
    }
}

TEST(CompareRun, SelectionWantedButNoneAsksForTheWholeRecord) {
    auto p = Generated(2);
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        TCmpSettings set = Settings(2);
        set.CalcSelect = true;
        TWindow w;
        w.Answer = yes;
        CmpResult res;
        EXPECT_EQ(w.Calc(p->Snap, set, res), yes);
        ASSERT_EQ(w.Asked.size(), 1u);
        EXPECT_EQ(w.Asked[0].first, TCmpIcon::Warning);
        EXPECT_EQ(w.Asked[0].second, CmpText(TCmpText::NoSelection));
        EXPECT_TRUE(w.Shown.empty());
        EXPECT_EQ(res.Valid, yes);
        if (yes) {
            EXPECT_GT(res.Cycles.size(), 10u);  // 3 s at 800 rpm: the whole record
            EXPECT_TRUE(std::isnan(res.SelectionStart));
            EXPECT_TRUE(res.TimeReadout);
            EXPECT_TRUE(res.CylindersIdentified);
            EXPECT_EQ(res.Channel, 0);
            EXPECT_EQ(res.SignalType, 2);
        } else {
            EXPECT_TRUE(w.Steps.empty());
        }
    }
}

TEST(CompareRun, SelectionFirstAndCountRoundHalvesToEven) {
    auto p = Generated(0, 2);
    const struct {
        double Start, Length;  // the data range is 1 s a sample here
        double Marker2;        // samples after the selection start
        bool Bounds;
        std::int32_t SlotStart;  // of the sync cylinder: the first marker (100) + first
    } cases[] = {
        {2.5, 1600.5, 1599.5, false, 102},  // first rnd(2.5) = 2, count rnd(1600.5) = 1600
        {2.5, 1600.5, 1600.5, true, 0},
        {3.5, 1601.5, 1601.5, false, 104},  // first 4, count 1602
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Marker2);
        TOscSnapshot s = p->Snap;
        s.DataMax = s.Header.Samples;
        s.SelectionActive = true;
        s.SelectionStart = c.Start;
        s.SelectionEnd = c.Start + c.Length;
        s.Marker1 = c.Start + 100 / kRate;
        s.Marker2 = c.Start + c.Marker2 / kRate;
        TCmpSettings set = Settings(0);
        set.CalcSelect = true;
        set.MarkerCycle = true;
        TWindow w;
        CmpResult res;
        const bool ok = w.Calc(s, set, res);
        EXPECT_EQ(ok, !c.Bounds);
        if (c.Bounds) {
            ASSERT_EQ(w.Shown.size(), 1u);
            EXPECT_EQ(w.Shown[0].second, CmpText(TCmpText::Bounds));
            continue;
        }
        ASSERT_EQ(res.Cycles.size(), 1u);
        EXPECT_EQ(res.Cycles[0].SlotStart[0], c.SlotStart);
        EXPECT_EQ(res.Marker1, s.Marker1);
        EXPECT_EQ(res.SelectionEnd, s.SelectionEnd);
    }
}

TEST(CompareRun, MarkersOutsideTheRangeGiveTheBoundsText) {
    auto p = Generated(0, 2);
    const struct {
        double M1, M2;
        bool Bounds;
    } cases[] = {{-0.01, 0.5, true}, {0.5, 2.01, true}, {0.5, 0.65, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.M1);
        TOscSnapshot s = p->Snap;
        s.Marker1 = c.M1;
        s.Marker2 = c.M2;
        TCmpSettings set = Settings(0);
        set.MarkerCycle = true;
        TWindow w;
        CmpResult res;
        EXPECT_EQ(w.Calc(s, set, res), !c.Bounds);
        EXPECT_EQ(!w.Shown.empty() && w.Shown[0].second == CmpText(TCmpText::Bounds), c.Bounds);
        if (!c.Bounds) {
            EXPECT_EQ(res.Cycles.size(), 1u);
        }
    }
}

TEST(CompareRun, FewerThanTwoMarksAskToGoOnWithoutIdentifiedCylinders) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 3);
    // One mark: three lone pulses, none a cycle after the one in the middle.
    std::vector<std::uint8_t> one(r.Sync.size(), 128);
    for (const std::size_t at : {2000u, 9000u, 25000u})
        for (std::size_t i = at; i < at + 20; ++i) one[i] = 40;
    const std::vector<std::uint8_t> none(r.Sync.size(), 128);
    const struct {
        const char* Name;
        const std::vector<std::uint8_t>* Sync;
        bool Yes;
    } cases[] = {{"one mark, yes", &one, true},
                 {"one mark, no", &one, false},
                 {"no mark, yes", &none, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = Pack(r.Signal, *c.Sync, kRate, 50);
        TWindow w;
        w.Answer = c.Yes;
        CmpResult res;
        EXPECT_EQ(w.Calc(p->Snap, Settings(2), res), c.Yes);
        ASSERT_EQ(w.Asked.size(), 1u);
        EXPECT_EQ(w.Asked[0].first, TCmpIcon::Error);
        EXPECT_EQ(w.Asked[0].second, CmpText(TCmpText::NoMarksGoOn));
        EXPECT_TRUE(w.Shown.empty());
        EXPECT_EQ(res.Valid, c.Yes);
        EXPECT_EQ(w.Stepped(TCmpViewStep::OrderRed), c.Yes);
        if (c.Yes) {
            EXPECT_FALSE(res.CylindersIdentified);
            EXPECT_GT(res.Cycles.size(), 10u);
        }
    }
    // Type 0 cannot go on without marks.
    auto p = Pack(r.Signal, none, kRate, 50);
    TWindow w;
    CmpResult res;
    EXPECT_FALSE(w.Calc(p->Snap, Settings(0), res));
    EXPECT_TRUE(w.Asked.empty());
    ASSERT_EQ(w.Shown.size(), 1u);
    EXPECT_EQ(w.Shown[0].second, CmpText(TCmpText::NoMarks));
}

TEST(CompareRun, FewerThanTenMarksAreWarnedOf) {
    // The record's first P mark pulses only. The first one comes before the first
    // injection, where the search starts; the first mark is sought among the pulses after
    // the start, and the last pulse is never taken: P - 3 marks are kept. Nine are warned
    // of, ten are enough.
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 3);
    const struct {
        std::size_t Pulses, Marks;
        bool Warned;
    } cases[] = {{12, 9, true}, {13, 10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Marks);
        ASSERT_GT(r.MarkPositions.size(), c.Pulses);
        std::vector<std::uint8_t> sync = r.Sync;
        std::fill(sync.begin() + static_cast<std::ptrdiff_t>(r.MarkPositions[c.Pulses]) - 1,
                  sync.end(), std::uint8_t{128});
        // The marks the search keeps from these bytes.
        CmpRun marks;
        marks.Rate = kRate;
        marks.Signal = r.Signal;
        marks.Sync = sync;
        DetectInjectorPulses(marks);
        SeekCmpSyncMarks(marks);
        ASSERT_EQ(marks.Marks.size(), c.Marks);

        auto p = Pack(r.Signal, sync, kRate, 50);
        TWindow w;
        CmpResult res;
        EXPECT_TRUE(w.Calc(p->Snap, Settings(2), res));
        EXPECT_TRUE(w.Asked.empty());
        EXPECT_TRUE(res.CylindersIdentified);
        const TCmpBox few{TCmpIcon::Warning, CmpText(TCmpText::FewMarks)};
        const bool warned = std::find(w.Shown.begin(), w.Shown.end(),
                                      std::make_pair(few.Icon, few.Text)) != w.Shown.end();
        EXPECT_EQ(warned, c.Warned);
    }
}

// The run never waits for an answer: an open question ends it with no result, named in the
// outcome with nothing to show; the settings' answer lets the same run through unasked.
TEST(CompareRun, AnOpenQuestionEndsTheRunAndTheSettingsAnswerIt) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 3);
    auto noMarks = Pack(r.Signal, std::vector<std::uint8_t>(r.Sync.size(), 128), kRate, 50);
    auto marked = Pack(r.Signal, r.Sync, kRate, 50);
    TCmpSettings select = Settings(2);
    select.CalcSelect = true;
    const struct {
        const char* Name;
        const TOscSnapshot* Snap;
        TCmpSettings Set;
        TCmpQuestion Question;
    } cases[] = {{"nothing selected", &marked->Snap, select, TCmpQuestion::WholeRecord},
                 {"no marks", &noMarks->Snap, Settings(2), TCmpQuestion::GoOnUnidentified}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TProgressSink sink;
        TCmpCalcRun open = RunCmp(*c.Snap, c.Set, sink);
        EXPECT_EQ(open.Asked, std::vector<TCmpQuestion>{c.Question});
        EXPECT_FALSE(open.Result.Valid);
        EXPECT_TRUE(open.Boxes.empty());
        EXPECT_FALSE(std::count(open.Steps.begin(), open.Steps.end(), TCmpViewStep::OrderRed));

        TCmpSettings answered = c.Set;
        CmpAnswer(answered, c.Question, true);
        TCmpCalcRun run = RunCmp(*c.Snap, answered, sink);
        EXPECT_TRUE(run.Asked.empty());
        EXPECT_TRUE(run.Result.Valid);
        CmpAnswer(answered, c.Question, false);
        run = RunCmp(*c.Snap, answered, sink);
        EXPECT_TRUE(run.Asked.empty());
        EXPECT_FALSE(run.Result.Valid);
    }
    EXPECT_EQ(CmpQuestionBox(TCmpQuestion::WholeRecord),
              (TCmpBox{TCmpIcon::Warning, CmpText(TCmpText::NoSelection)}));
    EXPECT_EQ(CmpQuestionBox(TCmpQuestion::GoOnUnidentified),
              (TCmpBox{TCmpIcon::Error, CmpText(TCmpText::NoMarksGoOn)}));
}

TEST(CompareRun, ProgressAboveFiveMillionSamplesAndCancel) {
    constexpr double kFast = 1e6;
    constexpr std::int64_t kSamples = 5000001;
    const CmpEngine e;
    CmpSlotSines sines;
    CmpSimRecord r = MakeCmpSlotSines(e, sines, kFast, 5.1);
    r.Signal.resize(kSamples);
    r.Sync.resize(kSamples);
    auto p = Pack(r.Signal, r.Sync, kFast);
    ASSERT_EQ(p->Snap.Header.Rate, kFast);
    ASSERT_EQ(p->Snap.Header.Samples, static_cast<std::uint32_t>(kSamples));
    const struct {
        const char* Name;
        bool Selection;  // exactly 5,000,000 samples
        bool MarkerCycle;
        std::int64_t CancelAt;
        std::vector<std::int64_t> Totals;
        bool Valid;
    } cases[] = {
        {"5,000,000 samples", true, false, -1, {}, true},
        {"5,000,001 samples", false, false, -1, {2 * kSamples}, true},
        {"the markers' cycle", false, true, -1, {kSamples}, true},
        {"cancel in the mark search", false, false, kSamples, {2 * kSamples}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TOscSnapshot s = p->Snap;
        TCmpSettings set = Settings(0);
        if (c.Selection) {
            s.SelectionActive = true;
            s.SelectionStart = 0;
            s.SelectionEnd = 5.0;
            set.CalcSelect = true;
        }
        set.MarkerCycle = c.MarkerCycle;
        s.Marker1 = 1;
        s.Marker2 = 1.15;
        TWindow w;
        w.CancelAt = c.CancelAt;
        CmpResult res;
        EXPECT_EQ(w.Calc(s, set, res), c.Valid);
        EXPECT_EQ(w.Totals, c.Totals);
        // A run that showed its dialog gives the focus back to the panel.
        EXPECT_EQ(w.Stepped(TCmpViewStep::FocusPanel), !c.Totals.empty());
        EXPECT_EQ(w.Cancelled, c.CancelAt >= 0);
        EXPECT_EQ(res.Valid, c.Valid);
        if (!c.Valid) {
            EXPECT_TRUE(w.Shown.empty());  // no message after a cancel
            EXPECT_TRUE(res.Cycles.empty());
            EXPECT_TRUE(w.Stepped(TCmpViewStep::ResetStatisticsCharts));
        }
    }
}

TEST(CompareRun, HeaderCopyTellsWhetherTheResultBelongsToTheShownSignal) {
    auto p = Generated(0);
    TOscSnapshot s = p->Snap;
    s.Sensors[0] = {2, 1};
    s.SensorLinear[0] = true;
    TWindow w;
    CmpResult res;
    ASSERT_TRUE(w.Calc(s, Settings(0), res));
    ASSERT_TRUE(res.Header);
    EXPECT_EQ(*res.Header, EncodeAdcPrm(s.Header));
    EXPECT_TRUE(CmpResultOfSignal(res, s.Header));
    EXPECT_EQ(res.Slope[0], 2);
    EXPECT_EQ(res.Offset[0], 1);
    // A new recording: the result stays, but is not of the signal shown.
    TAdcPrm next = s.Header;
    next.FirstSample += 512;
    EXPECT_TRUE(res.Valid);
    EXPECT_FALSE(CmpResultOfSignal(res, next));

    // The reset empties everything but the time read-out and walks the views.
    res.TimeReadout = true;
    TWindow reset;
    reset.Steps = CmpResetCalc(res);
    EXPECT_FALSE(res.Valid);
    EXPECT_FALSE(res.Header);
    EXPECT_EQ(res.SignalType, -1);
    EXPECT_TRUE(std::isnan(res.Marker1));
    EXPECT_TRUE(res.TimeReadout);
    EXPECT_EQ(res.Panels[0].Caption, "Максимум");
    EXPECT_EQ(res.Panels[1].Icon, 140);
    EXPECT_FALSE(res.Resetting);
    EXPECT_EQ(reset.Steps.front(), TCmpViewStep::ClearMainSeries);
    EXPECT_TRUE(reset.Stepped(TCmpViewStep::OrderColourDefault));
    EXPECT_TRUE(reset.Stepped(TCmpViewStep::ResetStatisticsPanels));
    EXPECT_TRUE(reset.Stepped(TCmpViewStep::NoSpeed));
}

TEST(CompareRun, MemoryAndFileSourcesAgree) {
    auto p = Generated(2);
    const TSignalSource file = p->Snap.Source;
    const std::size_t bytes =
        static_cast<std::size_t>(file.Header.Packets) * file.Header.PacketBytes;
    std::vector<std::uint8_t> packets(bytes);
    ASSERT_EQ(::pread(file.Place.File, packets.data(), bytes, file.Place.FileOffset),
              static_cast<ssize_t>(bytes));
    TAdcPrm frame = file.Header;
    frame.Recorder = 0;
    TOscSnapshot memory = p->Snap;
    memory.Source = MemorySource(frame, packets.data(), packets.size());

    TWindow w1, w2;
    CmpResult a, b;
    ASSERT_TRUE(w1.Calc(p->Snap, Settings(2), a));
    ASSERT_TRUE(w2.Calc(memory, Settings(2), b));
    ASSERT_EQ(a.Cycles.size(), b.Cycles.size());
    for (std::size_t k = 0; k < a.Cycles.size(); ++k)
        EXPECT_EQ(a.Cycles[k].SlotStart, b.Cycles[k].SlotStart);
    EXPECT_EQ(a.Avr, b.Avr);
    EXPECT_EQ(a.Panels[0].Bars, b.Panels[0].Bars);
    EXPECT_EQ(a.Slope, b.Slope);
}

// The unpacked arrays kept from one run to the next (as the window keeps them) give what
// fresh arrays give: after a run whose detector rewrote its signal (type 2), on a longer
// record (the memory grows), a shorter one (the longer one's samples stay behind its end),
// after a run refused at the unpacking (a record file cut short).
TEST(CompareRun, KeptMemoryGivesWhatFreshMemoryGives) {
    const struct {
        const char* Name;
        int Type;
        double Seconds;
        bool CutShort;
    } cases[] = {{"injectors", 2, 3, false}, {"sines", 0, 3, false},
                 {"longer", 0, 4.5, false},  {"shorter injectors", 2, 2, false},
                 {"cut short", 0, 3, true},  {"sines again", 0, 3, false}};
    TCmpMemory memory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = Generated(c.Type, c.Seconds);
        TOscSnapshot s = p->Snap;
        if (c.CutShort) {  // the header announces far more than the file holds
            s.Header.Samples += 200000;
            s.Header.Packets += 2000;
            s.Source.Header = s.Header;
        }
        TWindow w1, w2;
        CmpResult fresh, kept;
        const bool ok = w1.Calc(s, Settings(c.Type), fresh);
        EXPECT_EQ(w2.Calc(s, Settings(c.Type), kept, &memory), ok);
        EXPECT_EQ(ok, !c.CutShort);
        EXPECT_EQ(w2.Shown, w1.Shown);
        EXPECT_EQ(w2.Steps, w1.Steps);
        ASSERT_EQ(kept.Cycles.size(), fresh.Cycles.size());
        for (std::size_t k = 0; k < fresh.Cycles.size(); ++k) {
            EXPECT_EQ(kept.Cycles[k].SlotStart, fresh.Cycles[k].SlotStart);
        }
        EXPECT_EQ(kept.Avr, fresh.Avr);
        for (std::size_t i = 0; i < fresh.Panels.size(); ++i) {
            EXPECT_EQ(kept.Panels[i].Bars, fresh.Panels[i].Bars);
        }
        EXPECT_EQ(kept.Slope, fresh.Slope);
        EXPECT_EQ(kept.Offset, fresh.Offset);
        EXPECT_GE(memory.Signal.capacity(), static_cast<std::size_t>(p->Snap.Header.Samples));
    }
}

}  // namespace
}  // namespace vx
