// The ring gear and the crank-sensor pictures of the efficacy analysis: one revolution of
// the sensor signal at idle and at the highest speed (BuildCpsPicture), the per-tooth
// tables with amplitude and pitch deviation (BuildGearTables, run in the engine's pass),
// the amplitude axis' scale rule, and the crank-sensor reference
// file (.cps: "VEXOR_CPS", i32 N, N x and N y doubles, little-endian, no padding).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/efficacy/engine/CyfMaps.h"
#include "analyses/efficacy/engine/CyfTypes.h"

namespace vx {

class TCyfEngine;

// One tooth of the gear as the idle picture showed it; angles in degrees relative to the
// TDC of the first cylinder of the firing order.
struct TCyfGearTooth {
    std::int32_t No = 0;  // 1 .. T, counted from the gap
    double Start = 0;     // analogue: angle of the maximum; digital: centre - a quarter pitch
    double End = 0;       // analogue: angle of the minimum; digital: centre + a quarter pitch
    double Centre = 0;
    double Amp = kCyfNaN;  // maximum - minimum (analogue only)
    double Dev = kCyfNaN;  // pitch deviation, %
};

// The amplitude axis of the gear chart: its top and step, and how amplitudes map onto the
// left (deviation) axis the chart shares.
struct TCyfAmpScale {
    double Mean = 0;         // over the teeth kept
    double LargestKept = 0;  // largest amplitude of the teeth kept
    double Top = 0, Step = 0;
    double Scale = 0, Origin = 0;    // chart value = amplitude x Scale + Origin
    std::array<double, 3> Levels{};  // mean, 0.9 x mean, 1.1 x mean as chart values
};

// The amplitude statistics and the scale: gap teeth (atGap) outside 0.8 .. 1.2 x the mean
// are dropped one by one; the left axis runs leftMin .. leftMax.
TCyfAmpScale CyfAmpScale(std::span<const double> amps, std::span<const std::uint8_t> atGap,
                         double leftMin, double leftMax);

// What the gear tab shows of one analysis; the window clears it with its results.
struct TCyfGear {
    TCyfSeries Idle, Max;  // x: degrees from the picture's centre, y: the sensor value
    TCyfSeries Amp, Dev;   // x: centre angle + 180; Amp as chart values, Dev in %
    std::vector<TCyfGearTooth> Teeth;
    TCyfAmpScale AmpScale;
    double MarkLevel = 0;  // sensor level of the tooth marks on the picture chart
    bool Analogue = false;
    bool Calibrated = false;  // the deviation series is filled
    // The deviation (left) axis of the gear chart, read by the amplitude scale.
    double LeftMin = -10, LeftMax = 10;

    void Clear();
    bool TablesBuilt() const { return !Teeth.empty(); }
};

// Reads the crank-sensor channel's samples first .. end (positions relative to the analysed
// range) into out; false when nothing could be read.
using TCpsReader =
    std::function<bool(std::int64_t first, std::int64_t end, std::vector<double>& out)>;

// The step of a picture of S samples over 2q degrees of a wheel of T teeth: 0.2, 0.5 or 1
// degree, or 0 when the picture goes sample by sample.
double CpsPictureStep(std::int64_t samples, double q, std::int32_t teeth);

// Fills out with the sensor signal from c - q to c + q (tooth-angle scale) of the samples
// 0 .. limit - 1; invert for an analogue sensor of polarity 2. False when nothing was read.
bool BuildCpsPicture(TCyfSeries& out, const TToothTables<double>& t, double c, double q,
                     std::int64_t limit, std::int32_t teeth, const TCpsReader& read, bool invert);

// The crank chain's findings the gear builders read.
struct TCyfGearInput {
    TToothTables<double> Tables;
    std::int32_t Teeth = 0;                    // T, teeth of one revolution
    std::int32_t Positions = 0;                // teeth plus missing teeth of one revolution
    std::span<const std::uint8_t> PitchCount;  // per interval (T entries)
    bool HalfPitches = false;
    bool Calibrated = false;
    bool TdcFromPattern = false;
    std::int64_t TdcTooth = 0;  // with TdcFromPattern: the TDC tooth from the reference tooth
    double Tdc1 = kCyfNaN;      // TDC of the first cylinder of the firing order, tooth scale
    bool LateStart = false;
    bool Analogue = false;
    bool Inverted = false;        // analogue with polarity 2
    double Mean = 0;              // the sensor's mean level
    std::int64_t FastestPos = 0;  // position of the fastest tooth interval
    std::int64_t Limit = 0;       // samples of the analysed range recorded so far
    bool FinalPass = false;
    TCpsReader Read;
};

// One pass' step of the gear tab: the idle picture once, the fastest-revolution picture in
// the final pass, the tooth tables once.
void BuildGearTables(TCyfGear& g, const TCyfGearInput& in);
// The same from the engine's crank chain, in its pass.
void BuildGearTables(TCyfGear& g, TCyfEngine& e);

// The crank-sensor reference file.
inline constexpr std::string_view kCpsMagic = "VEXOR_CPS";
std::string EncodeCps(const TCyfSeries& s);
// The largest magnitude of a point's angle or value: far beyond any picture (angles span
// a revolution, values the channel's range), still a short label on the chart's axes.
inline constexpr double kCpsValueLimit = 1e9;
// False (out unchanged) for a wrong magic, N below 1, fewer bytes than 13 + 16 N, or a
// value that is not a number or beyond kCpsValueLimit; the size is checked before anything
// is allocated.
bool DecodeCps(std::string_view bytes, TCyfSeries& out);
// Written through a temporary file and a rename: a failed save leaves the old file.
bool SaveCpsFile(const std::string& path, const TCyfSeries& s);
bool LoadCpsFile(const std::string& path, TCyfSeries& out);

}  // namespace vx
