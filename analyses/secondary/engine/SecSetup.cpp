// Calc: the checks before an analysis, the reset of the previous results and the
// preparation of the analysis record.
#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/common/Messages.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecLoader.h"
#include "analyses/secondary/engine/SecProbe.h"
#include "core/general/UsableCores.h"

namespace vx {

namespace {

// The channel boxes whose frame is red: the box is enabled and its channel is switched off
// in the oscilloscope.
struct TMarkedOff {
    bool Neg = false, Pos = false, Sync = false;
};

// Only with DIS ignition does the positive channel count. With any other type its switch and
// recording state can neither mark the box nor fail a check.
bool PosBoxEnabled(const TSecSettings& s) {
    return s.IgnitionType == kSecIgnitionDis;
}
bool SyncBoxEnabled(const TSecSettings& s) {
    return s.Mode == kSecModeClassic;
}

// The range test comes before the array access, so a channel outside 0 to 7 simply reads as
// switched off and ends up as an ordinary check message.
bool ChannelOn(const TOscSnapshot& snap, int ch) {
    return ch >= 0 && ch < 8 && snap.ChannelOn[static_cast<std::size_t>(ch)];
}

TMarkedOff MarkedOff(const TSecCalcInput& in) {
    const TSecSettings& s = in.Settings;
    TMarkedOff m;
    // No box condition here: the negative channel is needed in each mode.
    m.Neg = !ChannelOn(in.Snapshot, s.NegChannel);
    m.Pos = PosBoxEnabled(s) && !ChannelOn(in.Snapshot, s.PosChannel);
    m.Sync = SyncBoxEnabled(s) && !in.Snapshot.SyncOn;
    return m;
}

// Both marks are found before anything is inserted, so a "%s" inside a caption is not replaced in
// turn. The pattern must contain two "%s" marks, since the positions are used without a test.
std::string FormatTwo(std::string_view pattern, const std::string& a, const std::string& b) {
    const std::size_t first = pattern.find("%s");
    const std::size_t second = pattern.find("%s", first + 2);
    std::string out(pattern.substr(0, first));
    out += a;
    out += pattern.substr(first + 2, second - first - 2);
    out += b;
    out += pattern.substr(second + 2);
    return out;
}

// The full-scale value of the negative channel as the header holds it.
double NegFullScale(const TSignalSource& src, const TAdcPrm& h, int ch) {
    if (ch < 0 || ch >= 8) return 0;
    // The place depends on the origin: foreign sources derive the value from the gain, older ones
    // keep Offset by scan position, so the channel is first looked up in ScanList, and the rest
    // keep Offset by channel number.
    if (src.SignalOrigin == kOriginForeign) return h.Gain[static_cast<std::size_t>(ch)] * 2000;
    if (src.SignalOrigin == kOriginOlder) {
        for (int p = 0; p < h.ScanCount && p < 8; ++p)
            if (h.ScanList[static_cast<std::size_t>(p)] == ch)
                return h.Offset[static_cast<std::size_t>(p)];
        return 0;
    }
    return h.Offset[static_cast<std::size_t>(ch)];
}

}  // namespace

// Converts a duration to whole samples, rounded to the nearest: 0.001 s at 500,000 samples per
// second gives 500.
std::uint32_t SecSamples(double rate, long double seconds) {
    const long double v = std::nearbyintl(static_cast<long double>(rate) * seconds);
    // Written as a negation so that NaN gives 0 as well, just like a negative product.
    if (!(v >= 0)) return 0;
    // Converting a floating value beyond the target's range is undefined in C++, so large and
    // infinite products stop at the maximum.
    if (v > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

// The flag is only ever set here, never cleared, so a series of checks can share it and a later
// warning does not undo an earlier error.
void AddCheckMessage(TResultList& list, bool& failed, const std::string& text, bool isError) {
    if (isError) {
        list.AddError(text);
        failed = true;
    } else {
        list.AddWarning(text);
    }
}

// Three bands: 50,000 is an error, 250,000 gives a warning but passes, 500,000 and above passes
// silently.
bool CheckSampleRate(TResultList& list, bool& failed, double rate) {
    // A rate that compares with nothing (NaN) is no rate at all.
    if (!(rate >= 100000)) {
        AddCheckMessage(list, failed, sec_text::kRateError, true);
        return false;
    }
    if (rate < 500000) AddCheckMessage(list, failed, sec_text::kRateWarning, false);
    return true;
}

bool ChannelNotRecorded(const TAdcPrm& header, bool boxEnabled, int channel) {
    if (!boxEnabled) return false;
    if (channel < 0 || channel >= 8 || !header.ChannelOn[static_cast<std::size_t>(channel)])
        return true;
    // A header that calls the channel on but does not scan it cannot deliver it either.
    for (int p = 0; p < header.ScanCount && p < 8; ++p)
        if (header.ScanList[static_cast<std::size_t>(p)] == channel) return false;
    return true;
}

// Loading ahead works beside the analysis, so it is enabled only when more than one core is
// usable.
TSecEngine::TSecEngine(TResultList& list) : LoadAhead(UsableCores() > 1), list_(list) {}

TSecEngine::~TSecEngine() {
    DropLoadAhead();
}

// The checks run on after a failure, so one pass collects the messages of all areas. A live start
// is judged by the oscilloscope's switches and the rate knob, a record by the header it was taken
// with.
bool TSecEngine::CheckCalcPrm(bool fromRecord) {
    list_.Clear();
    bool failed = false;
    const TSecSettings& s = Input.Settings;
    const TMarkedOff off = MarkedOff(Input);
    const bool lfc = Input.Options.CalcWithLfc;
    if (!fromRecord) {
        // A switched-off sync is an error only with CalcWithLfc. Without it a warning is enough,
        // because PrepareCalc then clears UseSync.
        if (off.Neg || off.Pos || (off.Sync && lfc))
            AddCheckMessage(list_, failed, sec_text::kChannelOff, true);
        else if (off.Sync && !lfc)
            AddCheckMessage(list_, failed, sec_text::kNoSync, false);
        CheckSampleRate(list_, failed, Input.RateKnob);
    } else {
        const TAdcPrm& h = Input.Snapshot.Header;
        if (Input.Snapshot.SignalMode != TSignalMode::Recorder) {
            AddCheckMessage(list_, failed, sec_text::kBadMode, true);
        } else {
            if (ChannelNotRecorded(h, true, s.NegChannel) ||
                ChannelNotRecorded(h, PosBoxEnabled(s), s.PosChannel))
                AddCheckMessage(list_, failed, sec_text::kChannelOff, true);
            else if (off.Sync && !lfc)
                AddCheckMessage(list_, failed, sec_text::kNoSync, false);
            CheckSampleRate(list_, failed, h.Rate);
            // A record needs at least 0.96 s: 480,000 samples at 500,000 per second. The negated
            // comparison also rejects a NaN rate.
            if (!(static_cast<long double>(h.Samples) >= 0.96L * h.Rate))
                AddCheckMessage(list_, failed, sec_text::kTooShort, true);
        }
    }
    if (!Input.OrderValid) AddCheckMessage(list_, failed, sec_text::kBadOrder, true);
    if (s.IgnitionType == kSecIgnitionDis) {
        // Compares entries half the cylinder count apart, with four cylinders 0 with 2 and 1 with
        // 3. One equal pair is enough for the warning, so the loop stops there. The limit of 12
        // bounds the table access.
        const int n = std::min<int>(s.CylinderCount, 12);
        for (int i = 0; i < n / 2; ++i)
            if (s.Polarity[static_cast<std::size_t>(i)] ==
                s.Polarity[static_cast<std::size_t>(n / 2 + i)]) {
                AddCheckMessage(list_, failed, sec_text::kDisPolarity, false);
                break;
            }
        // A channel number above 7 has already failed the checks by now, but they continue, so the
        // remainder brings the index back into the tables: 9 reads entry 1.
        const std::size_t neg = s.NegChannel % 8, pos = s.PosChannel % 8;
        // Different sensors are only a warning while their prefixes agree; different prefixes make
        // it an error.
        if (Input.SensorIds[neg] != Input.SensorIds[pos])
            AddCheckMessage(list_, failed,
                            FormatTwo(sec_text::kDisSensors, Input.Snapshot.Captions[neg],
                                      Input.Snapshot.Captions[pos]),
                            Input.SensorPrefix[neg] != Input.SensorPrefix[pos]);
    }
    if (failed) Step(TSecStepKind::ShowResultPanel);
    return !failed;
}

// The loader is stopped before Prm is replaced, since the chunks it prepares belong to the old
// analysis record.
void TSecEngine::ResetCalc() {
    DropLoadAhead();
    HasResults = 0;
    Prm = TSecCalcPrm{};
    Step(TSecStepKind::ResetViews);
}

// Fills a fresh Prm.Work from the settings, the chosen header and the sample rate. It must run
// after the checks and before the first chunk, because everything already in Prm is lost.
bool TSecEngine::PrepareCalc(bool fromCurrentHeader) {
    DropLoadAhead();
    Prm = TSecCalcPrm{};
    Prm.Settings = Input.Settings;
    TSecWork& w = Prm.Work;
    const TSecSettings& s = Prm.Settings;
    Step(TSecStepKind::LayoutSequential);
    const int neg = s.NegChannel % 8, pos = s.PosChannel % 8;
    w.NegPrefix = Input.SensorPrefix[static_cast<std::size_t>(neg)];

    w.Source = Input.Snapshot.Source;
    if (fromCurrentHeader) {
        w.ResultHeader = Input.Snapshot.Header;
    } else {
        // An own header whose offset for the negative channel is practically zero is replaced by
        // the controls' header if there is one. The replacement is stored in Input and so persists
        // for later calls.
        if (std::fabs(Input.OwnHeader.Offset[static_cast<std::size_t>(neg)]) <= 1e-12 &&
            Input.ControlsHeader)
            Input.OwnHeader = *Input.ControlsHeader;
        w.ResultHeader = Input.OwnHeader;
    }
    // The source copy gets the same header, so the sample count read by CalcRecordChunks and the
    // full scale below agree with ResultHeader.
    w.Source.Header = w.ResultHeader;
    const double rate = w.ResultHeader.Rate;

    w.Design = &FindFilterDesign(rate);
    w.UseTwo = s.TwoChannels;
    const TMarkedOff off = MarkedOff(Input);
    // Classic mode uses the sync except in the case CheckCalcPrm only warns about: sync switched
    // off and CalcWithLfc not set.
    w.UseSync = s.Mode == kSecModeClassic && !(off.Sync && !Input.Options.CalcWithLfc);

    // A failed reservation is remembered and handled at the end, after the remaining parameters
    // are set.
    const bool reserved = ReserveBuffers();

    TUnpackPrm& u = w.Unpack;
    u.Wanted[static_cast<std::size_t>(neg)] = 1;
    if (w.UseTwo) u.Wanted[static_cast<std::size_t>(pos)] = 1;
    // Entry 8 is the sync input, following the channels 0 to 7.
    if (w.UseSync) u.Wanted[8] = 1;
    std::array<double, 8> slopes{}, offsets{};
    SensorCoefs(Input.Snapshot, slopes, offsets);
    u.Slope = slopes;
    u.SensorOffset = offsets;
    u.SyncAsBytes = 1;

    // The main chart draws points within a share of the full scale as one.
    double v = NegFullScale(w.Source, w.ResultHeader, neg);
    // With a slope of 0 the full scale stays unconverted. The absolute value below keeps the
    // tolerance positive for an inverting sensor.
    if (slopes[static_cast<std::size_t>(neg)] != 0)
        v = slopes[static_cast<std::size_t>(neg)] * v + offsets[static_cast<std::size_t>(neg)];
    Step({TSecStepKind::DrawTolerance, std::fabs(v) * Input.Snapshot.Insignificant});

    const bool classic = s.Mode == kSecModeClassic;
    // At least 1, because n divides several values below. In classic mode the cycle times are
    // split among the cylinders; otherwise div leaves them whole.
    const std::uint32_t n = std::max<std::uint32_t>(1, s.CylinderCount);
    const std::uint32_t div = classic ? n : 1;
    w.LearnSpan = 10;
    // The lengths scale with the rate. At 500,000 samples per second W1 is 500, W05 250, FiltHalf
    // 500 - 125 = 375 and W02 100.
    w.W1 = SecSamples(rate, 0.001L);
    w.StepMatch = w.ChargeGap = w.ChargeLead = w.SyncMinLen = w.W1;
    w.W05 = SecSamples(rate, 0.0005L);
    w.FiltHalf = w.W1 - w.W05 / 2;
    w.W02 = w.MergeGap = SecSamples(rate, 0.0002L);
    w.PeakHalf = SecSamples(rate, 0.00015L);
    w.BurnLead = SecSamples(rate, 0.00003L);
    // SpikeGap also caps EventGap. At 500,000 samples per second it is 1750: six classic cylinders
    // give 825 and keep that, a single cylinder's 4950 is cut to 1750.
    w.SpikeGap = SecSamples(rate, 0.0035L);
    // A weaker candidate closer than this to the last one is dropped: below the spark
    // interval of 12,121 rpm (9.9 ms an engine cycle), so that every spark stays its own
    // candidate at any speed the analysis reports.
    w.EventGap = std::min(w.SpikeGap, SecSamples(rate, 0.0099L / div));
    w.BurnMinLen = SecSamples(rate, 0.00004L);
    w.BurnMaxLen = SecSamples(rate, 0.0005L);
    w.ChargeMinLen = SecSamples(rate, 0.00002L);
    w.ChargeMaxLen = SecSamples(rate, 0.0001L);
    // The thresholds follow the axis span, whichever way round its ends are. A span of 40 gives Tf
    // = -1, Tf4 = -0.25, Td = -0.2, but positive Tc = 0.1 and TD = 0.025.
    w.Tf = -0.025 * std::fabs(Input.NegAxisMax - Input.NegAxisMin);
    w.Tf4 = 0.25 * w.Tf;
    w.Td = 0.2 * w.Tf;
    w.Tc = -0.1 * w.Tf;
    w.TD = -0.025 * w.Tf;
    // An engine cycle lasts 120 / rpm seconds, so the three durations are 3500, 800 and 300 rpm.
    // Period for four classic cylinders at 500,000 samples per second is 75,000 / 4 = 18,750.
    w.Period3500 = SecSamples(rate, 0.034285714285714285L) / div;
    w.Period = SecSamples(rate, 0.15L) / div;
    w.Period300 = SecSamples(rate, 0.4L) / div;
    w.IntervalMin = classic ? 0.75 : 0.66;
    w.IntervalMax = 1.33;
    // The factors are multiplied by dwell / interval. With four cylinders, 2 ms of a 10 ms classic
    // interval and 2 ms of a 40 ms whole cycle both come out as 18 degrees and 20 percent.
    w.DwellDegFactor = classic ? 360.0 / n : 360.0;
    w.DwellPctFactor = classic ? 100.0 : 100.0 * n;
    if (w.UseSync) {
        w.SyncLow = 116;
        w.SyncHigh = 140;
        w.Sync.Reset(w.SyncMinLen);
    }
    w.StartIndex = s.TriggerIndex;
    w.AbsenceLimit = SecSamples(rate, Input.Options.TimeAbsence);
    w.PresenceLimit = SecSamples(rate, Input.Options.TimePresence);
    w.ContShowLimit = SecSamples(rate, Input.Options.TimeContShow);

    // Buffers that were obtained before the failure are given back, and the caller must not start
    // the chunks.
    if (!reserved) {
        FreeCalcBuffers();
        list_.AddError(sec_text::kNoResources);
        Step(TSecStepKind::ShowResultPanel);
        return false;
    }
    return true;
}

// The check comes before the reset, so a refused start keeps the previous results; only the
// message list has been cleared.
bool TSecEngine::StartRecord() {
    if (!CheckCalcPrm(true)) return false;
    ResetCalc();
    return PrepareCalc(true);
}

bool TSecEngine::PrepareLive() {
    if (!CheckCalcPrm(false)) return false;
    ResetCalc();
    Step(TSecStepKind::FitAxes);
    return PrepareCalc(false);
}

// First and End both start at the current sample count, an empty range, so only samples arriving
// later are analysed. PrepareLive must come first, as it replaces Prm.
void TSecEngine::BeginLive(std::int64_t samples) {
    LiveCalc = 1;
    list_.AddInfo(std::string(sec_text::kStart) + (Input.Now ? Input.Now() : ""));
    if (Input.Options.LockDraw) Step({TSecStepKind::DrawLock, 0, 0, true});
    Prm.Work.Unpack.First = Prm.Work.Unpack.End = Prm.Work.BaseIndex = samples;
    liveFirst_ = samples;
}

// Sparks are sought first; the frame stages wait until SumsReady is set, and until then the early
// return leaves ScanPos where it was.
void TSecEngine::CalcChunk() {
    TSecWork& w = Prm.Work;
    if (w.CalcError) return;
    try {
        SeekSparks();
        if (w.CalcError || !w.SumsReady) return;
        RunFrameStages();
        if (Prm.Settings.Mode == kSecModeSequential)
            TrackSequentialProbe(Prm, Input.RegistrationRunning, SequentialVisible, Steps);
        const TUnpackPrm& u = w.Unpack;
        Trace.Events = {w.SpikeList.Size(), w.StepList.Size(), w.BurnEndList.Size(),
                        w.ChargeList.Size()};
        Trace.Largest = std::max(Trace.Largest, u.End - u.First);
        ++Trace.Steps;
    } catch (...) {
        // An exception ends the analysis instead of reaching the caller: CalcError stops RunChunks
        // and makes later LiveStep calls return early.
        w.CalcError = 1;
        list_.AddError(std::string(kAnalysisAborted) + sec_text::kStepFailed);
        return;
    }
    // The scan position trails the write position by one W1. Until learning is done, ReleaseLimit
    // trails by two; the cast keeps that doubling in signed 64-bit arithmetic.
    w.ScanPos = w.WritePos - w.W1;
    if (!w.Learned) w.ReleaseLimit = w.WritePos - 2 * static_cast<std::int64_t>(w.W1);
}

void TSecEngine::RunChunks(std::int64_t end, std::int64_t chunk,
                           const std::function<bool()>& step) {
    // A chunk of zero or less would never move Unpack.End, and the loop would not finish.
    chunk = std::max<std::int64_t>(1, chunk);
    TSecWork& w = Prm.Work;
    while (!w.CalcError && w.Unpack.End < end) {
        // Unpack.End is the cursor. From 0 to 1000 in chunks of 400 the ranges are 0-400, 400-800
        // and 800-1000, each end exclusive.
        const std::int64_t first = w.Unpack.End, last = std::min(first + chunk, end);
        bool loaded = false;
        if (!FinishLoadAhead(first, last, loaded)) break;
        w.Unpack.First = first;
        w.Unpack.End = last;
        // With WalkFilters the walk filters the chunk as it goes: the filter's recursion,
        // one sample after the other, leaves the processor room for the window sums.
        if (!loaded && !LoadInTurn(!WalkFilters)) break;
        // The next chunks are unpacked (and filtered) on the loader while this one is
        // analysed; an inversion or an error drops them.
        if (last < end) StartLoadAhead(last, end, chunk);
        CalcChunk();
        if (w.CalcError) break;
        // The optional callback can stop the run by returning false, but only after the finished
        // chunk's data has been released.
        const bool go = !step || step();
        ReleaseConsumed();
        if (!go) break;
    }
    // The normal end and each break arrive here, so no prepared chunk is left for a later call
    // with another range.
    DropLoadAhead();
}

void TSecEngine::CalcRecordChunks(std::int64_t chunk) {
    RunChunks(static_cast<std::int64_t>(Prm.Work.Source.Header.Samples), chunk);
}

void TSecEngine::LiveStep(const TSignalSource& grown) {
    Input.Snapshot.Source = grown;
    Input.Snapshot.Header = grown.Header;
    TSecWork& w = Prm.Work;
    const auto samples = static_cast<std::int64_t>(grown.Header.Samples);
    // The snapshot is already updated at this point, even when no new samples came or the analysis
    // has failed.
    if (w.CalcError || w.Unpack.End >= samples) return;
    w.ResultHeader = grown.Header;
    w.Source = grown;
    // Steps of at most one chunk each, as the unit's packets would bring them.
    RunChunks(samples, kSecChunk);
}

}  // namespace vx
