// The cylinder-efficacy analysis without its window: the checks and set-up (PrepareCalc),
// the passes over the crank-sensor and synchronisation channels through CrankAnalysis with
// the once-only diagnostics and the later builders (the ring gear, the phase data), the
// offline loop (CalcRecord) with its progress and Cancel, the online mode (the live steps
// Begin, Feed, End) and the closing summary. The engine never reaches the window or the
// oscilloscope: what they must do afterwards (clear their views, show the result panel,
// take the diagnostic points) comes back as steps, in the order the engine reached them;
// the registration, the draw lock, the broadcast and the progress dialog are the window's.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "analyses/common/EngineRun.h"
#include "analyses/common/OscSnapshot.h"
#include "analyses/common/Progress.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/ReusedBuffer.h"
#include "analyses/efficacy/engine/CyfCalc.h"
#include "analyses/efficacy/engine/CyfGear.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "core/crank/CrankAnalysis.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// Samples from which the offline loop shows its progress dialog (more than this many).
inline constexpr std::int64_t kCyfDialogSamples = 1000000;
// The chunk once the tooth period is known.
inline constexpr std::int64_t kCyfLongChunk = 1048576;
// Samples below which a part of a chunk is not split further between threads.
inline constexpr std::int64_t kCyfAheadPartMin = 65536;

// What Calc reads of the oscilloscope and the window besides the snapshot.
struct TCyfCalcInput {
    TOscSnapshot Snapshot;  // the current signal, its mode, source, channels, markers
    TCyfPanelPrm Panel;     // the control panel's block as the views use it (CyfRunPrm)
    TCyfOptions Options;
    bool OrderValid = true;  // the firing-order box holds a valid order
    // Item index of each phase window's channel box (0 "Нет", i channel i - 1).
    std::array<int, kCyfPhaseWindows> PhaseBoxes{};
    // The header the oscilloscope builds from its controls, for an online start.
    TAdcPrm OwnHeader;
    // 18 pixels of the oscilloscope's CPS axis in its units (negative on an inverted axis).
    double CpsAxis18Px = 0;
};

// What the Calc button does.
enum class TCyfCalcAction : std::uint8_t {
    None,                // the offline loop is running: a click does nothing
    Offline,             // analyse the record
    NewSignalStartLive,  // Ctrl: a new empty signal, then the online analysis
    StartLive,
    StopLive,
};
// offlineReady: Calc analyses the record; down: the button's state after the click.
TCyfCalcAction CalcDecision(bool offlineReady, bool ctrl, bool down, bool busy);

class TCyfWorker;

// What the window does after an engine call, in the order the engine reached it.
enum class TCyfStepKind : std::uint8_t {
    ClearViews,       // its charts, tables, the by-load chart, the gear tab, the channel
                      // overlays and the phase windows cleared
    ClearDbgPoints,   // the oscilloscope's diagnostic points of this analysis cleared
    ShowResultPanel,  // the result panel shown
    PreparePhase,     // the phase windows let the old data go and take the new channels
    DbgPoints,        // Points added to the oscilloscope's diagnostic points
    OscView,          // the oscilloscope's view to From .. To
};
struct TCyfStep {
    TCyfStepKind Kind = TCyfStepKind::ClearViews;
    double From = 0, To = 0;
    std::vector<TCyfDbgPoint> Points;
};
using TCyfSteps = std::vector<TCyfStep>;

// What an offline run leaves for the window to draw besides the engine's results (Prm.Res).
struct TCyfOutcome {
    bool Prepared = false;  // the set-up took the input; else the previous results stand
    bool Ready = false;     // a result is present
    std::shared_ptr<const TCyfGear> Gear;
    std::shared_ptr<const TCyfPhaseData> Phase;
};
using TCyfRun = TEngineRun<TCyfOutcome, TCyfStep>;

// What a live step gives back: the steps, and whether this call ended the online analysis
// (the window then lets Calc up, drops its draw lock and stops the registration it started).
struct TCyfLiveOut {
    TCyfSteps Steps;
    bool Ended = false;
};

// Diagnostics of a pass, each shown at most once per analysis.
struct TCyfOnce {
    bool LateStart = false, NoPeriod = false, GapIrregular = false, FewTeeth = false;
    bool CpsIdle = false, LfcIdleSet = false, CamSensor = false, RateLow = false;
    bool RangeSmall = false, FalseMarks = false, Unstable = false, LfcIdle = false;
    bool GearDiffers = false, GearText = false, TdcLines = false, Calibrated = false;
    bool NoGapTdc = false;
};

class TCyfEngine final : public TLiveSteps<TSignalSource, TCyfLiveOut> {
public:
    explicit TCyfEngine(TResultList& list);
    ~TCyfEngine() override;
    TCyfEngine(const TCyfEngine&) = delete;
    TCyfEngine& operator=(const TCyfEngine&) = delete;

