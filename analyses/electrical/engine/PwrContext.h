// The electrical analysis: one recording of the battery current (a clamp) and voltage (a
// probe) rated as battery, starter, alternator and glow plugs. The steps share one
// context that the driver makes for one Calc and drops at its end; each step reads what
// the earlier ones wrote. Sample indices are 64-bit: a long recorder run outgrows 32 bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/ResultList.h"
#include "analyses/common/ReusedBuffer.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

inline constexpr double kPwrNaN = std::numeric_limits<double>::quiet_NaN();

// The window's controls as the analysis reads them. Channel boxes give a channel index
// 0..7; a terminal box on "Нет" gives -1. A box whose channel is switched off in the
// oscilloscope (the red frame) is found by the driver from the snapshot.
struct TPwrInputs {
    std::uint8_t Fuel = 0;            // 0 "Бензин", 1 "Дизель"
    std::uint8_t Standard = 0;        // 0 "EN", 1 "DIN", 2 "SAE", 3 "CCA", 4 "IEC"
    std::int32_t Vh = 1600;           // cm3, 600..6000
    std::int32_t Te = 20;             // degrees C, -30..30
    std::int32_t Cylinders = 4;       // 1..12
    std::int32_t RatedCurrent = 500;  // A, 50..1500
    std::int32_t ChI = 0, ChU = 1;
    std::int32_t ChStarterMinus = -1, ChStarterPlus = -1;
    std::int32_t ChAltMinus = -1, ChAltPlus = -1;
    // The record's name when no data file is open: the time of the analysis, "hh:nn:ss".
    std::string Clock;
    // Developer marks on the oscilloscope chart; off in the product.
    bool DebugMarks = false;
};

// A developer mark: its name and time in the oscilloscope's time base.
struct TPwrMark {
    std::string Name;
    double Time = 0;
};

// A terminal channel's values in volts over a sample range, indexed by the absolute
// sample index (At(k) for First <= k < First + size).
struct TPwrChannel {
    std::int64_t First = 0;
    TValues Values;
    double At(std::int64_t k) const { return Values[static_cast<std::size_t>(k - First)]; }
};

// A channel as the recorder wrote it: one 12-bit code per sample, and each code's value in
// A or V (the channel's gain and sensor line applied once per code, as the unpack applies
// them to every sample). A quarter of the memory of the values themselves, which a long
// record at a high rate otherwise spends most of its unpacking time first touching.
struct TPwrCoded {
    static constexpr std::size_t kCodes = 4096;
    // The codes, in memory of the owner of the analysis (TPwrMemory) or in Own, which a
    // copy shares (a copy's codes in the owner's memory last until its next Calc).
    struct TCodes {
        const std::uint16_t* Data = nullptr;
        std::size_t Count = 0;
        const std::uint16_t* data() const { return Data; }
        std::size_t size() const { return Count; }
        bool empty() const { return Count == 0; }
        std::uint16_t operator[](std::size_t k) const { return Data[k]; }
    } Codes;
    std::vector<double> Value;  // kCodes entries
    std::shared_ptr<TReusedBuffer> Own;
};

// The memory of both channels' codes, kept by the owner of the analysis (the window) from
// one Calc to the next: a Calc on a record no longer than the last one writes memory it
// already holds instead of taking (and faulting in) some 4 bytes a sample afresh. One per
// owner; a Calc uses it alone.
struct TPwrMemory {
    TReusedBuffer I, U;
};

// Unpacks channel ch (no sensor line) over [first, end); false when it cannot.
using TPwrChannelReader =
    std::function<bool(int ch, std::int64_t first, std::int64_t end, TPwrChannel& out)>;

// The alternator's ripple frequency over time: (Hz, sample index of its segment).
using TPwrTrack = std::vector<std::pair<double, std::int64_t>>;

