// The arithmetic of the axis control tool without a chart: the value mapping (Shift, Drift,
// Scale over the reference range), the view fit, the band of an axis in percent of the
// plot and its align actions, the gesture and key steps, and the handle geometry. The tool
// (AxisControlToolEx.h) feeds these with its fields and the axis's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/Geometry.h"

namespace vx::axisctl {

// The shown range of an axis.
struct TAxisRange {
    double Min = -100;
    double Max = 100;
};

// Shift, Drift and Scale together.
struct TSDS {
    double Shift = 0.5;
    double Drift = 0;
    double Scale = 1;
};

// The band of an axis, percent of the plot height from its top.
struct TBand {
    double Start = 0;
    double End = 100;
    friend bool operator==(const TBand&, const TBand&) = default;
};

inline constexpr double kMinScale = 0.1;
inline constexpr double kMinBand = 7;    // narrowest band a drag or key leaves
inline constexpr double kKeyStep = 2.5;  // percent per position key

double ClampShift(double shift);
double ClampScale(double scale);
// Two ends that count as one value (within max(min(|a|, |b|) * 1e-12, 1e-12)).
bool SameValue(double a, double b);

// The zero point c = (max + min) / 2 + drift; the axis shows c - span * (1 - shift) * scale
// .. c + span * shift * scale.
TAxisRange MapRange(double minimum, double maximum, const TSDS& sds);

// A shown range fitted into the reference span (at most the whole span, at least a tenth),
// keeping its middle; Scale and Drift that show it with shift unchanged. False when lo and
// hi are one value.
bool FitViewRange(double minimum, double maximum, double shift, double lo, double hi, TSDS& sds,
                  TAxisRange& shown);
// FitViewRange, then the zero point at zero (limited to the shown range) with the shown
// range kept.
bool ViewRange(double minimum, double maximum, double shift, double lo, double hi, double zero,
               TSDS& sds, TAxisRange& shown);

// ---- Bands ----

// Align 1: a band of 7 centred on the old centre, the centre limited to 3.5..96.5.
TBand MinimisedBand(const TBand& band);
// Align 3 over the bands of the axes taking part; current is the index of the stretched
// axis or -1 when it takes no part. The axes are stacked from 0 in the order of their band
// centres; the current one gets 107 - 7N, the others 7 each.
std::vector<TBand> StretchedBands(const std::vector<TBand>& bands, int current);
// Align 4: the band's height kept, centred at 50.
TBand CentredBand(const TBand& band);
// Order of the tools by their init order (stable), for align 5 and 6.
std::vector<int> InitOrderSequence(const std::vector<std::uint8_t>& initOrders);
// Align 5: the band of the tool at position i of n, one under the other.
TBand EvenBand(int i, int n);
// Align 6: pairs share a band of 100 / ((n + 1) div 2); odd positions lie on the right.
TBand PairBand(int i, int n);

// ---- Drags (p: percent of the plot at the pointer row) ----

// Percent of the plot height at row y (with the grip added); top T, height PH > 0.
double PercentAt(int y, int top, int plotHeight);
// Mode 1: the top end at p, at least 7 above the end; never above 0.
TBand DragTop(const TBand& band, double p);
// Mode 2: the band's centre at p, its height kept inside 0..100.
TBand DragBody(const TBand& band, double p);
// Mode 3: the bottom end at p, at least 7 below the start; never below 100.
TBand DragBottom(const TBand& band, double p);
// Keys: the band up or down by 2.5 with its height kept, stopping at 0 and 100.
TBand KeyBandUp(const TBand& band);
TBand KeyBandDown(const TBand& band);
// Keys: one end by delta, keeping the 7 % rule and 0..100.
TBand KeyStart(const TBand& band, double delta);
TBand KeyEnd(const TBand& band, double delta);

// ---- Pixels of the axis (s start, e end, h = e - s) ----

// The value at row y of a shown range on pixels s..e.
double ValueAtRow(const TAxisRange& shown, int s, int e, bool inverted, int y);
// Mode 4: the zero point at row y (limited to s..e).
double ShiftAtRow(int y, int s, int e, bool inverted);
// Mode 5: Drift after moving the zero point from row startRow to row y.
double DriftAtRow(double startDrift, int startRow, int y, const TAxisRange& shown, int s, int e,
                  bool inverted);
// Mode 6: the scale handle at row y: half the shown span above the axis middle.
double ScaleAtRow(int y, int s, int e);

// A zoom click at row y: button 0 in (Scale / 1.5), 1 out (Scale * 1.5), 2 Drift 0 and
// Scale 1; the value under the pointer keeps its row.
TSDS ZoomClick(double minimum, double maximum, const TSDS& sds, int button, int y, int s, int e,
               bool inverted);
// A rubber band from startRow to y: left (zoomIn) fills the axis with the band, right
// shrinks the axis into it; the band's middle becomes the middle of the axis.
TSDS ZoomBand(double minimum, double maximum, const TSDS& sds, bool zoomIn, int startRow, int y,
              int s, int e, bool inverted);

// ---- Handles ----

enum THandle : int { hTop, hBody, hBottom, hZero, hDriftRing, hScale, HandleCount };

struct THandleSize {
    int W = 0;
    int H = 0;
};
// The sizes of the six handle bitmaps, normal or big.
const THandleSize* HandleSizeTable(bool big);

struct THandleRects {
    TRect Top, Body, Bottom, Zero, Scale;
};
// The handles of an axis line at x = p over rows s..e; right: the axis on the right of the
// plot. Right and Bottom are Left + width and Top + height.
THandleRects HandleGeometry(const THandleSize* sizes, int p, int s, int e, double shift,
                            double scale, bool right, bool inverted);
// Inclusive hit test: all four edges count.
inline bool OnRect(const TRect& r, int x, int y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

}  // namespace vx::axisctl
