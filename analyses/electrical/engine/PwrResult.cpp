/*
 * Turns the finished measurements of an analysis context into what the window shows: one result
 * record with tolerance limits, and a map of starter voltage grades. ClearPwrAnalysis comes first,
 * then BuildPwrResult fills element 0 of the shared state and BuildStartMap fills the map; further
 * elements are left alone. Both builders take the battery's temperature and charge factors from
 * BatteryResistanceFactors, limited for the record and unlimited for the map. Resistances arrive
 * in ohms and are stored in milliohms.
 */
#include "analyses/electrical/engine/PwrResult.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

// Cranking speed (Tp petrol, Td diesel) by cylinder index 1..5.
constexpr double kTp[] = {0, 110, 90, 70, 60, 50};
// Index 0 is filler in both speed tables, since PwrCylinderIndex returns 1 to 5.
constexpr double kTd[] = {0, 195, 160, 125, 100, 90};
constexpr double kStandardFactor[] = {1, 0.6, 1.07, 1.07, 0.69};

// Ties go to the even ten in the default rounding mode: 25 gives 20, 35 gives 40.
double RoundTens(double x) {
    return std::nearbyint(x / 10) * 10;
}

// The first n characters of a UTF-8 text.
std::string CutCharacters(const std::string& s, std::size_t n) {
    std::size_t chars = 0, at = 0;
    while (at < s.size()) {
        // Bytes of the form 10xxxxxx continue a character, so the cut falls only before a lead
        // byte and splits no character.
        if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
        ++at;
    }
    return s.substr(0, at);
}

std::uint8_t Grade(double u) {
    // A NaN would pass through the clamp and has no defined conversion to an integer.
    if (!std::isfinite(u)) return 5;
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(u - 0.5), 5.0, 9.0));
}

}  // namespace

void ClearPwrAnalysis(TPwrState& s) {
    s.Valid = false;
    s.MapValid = false;
    s.Map = {};
    if (s.Results.size() < 2)
        s.Results.clear();
    else
        s.Results.front() = {};
}

TBatteryFactors BatteryResistanceFactors(double discharge, double temperature, bool limit) {
    const double c = std::clamp(temperature, -30.0, 30.0);
    const double g = discharge;
    TBatteryFactors f;
    // The divisor makes kT 1 at -18 degrees; at 0 it is about 0.744.
    f.kT = (0.69766 - 0.00844348 * c + 2.03972e-4 * c * c - 3.7259178690476474e-6 * c * c * c) /
           0.93745912101;
    if (c < -15)
        f.kS = 0.99208 + 0.00298822 * g - 2.13581e-4 * g * g + 4.1513620909090765e-6 * g * g * g;
    else if (c < -5)
        f.kS = 0.992424 + 0.00135836 * g - 1.58175e-4 * g * g + 3.5450660404040354e-6 * g * g * g;
    else if (c < 5)
        f.kS = 0.991565 + 7.11831e-4 * g - 1.82532e-4 * g * g + 3.7488285050504984e-6 * g * g * g;
    else
        f.kS = 0.999573 - 0.00139727 * g - 2.60655e-5 * g * g + 1.885047659090907e-6 * g * g * g;
    // The fits start slightly below 1 at zero discharge, 0.99208 in the coldest band, and the
    // lower limit lifts that to 1.
    if (limit) f.kS = std::clamp(f.kS, 1.0, 1.35);
    return f;
}

int PwrCylinderIndex(int cylinders) {
    // 1 and 2 cylinders give 1, 3 gives 2, 4 and 5 give 3, 6 gives 4, and 8 or more give 5.
    return std::clamp((cylinders > 2 ? 1 : 0) + cylinders / 2, 1, 5);
}

