#include "analyses/efficacy/engine/CyfEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "analyses/common/Messages.h"
#include "analyses/efficacy/engine/CyfWorker.h"
#include "core/general/UsableCores.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"

namespace vx {

namespace {

// The crank chain keeps 32-bit sample positions: an analysis reads no further.
constexpr std::int64_t kMaxAnalysed = std::numeric_limits<std::int32_t>::max() - kCyfLongChunk;

std::string Aborted() {
    return std::string(kAnalysisAborted) + kSupportSentence;
}
std::string NoAccess() {
    return std::string(cyf_text::kNoAccess) + " " + kSupportSentence;
}

TResultTag TagOf(int kind) {
    return kind == 0 ? TResultTag::Error : kind == 1 ? TResultTag::Warning : TResultTag::Info;
}

// |offset| of the CPS channel: the zero level the seeking scales its thresholds by.
double CpsLevel(const TSignalSource& src, const TAdcPrm& h, int ch) {
    if (ch < 0 || ch >= 8) return 0;
    if (src.SignalOrigin == kOriginForeign) return 0;
    if (src.SignalOrigin == kOriginOlder) {
        for (int p = 0; p < h.ScanCount && p < 8; ++p)
            if (h.ScanList[static_cast<std::size_t>(p)] == ch)
                return std::fabs(h.Offset[static_cast<std::size_t>(p)]);
        return std::fabs(h.Offset[0]);
    }
    return std::fabs(h.Offset[static_cast<std::size_t>(ch)]);
}

double RoundHundreds(double v) {
    return std::nearbyint(v / 100) * 100;
}

// A rounded count from outside numbers (times of a selection, a rate): 0 when not finite,
// held inside the range the run can take.
std::int64_t RoundCount(double v) {
    const double r = std::nearbyint(v);
    if (!(r == r)) return 0;
    return static_cast<std::int64_t>(std::clamp(r, -9.0e15, 9.0e15));
}

// Rewrites the list without the lines `drop` marks, or with line `move` at the end.
void Rewrite(TResultList& list, const std::vector<std::string>& lines) {
    list.Clear();
    for (const std::string& l : lines) list.Add(ResultTagOf(l), ResultBody(l));
}

}  // namespace

TCyfCalcAction CalcDecision(bool offlineReady, bool ctrl, bool down, bool busy) {
    if (busy) return TCyfCalcAction::None;
    if (offlineReady && ctrl) return TCyfCalcAction::NewSignalStartLive;
    if (!offlineReady) return down ? TCyfCalcAction::StartLive : TCyfCalcAction::StopLive;
    return TCyfCalcAction::Offline;
}

TCyfEngine::TCyfEngine(TResultList& list)
    : Threads(static_cast<int>(std::min<unsigned>(UsableCores(), kCyfThreads))), list_(list) {}

TCyfEngine::~TCyfEngine() = default;

std::span<TCyfWorker* const> TCyfEngine::Workers() {
    if (!busy_) return {};
    const auto want = static_cast<std::size_t>(std::clamp(Threads, 1, kCyfThreads) - 1);
    try {
        while (workers_.size() < want) {
            workerList_.reserve(want);
            workers_.push_back(std::make_unique<TCyfWorker>());
            workerList_.push_back(workers_.back().get());
        }
    } catch (...) {
        // No more threads to be had: the analysis goes on with those it has.
    }
    return std::span<TCyfWorker* const>(workerList_).first(std::min(want, workerList_.size()));
}

bool TCyfEngine::EndFlag() const {
    return crank_ == nullptr || crank_->Done();
}

TCyfRun TCyfEngine::Run(const TCyfCalcInput& input, TProgressSink& progress) {
    TCyfRun run;
    if (busy_) return run;
    Input = input;
    steps_.clear();
    run.Result.Prepared = PrepareCalc(true);
    if (run.Result.Prepared) {
        // A long record shows its progress at once.
        if (LongRun()) progress.Show(Prm.Remaining);
        CalcRecord(progress);
        run.Cancelled = progress.Cancelled();
        FinishAnalysis();
    }
    run.Result.Ready = ResultReady;
    run.Result.Gear = gear_;
    run.Result.Phase = phase_;
    run.Lines = list_;
    run.Steps = TakeSteps();
    return run;
}

TCyfSteps TCyfEngine::TakeSteps() {
    return std::exchange(steps_, {});
}

void TCyfEngine::AddResult(const std::string& text, int kind) {
    list_.Add(TagOf(kind), text);
    if (kind == 0) Prm.Stop = true;
}

void TCyfEngine::ClearResults() {
    Step(TCyfStepKind::ClearDbgPoints);
    gear_->Clear();
    Step(TCyfStepKind::ClearViews);
    Prm.Res = TCyfResults();
    ResultReady = false;
    RawReady = false;
}

bool TCyfEngine::PrepareCalc(bool offline) {
    using namespace cyf_text;
    // 1. A fresh list; the checks add their lines.
    list_.Clear();
    Prm.Stop = false;
    const TOscSnapshot& s = Input.Snapshot;
    const TCyfPanelPrm& panel = Input.Panel;
    const TCyfOptions& opt = Input.Options;
    const int cps = std::clamp<int>(panel.CpsChannel, 0, 7);
    const bool cpsOff = !s.ChannelOn[static_cast<std::size_t>(cps)];
    const bool syncOff = !s.SyncOn;
    const bool triggerEnabled = !opt.MarkerCycle;
    std::int64_t samples = 0;

    // 2. The mode, the channels, the selection and the length.
    if (offline) {
        if (s.SignalMode != TSignalMode::Recorder) AddResult(kBadMode, 0);
        if (cpsOff || (syncOff && triggerEnabled)) AddResult(kChannelOff, 0);
        const bool select = opt.CalcSelect;
        if (select && !s.SelectionActive) AddResult(kNoSelection, 0);
        samples = s.Header.Samples;
        const double range = s.DataMax - s.DataMin;
        if (select && s.SelectionActive && range > 0)
            samples = RoundCount((s.SelectionEnd - s.SelectionStart) * s.Header.Samples / range);
        if (static_cast<double>(samples) < s.Header.Rate * 0.15) AddResult(kTooShort, 0);
    } else if (cpsOff || syncOff) {
        AddResult(kChannelOff, 0);
    }
    // 3. Phase channels switched off only warn.
    for (int w = 0; w < kCyfPhaseWindows; ++w) {
        const int item = Input.PhaseBoxes[static_cast<std::size_t>(w)];
        if (item >= 1 && item <= 8 && !s.ChannelOn[static_cast<std::size_t>(item - 1)])
            AddResult(Format(kPhaseOff, {item, w + 1}), 1);
    }
    // 4. The firing order.
    if (!Input.OrderValid) AddResult(kBadOrder, 0);
    // 5. A refused set-up leaves the previous results as they were.
    if (Prm.Stop) {
        Step(TCyfStepKind::ShowResultPanel);
        return false;
    }

    // 6. A fresh record with the panel's block.
    ClearResults();
    crank_.reset();
    Prm = TCyfCalcPrm();
    Prm.Panel = Input.Panel;
    Prm.Options = Input.Options;
    once_ = TCyfOnce();
    FinalPassDone = false;
    prepFailed_ = false;
    read_ = 0;
    next_ = 0;

    // 7. The header: the current one offline, the oscilloscope's own online.
    TAdcPrm header;
    if (offline) {
        source_ = s.Source;
        header = s.Header;
        source_.Header = header;
    } else {
        header = Input.OwnHeader;
        source_ = TSignalSource();
        source_.Header = header;
    }
    rate_ = header.Rate;

    // 8 - 11. The crank chain.
    CrankSettings cs;
    cs.Signals = TCrankSignals::Both;
    cs.Rate = header.Rate;
    cs.Capacity = StreamCapacity;
    cs.Channel = cps;
    cs.Pattern = Prm.Panel.Pattern.substr(0, 26);
    cs.FullScale = CpsLevel(offline ? s.Source : source_, header, cps);
    cs.Rpm = Prm.Panel.IdleRpm;
    cs.Cylinders = std::clamp<int>(Prm.Panel.Cylinders, 1, kCyfMaxCylinders);
    cs.CpsDigitalPeriod = opt.CpsDigitalPeriod;
    if (offline && opt.MarkerCycle) {
        cs.MarkA = s.Marker1 - s.DataMin;
        cs.MarkB = s.Marker2 - s.DataMin;
    }
    cs.OldSync =
        s.Source.SignalOrigin == kOriginOlder && !s.Source.OldRecorderHeader.HasMarkerPairs();
    cs.SparkAngle = Prm.Panel.SparkAngle;
    cs.TriggerSlot = Prm.Panel.TriggerPos;

    // 12. Offline or online, the time origin and the first sample.
    Prm.Offline = offline;
    const double range = s.DataMax - s.DataMin;
    if (offline && opt.CalcSelect && s.SelectionActive && range > 0) {
        Prm.TimeOrigin = s.SelectionStart;
        Prm.FirstSample = std::max<std::int64_t>(
            0, RoundCount((s.SelectionStart - s.DataMin) * s.Header.Samples / range));
    } else {
        Prm.TimeOrigin = offline ? s.DataMin : 0;
        Prm.FirstSample = 0;
    }
    Prm.Remaining = std::clamp<std::int64_t>(samples, 0, kMaxAnalysed);

    // 13. The unpacking request: the CPS channel and the synchronisation bytes.
    unpack_ = TUnpackPrm();
    unpack_.Wanted[static_cast<std::size_t>(cps)] = 1;
    unpack_.Wanted[8] = 1;
    unpack_.SyncAsBytes = 1;
    std::array<double, 8> slopes{}, offsets{};
    SensorCoefs(s, slopes, offsets);
    unpack_.Slope = slopes;
    unpack_.SensorOffset = offsets;
    for (int ch = 0; ch < 8; ++ch)
        unpack_.Inverse[static_cast<std::size_t>(ch)] =
            s.Inverted[static_cast<std::size_t>(ch)] ? 1 : 0;

    // 14. The chunk, the window constants.
    const double idle = std::max(Prm.Panel.IdleRpm, 1);
    Prm.Chunk = std::max<std::int64_t>(1, RoundCount(60 / idle * header.Rate) * 10);
    Prm.Chunk = std::min(Prm.Chunk, kCyfLongChunk);
    Prm.Win = CyfWindows(Prm.Panel.Cylinders);

    // 15. The phase windows.
    if (Prm.Panel.PhaseCount > 0) {
        // Data a run handed back stay as they were while anyone holds them (the phase
        // windows draw them while the next run goes): this analysis then builds new ones.
        if (phase_.use_count() > 1) phase_ = std::make_shared<TCyfPhaseData>();
        PreparePhaseData(*phase_, Prm.Panel);
        Step(TCyfStepKind::PreparePhase);
    }

    // 16. One bar array per firing-order position (the builders size them per cycle).
    // The stream buffers are the engine's own, kept between analyses: their pages are
    // faulted in once, not per Calc. Without them the chain reserves its own.
    cs.CpsBuffer = cpsBuffer_.Get<double>(cs.Capacity);
    cs.LfcBuffer = cs.CpsBuffer != nullptr ? lfcBuffer_.Get<std::uint8_t>(cs.Capacity) : nullptr;
    if (cs.LfcBuffer == nullptr) cs.CpsBuffer = nullptr;
    crank_ = std::make_unique<CrankAnalysis>(cs);
    if (crank_->AllocFailed()) {
        prepFailed_ = true;
        FinishAnalysis();
        return false;
    }
    return true;
}

TUnpackPrm TCyfEngine::ChunkRequest(std::int64_t first, std::int64_t end, double* volts,
                                    std::uint8_t* sync) const {
    const int cps = std::clamp<int>(Prm.Panel.CpsChannel, 0, 7);
    TUnpackPrm u = unpack_;
    u.First = first;
    u.End = end;
    u.Buffers[static_cast<std::size_t>(cps)] = volts;
    const bool bytes = source_.Header.SyncBytes > 0;
    u.Wanted[8] = bytes ? 1 : 0;
    u.SyncBuffer = bytes ? sync : nullptr;
    return u;
}

std::int64_t TCyfEngine::ChunkEnd(std::int64_t first, std::int64_t remaining, std::int64_t chunk) {
    return first + std::min(remaining, chunk);
}

int TCyfEngine::SplitChunk(std::int64_t first, std::int64_t end, int lanes,
                           TChunkParts& parts) const {
    const std::int64_t stop =
        std::min<std::int64_t>(end, static_cast<std::int64_t>(source_.Header.Samples));
    int n = 1;
    if (stop > first && UnpackSplits(source_))
        n = static_cast<int>(std::clamp<std::int64_t>((stop - first) / kCyfAheadPartMin, 1,
                                                      std::clamp(lanes, 1, kCyfThreads)));
    for (int k = 0; k < n; ++k) {
        TChunkPart& part = parts[static_cast<std::size_t>(k)];
        part.First = n == 1 ? first : first + (stop - first) * k / n;
        part.End = n == 1 ? end : first + (stop - first) * (k + 1) / n;
        part.Ok = false;
        part.Count = 0;
    }
    return n;
}

void TCyfEngine::UnpackPart(TChunkPart& part, std::int64_t base, double* volts,
                            std::uint8_t* sync) const {
    const std::int64_t at = part.First - base;
    TUnpackResult res;
    part.Ok = Unpack(source_, ChunkRequest(part.First, part.End, volts + at, sync + at), res);
    part.Count = res.Count;
}

bool TCyfEngine::JoinChunk(const TChunkParts& parts, int n, std::int64_t& count) {
    count = 0;
    for (int k = 0; k < n; ++k) {
        const TChunkPart& part = parts[static_cast<std::size_t>(k)];
        if (!part.Ok) {
            count = 0;
            return false;
        }
        count += part.Count;
        if (part.Count < part.End - part.First) break;  // the record ends in this part
    }
    return n > 0;
}

bool TCyfEngine::UnpackChunk(std::int64_t first, std::int64_t end, double* volts,
                             std::uint8_t* sync, std::int64_t& count) {
    const std::span<TCyfWorker* const> workers =
        ahead_.Pending ? std::span<TCyfWorker* const>() : Workers();
    TChunkParts parts;
    const int n = SplitChunk(first, end, static_cast<int>(workers.size()) + 1, parts);
    // Part 0 (and any part no worker would take) is read here, parts 1 on on the workers,
    // all waited for before anything leaves, as they write into the chunk; what a part threw,
    // the same unpacking at once would have thrown.
    RunOnLanes(workers, static_cast<std::size_t>(n),
               [&](std::size_t k) { UnpackPart(parts[k], first, volts, sync); });
    return JoinChunk(parts, n, count);
}

void TCyfEngine::ReadAhead(std::int64_t end, std::int64_t read) {
    if (!readAhead_ || read <= 0 || Prm.Remaining - read <= 0) return;
    // The chunk the loop asks for next. While the tooth period is unknown the chunk grows
    // at the first one that teaches it, mostly the first (ten revolutions at idle): the
    // long one is guessed until a guess proves wrong, then the chunk as it stands (a chunk
    // guessed wrong is read in its turn).
    const std::int64_t next =
        ChunkEnd(end, Prm.Remaining - read, guessLong_ ? kCyfLongChunk : Prm.Chunk);
    const std::span<TCyfWorker* const> workers = Workers();
    if (workers.empty()) return;
    // A chunk read ahead and not taken is let go first: its jobs write where the next goes.
    DropAhead();
    // Room for the longest chunk, so that the buffers never grow (and fault anew) mid-run.
    const auto room = static_cast<std::size_t>(std::max(next - end, kCyfLongChunk));
    double* volts = aheadVolts_.Get<double>(room);
    std::uint8_t* sync = aheadSync_.Get<std::uint8_t>(room);
    if (volts == nullptr || sync == nullptr) return;
    // One part per worker, each unpacked into its place of the side buffers.
    const int parts = SplitChunk(end, next, static_cast<int>(workers.size()), ahead_.Part);
    ahead_.First = end;
    ahead_.End = next;
    ahead_.Parts = 0;
    ahead_.Pending = true;
    for (int k = 0; k < parts; ++k) {
        TChunkPart* part = &ahead_.Part[static_cast<std::size_t>(k)];
        try {
            workers[static_cast<std::size_t>(k)]->Start(
                [this, part, end, volts, sync] { UnpackPart(*part, end, volts, sync); });
        } catch (...) {
            // A part that could not be handed over: the chunk is read in its turn.
            DropAhead();
            return;
        }
        ahead_.Parts = k + 1;
    }
}

std::exception_ptr TCyfEngine::WaitAhead() {
    std::exception_ptr error;
    for (int k = 0; k < ahead_.Parts; ++k) {
        try {
            workerList_[static_cast<std::size_t>(k)]->Wait();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    return error;
}

bool TCyfEngine::TakeAhead(std::int64_t first, std::int64_t end) {
    if (!ahead_.Pending) return false;
    if (ahead_.First != first || ahead_.End != end) {
        // Another range goes on loading while this one is read in its turn.
        guessLong_ = false;
        return false;
    }
    ahead_.Pending = false;
    // What a part threw, the same unpacking in its turn would have thrown.
    if (const std::exception_ptr error = WaitAhead()) std::rethrow_exception(error);
    return true;
}

void TCyfEngine::DropAhead() {
    if (!ahead_.Pending) return;
    ahead_.Pending = false;
    // A chunk not taken: what its unpacking threw concerns nobody.
    WaitAhead();
}

void TCyfEngine::CalcPass(std::int64_t first, std::int64_t end, bool final) {
    if (!crank_) return;
    try {
        read_ = 0;
        if (!final) {
            const std::int64_t n = std::max<std::int64_t>(0, end - first);
            const TCrankRoom room = crank_->Room(static_cast<std::uint32_t>(n));
            if (crank_->Overflow()) {
                AddResult(Aborted(), 0);
                return;
            }
            if (n > 0 && room.Volts.size() == static_cast<std::size_t>(n)) {
                const bool sync = source_.Header.SyncBytes > 0;
                bool ok = false;
                std::int64_t count = 0;
                if (TakeAhead(first, end)) {
                    // Read on the other threads while the chain sought the chunk before.
                    ok = JoinChunk(ahead_.Part, ahead_.Parts, count);
                    count = std::clamp<std::int64_t>(count, 0, n);
                    if (ok && count > 0) {
                        const auto c = static_cast<std::size_t>(count);
                        std::memcpy(room.Volts.data(), aheadVolts_.Data(), c * sizeof(double));
                        if (sync) std::memcpy(room.Sync.data(), aheadSync_.Data(), c);
                    }
                } else {
                    ok = UnpackChunk(first, end, room.Volts.data(), room.Sync.data(), count);
                }
                if (!ok) {
                    crank_->Commit(0);
                    AddResult(NoAccess(), 0);
                    return;
                }
                read_ = std::clamp<std::int64_t>(count, 0, n);
                // Without a synchronisation channel the marks rest at their mid-code.
                if (!sync) std::memset(room.Sync.data(), 128, static_cast<std::size_t>(read_));
                ReadAhead(end, read_);
                crank_->Commit(static_cast<std::uint32_t>(read_));
            } else {
                crank_->Commit(0);
            }
            if (crank_->Cps().TeethPerRev != 0) Prm.Chunk = kCyfLongChunk;
        } else {
            crank_->End();
        }
        Diagnostics(final);
        if (final || !Prm.Offline) Builders(final);
    } catch (...) {
        AddResult(Aborted(), 0);
    }
}

void TCyfEngine::Diagnostics(bool final) {
    using namespace cyf_text;
    const TSeekCpsPrm& C = crank_->Cps();
    const TSeekLfcPrm& L = crank_->Lfc();
    const TMarkCpsPrm& M = crank_->Mark();
    const auto once = [&](bool& shown, bool cond, const std::string& text, int kind = 1) {
        if (!cond || shown) return;
        shown = true;
        AddResult(text, kind);
    };
    once(once_.LateStart, C.LateStart, kLateStart);
    // Offline too: a record whose period is never learned has no result at all, and this
    // line is the only one that says why.
    // Teeth whose speed swung within every turn measured no wheel: their period says
    // nothing either, and the run ends as one whose period was never learned.
    const bool swingOnly = final && M.GearSwing && M.GearPositions == 0;
    once(once_.NoPeriod, C.NoPeriod || swingOnly,
         std::string(kNoPeriod) + (std::isnan(C.MarkA) ? kNoPeriodCam : kNoPeriodMarkers));
    once(once_.GapIrregular, C.GapIrregular, kGapIrregular);
    once(once_.FewTeeth, C.FewTeeth, kFewTeeth);
    once(once_.CpsIdle, C.RpmMismatch && !once_.LfcIdle,
         Format(kIdleDiffers, {Prm.Panel.IdleRpm, C.MeasuredRpm}));
    once(once_.LfcIdleSet, C.LfcRpmMismatch,
         Format(kIdleDiffersLfc, {Prm.Panel.IdleRpm, L.LfcRpm}));
    once(once_.CamSensor, C.CamSensor, kCamSensor);
    once(once_.RateLow, C.RateTooLow, kRateLow);
    once(once_.RangeSmall, C.RangeTooSmall, kRangeSmall);
    once(once_.FalseMarks, L.FalseMarks, kFalseMarks);
    once(once_.Unstable, L.Unstable, kUnstableMarks);
    once(once_.LfcIdle, L.LfcRpmMismatch && !once_.CpsIdle,
         Format(kIdleDiffers, {Prm.Panel.IdleRpm, L.LfcRpm}));
    once(once_.GearDiffers, M.PatternMismatch, Format(kGearDiffers, {C.Pattern, M.GearText}));
    if (!(final || !Prm.Offline)) return;
    once(once_.GearText, M.TableReady && !M.GearText.empty(), kGearText + M.GearText, 2);
    if (M.TdcFound && !once_.TdcLines) {
        once_.TdcLines = true;
        if (M.TdcFromPattern) AddResult(kIdleSa + Format("%.1f°", {M.TdcAngle - M.MarkAngle}), 2);
        if (Prm.Options.LfcToothTdp || !M.TdcFromPattern)
            AddResult(kTdcTooth + std::to_string(M.TdcFromGap), 2);
    }
    if (!Prm.Offline) once(once_.Calibrated, M.Calibrated, kCalibrated, 2);
    // The TDC is counted from a gap: a wheel read right but without one gives no TDC and
    // so no figure per cylinder, and the list says so instead of ending without a word.
    const bool gapless = M.TableReady && !M.PatternMismatch && C.PatternArr.size() < 2 &&
                         std::all_of(M.PitchCount.begin(), M.PitchCount.end(),
                                     [](std::uint8_t n) { return n == 1; });
    once(once_.NoGapTdc, final && gapless && !M.TdcFound, kNoGapTdc);
}

TCyfPassData TCyfEngine::PassData(bool final) const {
    const TSeekCpsPrm& C = crank_->Cps();
    const TSeekLfcPrm& L = crank_->Lfc();
    const TMarkCpsPrm& M = crank_->Mark();
    TCyfPassData d;
    d.Period = rate_ > 0 ? 1 / rate_ : 0;
    d.Origin = Prm.TimeOrigin;
    const std::int32_t N = std::max(C.ToothCount, 0);
    if (C.TeethPerRev > 0 && M.ToothAngle.size() == static_cast<std::size_t>(C.TeethPerRev) + 1 &&
        C.ToothTime.size() >= static_cast<std::size_t>(N)) {
        d.Tables.A = M.ToothAngle;
        d.Tables.P = std::span<const double>(C.ToothTime.data(), static_cast<std::size_t>(N));
        d.Tables.Base = C.RefTooth;
        d.Tables.Count = N;
    }
    const auto marks = static_cast<std::size_t>(
        std::clamp<std::int64_t>(L.MarkCount, 0, static_cast<std::int64_t>(L.Marks.size())));
    d.Pulses = std::span<const std::int32_t>(L.Marks.data(), marks);
    d.Restarted = M.TableRefined;
    d.TdcFromPattern = M.TdcFromPattern;
    d.TdcAngle = M.TdcAngle;
    d.MarkAngle = M.MarkAngle;
    d.Online = !Prm.Offline;
    d.FinalPass = final;
    return d;
}

bool TCyfEngine::ReadCps(std::int64_t first, std::int64_t end, std::vector<double>& out) const {
    out.clear();
    const std::int64_t n = end - first;
    if (first < 0 || n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    const int cps = std::clamp<int>(Prm.Panel.CpsChannel, 0, 7);
    TUnpackPrm u = unpack_;
    u.First = first + Prm.FirstSample;
    u.End = end + Prm.FirstSample;
    u.Wanted = {};
    u.Wanted[static_cast<std::size_t>(cps)] = 1;
    u.Buffers = {};
    u.Buffers[static_cast<std::size_t>(cps)] = out.data();
    u.SyncBuffer = nullptr;
    TUnpackResult res;
    if (!Unpack(source_, u, res)) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(res.Count, 0, n)));
    return !out.empty();
}

bool TCyfEngine::ReadChannels(std::int64_t first, std::int64_t end, std::span<const int> channels,
                              std::vector<std::vector<double>>& out) const {
    out.assign(channels.size(), {});
    const std::int64_t n = end - first;
    if (first < 0 || n <= 0 || channels.empty()) return false;
    TUnpackPrm u = unpack_;
    u.First = first + Prm.FirstSample;
    u.End = end + Prm.FirstSample;
    u.Wanted = {};
    u.Buffers = {};
    u.Slope = {};
    u.SensorOffset = {};
    u.SyncBuffer = nullptr;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        const int ch = channels[k];
        if (ch < 0 || ch > 7) return false;
        // A channel asked for twice is read once.
        if (u.Wanted[static_cast<std::size_t>(ch)] != 0) continue;
        u.Wanted[static_cast<std::size_t>(ch)] = 1;
        out[k].resize(static_cast<std::size_t>(n));
        u.Buffers[static_cast<std::size_t>(ch)] = out[k].data();
    }
    TUnpackResult res;
    if (!Unpack(source_, u, res)) {
        out.assign(channels.size(), {});
        return false;
    }
    const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(res.Count, 0, n));
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (out[k].empty()) {
            // The copy of the first array that read this channel.
            for (std::size_t m = 0; m < k; ++m)
                if (channels[m] == channels[k]) out[k] = out[m];
        }
        out[k].resize(count);
    }
    return count > 0;
}

