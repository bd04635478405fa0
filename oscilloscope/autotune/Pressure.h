// The autotune on an in-cylinder pressure trace: every compression peak is a top dead
// centre, consecutive peaks 720 degrees apart. Beyond the fit it proposes the vertical
// views of a full cycle and of the gas exchange, and per cycle the labelled reference
// points: peak pressure, compression start and its mirror, losses and compression ratio,
// ignition advance, exhaust opening, intake closing, steepest rise and fall, and the
// extremes of the exhaust and intake strokes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

enum class TPointColour : std::uint8_t { Green, Yellow, Red, White };

struct TPressurePoint {
    std::size_t Index = 0;
    std::string Remark;
    TPointColour Colour = TPointColour::White;
    int Corner = 1;
    double Value = 0;
    // The symmetry point between exhaust opening and intake closing: no remark, its
    // relative angle shown, the two rounded angles it compares.
    bool Symmetry = false;
    int AngleA = 0;
    int AngleB = 0;
};

struct TPressureOptions {
    bool FullCycleView = false;  // show the full cycle on the channel's axis
    bool GasExchange = false;    // the gas-exchange view is asked for instead
    bool Points = false;
    bool Symmetry = false;           // the symmetry point with a refined intake closing
    bool FlexibleExtension = false;  // measured through a hose
    bool RangeVvt = false;
    int UnitExponent = 0;  // of the channel's signal box (SI prefix)
    std::string Dimension;  // of the channel's signal box; "бар" or "кПа" decides the unit rule
    // Recorder mode: up to `count` channel values just before the series start, in
    // order (empty when the record has none).
    std::function<std::vector<double>(std::size_t count)> EarlierValues;
};

// Losses (a fraction) and compression ratio of a cycle.
struct TCompression {
    double Losses = std::numeric_limits<double>::quiet_NaN();
    double Ratio = std::numeric_limits<double>::quiet_NaN();
};
struct TPressureResult {
    TAutotuneResult Result;
    std::vector<std::size_t> Peaks;  // sample indices of the compression peaks
    std::optional<TAxisViewRange> FullCycleView;
    std::optional<TAxisViewRange> GasExchangeView;
    std::optional<TAxisViewRange> ApplyView;  // the view the channel's axis takes now
    std::vector<TPressurePoint> Points;
    std::vector<TCompression> Cycles;  // per cycle with points and a compression start
    std::string PointsError;           // the points failed: none are kept, the fit stays
};

// Compression peaks over the context's range, as sample indices.
std::vector<std::size_t> FindCompressionPeaks(const TAutotuneContext& ctx);

TPressureResult AutotuneFromPressure(const TAutotuneContext& ctx, const TPressureOptions& options);

// 0.5 ((1 - cos a) + 0.0625 (1 - cos 2a)) of x degrees.
double PistonStroke(double degrees);

// From a cycle's per-degree pressure in bar gauge, P[k + 180] for k = -180..180 (NaN
// where no sample fell). theta1: the compression start's angle (negative); pmax: the
// peak's absolute pressure.
TCompression CompressionLosses(const std::vector<double>& perDegree, double theta1, bool flexible,
                               double rpm, double pmax);

// Colours of a point's value against its limits.
TPointColour ColorByLimits(double x, double a, double b);
TPointColour ColorByWindow(double x, double low, double high);
double NormalizeAngle180(double x);

}  // namespace vx
