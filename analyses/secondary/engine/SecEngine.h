// The secondary-ignition analysis without its window: the checks before Calc, the reset
// and preparation of the analysis record, the sample buffers with chunk loading, the
// spark-pulse detection and the stages after it (chain, frames, the sequential probe).
// What the window must do meanwhile (its charts, panels, the oscilloscope's drawing) is
// listed in Steps, so the engine runs in tests, the tool and benchmarks on a snapshot of
// the oscilloscope.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/secondary/engine/SecCalcPrm.h"
#include "analyses/secondary/engine/SecSteps.h"

namespace vx {

// What Calc reads of the oscilloscope and of the window besides the snapshot.
struct TSecCalcInput {
    TOscSnapshot Snapshot;       // the current signal (CurAdcPrm), its mode, source, channels
    std::uint8_t CalcAvail = 1;  // 1: Calc analyses the loaded record; 0: live diagnosis
    double RateKnob = 0;         // Hz set on the oscilloscope's rate knob
    TAdcPrm OwnHeader;           // the oscilloscope's own header, for a live start
    // The own header as the oscilloscope's controls build it at the start, taken when the
    // one above has no offset on the negative channel.
    std::optional<TAdcPrm> ControlsHeader;
    // The oscilloscope's vertical axis of the negative channel.
    double NegAxisMin = -1;
    double NegAxisMax = 1;
    // Per channel the chosen sensor: its 32-digit identifier and SI prefix exponent.
    std::array<std::string, 8> SensorIds;
    std::array<std::int32_t, 8> SensorPrefix{};
    bool OrderValid = true;  // the firing-order text parsed
    TSecSettings Settings;   // the panel's settings as the views use them
    TSecOptions Options;
    // The current car's idle speed and its allowed deviation, rpm (NaN or negative: not
    // given).
    double CarRpmIdle = std::numeric_limits<double>::quiet_NaN();
    double CarRpmIdleD = std::numeric_limits<double>::quiet_NaN();
    // A registration runs (a live diagnosis' chunk; the sequential panel shows only then).
    bool RegistrationRunning = false;
    // The wall-clock time in the system's format, for the start and finish lines.
    std::function<std::string()> Now;
};

class TSecEngine;
class TSecLoader;
struct TSecLoad;
struct TSecSideSums;

// The texts of the lines.
namespace sec_text {
inline constexpr const char* kChannelOff =
    "Выключен один или несколько каналов используемых при анализе. Пожалуйста, проверьте "
    "правильность выбора каналов на панели \"Подключение\".";
inline constexpr const char* kNoSync =
    "Анализ будет выполнен без метки первого цилиндра (без идентификации цилиндров).";
inline constexpr const char* kBadMode =
    "Выбран неподдерживаемый режим регистрации. Текущая версия алгоритма анализа "
    "поддерживает только режим самописца.";
inline constexpr const char* kTooShort = "Недостаточно данных для выполнения анализа.";
inline constexpr const char* kRateError =
    "Недостаточная частота дискретизации. Минимальная допустимая частота дискретизации для "
    "проведения анализа 100 КГц.";
inline constexpr const char* kRateWarning =
    "Недостаточная частота дискретизации. Минимальная частота дискретизации для проведения "
    "эффективного анализа 500 КГц.";
inline constexpr const char* kBadOrder =
    "Задан неверный порядок работы цилиндров. Пожалуйста, проверьте правильность задания "
    "порядка работы цилиндров на панели \"Система зажигания\".";
inline constexpr const char* kDisPolarity =
    "Возможно, задана некорректная полярность импульсов вторичного напряжения DIS системы. "
    "Исходя из заданной полярности, в одном из цилиндров в одно и тоже время, будет и как "
    "рабочая, так и холостая искра. Пожалуйста, проверьте правильность задания полярности "
    "импульсов вторичного напряжения на панели \"Система зажигания\".";
// Two %s: the negative and the positive channel box's texts.
inline constexpr const char* kDisSensors =
    "Заданы разные настройки для аналоговых каналов, на которые поданы импульсы вторичного "
    "напряжения отрицательной и положительной полярностей с одной и той же системы зажигания, "
    "что может привести к неверным результатам анализа. Пожалуйста, удостоверитесь в "
    "правильность выбранных настроек для аналоговых каналов: \"%s\" и \"%s\".";
inline constexpr const char* kNoResources =
    "Не удалось запустить процесс анализа. Возможно, операционной системе существенно не "
    "хватает ресурсов. Пожалуйста, закройте другие приложения или перегрузите операционную "
    "систему.";
inline constexpr const char* kNoAccess =
    "Не удалось получить доступ к исходным данным. Возможно, операционной системе не хватает "
    "ресурсов либо файл с данными поврежден или занят другим приложением. Пожалуйста, "
    "закройте другие приложения или перегрузите операционную систему.";
inline constexpr const char* kStepFailed =
    "Возможно, операционной системе существенно не хватает ресурсов. Пожалуйста, закройте "
    "другие приложения или перегрузите операционную систему.";
inline constexpr const char* kInverted = "Выполнена автоматическая инверсия исходных данных.";
inline constexpr const char* kStart = "Начало анализа: ";
inline constexpr const char* kNoCycle =
    "В процесс анализа не удалось найти ни одного рабочего цикла диагностируемой вторичной "
    "цепи системы зажигания. Возможно, недостаточно данных для выполнения анализа.";
// Sparks were tracked, but the frames wait on first-cylinder pulses that never came.
inline constexpr const char* kNoSyncFrames =
    "Искровые разряды найдены, но без меток первого цилиндра (МПЦ) на канале синхронизации "
    "не удалось выделить ни одного рабочего цикла. Убедитесь в наличии меток первого "
    "цилиндра в окне осциллографа.";
// Three %d: the estimated idle speed, the allowed idle speed and its deviation.
inline constexpr const char* kIdleRange =
    "Обороты холостого хода %d выходят за допустимые пределы %d ± %d об/мин.";
// The idle speed allowed when the car gives none.
inline constexpr double kDefaultIdle = 800;
inline constexpr double kDefaultIdleDeviation = 200;
}  // namespace sec_text

// Removes the -1 entries of an index list, keeping the order of the others.
void CompactIndexList(std::vector<std::int64_t>& list);

// The median of values (they may be reordered), or 0 where there are none: the element
// nth_element leaves in the middle, bit for bit. Wide: split four values at a time where the
// processor has AVX2, or one after the other; the result is the same either way.
double SecMedianOf(std::vector<double>& values, bool wide = true);

// The spark interval estimated from the selected candidates (positions and scores in order).
// `Kept` indexes the entries left after the too-close ones are dropped; `Mean` is the mean
// interval with missing sparks counted; `P1` and `P2` the halves' estimates from the middle
// back to the start and on to the end. It holds only with more than `needed` entries.
struct TSparkPeriodEstimate {
    bool Holds = false;
    double Mean = 0;
    double P1 = 0;
    double P2 = 0;
    std::vector<std::size_t> Kept;
};
TSparkPeriodEstimate EstimateSparkPeriod(const std::vector<std::int64_t>& pos,
                                         const std::vector<double>& score, std::int64_t needed);

// The cache entry the chain starts at: of entries 1 to count - 2 lying after `oldest`, the
// one best supported by neighbours an interval away, earlier ones preferred; -1 with none.
std::int64_t ChainStartEntry(const std::vector<std::int64_t>& pos, const std::vector<double>& score,
                             double period, std::int64_t oldest);

// A candidate's score weighted by its distance from the predicted spark, a late one more
// than an early one.
double TrackedScore(double score, std::int64_t pos, std::int64_t pred, std::int64_t period);

// The weight of pulses[k] as the first-cylinder pulse of the pulses considered: its area
// plus a quarter of the best support, up to its area, of the pulses an engine cycle of
// `before` samples before it and of `after` samples after it (0: no such side), the later
// pulses weighing less; n cylinders. 0 when a cycle is too short to divide by n.
double SyncPulseWeight(std::span<const TSyncBytePulse> pulses, std::int64_t k, std::int64_t before,
                       std::int64_t after, std::int64_t n);

// Buffer sizes: 256 MiB of doubles per f64 range, 32 MiB for the sync bytes.
inline constexpr std::int64_t kSecBufferElements = 33554432;
// The committed window of each buffer range holds the kept samples and the chunk being
// loaded plus this margin (8 MiB of doubles): the kept samples slide back to the window's
// start about once per margin of samples, not per chunk.
inline constexpr std::int64_t kSecWindowMargin = 1048576;
// The window grows and shrinks in steps of whole huge pages (2 MiB of doubles).
inline constexpr std::int64_t kSecWindowStep = 262144;
// The detection's walk goes in blocks of this many samples.
inline constexpr std::int64_t kSecWalkBlock = 512;
// The rows of the ring of derived values (see TSecWork::Ring).
inline constexpr std::int64_t kSecRingRows = 7;

// One place of the ring: its derived values row by row (each row RingSize long).
struct TRingRow {
    double *F, *D, *S, *Xr, *Mb, *Ma, *Y;
};

// The largest chunk a step loads.
inline constexpr std::int64_t kSecChunk = 131072;
// Chunks loaded ahead of the one analysed, at most (each holds its side sums' rows, 2 MiB
// at kSecChunk).
inline constexpr int kSecLoadAhead = 3;

// Appends "(!) " + text (and marks the check failed) or "/!\ " + text.
void AddCheckMessage(TResultList& list, bool& failed, const std::string& text, bool isError);
// The sample-rate check: false (an error line) below 100 kHz, a warning below 500 kHz.
bool CheckSampleRate(TResultList& list, bool& failed, double rate);
// An enabled channel box whose channel is not recorded in the header.
bool ChannelNotRecorded(const TAdcPrm& header, bool boxEnabled, int channel);

// The inversion rule of the polarity statistics: N, NS the negated negative average spike
// and step, P, PS the positive ones.
bool SignalInverted(double n, double ns, double p, double ps);
// The weight of the step in the spike strength for the learned thresholds (both negative).
double StepWeightOf(double tf, double td);

class TSecEngine {
public:
    explicit TSecEngine(TResultList& list);
    ~TSecEngine();
    TSecEngine(const TSecEngine&) = delete;
    TSecEngine& operator=(const TSecEngine&) = delete;

