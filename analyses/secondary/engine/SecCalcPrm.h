// The one record of a secondary-ignition analysis, split into what the control panel set
// (settings), what the steps work with (working state: unpacking, buffers, detector, chain,
// sync) and what the analysis leaves behind (cycles and frames). Absolute sample indices
// and every position in the buffers and the event lists are 64-bit: an hour of live data
// at 1 MHz passes 2^31 samples.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "analyses/common/SyncPulseScan.h"
#include "core/dsp/HpFilter.h"
#include "core/samples/AdcPrm.h"
#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"
#include "platform/VirtualMemory.h"

namespace vx {

inline constexpr std::uint8_t kSecModeClassic = 0;
inline constexpr std::uint8_t kSecModeSingle = 1;
inline constexpr std::uint8_t kSecModeSequential = 2;

inline constexpr std::uint8_t kSecIgnitionClassic = 0;
inline constexpr std::uint8_t kSecIgnitionDis = 1;
inline constexpr std::uint8_t kSecIgnitionIndividual = 2;

// The control panel's settings, copied whole into the analysis so that a later change of
// the controls does not disturb it. Defaults: the panel as designed.
struct TSecSettings {
    std::uint8_t Mode = kSecModeClassic;
    std::uint8_t IgnitionType = kSecIgnitionClassic;
    std::uint8_t TwoChannels = 0;  // DIS with the negative and positive channels apart
    double SparkAngle = 0;         // degrees
    std::uint8_t CylinderCount = 4;
    std::uint8_t TriggerIndex = 0;  // firing-order position of the sync (or current) cylinder
    std::uint8_t TriggerCylinder = 1;
    std::array<std::uint8_t, 12> FiringOrder{1, 3, 4, 2};
    std::array<std::uint8_t, 12> Polarity{0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1};  // 1 "+"
    std::uint8_t NegChannel = 7;
    std::uint8_t PosChannel = 7;
    std::uint8_t SyncChannel = 0;
};

// The window unit's options that the analysis reads (section "Sec").
struct TSecOptions {
    int TimeAbsence = 10;  // s
    int TimePresence = 5;  // s
    int TimeContShow = 2;  // s
    bool LockDraw = false;
    bool AutoPolarity = true;
    bool CalcWithLfc = true;  // use the first-cylinder channel
};

// One cached evaluation of a spike candidate.
struct TSparkScore {
    double Score = 0;
    std::uint8_t StepOnly = 0;
    std::int64_t Index = -1;  // the candidate in SpikeList
    std::int64_t StepIdx = -1;
    std::int64_t BurnIdx = -1;
    std::int64_t ChargeIdx = -1;
    // A switch-on told by its edge after the previous burn (absolute sample), -1 none.
    std::int64_t ChargeEdge = -1;
    // A switch-on lies inside the burn: its voltage and time are withheld.
    std::uint8_t BurnSpoiled = 0;
    // The spark burned on past the burn's end as found (1), or went out well before it (2):
    // its time is withheld, its voltage given.
    std::uint8_t BurnTimeWithheld = 0;
};

// What a link of the spark chain is; the numbers are the kinds' stored values.
enum TSparkCycleKind : std::uint8_t {
    skStrong = 0,   // accepted above the running score level
    skChain = 1,    // the first cycle of a chain
    skMissing = 2,  // no spark at the predicted position
    skWeak = 3,     // accepted at or below the score level
    skLost = 5,     // the last cycle before the chain was lost
};

// One link of the spark chain with the spark's measurements.
struct TSparkCycle {
    std::uint8_t Kind = skStrong;
    std::int64_t Position = 0;  // absolute index of the breakdown (predicted when missing)
    double BreakdownVoltage = 0;
    std::int32_t BurnSamples = 0;  // 0: no burn end matched
    double BurnVoltage = 0;
    std::int32_t DwellSamples = 0;  // 0: not determined
};

inline constexpr int kSecSlots = 12;

// One engine cycle (classic mode) or one spark of the probed cylinder, per firing-order
// slot: the cycle and the windows in which the spark and its burn are shown.
struct TSecFrame {
    std::array<std::int64_t, kSecSlots> CycleIndex;  // -1: the slot is not used
    std::array<std::int64_t, kSecSlots> WinStart{}, WinEnd{}, BurnStart{}, BurnEnd{};
    std::array<double, kSecSlots> WinStartDeg{}, WinEndDeg{}, BurnStartDeg{}, BurnEndDeg{};
    std::array<double, kSecSlots> WinStartTime{}, WinEndTime{}, BurnStartTime{}, BurnEndTime{};
    std::uint8_t Cylinder = 0;
    double Rpm = 0;

