// First-cylinder marker seeking.
//
// The synchronisation channel carries a pickup on cylinder 1: once per engine cycle it
// shows a pulse among smaller ones from other sources. SeekLfc runs once per chunk of the
// channel's 8-bit samples, detects pulses of both polarities against a 100 ms running
// mean, decides which polarity carries the marks and locks onto the chain of pulses that
// repeats once per cycle: near the cycle markers when the user gave them, along the
// crank-sensor teeth when their period is known, or by the spacing of the biggest pulses.
// It then tracks the chain cycle by cycle and appends every mark (absolute sample
// number; -p for a mark expected at p and not found) to Marks.
//
// Per run: construct a record, SeekLfcInit, fill the caller fields, then per chunk shift
// Mem together with the tooth seeking's manager, write the bytes at Buffer + EndPos,
// raise EndPos and call SeekLfc, until Finished or the end of the record; SeekLfcFree
// (or let the record go); CrankAnalysis does all of this. The tooth seeking reads Marks,
// MarkCount and LfcRpm through its pointers; this record reads the teeth through
// CpsTeeth, CpsCount, CpsCycleTeeth.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/crank/MemManager.h"

namespace vx {

// Elements of the marker seeking's stream buffer (8 MiB of bytes).
inline constexpr std::uint32_t kSeekLfcCapacity = 8388608;

struct TSeekLfcPrm {
    TSeekLfcPrm() = default;
    TSeekLfcPrm(const TSeekLfcPrm&) = delete;  // Mem points into the record
    TSeekLfcPrm& operator=(const TSeekLfcPrm&) = delete;
    ~TSeekLfcPrm();

    // ---- Stream ----
    std::uint8_t* Buffer = nullptr;  // SeekLfcInit: the stream buffer
    bool OwnsBuffer = false;         // reserved here, not lent by the caller
    std::int32_t CurPos = 0, StartPos = 0, EndPos = 0, KeepPos = 0, BasePos = 0;
    TMemManager Mem;

    // ---- Set by the caller ----
    double Rate = 0;          // Hz
    double SamplePeriod = 0;  // 1 / Rate, s
    std::int32_t Rpm = 0;     // idle speed; replaced by the markers' speed when valid
    bool OldSync = false;     // older data without the synchronisation flag
    double MarkA = std::numeric_limits<double>::quiet_NaN();  // cycle markers, s, or NaN
    double MarkB = std::numeric_limits<double>::quiet_NaN();

    std::int32_t MarkRpm = 0;                 // 0 not evaluated, -1 invalid, else rpm
    std::int32_t MarkPosA = 0, MarkPosB = 0;  // absolute samples of the markers

    // ---- Pulse detector ----
    bool Started = false;   // a quiet stretch was found and the detectors are set up
    bool Settling = false;  // waiting for the signal to come back near its mean
    std::int32_t LastBase = 0;
    std::int32_t MinGap = 0;  // least pulse length (0.5 ms)
    std::int32_t Win = 0;     // 100 ms
    std::int32_t Half = 0;    // 50 ms
    std::int32_t LongSum = 0;
    std::int32_t ShortA = 0, SumA = 0;  // 0.3 ms ending at the current sample
    std::int32_t ShortB = 0, SumB = 0;  // 0.3 ms following it
    std::uint8_t Polarity = 0;          // 0 undecided, 1 negative marks, 2 positive

    std::int32_t NegMin = 0, NegZMin = 0, NegArea = 0, NegSlope = 0, NegPos = 0, NegThr = 0;
    bool NegActive = false;
    std::int32_t PosMax = 0, PosZMax = 0, PosArea = 0, PosSlope = 0, PosPos = 0, PosThr = 0;
    bool PosActive = false;

    // Pulses found (absolute position, area, slope), grown by 128.
    std::vector<std::int32_t> NegPulsePos, NegPulseArea, NegPulseSlope;
    std::int32_t NegPulseCount = 0;
    std::vector<std::int32_t> PosPulsePos, PosPulseArea, PosPulseSlope;
    std::int32_t PosPulseCount = 0;

    // ---- Chain ----
    bool Locked = false;
    std::int32_t SearchStart = 0;  // first pulse index the chain search considers
    std::int32_t ChainLen = 0;     // cycles a candidate chain is followed (3..8)
    std::int32_t CycleLen = 0;     // cycle learned from the pulse spacing, 0 unknown
    std::int32_t LockedIdx = 0;    // pulse index of the last mark found
    std::int32_t MarkBase = 0;     // MarkCount when the chain was locked
    std::int32_t MissRun = 0, MissRun10 = 0;
    std::int32_t ExtraAtHits = 0;
    std::int32_t Extras = 0;
    std::int32_t Misses = 0;
    bool Finished = false;

    // ---- Tooth seeking, read through pointers (set by the caller) ----
    const std::vector<std::int32_t>* CpsTeeth = nullptr;  // ToothPos
    const std::int32_t* CpsCount = nullptr;               // ToothCount
    const std::int32_t* CpsCycleTeeth = nullptr;          // TeethPerCycle
    std::int32_t CpsIdx = 0;                              // tooth of the last lookup

    // ---- Diagnostics; the byte after a flag lets the efficacy window report it once ----
    bool AllocFailed = false;
    bool FalseMarks = false;
    std::uint8_t FalseMarksReported = 0;
    bool Unstable = false;
    std::uint8_t UnstableReported = 0;
    bool LfcRpmMismatch = false;
    std::uint8_t LfcRpmMismatchReported = 0;
    std::int32_t LfcRpm = 0;  // idle speed from the first marks, 0 until computed
    bool RpmDone = false;

    // ---- Marks ----
    std::vector<std::int32_t> Marks;  // absolute samples; -p: expected at p, not found
    std::int32_t MarkCount = 0;
};

// Reserves the stream buffer and sets up Mem over it; on failure sets AllocFailed and
// leaves Mem empty. The capacity is the unit's (kSeekLfcCapacity) unless a test asks for
// a smaller one; it must equal the tooth seeking's when both are shifted together. A
// caller that keeps its buffer from run to run lends it (`capacity` bytes, whatever they
// hold): the record uses it and never frees it.
void SeekLfcInit(TSeekLfcPrm& P, std::uint32_t capacity = kSeekLfcCapacity,
                 std::uint8_t* lent = nullptr);

// The pulse detectors' scan of the new samples. Tests put the plain per-sample form in
// place of the one that steps over quiet stretches to show that both leave the record the
// same.
using TPulseScan = void (*)(TSeekLfcPrm&);

// Processes the samples between CurPos and EndPos; `scan`, when given, stands in for the
// pulse detectors' scan.
void SeekLfc(TSeekLfcPrm& P, TPulseScan scan = nullptr);

namespace detail {
// The scans, for tests: the plain per-sample one, or the one that steps over quiet stretches.
TPulseScan PulseScanOf(bool quiet);
}  // namespace detail

// Releases the buffer, Mem, the pulse lists and Marks. Safe to call twice.
void SeekLfcFree(TSeekLfcPrm& P);

}  // namespace vx