    TSecCalcInput Input;
    TSecCalcPrm Prm;

    // Unit-level state.
    std::uint8_t LiveCalc = 0;
    std::uint8_t HasResults = 0;
    // The sequential panel shows (the probe shows and hides it).
    bool SequentialVisible = false;
    // What the window must do, in order, since it last took them.
    std::vector<TSecStep> Steps;
    // What the analysed steps left, for the tool and the tests (the end frees the event
    // lists): the lists' lengths after the last step, the largest chunk a step analysed,
    // the steps that reached the frames.
    struct TStepTrace {
        std::array<std::size_t, 4> Events{};  // spikes, steps, burn ends, charges
        std::int64_t Largest = 0;
        std::int64_t Steps = 0;
    } Trace;

    // Elements each buffer range holds (kSecBufferElements unless a test wants fewer);
    // read at the reservation.
    std::int64_t BufferElements = kSecBufferElements;
    // Elements the committed window holds beyond the kept samples and the chunk
    // (kSecWindowMargin unless a test wants it otherwise).
    std::int64_t WindowMargin = kSecWindowMargin;
    // Consumed event-list entries are dropped once this many (and half a list) can go.
    std::int64_t TrimLeast = 1024;
    // Whether the next chunk is unpacked (and filtered, without WalkFilters) on a second
    // thread while the current one is analysed (where the process may use more than one
    // processor, unless a test or a benchmark wants one thread); the results are the same
    // either way.
    bool LoadAhead = false;
    // Whether the analysis unpacks every chunk it hands to the loader behind another (a
    // test's choice) or only after it had to wait for the loader.
    bool UnpackAheadHere = false;
    // Whether the walk filters the samples it reaches, W1 ahead, in the loop of its window
    // sums (the loader then only unpacks), or the chunks are filtered as they load (on the
    // loader with three of the window sums, or in their turn). The results are the same
    // either way.
    bool WalkFilters = true;
    // Whether the walk's window sums go four samples at a time where the processor has
    // AVX-512 (VL), or one sample after the other; the results are the same either way.
    bool WideWalk = true;

