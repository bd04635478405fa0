// Crank-sensor tooth seeking.
//
// SeekCps runs once per chunk of the recorded crank-sensor signal (in the sensor's unit,
// appended by the caller to the stream buffer) and appends every tooth edge it finds to
// ToothPos. On the way it waits for the engine, tells an inductive sensor (analogue) from
// a Hall sensor (digital), learns the teeth of one revolution and the pitch of each,
// predicts every next tooth and raises the diagnostic flags the efficacy window reports.
//
// Per run: construct a record, SeekCpsInit, fill the caller fields, then for each chunk
// MemManagerShift on Mem (with the marker seeking's manager), write the samples at
// Buffer + EndPos, raise EndPos, SeekCps; stop once Finished, or call SeekCpsEnd when the
// data ends first; SeekCpsFree (or let the record go). CrankAnalysis does all of this.
// Positions are buffer indices unless called absolute (index + BasePos).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/crank/MemManager.h"

namespace vx {

// Elements of the tooth seeking's stream buffer (64 MiB of doubles).
inline constexpr std::uint32_t kSeekCpsCapacity = 8388608;

struct TSeekCpsPrm {
    TSeekCpsPrm() = default;
    TSeekCpsPrm(const TSeekCpsPrm&) = delete;  // Mem points into the record
    TSeekCpsPrm& operator=(const TSeekCpsPrm&) = delete;
    ~TSeekCpsPrm();

    // ---- Stream ----
    std::int32_t Channel = 0;  // caller: channel of the crank-sensor signal (0..7)
    double* Buffer = nullptr;  // SeekCpsInit: the stream buffer
    bool OwnsBuffer = false;   // reserved here, not lent by the caller
    std::int32_t CurPos = 0, StartPos = 0, EndPos = 0, KeepPos = 0, BasePos = 0;
    TMemManager Mem;

    // ---- Set by the caller ----
    double Rate = 0;          // Hz
    double SamplePeriod = 0;  // 1 / Rate, s
    std::string Pattern;      // the user's crank-sensor pattern text
    double FullScale = 0;     // full scale of the channel's range, signal unit
    std::int32_t Rpm = 0;     // working speed
    std::int32_t Cylinders = 0;
    bool Precise = false;  // keep fractional tooth positions in ToothTime
    double MarkA = std::numeric_limits<double>::quiet_NaN();  // cycle markers, s, or NaN
    double MarkB = std::numeric_limits<double>::quiet_NaN();
    // Option "CpsDigitalPeriod" of section "Cyf": stop at a digital tooth that misses
    // its prediction instead of keeping it.
    bool CpsDigitalPeriod = true;

    std::int32_t MarkRpm = 0;  // 0 not evaluated, -1 no valid speed, else rpm
    bool Started = false, WasActive = false;
    std::uint8_t Mode = 0;      // 0 undecided, 1 analogue, 2 digital
    std::uint8_t Polarity = 0;  // 0 undecided, 1 falling edges mark teeth, 2 rising

    // ---- Pattern ----
    bool PatternParsed = false;
    std::vector<std::int32_t> PatternArr;
    std::int32_t PatternTeeth = 0;
    std::int32_t PatternTdc = 0;
    // Period candidates: the pattern's teeth, then the common wheels. Kept per record so
    // that two seekings can run side by side.
    std::array<std::int32_t, 4> Candidates{0, 58, 35, 34};

    // ---- Analogue detector ----
    std::int32_t MinTooth = 0;
    std::int32_t BlankStep = 0;
    bool Ready = false;
    bool LowSpeed = false;
    std::int32_t CycleStep = 0;
    std::int32_t LastBase = 0;
    std::int32_t SumLen = 0, HalfWin = 0;
    double EdgeThr = 0;
    double Sum = 0;
    std::vector<double> Ring;
    std::int32_t RingLen = 0, RingPos = 0;
    double BandLo = 0, BandHi = 0, BandTol = 0;
    std::int32_t ShortLen = 0, ShortHalf = 0;
    double ShortSum = 0;
    double RiseMin = 0;
    double ClipLevel = 0;
    double StepThr = 0;
    std::int32_t Hold = 0;
    std::int32_t SkipTeeth = 0;

    double LowVal = 0, LowConf = 0, LowMean = 0, LowSum = 0;
    std::int32_t LowPos = 0, LowConfPos = 0, LowNotBefore = 0, LowCount = 0;
    bool LowArmed = false;
    std::uint8_t LowCode = 0;  // 0 none, 1 moved later, 2 from the sums, 3 moved earlier
    std::int32_t LowClip = 0, LowBlank = 0;

    double HighVal = 0, HighConf = 0, HighMean = 0, HighSum = 0;
    std::int32_t HighPos = 0, HighConfPos = 0, HighNotBefore = 0, HighCount = 0;
    bool HighArmed = false;
    std::uint8_t HighCode = 0;
    std::int32_t HighClip = 0, HighBlank = 0;

