// What an autotune of the crank-angle ruler reads and what it gives back. The window
// fills a context from its chart, ruler and frame header; the algorithms only compute,
// so they run on plain arrays in tests and never touch a widget.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// The ruler's scale ends and where they stand. Positions are normalised over
// SigMin..SigMax of the bottom axis.
struct TAutotuneRuler {
    double Minimum = 0;  // degrees at the start end
    double Maximum = 720;
    double StartPosition = 0;
    double EndPosition = 1;
    double SigMin = 0;
    double SigMax = 1;

    double PositionOfTime(double t) const { return (t - SigMin) / (SigMax - SigMin); }
    double TimeOfPosition(double p) const { return SigMin + p * (SigMax - SigMin); }
};

struct TAutotuneContext {
    // The channel's series values (Y, before the sign), the bottom-axis value of the
    // first point and the sample step; First..Last is the range the algorithm reads.
    std::span<const double> Values;
    double X0 = 0;
    double Dt = 0;
    std::size_t First = 0;
    std::size_t Last = 0;
    double Sign = 1;  // -1 when the channel's axis is inverted

    // The synchronisation series and its range, rate and conversion of the 8-bit codes.
    std::span<const double> Sync;
    double SyncX0 = 0;
    std::size_t SyncFirst = 0;
    std::size_t SyncLast = 0;
    double SyncRate = 0;  // Hz
    double SyncGain = 1;
    double SyncOffset = 0;

    TAutotuneRuler Ruler;
    double RulerWidthPx = 0;   // the ruler's width on the chart
    double AxisLengthPx = 0;   // the bottom axis's length on the chart
    double SparkAngle = 0;     // degrees before top dead centre
    int Cylinders = 4;         // of the ruler's firing order
    bool SyncVisible = false;  // the synchronisation axis is shown
    double SyncRatio = 1;      // synchronisation samples per channel sample

    double Value(std::size_t i) const { return Sign * Values[i]; }
};

// The vertical view an autotune proposes for the channel's axis.
struct TAxisViewRange {
    double Low = 0;
    double High = 0;
    double Zero = 0;
};

// A fitted ruler: its ends and the autotune table (empty: linear scale).
struct TRulerFit {
    double StartPosition = 0;
    double EndPosition = 1;
    std::vector<double> TableValues;     // degrees, ascending
    std::vector<double> TablePositions;  // normalised positions
    bool Piecewise() const { return !TableValues.empty(); }
};

// A reference point an autotune asks for, at a sample of the channel.
struct TAutotunePoint {
    std::size_t Index = 0;
    bool ShowRelative = false;
    bool ShowAxisValue = false;
    std::string Remark;
    double Value = std::numeric_limits<double>::quiet_NaN();  // NaN: the sample's value
};

struct TAutotuneResult {
    bool Ok = false;
    std::string Error;  // the whole message when not Ok
    TRulerFit Fit;
    std::optional<TAxisViewRange> FullCycleView;
    std::vector<TAutotunePoint> Points;

    static TAutotuneResult Fail(std::string text) {
        TAutotuneResult r;
        r.Error = std::move(text);
        return r;
    }
};

}  // namespace vx