struct TPwrContext {
    // Inputs.
    std::uint8_t Fuel = 0;
    std::uint8_t Standard = 0;
    std::int32_t Vh = 1600;
    std::int32_t Te = 20;
    std::int32_t Cylinders = 4;
    std::int32_t RatedCurrent = 500;
    std::int32_t ChI = 0, ChU = 1;
    // Terminal channels: -1 for "Нет" or a channel switched off.
    std::int32_t ChStarterMinus = -1, ChStarterPlus = -1;
    std::int32_t ChAltMinus = -1, ChAltPlus = -1;

    // The samples: in I and U, or (Coded) as codes in ICoded and UCoded, which is how the
    // driver unpacks them. PwrSampleI and PwrSampleU read either.
    TValues I, U;  // A, V
    TPwrCoded ICoded, UCoded;
    bool Coded = false;
    std::int64_t N = 0;
    double Rate = 0;
    double Dt = 0;
    double TimeBase = 0;
    TPwrChannelReader Reader;  // none: no terminal channel can be read

    // Where the lines and marks go.
    TResultList* List = nullptr;
    bool DebugMarks = false;
    std::vector<TPwrMark> Marks;
    bool Failed = false;

    // Battery.
    double U0 = 0;
    double Discharge = 0;
    double Soc = 0;

    // Starter.
    std::int8_t Sign = 1;
    std::int64_t CrankCandidate = -1;
    bool Distorted = false;
    double Mean100 = 0;  // the largest 100-ms mean of the starter current
    double ClampZero = 0;
    double Iinr = 0;
    double Uinr = 0;
    double DropMinusStarter = 0, RMinusStarter = 0;
    double DropPlusStarter = 0, RPlusStarter = 0;
    bool Clipped = false;
    std::int64_t CrankStart = -1;
    std::int64_t CrankLength = 0;
    std::int64_t RelayStart = -1;
    std::int64_t RelayLength = 0;
    double RelayCurrent = 0;
    double StarterR = 0;
    double BatteryR = 0;
    std::int32_t Breaks = 0;
    std::uint8_t BreakKind = 0;
    std::int32_t Closures = 0;
    double CrankRpm = 0;

    // Charging.
    std::int64_t ChargeStart = 0;
    std::int64_t ChargeLength = 0;
    // Where a next start begins when the record runs on into one (its first 100-ms window
    // of starter current after this start's charging began), else N: this start's
    // charging is looked for before it.
    std::int64_t NextStart = 0;
    double ChargeUAvg = 0, ChargeUMax = 0;
    double FIdle = 0, FWork = 0;
    std::int64_t IdleFirst = 0, IdleEnd = 0;
    double UIdle = 0;
    std::int64_t WorkFirst = 0, WorkEnd = 0;
    double UWork = 0;
    std::int64_t LoadFirst = 0, LoadEnd = 0;
    double ULoad = 0;
    double IWork = 0, ILoad = 0;
    std::uint8_t DropPhase = 0;
    double DropMinusAlt = 0, RMinusAlt = 0;
    double DropPlusAlt = 0, RPlusAlt = 0;
    // The ripple track and the load switch-ons (voltage step in V, sample index), kept for
    // the charts.
    TPwrTrack Track;
    std::vector<std::pair<double, std::int64_t>> Loads;

    // Glow plugs.
    std::int64_t GlowStart = 0;
    std::int64_t GlowLength = 0;
    double GlowRise = 0, GlowMean = 0, GlowFinal = 0;
};

// Sample k of the current and of the voltage, wherever the context keeps them.
inline double PwrSampleI(const TPwrContext& c, std::int64_t k) {
    const auto i = static_cast<std::size_t>(k);
    return c.Coded ? c.ICoded.Value[c.ICoded.Codes[i]] : c.I[i];
}
inline double PwrSampleU(const TPwrContext& c, std::int64_t k) {
    const auto i = static_cast<std::size_t>(k);
    return c.Coded ? c.UCoded.Value[c.UCoded.Codes[i]] : c.U[i];
}