void BuildPwrResult(const TPwrContext& c, const std::string& name, TPwrState& s) {
    if (s.Results.empty()) s.Results.emplace_back();
    TPwrResult& r = s.Results.front();
    r.Name = CutCharacters(name, 128);
    r.Vh = c.Vh;
    r.Te = c.Te;
    r.Cylinders = static_cast<std::uint8_t>(c.Cylinders);
    r.Fuel = c.Fuel;
    r.RatedCurrent = c.RatedCurrent;
    r.Standard = c.Standard;

    const double full = FullChargeVoltage(c.Te);
    r.U0 = c.U0;
    r.U0CapLow = r.U0NormLow = full - 0.41;
    r.U0CapHigh = r.U0NormHigh = full;
    r.Soc = c.Soc;
    r.UMin = c.Uinr;
    r.UDrop = c.U0 - c.Uinr;
    r.BatteryRm = c.BatteryR * 1000;
    // The battery resistance that leaves 7.5 V on the starter: with U0 12.6 V and a 10 mOhm
    // starter it is 6.8 mOhm, and 8 mOhm for the outer limit of 7 V.
    r.BatteryRmCap = r.BatteryRmNorm = (c.U0 / 7.5 - 1) * c.StarterR * 1000;
    r.BatteryRmOuter = (c.U0 / 7.0 - 1) * c.StarterR * 1000;
    const TBatteryFactors f = BatteryResistanceFactors(c.Discharge, c.Te, true);
    // Dividing by kT and kS brings the resistance to reference conditions: 6 mOhm at kT 0.6 and kS
    // 1 becomes 10 mOhm, so 400 A before the standard's factor.
    r.Icc = 4 / (c.BatteryR / f.kT / f.kS) * kStandardFactor[std::min<int>(c.Standard, 4)];
    r.IccCap = r.IccNorm = 0.7 * c.RatedCurrent;
    r.IccOuter = 0.5 * c.RatedCurrent;
    r.Residual = std::clamp(r.Icc / c.RatedCurrent, 0.0, 1.0) * 100;
    r.RelayTime = static_cast<double>(c.RelayLength) * 1000 * c.Dt;
    r.RelayCurrent = c.RelayCurrent;
    r.CrankTime = static_cast<double>(c.CrankLength) * c.Dt;
    r.CrankRpm = c.CrankRpm;

    const int idx = PwrCylinderIndex(c.Cylinders);
    const bool diesel = c.Fuel == 1;
    const double t = diesel ? kTd[idx] : kTp[idx];
    // The table speed holds at -20 degrees for petrol and -12 for diesel, and doubles 40 degrees
    // above that.
    r.RpmCap = r.RpmNorm = (1 + 0.025 * (c.Te + (diesel ? 12 : 20))) * t;
    // Expected starter current: Vh 2000 and t 70 give 504 A, hence IMax limits of 330 to 760 A.
    const double iest = c.Vh * t * 8 / 1000 * 0.45;

    r.StarterRm = c.StarterR * 1000;
    r.StarterRmCapLow = r.StarterRmNormLow = 7.5 * c.BatteryR / (c.U0 - 7.5) * 1000;
    r.StarterRmCapHigh = 7.5 / (iest / 1.5) * 1000;
    // The low limit comes from the battery and the high one from the engine, so they can cross;
    // the high one is then reset to keep the range upright.
    if (r.StarterRmCapLow > r.StarterRmCapHigh) r.StarterRmCapHigh = 1.5 * r.StarterRmCapLow;
    r.StarterRmNormHigh = r.StarterRmCapHigh;
    // 7.0 over U0 - 7.5 as the tolerance has always been given, not U0 - 7.0.
    r.StarterRmOuterLow = 7.0 * c.BatteryR / (c.U0 - 7.5) * 1000;
    r.StarterRmOuterHigh = 7.0 / (iest / 2.0) * 1000;
    if (r.StarterRmOuterLow > r.StarterRmOuterHigh)
        r.StarterRmOuterHigh = 1.5 * r.StarterRmOuterLow;

    r.IMax = c.Iinr;
    r.IMaxCapLow = r.IMaxNormLow = RoundTens(0.66 * iest);
    r.IMaxCapHigh = r.IMaxNormHigh = RoundTens(1.5 * iest);
    r.IMaxOuterLow = RoundTens(0.5 * iest);
    r.IMaxOuterHigh = RoundTens(2.0 * iest);
    r.DropMinusStarter = c.DropMinusStarter;
    r.DropPlusStarter = c.DropPlusStarter;
    r.DropCap = r.DropNorm = 0.0015 * r.IMax;
    r.DropOuter = 0.002 * r.IMax;
    // With no positive drop UTerminal keeps its previous value, which is 0 after ClearPwrAnalysis.
    if (c.DropMinusStarter > 0 || c.DropPlusStarter > 0)
        r.UTerminal = c.Uinr - c.DropMinusStarter - c.DropPlusStarter;
    r.RMinusStarterm = c.RMinusStarter * 1000;
    r.RPlusStarterm = c.RPlusStarter * 1000;
    r.Breaks = c.Breaks;
    r.BreakKind = c.BreakKind;
    r.Closures = c.Closures;

    // Counted from the end of cranking; -1 marks that no charge start was found.
    r.ChargeDelay = c.ChargeStart > 0
                        ? static_cast<double>(c.ChargeStart - c.CrankStart - c.CrankLength) * c.Dt
                        : -1;
    r.ChargeTime = static_cast<double>(c.ChargeLength) * c.Dt;
    r.ChargeUAvg = c.ChargeUAvg;
    r.ChargeUMax = c.ChargeUMax;
    r.UIdle = c.UIdle;
    r.UWork = c.UWork;
    r.ULoad = c.ULoad;
    // The ripples are the charts' to write.
    r.RippleIdle = r.RippleWork = r.RippleLoad = 0;
    r.IWork = c.IWork;
    r.ILoad = c.ILoad;
    r.DropPhase = c.DropPhase;
    r.DropMinusAlt = c.DropMinusAlt;
    r.DropPlusAlt = c.DropPlusAlt;
    r.RMinusAltm = c.RMinusAlt * 1000;
    r.RPlusAltm = c.RPlusAlt * 1000;
    // Stays 0 without a positive current for the phase, and the limits then become infinite. At 50
    // A they are 10 and 12 mOhm.
    double current = 0;
    if (c.DropPhase == 1 && c.IWork > 0) current = c.IWork;
    if (c.DropPhase == 2 && c.ILoad > 0) current = c.ILoad;
    const double inf = std::numeric_limits<double>::infinity();
    r.RAltOuter = current > 0 ? 0.6 / current * 1000 : inf;
    r.RAltNorm = current > 0 ? 0.5 / current * 1000 : inf;

    r.GlowTime = static_cast<double>(c.GlowLength) * c.Dt;
    r.GlowStartPerPlug = c.GlowRise / c.Cylinders;
    r.GlowMeanPerPlug = c.GlowMean / c.Cylinders;
    r.GlowFinalPerPlug = c.GlowFinal / c.Cylinders;
}