    TSecFrame() { CycleIndex.fill(-1); }
};

// The four event lists, one array per field.
struct TSpikeList {
    std::vector<double> F;
    std::vector<std::int64_t> Pos;     // absolute sample index
    std::vector<double> Step;          // level step d at the candidate
    std::vector<double> Peak;          // peak voltage
    std::vector<std::uint32_t> Width;  // samples at half peak
    std::size_t Size() const { return Pos.size(); }
};

struct TStepList {
    std::vector<double> D;
    std::vector<std::int64_t> Pos;
    std::vector<double> Before;  // mean level before
    std::vector<double> After;   // mean level 3.5 ms after, NaN until known
    std::size_t Size() const { return Pos.size(); }
};

struct TBurnEndList {
    std::vector<double> F;
    std::vector<std::int64_t> Pos;
    std::vector<double> X;
    std::vector<double> S;
    std::vector<double> Before;
    std::vector<std::int64_t> Start;
    std::vector<std::uint32_t> Len;
    std::vector<double> Sum;
    std::size_t Size() const { return Pos.size(); }
};

struct TChargeList {
    std::vector<double> F;
    std::vector<double> X;
    std::vector<std::int64_t> Pos;
    std::vector<double> Before;
    std::vector<double> After;
    std::size_t Size() const { return Pos.size(); }
};

// The open positive run that may end a burn. While the run is no longer than the shortest
// burn end, only Len is kept up to date by the detection; the rest is worked out from the
// run's samples when it gets longer.
struct TBurnRun {
    double MaxF = 0, MaxFX = 0, MaxFS = 0, MaxFBefore = 0;
    std::int64_t MaxFPos = 0;
    double MaxS = 0, MaxSF = 0, MaxSX = 0, MaxSBefore = 0;
    std::int64_t MaxSPos = 0;
    std::int64_t Start = 0;
    std::uint32_t Len = 0;
    double Sum = 0;
};

// The open short positive run that may start a coil's charge (Len alone kept while it is
// no longer than the shortest charge pulse, as for the burn run).
struct TChargeRun {
    double MaxF = 0, X = 0, Before = 0, After = 0, Half = 0;
    std::int64_t Pos = 0;
    std::uint32_t Len = 0;
};

struct TSecWork {
    std::int32_t NegPrefix = 0;  // SI prefix exponent of the negative channel's sensor

    // Unpacking.
    TSignalSource Source;  // the analysis' own copy of where the samples are
    TUnpackPrm Unpack;
    const FilterDesign* Design = nullptr;  // FilterDesign of the record
    TAdcPrm ResultHeader;

    // Buffers: element indices from the start of the ranges.
    TVirtualRange RawNeg, FiltNeg, RawPos, FiltPos;
    // The synchronisation bytes of the samples loaded and not yet scanned for pulses, as
    // the unpacking gives them: runs of equal bytes, the first from absolute index
    // SyncRunsFirst (a few runs a chunk where the channel rests, not a byte a sample).
    std::vector<TSyncRun> SyncRuns;
    std::int64_t SyncRunsFirst = 0;
    std::array<double, 2> NegInState{}, NegOutState{}, PosInState{}, PosOutState{};
    // The filtered buffers hold the samples before this element (the histories above are
    // those just before it): a chunk loaded in its turn on one thread is filtered by the
    // walk, W1 samples ahead of the sample it reaches; WritePos after every step.
    std::int64_t FiltEnd = 0;
    std::uint8_t UseTwo = 0;
    std::uint8_t UseSync = 0;
    std::int64_t Capacity = 0;   // elements each range holds
    std::int64_t Committed = 0;  // elements of the window committed at each range's start
    std::int64_t ScanPos = 0;
    std::int64_t KeptBase = 0;
    std::int64_t WritePos = 0;
    std::int64_t BaseIndex = 0;  // absolute index of element 0
    std::int64_t ReleaseLimit = 0;

    // Detector stages.
    std::uint8_t SumsReady = 0, Learned = 0, ChainStarted = 0, Resync = 0, Scoring = 0;

    // Learning.
    double AbsSum = 0;
    std::int64_t AbsCount = 0;
    std::int32_t LearnSpan = 0;
    std::uint8_t PolarityChecked = 0;
    double NegExtreme = 0, NegExtremeAfter = 0;
    std::int64_t NegExtremeTime = 0;
    double NegAvg = 0, NegAvgStep = 0;
    double PosExtreme = 0, PosExtremeAfter = 0;
    std::int64_t PosExtremeTime = 0;
    double PosAvg = 0, PosAvgStep = 0;

    // Window sums.
    std::uint32_t W1 = 0;
    double SumBefore = 0, SumAfter = 0;
    std::uint32_t W05 = 0;
    double SumFilt = 0;
    std::uint32_t FiltHalf = 0;
    std::uint32_t W02 = 0;
    double SumShortBefore = 0, SumShortAfter = 0;
    std::int64_t SumsAt = 0;  // absolute index of the sample the sums stand just before
    std::uint32_t PeakHalf = 0;
    std::uint32_t BurnLead = 0;