    double AmpFloor = 0, AmpSum = 0;
    std::int32_t AmpCount = 0;
    double AmpMax = 0;
    double Mean = 0;
    bool UseLevels = false;
    std::vector<std::int32_t> OddCount;  // TeethPerRev
    std::vector<double> ToothLevel;      // TeethPerRev
    std::vector<std::uint8_t> OddTooth;  // per detected tooth

    std::vector<std::int32_t> FallPos, RisePos;
    std::vector<double> FallTime, RiseTime;
    std::int32_t FallCount = 0, RiseCount = 0;
    std::int32_t FallFlat = 0, RiseFlat = 0, FallSpan = 0, RiseSpan = 0;

    // ---- Digital detector ----
    bool DigReady = false;
    std::int32_t Debounce = 0, DebounceMax = 0;
    double PulseScale = 0;
    std::int32_t DigLastBase = 0;
    double HighLevel = 0, MidLevel = 0, LowLevel = 0;
    bool HighSeen = false, WaitHigh = false;
    std::int32_t LowCountdown = 0, HighCountdown = 0, AboveRun = 0;
    std::int32_t CrossPos = 0;
    double CrossTime = 0;
    bool CrossPending = false;

    // ---- Tracking ----
    std::int32_t MinIntervalLimit = 0;
    std::int32_t MinInterval = 0;
    bool Lost = false;
    std::int32_t LastEdge = 0;
    bool Finished = false;
    std::int32_t SpeedRpm = 0;
    std::int32_t Expected = 0;
    std::int32_t GapCarry = 0;
    std::int32_t PeriodStart = 0, PeriodWait = 0;
    std::int32_t RefTooth = 0;
    std::int32_t TeethPerRev = 0;
    std::vector<double> Pitch;      // sixtieths of a revolution, per tooth of the wheel
    std::vector<double> HoldRatio;  // 0.4 x shortest interval / this interval
    std::vector<double> NextRatio;  // this interval / the previous one

    // ---- First-cylinder seeking, read through pointers (absolute sample numbers) ----
    const std::vector<std::int32_t>* LfcMarks = nullptr;
    const std::int32_t* LfcCount = nullptr;
    const std::int32_t* LfcRpm = nullptr;

    // ---- Diagnostics; the byte after a flag lets the efficacy window report it once ----
    bool AllocFailed = false;
    bool PeriodFromLfc = false;
    bool LateStart = false;
    std::uint8_t LateStartReported = 0;
    bool NoPeriod = false;
    std::uint8_t NoPeriodReported = 0;
    bool GapIrregular = false;
    std::uint8_t GapIrregularReported = 0;
    bool FewTeeth = false;
    std::uint8_t FewTeethReported = 0;
    bool RpmMismatch = false;
    std::uint8_t RpmMismatchReported = 0;
    std::int32_t MeasuredRpm = 0;
    bool LfcRpmMismatch = false;
    std::uint8_t LfcRpmMismatchReported = 0;
    bool CamSensor = false;
    std::uint8_t CamSensorReported = 0;
    bool RateTooLow = false;
    std::uint8_t RateTooLowReported = 0;
    bool RangeTooSmall = false;
    std::uint8_t RangeTooSmallReported = 0;
    bool AmpTooSmall = false, SlightClip = false, HeavyClip = false, Dropout = false;

    // ---- Teeth ----
    std::vector<std::int32_t> ToothPos;  // absolute sample of each edge (ToothCount valid)
    std::vector<double> ToothTime;       // with Precise: fractional absolute position
    std::int32_t ToothCount = 0;
    std::int32_t TeethPerCycle = 0;
};

// Reserves the stream buffer and sets up Mem over it; on failure sets AllocFailed and
// leaves Mem empty. The capacity is the unit's (kSeekCpsCapacity) unless a test asks for
// a smaller one. A caller that keeps its buffer from run to run lends it (`capacity`
// elements, whatever they hold): the record uses it and never frees it.
void SeekCpsInit(TSeekCpsPrm& P, std::uint32_t capacity = kSeekCpsCapacity, double* lent = nullptr);

// The analogue detector's scan of the new samples. Tests put a plain per-sample form in
// place of the detector's own to show that both leave the record the same.
using TEdgeScan = void (*)(TSeekCpsPrm&);

// Processes the samples between CurPos and EndPos; `scan`, when given, stands in for the
// analogue detector's scan.
void SeekCps(TSeekCpsPrm& P, TEdgeScan scan = nullptr);

// The caller's data has ended. A seeking that has not learned the period by then sets
// NoPeriod and Finished, as after 5 s of teeth without one, so that a short record tells
// "not found" from "not finished".
void SeekCpsEnd(TSeekCpsPrm& P);

// Releases the buffer, Mem, Pattern and every list of P. Safe to call twice.
void SeekCpsFree(TSeekCpsPrm& P);

}  // namespace vx