void BuildStartMap(const TPwrContext& c, TPwrState& s) {
    const double k0 = FullChargeVoltage(c.Te);
    const TBatteryFactors f0 = BatteryResistanceFactors(c.Discharge, c.Te, false);
    const double mt = std::clamp(std::nearbyint(c.Te / 2.0), -15.0, 15.0);
    // A charge that is not finite puts the marker in the first column; 87 % rounds to 17, column
    // 13, which stands for 85 %.
    const double mj = std::isfinite(c.Soc) ? std::clamp(std::nearbyint(c.Soc / 5), 4.0, 20.0) : 4;
    s.MarkerT = static_cast<int>(mt) + 15;
    s.MarkerJ = static_cast<int>(mj) - 4;
    for (int t = -15; t <= 15; ++t)
        for (int j = 4; j <= 20; ++j) {
            const TBatteryFactors f = BatteryResistanceFactors(100 - 5 * j, 2 * t, false);
            // Ratios to the factors at the measured conditions, so the measured resistance itself
            // is returned there.
            const double r = c.BatteryR * (f.kT / f0.kT) * (f.kS / f0.kS);
            // The rest voltage shifts with temperature only; charge acts on the grade through the
            // resistance.
            const double k = c.U0 + FullChargeVoltage(2 * t) - k0;
            // Voltage divider: 10 mOhm against a 15 mOhm starter at 12.5 V leaves 7.5 V, grade 7.
            const double ust = (1 - r / (r + c.StarterR)) * k;
            s.Map[static_cast<std::size_t>(t + 15)][static_cast<std::size_t>(j - 4)] = Grade(ust);
        }
    s.MapValid = true;
}

}  // namespace vx