int TCyfEngine::ScanStride() const {
    const TAdcPrm& h = source_.Header;
    if (source_.Older() || h.ScanCount < 1 || h.ScanCount > 8) return 0;
    return h.ScanCount;
}

void TCyfEngine::ScanLine(int ch, int& position, double& gain, double& offset) const {
    const TAdcPrm& h = source_.Header;
    position = 0;
    gain = 0;
    offset = 0;
    if (ch < 0 || ch > 7) return;
    // The last scan position of the channel among those giving values, as the unpacking
    // leaves it.
    const int outputs = std::min<int>(h.ChannelsOn, h.ScanCount);
    int at = -1;
    for (int i = 0; i < outputs && i < 8; ++i)
        if (h.ScanList[static_cast<std::size_t>(i)] == ch) at = i;
    if (at < 0) return;
    const auto c = static_cast<std::size_t>(ch);
    position = at;
    gain = unpack_.Inverse[c] ? -h.Gain[c] : h.Gain[c];
    offset = unpack_.Inverse[c] ? -h.Offset[c] : h.Offset[c];
}

bool TCyfEngine::ReadScans(std::int64_t first, std::int64_t end, const std::uint16_t*& codes,
                           std::int64_t& count, int lane) {
    if (lane < 0 || lane >= kCyfThreads) {
        codes = nullptr;
        count = 0;
        return false;
    }
    return ReadScansInto(scanBuffers_[static_cast<std::size_t>(lane)], first, end, codes, count);
}

