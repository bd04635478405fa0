// The signal box's measurement as a pure function over the visible values: extremes, mean,
// RMS of the alternating part and, for pulse signals, frequency, duty cycle and pulse
// duration found by a threshold with hysteresis. Also the value texts both parameter boxes
// write (one text, or sign, magnitude and prefix-with-unit in aligned columns).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>

namespace vx {

enum TSignalOption : std::uint8_t { soMaximum, soMinimum, soDC, soAC, soFreq, soDuty, soTimp };
// Bits 1 << TSignalOption.
using TSignalOptions = std::uint8_t;
inline constexpr TSignalOptions SignalOpt(TSignalOption o) {
    return static_cast<TSignalOptions>(1u << o);
}
inline constexpr TSignalOptions kPulseOptions =
    SignalOpt(soFreq) | SignalOpt(soDuty) | SignalOpt(soTimp);
inline constexpr TSignalOptions kDefaultSignalOptions =
    SignalOpt(soMaximum) | SignalOpt(soMinimum) | SignalOpt(soDC) | SignalOpt(soAC);

// ilHi: the high level is the pulse, the low level the pause; ilLo the reverse.
enum TSignalImpLevel : std::uint8_t { ilHi, ilLo };

// Lets a window change the pulse threshold and the minimal run length.
using TCalcSigPrmHook = std::function<void(double& thr, int& wm)>;

namespace axisbox {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Bits of TSignalParams::Computed.
inline constexpr std::uint8_t kComputedBasic = 0x07;  // maximum, minimum, DC
inline constexpr std::uint8_t kComputedAC = 0x08;
inline constexpr std::uint8_t kComputedPulse = 0x70;

struct TSignalParams {
    double Max = NaN, Min = NaN, DC = NaN, AC = NaN;
    double Freq = NaN, Duty = NaN, Timp = NaN;
    std::uint8_t Computed = 0;
};

// The bits of Computed that options need (a pulse row needs all, AC the first four).
std::uint8_t NeededComputed(TSignalOptions options);

// What the pulse analysis found, for the box and for tests.
struct TPulseStats {
    double Thr = NaN, Hi = NaN, Lo = NaN;
    int Wm = 3;
    long long PulseSum = 0, PauseSum = 0;  // in points
    int Pulses = 0, Pauses = 0;
};

// Maximum, minimum, DC; AC when options hold soAC or a pulse row; the pulse values when
// they hold a pulse row. dt is the X step of the series. Fewer than two values: all NaN.
TSignalParams MeasureSignal(std::span<const double> v, double dt, TSignalOptions options,
                            TSignalImpLevel level, const TCalcSigPrmHook& hook = {},
                            TPulseStats* stats = nullptr);

// The edges of the pulse train in v, given the values the first passes found.
TPulseStats PulseAnalysis(std::span<const double> v, double max, double min, double dc, double ac,
                          const TCalcSigPrmHook& hook = {});
// Frequency, duty and duration from the edges (left NaN when not found).
void ApplyPulseStats(const TPulseStats& s, double dt, TSignalImpLevel level, TSignalParams& p);

// One row's texts in the aligned form.
struct TSortValue {
    std::string Sign;   // "-" for a negative value, else empty
    std::string Value;  // magnitude
    std::string Unit;   // prefix + unit
};

// 5 digits, zero below 1e-15, a blank separator, automatic prefixes when autoPrefix.
// NaN reads "-" with no unit.
TSortValue SortValueText(double value, int baseExp, const std::string& unit, bool autoPrefix);
std::string ValueText(double value, int baseExp, const std::string& unit, bool autoPrefix);

}  // namespace axisbox
}  // namespace vx