    // The starts of an analysis: a recorded signal checked and prepared from its first
    // sample; a live diagnosis checked and prepared before its registration starts, then
    // begun at the current signal's samples once it runs. Each is false (its lines written)
    // where the analysis cannot go on.
    bool StartRecord();
    bool PrepareLive();
    void BeginLive(std::int64_t samples);

    bool CheckCalcPrm(bool fromRecord);
    void ResetCalc();
    bool PrepareCalc(bool fromCurrentHeader);

    // Buffers (the unpacking range First .. End is set by the caller).
    bool ReserveBuffers();
    bool LoadChunk();
    void ReleaseConsumed();
    void FreeCalcBuffers();

    // One analysis step over the data loaded so far: the detection, the chain, the frames,
    // the sequential probe, and the scan position of the next step.
    void CalcChunk();

    // The bare steps of the drivers, without their dialog and lines: the whole record in
    // chunks of at most chunk samples (an inversion starts it over), and one live step
    // over what a grown record brought since the last one.
    void CalcRecordChunks(std::int64_t chunk = kSecChunk);
    // The loop of both and of the record driver: the chunks of at most chunk samples from
    // the unpacking range's end up to sample end, each loaded, analysed, passed to step
    // (false: stop after it) and released behind the detector, until an error.
    void RunChunks(std::int64_t end, std::int64_t chunk, const std::function<bool()>& step = {});
    void LiveStep(const TSignalSource& grown);