    // Spike candidates and steps.
    double Tf = 0, Tf4 = 0;
    TSpikeList SpikeList;
    std::uint32_t StepMatch = 0;
    std::int64_t StepFillTime = 0;
    std::int64_t StepFillIndex = 0;
    double Td = 0;
    TStepList StepList;
    std::uint8_t StepStrong = 0;
    double StepWeight = 0;
    std::uint32_t MergeGap = 0, SpikeGap = 0;
    // Within it a weaker candidate or shallower step after the last one is dropped:
    // SpikeGap, in classic mode at most 14 ms of an engine cycle (3.5 ms with 4 cylinders),
    // so that the next cylinder's spark stays its own candidate up to 8,571 rpm.
    std::uint32_t EventGap = 0;

    // The derived values of the latest samples (f, d, s, xr, the mean levels before and
    // after, the filtered value), one row each, at the absolute index modulo RingSize.
    std::vector<double> Ring;
    std::int64_t RingSize = 0;

    // Burn.
    std::vector<double> BurnVolt;
    std::uint32_t BurnMinLen = 0, BurnMaxLen = 0;
    TBurnRun BurnRun;
    double Tc = 0;
    TBurnEndList BurnEndList;

    // Charge.
    std::uint32_t ChargeMinLen = 0, ChargeMaxLen = 0;
    std::uint32_t ChargeGap = 0, ChargeLead = 0;
    std::uint32_t Period3500 = 0;
    TChargeRun ChargeRun;
    double TD = 0;
    TChargeList ChargeList;

    // Tracking.
    double ScoreLevel = 0;
    std::int64_t ScoreMark = 0;
    std::vector<TSparkScore> Scores;
    std::int64_t ScoreFirst = 0, ScoreCount = 0;
    // The candidates of an estimate that had too few sparks among them, kept for the next one.
    std::uint8_t ScoresHeld = 0;
    std::uint32_t Period = 0;
    std::uint32_t Period300 = 0;
    double IntervalMin = 0, IntervalMax = 0;
    double DwellDegFactor = 0, DwellPctFactor = 0;

    // Cycles' working state.
    std::int64_t AbsenceTime = 0, PresenceTime = 0;
    std::int64_t SpikeCursor = 0, StepCursor = 0, BurnCursor = 0, ChargeCursor = 0;
    // The end of the last spark's burn where its measures were withheld (absolute), -1 none.
    std::int64_t WithheldBurnEnd = -1;
    // The burn just measured timed to where its line ends: how far its end as found lies past.
    std::int64_t BurnEndShift = 0;
    // The end as found of the last spark's burn (absolute) where its time was given, or withheld
    // because the spark went out well before it; -1 none. The next switch-on is sought after it.
    std::int64_t FoundBurnEnd = -1;
    // Scratch of the switch-on edge search: its window's running sums, its differences' sizes.
    std::vector<double> EdgeSums, EdgeSizes;
    // Scratch of the burn's measures: the running sums from the spark over its burn.
    std::vector<double> LineSums;
    std::uint32_t MissCount = 0;
    std::int32_t WeakCount = 0;
    // The period estimate and the cache entries it selected (for the chain start).
    double PeriodEstimate = 0;
    std::vector<std::int64_t> Selected;
    std::uint8_t IdleChecked = 0;  // the idle line is considered once

    // Sync pulses.
    std::uint8_t SyncPolarity = 0;
    std::uint8_t SyncLow = 0, SyncHigh = 0;
    std::uint32_t SyncMinLen = 0;
    TSyncPulseScanner Sync;  // both pulse lists, their sums and the open pulses

    // Frames.
    std::uint8_t SyncLocked = 0;
    std::int64_t SyncCursor = 0, SyncCycle = 0, FrameCycle = 0;
    std::uint8_t FramesAligned = 0;

    // Sequential probe.
    std::uint8_t Moving = 0, PresenceReached = 0, AllDone = 0;
    std::uint8_t StartIndex = 0;
    std::int64_t AbsenceLimit = 0, PresenceLimit = 0, ContShowLimit = 0;

    // End.
    std::uint8_t CalcError = 0;
    std::uint8_t LiveFinished = 0;
};

// The frames of a run, in pieces: an hour's list of live diagnosis (tens of megabytes)
// grows without being copied to a block twice its size each time, whose freed
// predecessors the heap would keep, larger with each run.
using TSecFrameList = std::deque<TSecFrame>;

struct TSecResults {
    std::vector<TSparkCycle> Cycles;
    std::int64_t CycleCount = 0;
    TSecFrameList Frames;
    std::int64_t FrameCount = 0;
    std::int64_t FramesShown = 0;
};

struct TSecCalcPrm {
    TSecSettings Settings;
    TSecWork Work;
    TSecResults Results;
};

// Derived lengths: round(rate x seconds) with halves to even, from the long-double product.
std::uint32_t SecSamples(double rate, long double seconds);

}  // namespace vx