// A window of a duration in samples: round(seconds x rate), halves to even.
inline std::int64_t PwrWindow(double rate, double seconds) {
    return static_cast<std::int64_t>(std::nearbyint(rate * seconds));
}

// Copies the inputs into the context, each number limited to its control's range.
void SetPwrInputs(TPwrContext& c, const TPwrInputs& in);

// The starting values of each step's fields, set by the driver before the step.
void InitStarterFields(TPwrContext& c);
void InitChargingFields(TPwrContext& c);
void InitGlowFields(TPwrContext& c);

// "(!) " + text (isError; sets Failed) or "/!\ " + text.
void AddPwrMessage(TPwrContext& c, const std::string& text, bool isError);
// A developer mark at sample k, when they are on.
void AddPwrMark(TPwrContext& c, const std::string& name, std::int64_t k);

// Sum of v[first .. end - 1] over (end - first); sum receives the sum when given.
double RangeMean(const TValues& v, std::int64_t first, std::int64_t end, double* sum = nullptr);
// The mean of v[first .. end - 1] after dropping, in one pass, the values outside a band
// that follows the running mean of the values not dropped; the plain mean when fewer than
// a quarter are kept. keptFraction receives the share kept.
double RobustMean(const TValues& v, std::int64_t first, std::int64_t end, double& keptFraction,
                  double band);
// Open-circuit voltage of a fully charged battery at electrolyte temperature t (degrees C).
double FullChargeVoltage(double t);

// A terminal channel over [first, end), through the context's reader; false (out left
// empty) when ch is -1, there is no reader or the unpack fails.
bool UnpackPwrChannel(const TPwrContext& c, int ch, std::int64_t first, std::int64_t end,
                      TPwrChannel& out);
// A circuit's minus and plus terminal channels (either -1: not wanted) over [first, end),
// in volts; each flag tells that channel's values are there.
struct TPwrPair {
    bool HasMinus = false, HasPlus = false;
    TPwrChannel Minus, Plus;
};
TPwrPair UnpackPwrPair(const TPwrContext& c, std::int64_t first, std::int64_t end, int chMinus,
                       int chPlus);

// Points of the ripple track [First, End).
struct TPwrSpan {
    std::int64_t First = 0, End = 0;
    std::int64_t Length() const { return End - First; }
};

// The phases of the engine from the ripple track (more than 10 points): the idle
// frequency (mean of the first 10), the first run at idle (at most 1.25 x it) and the
// longest run at medium speed (at least 2 x it, 1.5 x for a diesel) with its mean.
struct TPwrPhases {
    double FIdle = 0, FWork = 0;
    TPwrSpan Idle, Work;
};
TPwrPhases FindPwrPhases(const TPwrTrack& track, std::uint8_t fuel);
// Outliers of the track (at least 10 points) replaced, over a moving window of 8 points.
void CleanPwrTrack(TPwrTrack& track);

// The steps.
void CalcBatteryRest(TPwrContext& c);
void CalcStarter(TPwrContext& c);
void CalcCharging(TPwrContext& c);
void CalcGlowPlugs(TPwrContext& c);

// The mean of the quietest block of `length` voltage samples among the blocks starting at
// first, first + length, ... below end (the last may reach past end, not past the record);
// first and end become its bounds. Both 0 and the result 0 when there is no block.
double QuietestBlockMean(const TPwrContext& c, std::int64_t& first, std::int64_t& end,
                         std::int64_t length);

// The steps in the driver's order on unpacked samples: the battery, then unless it failed
// the starter, then unless that failed the charging (with its warning when no start was
// found) and, for a diesel engine, the glow plugs. An exception inside ends in the abort
// line and counts as an error. Tells where the steps stopped.
enum class TPwrStop : std::uint8_t { Done, Battery, Starter, Aborted };
TPwrStop RunPwrSteps(TPwrContext& c);

}  // namespace vx