    // Detection.
    void SeekSparks();
    void AddSparkCandidate(std::int64_t k, std::int64_t i, double f, double d);
    TSparkScore ScoreSparkCandidate(std::int64_t k);
    const TSparkScore& GetSparkScore(std::int64_t k);

    // The spark chain (SecChain.cpp), run at the end of every pass of the detection: the
    // period estimate (true when it holds; PeriodEstimate), the thresholds refined at the
    // first start, the chain's first cycle (false when no entry qualifies), the tracking
    // up to the pass' last sample t, and one cycle from a score entry or (entry null) a
    // missing spark at position.
    void RunChainStages();
    bool TrackSparkPeriod();
    void RefineThresholds();
    bool StartSparkChain();
    void TrackSparkChain(std::int64_t t);
    void AppendSparkCycle(const TSparkScore* entry, std::uint8_t kind, std::int64_t position);
    void MeasureDwellAndBurn(TSparkScore& entry);
    // Drops the event-list entries the running chain has consumed (the indices that point
    // into the lists move with them), so that the lists stay near the kept window.
    void TrimConsumedEvents();

    // Sync pulses and frames (SecFrames.cpp), run at the end of every step.
    void RunFrameStages();
    void SeekSyncPulses();
    void BindSyncToChain();
    void BuildSecFrames();
    bool SkipMissingCycles(std::int64_t c);
    void FillFrameSlot(TSecFrame& frame, int slot, std::int64_t c, std::int64_t burn) const;
    // Sparks were tracked but the frames waited on first-cylinder pulses that never came:
    // too few on the synchronisation channel to tell their polarity.
    bool SyncPulsesMissing() const;

    // The signal the detector reads at buffer index i: the negative channel, or with two
    // channels the difference of the negative and the positive one.
    double X(std::int64_t i) const;
    double Y(std::int64_t i) const;

    // The walks that took three of their window sums from the chunk loaded ahead (they
    // change nothing of the results; a test sees that the way is taken).
    std::int64_t WalksWithSideSums() const { return sideWalks_; }
    // The walks that filtered the samples they reached (a test sees the way taken).
    std::int64_t WalksThatFiltered() const { return filteringWalks_; }
    // The chunks loaded ahead that the analysis unpacked itself (a test sees the way taken).
    std::int64_t ChunksUnpackedHere() const { return unpackedHere_; }