bool TCyfEngine::ReadScansInto(TReusedBuffer& buffer, std::int64_t first, std::int64_t end,
                               const std::uint16_t*& codes, std::int64_t& count) {
    codes = nullptr;
    count = 0;
    const int n = ScanStride();
    const std::int64_t scans = end - first;
    if (n == 0 || first < 0 || scans <= 0) return false;
    if (first + Prm.FirstSample >= static_cast<std::int64_t>(source_.Header.Samples)) return true;
    std::uint16_t* room = buffer.Get<std::uint16_t>(static_cast<std::size_t>(scans * n));
    if (room == nullptr) return false;
    if (!UnpackScans(source_, first + Prm.FirstSample, end + Prm.FirstSample, room, count)) {
        count = 0;
        return false;
    }
    count = std::clamp<std::int64_t>(count, 0, scans);
    codes = room;
    return count > 0;
}

std::int64_t TCyfEngine::AnalysedSamples() const {
    return std::max<std::int64_t>(
        0, static_cast<std::int64_t>(source_.Header.Samples) - Prm.FirstSample);
}

void TCyfEngine::Builders(bool final) {
    const TSeekCpsPrm& C = crank_->Cps();
    const TMarkCpsPrm& M = crank_->Mark();
    const TCyfPassData d = PassData(final);
    TCyfResults& r = Prm.Res;
    // a. Copies of the tooth tables for code outside a pass.
    const std::int32_t N = std::max(C.ToothCount, 0);
    r.SavedPos.assign(C.ToothPos.begin(),
                      C.ToothPos.begin() + std::min<std::size_t>(N, C.ToothPos.size()));
    r.SavedAngles = M.ToothAngle;
    r.SavedBase = C.RefTooth;
    r.SavedTeeth = C.TeethPerRev;
    Prm.PointsAdded = false;

    // b. The series.
    if (M.TableReady && d.Tables.Usable()) {
        BuildRpmSeries(Prm, d);
        if (M.TdcFound) {
            BuildCylinderAcceleration(Prm, d);
            BuildSparkAdvance(Prm, d);
            BuildGearTables(*gear_, *this);
            if (Prm.Panel.PhaseCount > 0) BuildPhaseData(*phase_, *this);
        }
    }
    // c. The chart's range over what every series covers, and the bars.
    const int n = std::clamp<int>(Prm.Panel.Cylinders, 1, kCyfMaxCylinders);
    if ((Prm.PointsAdded && !final) || (final && r.Rpm.Count() > 0)) {
        double lo = r.Rpm.X.empty() ? kCyfNaN : r.Rpm.X.front();
        double hi = r.Rpm.X.empty() ? kCyfNaN : r.Rpm.X.back();
        for (int k = 0; k < n; ++k) {
            const TCyfSeries& s = r.Cyl[static_cast<std::size_t>(k)];
            if (s.X.empty()) continue;
            lo = std::max(lo, s.X.front());
            hi = std::min(hi, s.X.back());
        }
        r.ChartMin = lo;
        r.ChartMax = hi;
        AverageBars(false);
    }
    // d. Final pass: relative compression and the diagnostic marks.
    if (final) {
        if (r.Cyl[static_cast<std::size_t>(std::clamp<int>(Prm.Panel.TriggerPos, 0, n - 1))]
                .Count() >= 2)
            Compression();
        if (M.TdcFound) DebugMarks(d);
    }
    // e. A result is present.
    if (r.Rpm.Count() > 1) {
        if (!ResultReady) RawReady = true;
        ResultReady = true;
        if (std::isfinite(r.SaLoadRpmMin) && std::isfinite(r.SaLoadRpmMax)) {
            r.SaLoadAxisMin = std::max(RoundHundreds(r.SaLoadRpmMin - 100), 0.0);
            r.SaLoadAxisMax = RoundHundreds(r.SaLoadRpmMax + 100);
        }
    }
    // f. What the data-file block remembers of an offline analysis.
    if (final && Prm.Offline) {
        const TOscSnapshot& s = Input.Snapshot;
        if (Prm.Options.CalcSelect && s.SelectionActive) {
            r.SelStart = s.SelectionStart;
            r.SelEnd = s.SelectionEnd;
        }
        if (Prm.Options.MarkerCycle) {
            r.Marker1 = s.Marker1;
            r.Marker2 = s.Marker2;
        }
    }
}

