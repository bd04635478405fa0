// The cylinder-pressure analysis after the degree grid: the compression ratio and losses,
// the averaged cycle, the valve events, the load maps and the result lines. The types the
// results model keeps of them, and the pieces the steps are made of (tests call them alone).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct TCpxRun;
struct TCpxResults;
class TResultList;

// The strokes of a cycle, 180 degrees each from the compression TDC; the window paints
// them (olive, red, green, blue).
enum class TCpxStroke : std::uint8_t { Power, Exhaust, Intake, Compression };
TCpxStroke CpxStrokeOf(double angle);

// One point of an averaged series: x (angle, or folded angle, or polar angle), y (value,
// or polar radius), and the stroke that colours it.
struct TCpxCurvePoint {
    double X = 0;
    double Y = 0;
    TCpxStroke Stroke = TCpxStroke::Power;
};

// What the charts read of the averaged curves. Minima start at +inf, maxima at -inf.
struct TCpxAverageStats {
    double PressureMin455 = std::numeric_limits<double>::infinity();  // over -455..455
    double PressureMax455 = -std::numeric_limits<double>::infinity();
    double PressureMin815 = std::numeric_limits<double>::infinity();  // over -95..815
    double PressureMax815 = -std::numeric_limits<double>::infinity();
    double GasOuterMean = std::numeric_limits<double>::quiet_NaN();  // beyond +-355
    double GasMin = std::numeric_limits<double>::infinity();
    double GasMax = -std::numeric_limits<double>::infinity();  // over -360..0, >= 1.5 x mean 0..90
    double GasIntakeMean = std::numeric_limits<double>::quiet_NaN();  // over -105..-75
    double GasPowerMean = std::numeric_limits<double>::quiet_NaN();   // over 75..105
};

// The averaged cycle over the stable cycles.
struct TCpxAverages {
    std::vector<TCpxCurvePoint> Pressure;  // x = angle from the TDC
    std::vector<TCpxCurvePoint> Gas;       // x = the angle folded into 0..180
    std::vector<TCpxCurvePoint> Polar;     // x = polar angle (-angle), y = radius
    // The mean gas quantity per degree from GasFirst on (the gas series' values in order).
    std::vector<double> GasByAngle;
    std::int32_t GasFirst = -360;
    TCpxAverageStats Stats;
    // The three average buttons (pressure, gas quantity, phases) are usable.
    bool Enabled = true;
};

// One point of a load map: x = rpm, y = the map's indicator; the cycle it comes from and
// that cycle's load class (the window draws it in the class colour, or not at all when the
// class is unticked: the point stays).
struct TCpxMapPoint {
    double Rpm = 0;
    double Y = 0;
    std::int32_t Cycle = 0;
    std::uint8_t LoadClass = 0;
};

enum class TCpxMapKind : std::uint8_t { Intake, Exhaust, SparkAdvance };

// The axes of a load map: the scroll bar's data range in rpm and the vertical range.
struct TCpxMapRange {
    double RpmMin = 0;
    double RpmMax = 0;
    double YMin = 0;
    double YMax = 0;
};

struct TCpxLoadMaps {
    std::vector<TCpxMapPoint> Intake;        // "Впуск"
    std::vector<TCpxMapPoint> Exhaust;       // "Выпуск"
    std::vector<TCpxMapPoint> SparkAdvance;  // "УОЗ"
    std::optional<TCpxMapRange> IntakeRange, ExhaustRange, SparkRange;
    // A class's check box is shown when the class occurs.
    std::array<bool, 11> ClassShown{};
};

// The valve-event table's rows and columns.
inline constexpr int kCpxExhaustOpens = 0;
inline constexpr int kCpxIntakeOpens = 1;
inline constexpr int kCpxExhaustCloses = 2;
inline constexpr int kCpxIntakeCloses = 3;
inline constexpr int kCpxEventAngle = 0;
inline constexpr int kCpxEventPressure = 1;
inline constexpr int kCpxEventGas = 2;
inline constexpr int kCpxEventPolar = 3;

// What one listed cycle gave to the ratio and the losses.
struct TCpxCycleRatio {
    std::int32_t Cycle = 0;
    double Simple = std::numeric_limits<double>::quiet_NaN();
    double Ratio = std::numeric_limits<double>::quiet_NaN();  // what the mean takes
    double Loss = std::numeric_limits<double>::quiet_NaN();   // share, not percent
    std::int32_t Errors = 0;       // angles whose arithmetic was not finite
    bool Dropped = false;          // more than 42 of them: nothing of the cycle is used
    bool Plateau = false;          // the ratio comes from the plateau of the ratio curve
    std::int32_t Distortions = 0;  // 0..2
};

// The swept-volume share of a crank with a rod ratio of 0.25 at an angle from TDC (deg).
double VolumeFraction(double degrees);

// The extender text's two numbers (length and inner diameter, mm): digits with ',' or '.'
// as the decimal point. False when either is missing or unreadable.
bool ParseExtenderText(const std::string& text, double& length, double& diameter);
// The hose's inner volume, cm3, with the 120x5 fitting; NaN for sizes that are not
// positive or give no finite volume.
double ExtenderVolumeOf(double length, double diameter);
// The mean ratio corrected for the extender's volume: unchanged unless both volumes are
// known, the ratio is above 1 and the clearance stays positive.
double CorrectForExtender(double ratio, double swept, double extender);

// One listed cycle's ratio and loss (the distortions it counts are in the result).
TCpxCycleRatio CpxCycleRatio(const TCpxRun& run, const TCpxResults& res, std::int32_t cycle);

// The 40-degree and 10-degree means of the gas-quantity increments: s(i - window / 2) =
// mean of inc(i - window + 1 .. i) for i = first + window .. last; s[k] is the angle
// sFirst + k. inc(k) = M(k) - M(k - 1) with M from the averaged gas quantity.
std::vector<double> SmoothIncrements(const TCpxAverages& avg, int window, int last, int first,
                                     int& sFirst);
// EVO in degrees after TDC, NaN when not found.
double FindExhaustOpening(const std::vector<double>& s, int sFirst);
// IVC plus 720 (520..640), NaN when not found.
double FindIntakeClosing(const std::vector<double>& s, int sFirst, double exhaustOpens);
// The averaged pressure, gas quantity and polar value at the row's angle.
void StoreValveEventValues(TCpxResults& res, int row, double angle);

// A load map's axes for its points; none when it has no point.
std::optional<TCpxMapRange> ScaleLoadMapChart(const std::vector<TCpxMapPoint>& points,
                                              TCpxMapKind kind);

// label + "не определен", or label + relative + "° (" + angle + "°)", then the separator.
std::string AppendValveEventText(const std::string& label, const std::string& separator,
                                 double relative, double angle);
// The camshaft line when EVO and IVC say the drive is off by whole teeth; the offset in
// teeth (0 also when unknown) and whether it could be judged.
int AddCamOffsetLine(TResultList& list, const TCpxResults& res, bool& determined);

// The results of these steps back to their empty state.
void CpxClearCurves(TCpxResults& r);

}  // namespace vx
