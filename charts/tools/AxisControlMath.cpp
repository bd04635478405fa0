/*
 * Works out new axis settings, percent bands and handle rectangles purely from the values passed
 * in; nothing is kept between calls. On the value side MapRange is the base: ZoomClick and
 * ZoomBand change Scale first, then correct Drift by the gap between the range they want and the
 * one MapRange gives. FitViewRange and ViewRange go the other way, from a wanted range back to
 * Shift, Drift and Scale. Band drags take their percentage from PercentAt and apply the limits
 * themselves. Rows grow downwards, so a normal axis has its maximum at row s and an inverted one
 * at row e.
 */
#include "charts/tools/AxisControlMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx::axisctl {

namespace {

// Pixel rows: what lies beyond the int range is far off any chart anyway.
int Round(double v) {
    // std::clamp passes NaN through, and converting that to int is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

double ClampShift(double shift) {
    return std::clamp(shift, 0.0, 1.0);
}

double ClampScale(double scale) {
    // The lower limit also keeps Scale above zero, so it can be divided by.
    return std::clamp(scale, kMinScale, 1.0);
}

bool SameValue(double a, double b) {
    // Near zero the relative part shrinks to nothing, so the fixed 1e-12 takes over.
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

TAxisRange MapRange(double minimum, double maximum, const TSDS& sds) {
    // Reference -100..100 with Shift 0.25, Drift 10 and Scale 0.5 gives c = 10 and a range of
    // -65..35, whose width is the span times Scale.
    const double c = (maximum + minimum) / 2 + sds.Drift;
    const double span = maximum - minimum;
    return {c - span * (1 - sds.Shift) * sds.Scale, c + span * sds.Shift * sds.Scale};
}

bool FitViewRange(double minimum, double maximum, double shift, double lo, double hi, TSDS& sds,
                  TAxisRange& shown) {
    // Returns before sds or shown is written, so both keep their values on failure.
    if (SameValue(lo, hi)) return false;
    const double r = maximum - minimum;
    if (hi - lo > r) {
        const double m = (lo + hi) / 2;
        lo = m - r / 2;
        hi = m + r / 2;
    }
    // r must be above zero. Reversed ends give a negative width and also land here: 50 and 20 in a
    // span of 200 become 25..45.
    if ((hi - lo) / r < kMinScale) {
        const double m = (lo + hi) / 2;
        lo = m - kMinScale * r / 2;
        hi = m + kMinScale * r / 2;
    }
    sds.Shift = shift;
    sds.Scale = (hi - lo) / r;
    // This is the upper end of MapRange solved for Drift, with span * Scale replaced by hi - lo.
    sds.Drift = hi - (maximum + minimum) / 2 - (hi - lo) * shift;
    shown = {lo, hi};
    return true;
}

bool ViewRange(double minimum, double maximum, double shift, double lo, double hi, double zero,
               TSDS& sds, TAxisRange& shown) {
    if (!FitViewRange(minimum, maximum, shift, lo, hi, sds, shown)) return false;
    const double z = std::clamp(zero, shown.Min, shown.Max);
    // The zero point as a fraction from the top: for -20..60 and zero 0 it is 0.75. Scale stays,
    // so moving Shift and Drift together leaves the shown range in place.
    sds.Shift = (shown.Max - z) / (shown.Max - shown.Min);
    sds.Drift = z - (maximum + minimum) / 2;
    return true;
}

// ---- Bands ----

TBand MinimisedBand(const TBand& band) {
    // A band of 0..4 has its centre at 2, which is raised to 3.5 and gives 0..7.
    const double m = std::clamp((band.Start + band.End) / 2, kMinBand / 2, 100 - kMinBand / 2);
    return {m - kMinBand / 2, m + kMinBand / 2};
}

std::vector<TBand> StretchedBands(const std::vector<TBand>& bands, int current) {
    const int n = static_cast<int>(bands.size());
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    const auto sum = [&](int i) {
        return bands[static_cast<std::size_t>(i)].Start + bands[static_cast<std::size_t>(i)].End;
    };
    // Neighbours change places only when the later one lies higher: equal bands keep order.
    for (int pass = 0; pass < n; ++pass)
        for (int i = 0; i + 1 < n; ++i)
            if (sum(order[static_cast<std::size_t>(i) + 1]) <
                sum(order[static_cast<std::size_t>(i)]))
                std::swap(order[static_cast<std::size_t>(i)],
                          order[static_cast<std::size_t>(i) + 1]);
    std::vector<TBand> out(static_cast<std::size_t>(n));
    double at = 0;
    for (int k : order) {
        // The heights add up to 100: three axes get 86, 7 and 7. With current at -1 the stack ends
        // at 7 times the count.
        const double h = k == current ? 107 - kMinBand * n : kMinBand;
        out[static_cast<std::size_t>(k)] = {at, at + h};
        at += h;
    }
    return out;
}

TBand CentredBand(const TBand& band) {
    const double h = band.End - band.Start;
    return {50 - h / 2, 50 + h / 2};
}

std::vector<int> InitOrderSequence(const std::vector<std::uint8_t>& initOrders) {
    std::vector<int> order(initOrders.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return initOrders[static_cast<std::size_t>(a)] < initOrders[static_cast<std::size_t>(b)];
    });
    return order;
}

TBand EvenBand(int i, int n) {
    const double h = 100.0 / n;
    return {h * i, h * (i + 1)};
}

TBand PairBand(int i, int n) {
    // Integer division rounds the number of rows up: five axes make three rows, and the last one
    // holds a single axis.
    const double h = 100.0 / ((n + 1) / 2);
    const int row = i / 2;
    return {h * row, h * (row + 1)};
}

// ---- Drags ----

double PercentAt(int y, int top, int plotHeight) {
    // Not limited to 0..100, and plotHeight must not be zero.
    return (y - top) * 100.0 / plotHeight;
}

TBand DragTop(const TBand& band, double p) {
    // With End at 50, p = 48 is moved back to 43. The limit at 0 comes afterwards and wins if the
    // band ends above 7.
    if (band.End - p < kMinBand) p = band.End - kMinBand;
    return {std::max(p, 0.0), band.End};
}

TBand DragBody(const TBand& band, double p) {
    const double d = p - (band.Start + band.End) / 2;
    // At an edge the band stops with its height kept: 10..40 dragged to centre 5 becomes 0..30.
    if (band.Start + d < 0) return {0, band.End - band.Start};
    if (band.End + d > 100) return {band.Start - band.End + 100, 100};
    return {band.Start + d, band.End + d};
}

TBand DragBottom(const TBand& band, double p) {
    if (p - band.Start < kMinBand) p = band.Start + kMinBand;
    return {band.Start, std::min(p, 100.0)};
}

TBand KeyBandUp(const TBand& band) {
    // The last step is shortened: 2..32 goes to 0..30.
    if (band.Start > kKeyStep) return {band.Start - kKeyStep, band.End - kKeyStep};
    return {0, band.End - band.Start};
}

TBand KeyBandDown(const TBand& band) {
    if (band.End + kKeyStep >= 100) return {100 - (band.End - band.Start), 100};
    return {band.Start + kKeyStep, band.End + kKeyStep};
}

TBand KeyStart(const TBand& band, double delta) {
    // std::clamp needs its lower limit not above the upper one, which an End under 7 would break.
    const double hi = std::max(band.End - kMinBand, 0.0);
    return {std::clamp(band.Start + delta, 0.0, hi), band.End};
}

TBand KeyEnd(const TBand& band, double delta) {
    const double lo = std::min(band.Start + kMinBand, 100.0);
    return {band.Start, std::clamp(band.End + delta, lo, 100.0)};
}

// ---- Pixels ----

double ValueAtRow(const TAxisRange& shown, int s, int e, bool inverted, int y) {
    const int h = e - s;
    if (h == 0) return shown.Min;
    // Rows outside s..e are carried on in a straight line. For 0..100 on rows 10..210, row 60
    // gives 75, or 25 when inverted.
    const double f = static_cast<double>(y - s) / h;
    return inverted ? shown.Min + f * (shown.Max - shown.Min)
                    : shown.Max - f * (shown.Max - shown.Min);
}

double ShiftAtRow(int y, int s, int e, bool inverted) {
    const int h = e - s;
    if (h <= 0) return 0.5;
    y = std::clamp(y, s, e);
    return inverted ? static_cast<double>(e - y) / h : static_cast<double>(y - s) / h;
}

double DriftAtRow(double startDrift, int startRow, int y, const TAxisRange& shown, int s, int e,
                  bool inverted) {
    const int h = e - s;
    if (h <= 0) return startDrift;
    // 200 units over 400 rows make 20 rows worth 10. Dragging down raises Drift on a normal axis,
    // which moves the values down with the pointer.
    const double d = (y - startRow) * (shown.Max - shown.Min) / h;
    return inverted ? startDrift - d : startDrift + d;
}

double ScaleAtRow(int y, int s, int e) {
    const int h = e - s;
    if (h <= 0) return 1;
    // On rows 0..400, row 100 gives 0.5. At or below the middle the result is zero or negative and
    // becomes the minimum.
    return ClampScale(static_cast<double>(s + e - 2 * y) / h);
}

TSDS ZoomClick(double minimum, double maximum, const TSDS& sds, int button, int y, int s, int e,
               bool inverted) {
    TSDS out = sds;
    if (button == 2) {
        out.Drift = 0;
        out.Scale = 1;
        return out;
    }
    const double old = sds.Scale;
    out.Scale = ClampScale(button == 0 ? old / 1.5 : old * 1.5);
    // Needs at least two rows between s and e, or the limits would cross.
    y = std::clamp(y, s + 1, e - 1);
    const double v = ValueAtRow(MapRange(minimum, maximum, sds), s, e, inverted, y);
    // t is the new minimum that keeps v at the same fraction of the range. For 0..100 zoomed in at
    // 25 it is 8.33, giving 8.33..75. At a Scale limit the ratio is 1 and Drift stays.
    const double t = v - (out.Scale / old) * std::fabs(v - MapRange(minimum, maximum, sds).Min);
    out.Drift += t - MapRange(minimum, maximum, out).Min;
    return out;
}

TSDS ZoomBand(double minimum, double maximum, const TSDS& sds, bool zoomIn, int startRow, int y,
              int s, int e, bool inverted) {
    // After the swap y is the upper row, so dragging up or down gives the same band.
    if (startRow < y) std::swap(startRow, y);
    y = std::max(y, s);
    startRow = std::min(startRow, e);
    const int d = startRow - y;
    const int h = e - s;
    TSDS out = sds;
    if (d <= 0 || h <= 0) return out;
    // A band of 100 rows on an axis of 400 takes Scale 1 to 0.25 when zooming in, and 0.25 back to
    // 1 when zooming out.
    out.Scale = ClampScale(zoomIn ? d * sds.Scale / h : h * sds.Scale / d);
    const TAxisRange before = MapRange(minimum, maximum, sds);
    const double m =
        (ValueAtRow(before, s, e, inverted, y) + ValueAtRow(before, s, e, inverted, startRow)) / 2;
    const TAxisRange after = MapRange(minimum, maximum, out);
    out.Drift += m - (after.Max + after.Min) / 2;
    return out;
}

// ---- Handles ----

const THandleSize* HandleSizeTable(bool big) {
    // Entries follow the order of THandle; being static, the table outlives the call and the
    // pointer stays valid.
    static constexpr THandleSize kNormal[HandleCount] = {{6, 6}, {6, 11}, {6, 6},
                                                         {7, 7}, {7, 7},  {7, 5}};
    static constexpr THandleSize kBig[HandleCount] = {{9, 9},   {9, 17},  {9, 9},
                                                      {11, 11}, {11, 11}, {11, 7}};
    return big ? kBig : kNormal;
}

THandleRects HandleGeometry(const THandleSize* z, int p, int s, int e, double shift, double scale,
                            bool right, bool inverted) {
    const int h = e - s;
    // The position handles and the zero handle lie on opposite sides of the line, and they swap
    // sides with right.
    const int posLeft = right ? p + 1 : p - z[hTop].W;
    const int zeroLeft = right ? p - z[hZero].W : p + 1;
    const int scaleLeft = p - z[hScale].W / 2;
    const double mid = (s + e) / 2.0;
    // The inverse of ShiftAtRow, so a dragged zero handle lands where the pointer put it.
    const double y0 = inverted ? e - h * shift : s + h * shift;
    const int topTop = s;
    const int bodyTop = Round(mid - z[hBody].H / 2);
    // The extra 1 puts the last row of the handle exactly on e, which the grip in MouseDown relies
    // on.
    const int bottomTop = e - z[hBottom].H + 1;
    const int zeroTop = Round(y0 - z[hZero].H / 2);
    // The top edge of the handle marks the scale, matching ScaleAtRow, so no half height is taken
    // off.
    const int scaleTop = Round(mid - h * scale / 2);
    const int w = z[hTop].W;
    THandleRects r;
    r.Top = {posLeft, topTop, posLeft + w, topTop + z[hTop].H};
    r.Body = {posLeft, bodyTop, posLeft + w, bodyTop + z[hBody].H};
    r.Bottom = {posLeft, bottomTop, posLeft + w, bottomTop + z[hBottom].H};
    r.Zero = {zeroLeft, zeroTop, zeroLeft + z[hZero].W, zeroTop + z[hZero].H};
    r.Scale = {scaleLeft, scaleTop, scaleLeft + z[hScale].W, scaleTop + z[hScale].H};
    return r;
}

}  // namespace vx::axisctl