    TCyfCalcInput Input;
    TCyfCalcPrm Prm;

    // The time of day for the online analysis' start and end lines (none when empty).
    std::function<std::string()> Now;

    // Unit-level flags.
    bool LiveRunning = false;
    bool LiveStopped = true;
    bool ResultReady = false;
    bool RawReady = false;
    bool FinalPassDone = false;  // the last pass of the analysis is done

    // Elements of each stream buffer of the crank chain (its default unless a test wants
    // fewer); read at the set-up.
    std::uint32_t StreamCapacity = kSeekCpsCapacity;
    // Samples of a phase block (kPhaseBlockSamples unless a test wants more blocks).
    std::int64_t PhaseBlock = kPhaseBlockSamples;
    // Threads of the offline loop (1..kCyfThreads): beside its own, the others read the
    // next chunk (each a part of it) while the crank chain seeks the current one, and take
    // phase blocks as it does. Set at construction from the processors the process may use,
    // up to kCyfThreads; a test or a benchmark may set it. The results are the same for
    // every count.
    int Threads = 1;

    // The offline analysis of input's record, whole: the set-up, the loop with the summary
    // (a long record calls progress.Show first). The window calls it on a worker and
    // applies the run's steps, lines and data afterwards. Nothing while the loop runs.
    TCyfRun Run(const TCyfCalcInput& input, TProgressSink& progress);
    // The steps the calls since the last take reached, in order.
    TCyfSteps TakeSteps();
    // After a set-up: the offline loop shows its progress dialog (the record is long).
    bool LongRun() const { return Prm.Remaining > kCyfDialogSamples; }

    void AddResult(const std::string& text, int kind);
    bool PrepareCalc(bool offline);
    void ClearResults();
    void FinishAnalysis();

    // One pass over samples first .. end (ignored in the final pass).
    void CalcPass(std::int64_t first, std::int64_t end, bool final);
    // The offline loop over the prepared record; progress steps it while the dialog shows.
    void CalcRecord(TProgressSink& progress);
    // The online analysis, set up by PrepareCalc(false): Begin once the registration runs
    // (the start line), Feed for what the grown record brought since the last step (it ends
    // the analysis itself on an error or once the seeking is done), End at Stop (the final
    // pass, the end line, the summary; nothing more once ended). Drop when the registration
    // did not start.
    TCyfLiveOut Begin(const TSignalSource& first) override;
    TCyfLiveOut Feed(const TSignalSource& grown) override;
    TCyfLiveOut End() override;
    void DropLive();
    // The bars again (a menu choice, or the chart before it draws with "screen").
    void AverageBars(bool idleOnly);

    // The run's crank chain (null outside an analysis) and the samples of the last pass.
    const CrankAnalysis* Crank() const { return crank_.get(); }
    std::int64_t SamplesRead() const { return read_; }
    bool Busy() const { return busy_; }
    // The seeking's end: no more chunks are wanted.
    bool EndFlag() const;

    TResultList& List() { return list_; }
    // The ring gear and the phase data the passes build (cleared at the set-up); the window
    // reads them while no pass runs. A set-up with phase windows starts new phase data
    // while the last ones are held elsewhere, so what a run handed back and someone keeps
    // is never written again.
    const TCyfGear& Gear() const { return *gear_; }
    const TCyfPhaseData& Phase() const { return *phase_; }
    std::shared_ptr<const TCyfPhaseData> SharedPhase() const { return phase_; }