void TCyfEngine::AverageBars(bool idleOnly) {
    if (!crank_ && Prm.Res.Cyl[0].Count() == 0) return;
    TCyfBarInput in;
    in.FinalPass = FinalPassDone;
    in.IdleOnly = idleOnly;
    if (crank_) {
        in.CpsIdle = crank_->Cps().MeasuredRpm;
        in.CpsIdleDiffers = crank_->Cps().RpmMismatch;
    }
    in.ViewMin = Input.Snapshot.ViewMin;
    in.ViewMax = Input.Snapshot.ViewMax;
    vx::AverageBars(Prm, in, list_);
}

void TCyfEngine::Compression() {
    const int n = std::clamp<int>(Prm.Panel.Cylinders, 1, kCyfMaxCylinders);
    const int tp = std::clamp<int>(Prm.Panel.TriggerPos, 0, n - 1);
    TCyfResults& r = Prm.Res;
    std::vector<std::vector<double>> acc(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        acc[static_cast<std::size_t>(k)] = r.Cyl[static_cast<std::size_t>(k)].Y;
    const TCyfCompression c = CalcRelativeCompression(r.Cyl[static_cast<std::size_t>(tp)].X, acc);
    switch (c.Outcome) {
        case TCyfCompression::TOutcome::NotFound:
            AddResult(cyf_text::kNoCmpWindow, 1);
            break;
        case TCyfCompression::TOutcome::Chaotic:
            AddResult(cyf_text::kCmpChaotic, 1);
            break;
        case TCyfCompression::TOutcome::Done:
            r.Compression = c.Values;
            r.CmpAvr = c.Average;
            break;
    }
}

void TCyfEngine::DebugMarks(const TCyfPassData& d) {
    const TOscSnapshot& s = Input.Snapshot;
    const TMarkCpsPrm& M = crank_->Mark();
    TCyfMarkLook look;
    look.CpsMean = crank_->Cps().Mean;
    look.TdcData = M.TdcFound;
    look.CpsOffset = Input.CpsAxis18Px;
    look.TdcToothNo = std::max(M.TdcFromGap, 0);
    const int cps = std::clamp<int>(Prm.Panel.CpsChannel, 0, 7);
    look.CpsColour = s.Colours[static_cast<std::size_t>(cps)];
    look.SyncColour = s.Colours[8];
    for (std::size_t k = 0; k < look.CylColours.size(); ++k) look.CylColours[k] = s.Colours[k % 8];
    BuildDebugMarks(Prm, d, look);
    steps_.push_back(TCyfStep{TCyfStepKind::DbgPoints, 0, 0, Prm.Res.DebugMarks});
    if (Prm.Options.Debug && std::isfinite(Prm.Res.DebugMin))
        steps_.push_back(TCyfStep{TCyfStepKind::OscView, Prm.Res.DebugMin, Prm.Res.DebugMax, {}});
}

void TCyfEngine::CalcRecord(TProgressSink& progress) {
    if (busy_ || !crank_) return;
    busy_ = true;
    const std::int64_t total = Prm.Remaining;
    const bool dialog = LongRun();
    if (dialog) progress.Start();
    std::int64_t first = Prm.FirstSample;
    // The chunk read ahead is waited for however the loop ends.
    struct TAheadEnd {
        TCyfEngine& E;
        ~TAheadEnd() {
            E.readAhead_ = false;
            E.DropAhead();
        }
    } aheadEnd{*this};
    readAhead_ = Threads > 1;
    guessLong_ = true;
    while (Prm.Remaining > 0) {
        const std::int64_t end = ChunkEnd(first, Prm.Remaining, Prm.Chunk);
        CalcPass(first, end, false);
        if (Prm.Stop || EndFlag()) break;
        // A record that ends early has nothing more to give: the loop must not spin.
        if (read_ <= 0) break;
        first = end;
        Prm.Remaining -= read_;
        if (dialog && !progress.Step(total - Prm.Remaining, total)) break;
    }
    readAhead_ = false;
    DropAhead();
    if (!FinalPassDone) {
        FinalPassDone = true;
        CalcPass(0, 0, true);
    }
    busy_ = false;
}

TCyfLiveOut TCyfEngine::Begin(const TSignalSource&) {
    LiveRunning = true;
    LiveStopped = false;
    list_.AddInfo(std::string(cyf_text::kStart) + TimeOfDay());
    if (Prm.Options.ResultPanel) Step(TCyfStepKind::ShowResultPanel);
    return TCyfLiveOut{TakeSteps(), false};
}

void TCyfEngine::DropLive() {
    crank_.reset();
}

TCyfLiveOut TCyfEngine::Feed(const TSignalSource& grown) {
    if (!LiveRunning || !crank_ || FinalPassDone) return TCyfLiveOut{TakeSteps(), false};
    source_ = grown;
    const std::int64_t end = std::min<std::int64_t>(grown.Header.Samples, kMaxAnalysed);
    // A step longer than the stream buffers take is split into passes that fit.
    while (next_ < end && !Prm.Stop && !EndFlag()) {
        const std::int64_t to = std::min(end, next_ + kCyfLongChunk);
        CalcPass(next_, to, false);
        if (read_ <= 0) break;
        next_ += read_;
    }
    if (Prm.Stop || EndFlag()) return End();
    return TCyfLiveOut{TakeSteps(), false};
}

TCyfLiveOut TCyfEngine::End() {
    LiveRunning = false;
    if (LiveStopped) return TCyfLiveOut{TakeSteps(), false};
    LiveStopped = true;
    if (!FinalPassDone && crank_) {
        FinalPassDone = true;
        CalcPass(0, 0, true);
    }
    list_.AddInfo(std::string(cyf_text::kStop) + TimeOfDay());
    FinishAnalysis();
    return TCyfLiveOut{TakeSteps(), true};
}

void TCyfEngine::FinishAnalysis() {
    using namespace cyf_text;
    // 1 - 3. The preparation, the crank-sensor signal checks and the gear calibration.
    bool clipped = false, lfcIdle = false;
    if (prepFailed_) {
        AddResult(kNoResources, 0);
    } else if (crank_) {
        const TSeekCpsPrm& C = crank_->Cps();
        if (C.AmpTooSmall) AddResult(kAmpSmall, 1);
        if (C.HeavyClip)
            AddResult(kHeavyClip, 1);
        else if (C.SlightClip)
            AddResult(kSlightClip, 1);
        clipped = C.HeavyClip || C.SlightClip;
        if (C.Dropout) AddResult(kDropout, 0);
        if (C.ToothCount > 0 && !crank_->Mark().Calibrated) AddResult(kNotCalibrated, 1);
        lfcIdle = C.LfcRpmMismatch;
    }
    // 4. Lines superseded by later ones.
    std::vector<std::string> lines = list_.Lines();
    const std::string idleHead = "Заданные обороты ХХ (";
    const std::string idleTail = "от рассчитанных оборотов ХХ";
    std::erase_if(lines, [&](const std::string& l) {
        const std::string_view body = ResultBody(l);
        if (clipped && ResultTagOf(l) == TResultTag::Warning && body == kRangeSmall) return true;
        if (lfcIdle && ResultTagOf(l) == TResultTag::Warning && body.starts_with(idleHead) &&
            body.find(idleTail) != std::string_view::npos)
            return true;
        return ResultTagOf(l) == TResultTag::Info && body == kCalibrated;
    });
    // 5. The summary lines go below what later passes added.
    for (const char* key : {kIdleCaption, kWorkCaption, kGearText, kIdleSa, kTdcTooth}) {
        const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(key) != std::string::npos;
        });
        if (it == lines.end() || it + 1 == lines.end()) continue;
        std::string moved = std::move(*it);
        lines.erase(it);
        lines.push_back(std::move(moved));
    }
    if (lines != list_.Lines()) Rewrite(list_, lines);
    // 6. The result panel.
    if (Prm.Options.ResultPanel && !list_.Empty()) Step(TCyfStepKind::ShowResultPanel);
    crank_.reset();
}

}  // namespace vx
