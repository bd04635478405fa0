// The record of one electrical analysis with the tolerances the results grid shows, the
// battery's resistance factors, and the starting-ability map: the starter voltage this
// battery and starter would give at other temperatures and states of charge, as grades.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"

namespace vx {

struct TPwrResult {
    std::string Name;  // up to 128 characters
    std::int32_t Vh = 0;
    std::int32_t Te = 0;
    std::uint8_t Cylinders = 0;
    std::uint8_t Fuel = 0;
    std::int32_t RatedCurrent = 0;
    std::uint8_t Standard = 0;
    double U0 = 0, U0CapLow = 0, U0CapHigh = 0, U0NormLow = 0, U0NormHigh = 0;
    double Soc = 0;
    double UMin = 0, UDrop = 0;
    double BatteryRm = 0, BatteryRmCap = 0, BatteryRmOuter = 0, BatteryRmNorm = 0;
    double Icc = 0, IccCap = 0, IccOuter = 0, IccNorm = 0;
    double Residual = 0;
    double RelayTime = 0, RelayCurrent = 0;
    double CrankTime = 0, CrankRpm = 0, RpmCap = 0, RpmNorm = 0;
    double StarterRm = 0, StarterRmCapLow = 0, StarterRmCapHigh = 0;
    double StarterRmOuterLow = 0, StarterRmOuterHigh = 0;
    double StarterRmNormLow = 0, StarterRmNormHigh = 0;
    double IMax = 0, IMaxCapLow = 0, IMaxCapHigh = 0, IMaxOuterLow = 0, IMaxOuterHigh = 0;
    double IMaxNormLow = 0, IMaxNormHigh = 0;
    double DropMinusStarter = 0, DropPlusStarter = 0, DropCap = 0, DropOuter = 0, DropNorm = 0;
    double UTerminal = 0;
    double RMinusStarterm = 0, RPlusStarterm = 0;
    std::int32_t Breaks = 0;
    std::uint8_t BreakKind = 0;
    std::int32_t Closures = 0;
    double ChargeDelay = 0, ChargeTime = 0, ChargeUAvg = 0, ChargeUMax = 0;
    double UIdle = 0, RippleIdle = 0, UWork = 0, RippleWork = 0, ULoad = 0, RippleLoad = 0;
    double IWork = 0, ILoad = 0;
    std::uint8_t DropPhase = 0;
    double DropMinusAlt = 0, DropPlusAlt = 0, RMinusAltm = 0, RPlusAltm = 0;
    double RAltOuter = 0, RAltNorm = 0;
    double GlowTime = 0, GlowStartPerPlug = 0, GlowMeanPerPlug = 0, GlowFinalPerPlug = 0;
    bool operator==(const TPwrResult&) const = default;
};

// The map: 31 temperatures (-30, -28, .. 30 degrees C) by 17 states of charge (20, 25,
// .. 100 %), grades 5..9.
inline constexpr int kStartMapTemps = 31;
inline constexpr int kStartMapCharges = 17;
using TStartMap = std::array<std::array<std::uint8_t, kStartMapCharges>, kStartMapTemps>;

// What the window keeps of its analyses: element 0 of Results is the latest analysis,
// the further ones columns the user copied; Valid tells whether element 0 is a finished
// analysis. The map and its marker belong to the latest analysis.
struct TPwrState {
    std::vector<TPwrResult> Results;
    bool Valid = false;
    bool MapValid = false;
    TStartMap Map{};
    int MarkerT = 0;  // map indices of the measured battery
    int MarkerJ = 0;
    bool operator==(const TPwrState&) const = default;
};

// The reset before every analysis: clears Valid and the map, empties Results when it has
// fewer than 2 elements, else zeroes element 0.
void ClearPwrAnalysis(TPwrState& s);

// The factors of the battery's internal resistance for a degree of discharge (%) and a
// temperature (limited to -30..30): kT by temperature, kS by charge (limited to 1..1.35
// when limit is set).
struct TBatteryFactors {
    double kT = 1;
    double kS = 1;
};
TBatteryFactors BatteryResistanceFactors(double discharge, double temperature, bool limit);

// The table index of the starter's expected values by cylinder count (1..5).
int PwrCylinderIndex(int cylinders);

// Overwrites element 0 (made when missing) from the context; name is the data file's name
// without folder, or the time of the analysis.
void BuildPwrResult(const TPwrContext& c, const std::string& name, TPwrState& s);

// The map and its marker from the context (when CrankStart >= 0).
void BuildStartMap(const TPwrContext& c, TPwrState& s);

}  // namespace vx