    // What a pass hands its builders.
    TCyfPassData PassData(bool final) const;
    // The crank-sensor channel's samples first .. end, positions relative to the analysed
    // range, as the pass unpacks them; false when nothing could be read.
    bool ReadCps(std::int64_t first, std::int64_t end, std::vector<double>& out) const;
    // Channels (0..7) over samples first .. end as volts (inverted as shown, without the
    // sensor line), one array each; false when nothing could be read.
    bool ReadChannels(std::int64_t first, std::int64_t end, std::span<const int> channels,
                      std::vector<std::vector<double>>& out) const;
    // The record as whole scans of 12-bit codes, for a reader that takes its means over
    // the codes: codes per scan, 0 when the source has no such codes (an older signal).
    int ScanStride() const;
    // Channel ch's place in a scan and its line as ReadChannels applies it (value = code *
    // gain + offset); a channel the record does not scan reads 0 V, as there.
    void ScanLine(int ch, int& position, double& gain, double& offset) const;
    // Scans first .. end (relative to the analysed range), scan k position i at codes[k *
    // ScanStride() + i], in memory the engine keeps for the next call of the same lane
    // (0..kCyfThreads - 1: each thread reads with its own); count is the scans read, 0
    // where the record ends before first. False when they could not be read.
    bool ReadScans(std::int64_t first, std::int64_t end, const std::uint16_t*& codes,
                   std::int64_t& count, int lane = 0);
    // The threads beside the calling one, Threads - 1 of them (made at the first call; fewer
    // where the system gives no more), while the offline loop runs, which the window runs
    // off the GUI thread; else none. The online steps run where the window calls them and
    // so keep to one thread: that thread never waits for another.
    std::span<TCyfWorker* const> Workers();
    // Samples of the analysed range the source holds.
    std::int64_t AnalysedSamples() const;

private:
    void Diagnostics(bool final);
    void Builders(bool final);
    void Compression();
    void DebugMarks(const TCyfPassData& d);
    void Step(TCyfStepKind kind) { steps_.push_back(TCyfStep{kind, 0, 0, {}}); }
    std::string TimeOfDay() const { return Now ? Now() : std::string(); }
    bool ReadScansInto(TReusedBuffer& room, std::int64_t first, std::int64_t end,
                       const std::uint16_t*& codes, std::int64_t& count);
    // The chunk's unpacking request (samples first .. end), into the given buffers.
    TUnpackPrm ChunkRequest(std::int64_t first, std::int64_t end, double* volts,
                            std::uint8_t* sync) const;
    // The end of the offline loop's chunk after `first` with `remaining` samples left.
    static std::int64_t ChunkEnd(std::int64_t first, std::int64_t remaining, std::int64_t chunk);
    // A chunk in parts, each unpacked into its place of the chunk's buffers.
    struct TChunkPart {
        std::int64_t First = 0, End = 0, Count = 0;
        bool Ok = false;
    };
    using TChunkParts = std::array<TChunkPart, kCyfThreads>;
    // Splits samples first .. end into at most `lanes` contiguous parts in order, within the
    // record, of at least kCyfAheadPartMin samples; one part, first .. end as asked, where
    // the source does not split exactly (UnpackSplits) or the chunk is short. Returns the
    // number of parts.
    int SplitChunk(std::int64_t first, std::int64_t end, int lanes, TChunkParts& parts) const;
    // Unpacks a part of the chunk that begins at sample `base` into its place of volts and
    // sync.
    void UnpackPart(TChunkPart& part, std::int64_t base, double* volts, std::uint8_t* sync) const;
    // What the first n parts give as one unpacking of their range: false where a part
    // failed, else true with the samples up to the part the record ends in.
    static bool JoinChunk(const TChunkParts& parts, int n, std::int64_t& count);
    // The chunk first .. end in its turn, shared out between this thread and the workers
    // (idle ones: none while a chunk read ahead still loads); false when it could not be
    // read, as one unpacking of it.
    bool UnpackChunk(std::int64_t first, std::int64_t end, double* volts, std::uint8_t* sync,
                     std::int64_t& count);
    // Reading ahead: the chunk after `end` once `read` samples of this one came, on the
    // other threads, each a part; taking the chunk read ahead when it is first .. end (false
    // when it is not: that one goes on loading until the next is started or the loop ends);
    // letting it go (waited for, its outcome dropped). WaitAhead waits for every part and
    // gives the first error of a part in their order, if any.
    void ReadAhead(std::int64_t end, std::int64_t read);
    bool TakeAhead(std::int64_t first, std::int64_t end);
    void DropAhead();
    std::exception_ptr WaitAhead();

    TResultList& list_;
    TCyfSteps steps_;
    std::shared_ptr<TCyfGear> gear_ = std::make_shared<TCyfGear>();
    std::shared_ptr<TCyfPhaseData> phase_ = std::make_shared<TCyfPhaseData>();
    // The crank chain's stream buffers, kept from one analysis to the next (before crank_,
    // which borrows them, so that they outlive it).
    TReusedBuffer cpsBuffer_, lfcBuffer_;
    // Room for ReadScans, one per lane, kept like the stream buffers.
    std::array<TReusedBuffer, kCyfThreads> scanBuffers_;
    // The chunk read ahead: its samples (kept like the stream buffers), its range, its
    // parts (part k on worker k; Parts of them handed over) and what their unpacking gave;
    // loading while Pending.
    TReusedBuffer aheadVolts_, aheadSync_;
    struct TAhead {
        std::int64_t First = 0, End = 0;
        int Parts = 0;
        bool Pending = false;
        TChunkParts Part;
    } ahead_;
    bool readAhead_ = false;  // the offline loop reads ahead
    bool guessLong_ = true;   // the chunk read ahead is the long one
    std::unique_ptr<CrankAnalysis> crank_;
    TSignalSource source_;
    TUnpackPrm unpack_;
    bool prepFailed_ = false;
    bool busy_ = false;
    std::int64_t read_ = 0;  // samples unpacked by the last pass
    std::int64_t next_ = 0;  // first sample of the next online pass
    double rate_ = 0;
    TCyfOnce once_;
    // Last, so that they are joined before anything their jobs touch goes.
    std::vector<std::unique_ptr<TCyfWorker>> workers_;
    std::vector<TCyfWorker*> workerList_;  // the same, for Workers()
};

}  // namespace vx