    TResultList& List() { return list_; }
    void Step(TSecStep step) { Steps.push_back(step); }
    void Step(TSecStepKind kind) { Steps.push_back({kind}); }

private:
    template <bool Two>
    void Walk(std::int64_t from, std::int64_t to);
    void PrepareRing();
    static TRingRow RingRow(TSecWork& w, std::int64_t at);
    // The rules over a block of n samples from buffer index i0 whose derived values lie in
    // the ring from place at: while learning (returns where the learning ended, n when it
    // goes on) and learned.
    std::int64_t LearnBlock(std::int64_t i0, std::int64_t n, std::int64_t at);
    // With eventBits the bits of its samples per 64 (and posBits) are known from the walk.
    void DetectBlock(std::int64_t i0, std::int64_t n, std::int64_t at,
                     const std::uint64_t* eventBits = nullptr,
                     const std::uint64_t* posBits = nullptr);
    void FillStepAfter(double mb);
    void EventSample(std::int64_t i, std::int64_t t, double f, double d, double mb, bool cand,
                     bool step);
    // A candidate's place, feature and step (Store) and its peak and width (Measure). The
    // walk measures only the last state of an entry: a candidate that the next samples
    // replace is measured once, when the walk moves on to a new entry or ends.
    void StoreSparkCandidate(std::int64_t k, std::int64_t i, double f, double d);
    void MeasureSparkCandidate(std::int64_t k, std::int64_t i, double d);
    void CandidateInWalk(std::int64_t k, std::int64_t i, double f, double d);
    void MeasurePendingCandidate();
    void LearnEvaluate();
    bool Invert();
    void Slide();
    bool FitWindow(std::int64_t count);
    // The window that need samples want with the margin; whether the committed one is wider
    // than need samples and two margins want (FitWindow cuts it back).
    std::int64_t WindowFor(std::int64_t need) const;
    bool TooWide(std::int64_t need) const;
    // LoadChunk, the chunk filtered along or (filter false: one thread) left to the walk.
    bool LoadInTurn(bool filter);
    // Filters the samples loaded but not yet filtered up to buffer index end.
    void FilterUpTo(std::int64_t end);
    // A chunk's loading (SecLoader.h): prepared (ahead of the analysis only when nothing
    // can fail and the window holds it as it is), run, taken over. The chunk loaded ahead
    // is waited for and dropped by anything that resets or frees the buffers.
    bool BeginLoad(TSecLoad& job, std::int64_t first, std::int64_t end, bool ahead, bool filter);
    bool EndLoad(const TSecLoad& job);
    // Hands the chunks from first on (up to end, chunk samples each) to the loader until
    // kSecLoadAhead are loading ahead or the window holds no more as it is.
    void StartLoadAhead(std::int64_t first, std::int64_t end, std::int64_t chunk);
    bool FinishLoadAhead(std::int64_t first, std::int64_t end, bool& loaded);
    void DropLoadAhead();
    // The buffer index behind the last chunk loading ahead (WritePos when none is).
    std::int64_t LoadEnd() const;
    // Asks the chunk loaded ahead for the side sums where the sums before it are known.
    void PlanSideSums(TSecLoad& job, std::int64_t at);
    // The side sums of exactly the absolute samples first .. end - 1, or null.
    const TSecSideSums* SideSumsFor(std::int64_t first, std::int64_t end) const;
    void AccessFailed();

    TResultList& list_;
    bool stopWalk_ = false;
    std::int64_t liveFirst_ = 0;  // the first sample of a live analysis
    // The synchronisation runs of the samples a frame stage scans (kept for its memory).
    std::vector<TSyncRun> syncPiece_;
    // The candidate the walk stored but has not measured yet (K -1: none).
    std::int64_t pendingK_ = -1, pendingI_ = 0;
    double pendingD_ = 0;
    std::int64_t sideWalks_ = 0, filteringWalks_ = 0;
    TSparkScore scratch_;
    // The chunks loading ahead, in their order, and the thread that loads them (made at
    // the first such chunk).
    std::vector<std::unique_ptr<TSecLoad>> ahead_;
    // The chunk loaded ahead last, taken over (its side sums serve the walk over it), and
    // jobs whose memory the next chunks reuse.
    std::unique_ptr<TSecLoad> taken_;
    std::vector<std::unique_ptr<TSecLoad>> spare_;
    // Whether the last chunk taken over was still loading when the analysis came for it.
    bool loaderBehind_ = false;
    std::int64_t unpackedHere_ = 0;
    std::unique_ptr<TSecLoader> loader_;
};

}  // namespace vx
