/*
 * Computes what the cylinder-pressure window shows, without drawing anything itself.
 * BuildCycleView takes one cycle's stretch of the pressure grid, turns it into coloured pressure,
 * gas and polar series, and gathers the cycle's statistics on the way. Those statistics, alone or
 * with the averaged cycle's, go through PressureRange or GasRange to give the extent that an axis
 * fit needs. The remaining functions are stateless helpers that convert angles, place labels,
 * build readout texts and settle button states. NaN marks a value that cannot be given.
 */
#include "analyses/cylinder/pressure/CpxView.h"

#include <algorithm>
#include <cmath>

#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "core/general/General.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// Added to each pressure before the gas quantity is computed, so a pressure of -1.01 gives zero
// gas.
constexpr double kAtm = 1.01;
constexpr double kPi = 3.14159265358979323846;

// Statistics of a cycle in the same form as the averaged cycle's.
class TStatsSum {
public:
    // The two windows overlap from -95 to 455, so a sample there counts for both views' limits.
    // Each reaches 95 degrees past its view, +-360 or 0..720.
    void Pressure(double x, double p) {
        if (!std::isfinite(p)) return;
        if (x >= -455 && x <= 455) {
            s_.PressureMin455 = std::min(s_.PressureMin455, p);
            s_.PressureMax455 = std::max(s_.PressureMax455, p);
        }
        if (x >= -95 && x <= 815) {
            s_.PressureMin815 = std::min(s_.PressureMin815, p);
            s_.PressureMax815 = std::max(s_.PressureMax815, p);
        }
    }
    // Expects x within one cycle, -360..359 as BuildCycleView feeds it. The windows overlap on
    // purpose of the sums: one sample may enter several means.
    void Gas(double x, double m) {
        if (!std::isfinite(m)) return;
        if (std::abs(x) > 355) outer_.Add(m);
        s_.GasMin = std::min(s_.GasMin, m);
        // Samples after the TDC do not raise the maximum directly; they act through the 0..90 mean
        // in Done.
        if (x <= 0) s_.GasMax = std::max(s_.GasMax, m);
        if (x >= 0 && x <= 90) power90_.Add(m);
        if (x >= -105 && x <= -75) intake_.Add(m);
        if (x >= 75 && x <= 105) power_.Add(m);
    }
    TCpxAverageStats Done() {
        s_.GasOuterMean = outer_.Mean();
        // Lifts the maximum to at least 1.5 times the 0..90 mean: a mean of 40 makes it 60 or
        // more. Without samples the mean is NaN, hence the count test.
        if (power90_.Count > 0) s_.GasMax = std::max(s_.GasMax, 1.5 * power90_.Mean());
        s_.GasIntakeMean = intake_.Mean();
        s_.GasPowerMean = power_.Mean();
        return s_;
    }

private:
    struct TMean {
        double Sum = 0;
        int Count = 0;
        void Add(double v) {
            Sum += v;
            ++Count;
        }
        double Mean() const { return Count > 0 ? Sum / Count : kCpxNaN; }
    };
    TCpxAverageStats s_;
    TMean outer_, power90_, intake_, power_;
};

// Both ends of the rebuilt stretch belong to it; indices are those of the whole grid, not of the
// cycle.
bool InRebuilt(const TCpxCycle& c, std::int64_t i) {
    return c.Rebuilt != 0 && i >= c.RebuildStart && i <= c.RebuildEnd;
}

}  // namespace

TColor StrokeColor(double angle) {
    switch (CpxStrokeOf(angle)) {
        case TCpxStroke::Power:
            return kCpxOlive;
        case TCpxStroke::Exhaust:
            return kCpxRed;
        case TCpxStroke::Intake:
            return kCpxGreen;
        case TCpxStroke::Compression:
            return kCpxBlue;
    }
    // Reached only for a value outside the four enumerators.
    return kCpxOlive;
}

// Maps -360..360 onto 0..180, the distance to the nearest TDC: -270, -90, 90 and 270 all give 90.
double FoldAngle(double x) {
    if (x < -180) return x + 360;
    if (x < 0) return -x;
    if (x >= 180) return 360 - x;
    return x;
}

// Scales the angle by the cycle's length in samples. With positions 1000 and 1800, x = 360 in the
// first cycle gives sample 1400, which SamplePeriod and StartTime turn into time.
double CycleAngleToTime(const TCpxResults& r, int k, double x) {
    const int count = std::min<int>(r.CycleCount, static_cast<int>(r.Cycles.size()));
    if (k < 0 || k >= count || !std::isfinite(x)) return kCpxNaN;
    // Past 720 the next cycle's own length applies, as speed may differ; the last cycle has no
    // successor and extrapolates instead.
    if (x > 720 && k < count - 1) {
        x -= 720;
        ++k;
    }
    const auto pos = [&](int i) {
        return static_cast<double>(r.Cycles[static_cast<std::size_t>(i)].Position);
    };
    double t = kCpxNaN;
    // Angles from 0 on use the distance to the next cycle, negative ones the distance to the
    // previous. The first and last cycles borrow the only neighbour they have; a lone cycle gives
    // NaN.
    const bool next = x >= 0 ? k < count - 1 : k == 0;
    if (next && k + 1 < count) t = pos(k + 1) - pos(k);
    if (!next && k >= 1) t = pos(k) - pos(k - 1);
    if (!std::isfinite(t)) return kCpxNaN;
    return (x / 720 * t + pos(k)) * r.SamplePeriod + r.StartTime;
}

// Returns false, leaving v untouched, only when k is no valid cycle. A cycle without a usable
// angle or grid still returns true, with its Rpm and flag set but no curve.
bool BuildCycleView(const TCpxResults& r, int k, TColor chartColour, TCpxCycleView& v) {
    const int count = std::min<int>(r.CycleCount, static_cast<int>(r.Cycles.size()));
    if (k < 0 || k >= count) return false;
    v.Pressure.Clear();
    v.Gas.Clear();
    v.Polar.Clear();
    v.Cycle = k;
    const TCpxCycle& cy = r.Cycles[static_cast<std::size_t>(k)];
    const TCpxCycle* nextCycle =
        k + 1 < count ? &r.Cycles[static_cast<std::size_t>(k + 1)] : nullptr;
    v.Rpm = cy.Rpm;
    v.Rebuilt = cy.Rebuilt != 0;
    // The exponent grows with speed: 1000 rpm gives 1.31, 2000 gives 1.36.
    const double n = 1.41 - 100 / cy.Rpm;
    // The clearance volume as a fraction of the displacement: a compression of 11 gives 0.1.
    const double a = 1 / (r.Compression - 1);
    const std::int64_t len = CpxGridLength(r);
    TStatsSum stats;
    if (!std::isfinite(cy.Angle)) {
        v.Stats = stats.Done();
        return true;
    }
    // Grid index of the cycle's TDC; the grid is one degree per step and its index 0 stands for
    // -450 degrees.
    const std::int64_t c = RoundHalfEven(cy.Angle + 450);
    // The cycle's stretch of the grid (built again from the record when it is not kept; a
    // record that cannot be read shows no curve).
    std::vector<double> grid;
    // Grid index of the first element in grid; gridAt subtracts it, so the loops can count in
    // whole-grid indices.
    std::int64_t at = 0;
    if (!CpxGridRange(r, c - 450, c + 809, grid, at)) grid.clear();
    const auto gridAt = [&](std::int64_t i) { return grid[static_cast<std::size_t>(i - at)]; };
    const std::int64_t top = std::min(len - 1, at + static_cast<std::int64_t>(grid.size()) - 1);
    // Covers -450..809 degrees, enough for either view, clipped to the grid's ends.
    for (std::int64_t i = std::max<std::int64_t>(0, c - 450); i <= std::min(top, c + 809); ++i) {
        const double x = static_cast<double>(i - c);
        const double y = gridAt(i);
        if (!std::isfinite(y)) continue;
        TColor colour = StrokeColor(x);
        // The stretch runs beyond 720, into the next cycle, so that cycle's rebuilt part is
        // blended too.
        if (InRebuilt(cy, i) || (nextCycle != nullptr && InRebuilt(*nextCycle, i)))
            colour = BlendColors(colour, chartColour, 50);
        v.Pressure.X.push_back(x);
        v.Pressure.Y.push_back(y);
        v.Pressure.Colour.push_back(colour);
        stats.Pressure(x, y);
    }
    // Exactly 720 steps, one full cycle, so no angle is drawn twice.
    for (std::int64_t i = std::max<std::int64_t>(0, c - 360); i <= std::min(top, c + 359); ++i) {
        const double x = static_cast<double>(i - c);
        const double y = gridAt(i);
        const double m = std::pow(VolumeFraction(x) + a, n) * (y + kAtm) * 80;
        if (!std::isfinite(m)) continue;
        const TColor colour = StrokeColor(x);
        v.Gas.X.push_back(FoldAngle(x));
        v.Gas.Y.push_back(m);
        v.Gas.Colour.push_back(colour);
        // The polar angle runs against the crank angle; GasColumnAngle relies on this sign.
        v.Polar.X.push_back(-x);
        v.Polar.Y.push_back(m);
        v.Polar.Colour.push_back(colour);
        stats.Gas(x, m);
    }
    v.Stats = stats.Done();
    return true;
}

std::optional<TCpxAxisFit> FitAxisAround(double axisMin, double axisMax, double centre, double mn,
                                         double mx) {
    const double d = mx - mn;
    // An empty or zero-width range leaves the axis as it is.
    if (!std::isfinite(d) || !(d > 0) || !std::isfinite(centre)) return std::nullopt;
    const double ratio = (axisMax - axisMin) / d;
    // An axis already 5 to 10 percent wider than the data is kept, even if its centre differs.
    if (ratio >= 1.05 && ratio <= 1.1) return std::nullopt;
    // Half the data width plus 10 percent: data 0..10 gives 5.5, so around 5 the axis runs from
    // -0.5 to 10.5.
    const double h = d / 2 * 1.1;
    TCpxAxisFit f;
    f.Min = centre - h;
    f.Max = centre + h;
    f.Shift = (0.1 * h + mx - (centre + h)) / (2 * h) + 0.5;
    return f;
}

double PolarRadiusIncrement(double span) {
    // The limits are strict: a span of 75 gets steps of 5, not 10.
    if (span > 75) return 10;
    if (span > 37) return 5;
    if (span > 15) return 2;
    if (span > 7.5) return 1;
    if (span > 3.7) return 0.5;
    return 0.2;
}

namespace {

void Unite(TCpxRange& r, double mn, double mx) {
    // A missing limit skips the whole pair, so NaN never reaches the range.
    if (!std::isfinite(mn) || !std::isfinite(mx)) return;
    r.Min = std::min(r.Min, mn);
    r.Max = std::max(r.Max, mx);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TCpxRange PressureRange(const TCpxAverageStats* current, const TCpxAverageStats* average,
                        bool view2) {
    // Starts inverted so that the first pair replaces both ends. With no statistics it stays
    // infinite, which FitAxisAround rejects.
    TCpxRange r{kInf, -kInf};
    for (const TCpxAverageStats* s : {current, average}) {
        if (s == nullptr) continue;
        if (view2)
            Unite(r, s->PressureMin815, s->PressureMax815);
        else
            Unite(r, s->PressureMin455, s->PressureMax455);
    }
    return r;
}

TCpxRange GasRange(const TCpxAverageStats* current, const TCpxAverageStats* average) {
    TCpxRange r{kInf, -kInf};
    for (const TCpxAverageStats* s : {current, average})
        if (s != nullptr) Unite(r, s->GasMin, s->GasMax);
    return r;
}

TCpxPhaseFit PhaseFit(const TCpxAverageStats* current, const TCpxAverageStats* average) {
    const TCpxRange r = GasRange(current, average);
    return {r.Min, r.Max};
}

// Accepts rising or falling xs, such as the polar series. Where xs repeats or turns back, the
// first match in storage order wins; outside the data the result is NaN.
double SeriesValueAt(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0 || !std::isfinite(x)) return kCpxNaN;
    for (std::size_t i = 0; i < n; ++i)
        if (xs[i] == x) return ys[i];
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double x0 = xs[i], x1 = xs[i + 1];
        // Strict on both sides, so x0 and x1 differ and the division is defined. Between (0, 2)
        // and (10, 4), x = 2.5 gives 2.5.
        if ((x0 < x && x < x1) || (x1 < x && x < x0))
            return ys[i] + (ys[i + 1] - ys[i]) * (x - x0) / (x1 - x0);
    }
    return kCpxNaN;
}

std::optional<TCpxRect> PlaceEventLabel(int x, int y, int w, int h, TCpxCorner corner,
                                        const TCpxRect& area) {
    // A square of 4 pixels each way around the point; the label touches its corner, and no label
    // is placed unless the square lies strictly inside the area.
    const int sl = x - 4, st = y - 4, sr = x + 4, sb = y + 4;
    if (sl <= area.Left || st <= area.Top || sr >= area.Right || sb >= area.Bottom)
        return std::nullopt;
    bool left = corner == TCpxCorner::AboveLeft || corner == TCpxCorner::BelowLeft;
    bool above = corner == TCpxCorner::AboveLeft || corner == TCpxCorner::AboveRight;
    // Each direction flips at most once. In an area from 0 to 100, x = 20 and w = 30 would put a
    // left label at -14, so it goes right, to 24..54.
    if (left && sl - w < area.Left)
        left = false;
    else if (!left && sr + w > area.Right)
        left = true;
    if (above && st - h < area.Top)
        above = false;
    else if (!above && sb + h > area.Bottom)
        above = true;
    TCpxRect r;
    r.Left = left ? sl - w : sr;
    r.Right = r.Left + w;
    r.Top = above ? st - h : sb;
    r.Bottom = r.Top + h;
    return r;
}

// Shown relative to 180 degrees: an evo of 140 reads -40.
std::string ExhaustOpensText(double evo) {
    return "Откр. вып: " + FloatToStr(evo - 180) + "°";
}
std::string IntakeClosesText(double ivc) {
    return "Закр. вп: " + FloatToStr(ivc - 540) + "°";
}

// For a click of 0..360 degrees, Ctrl gives 180..540 and a plain click -180..180: 270 stays 270
// with Ctrl and becomes -90 without.
double PhaseClickAngle(double radians, bool ctrl) {
    const double deg = radians * 180 / kPi;
    if (ctrl) return deg < 180 ? deg + 360 : deg;
    return deg > 180 ? deg - 360 : deg;
}

double SyncToPressureAngle(double degrees, bool view2) {
    if (view2) return degrees < 180 ? degrees + 360 : degrees;
    return degrees > 180 ? degrees - 360 : degrees;
}

double ReduceTo360(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double m = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its argument: -30 stays -30 and becomes 330 here.
    if (m < 0) m += 360;
    return m;
}

double ReduceTo180(double degrees) {
    const double m = ReduceTo360(degrees);
    // The shorter way round to 0: 330 gives 30.
    return m > 180 ? 360 - m : m;
}

std::array<std::string, 3> PressureReadout(double v1, double v2, const std::string& unit) {
    const auto text = [&unit](double v) {
        if (!std::isfinite(v)) return std::string("-");
        return FormatSI(0, nullptr, 5, v, true, " ", 1e-15, false) + unit;
    };
    // The third text is the second value minus the first; NaN in either makes it "-" as well.
    return {text(v1), text(v2), text(v2 - v1)};
}

// Undoes FoldAngle for a chosen stroke: m = 90 gives 270, 90, -90 and -270 for i = 0 to 3.
double GasColumnAngle(double m, int i) {
    // The polar x (minus the angle from the TDC) whose folded angle is m, in each stroke.
    switch (i) {
        case 0:
            return 360 - m;  // intake, -360..-180
        case 1:
            return m;  // compression, -180..0
        case 2:
            return -m;  // power, 0..180
        default:
            return m - 360;  // exhaust, 180..360
    }
}

std::string LoadMapHint(TCpxMapKind kind, double value, double rpm, int loadClass, int cycle) {
    const char* first = kind == TCpxMapKind::Intake    ? "Впуск: %.0f ед"
                        : kind == TCpxMapKind::Exhaust ? "Сопротивление: %.0f ед"
                                                       : "УОЗ: %.0f°";
    // Load classes are tenths, so class 7 reads 70%; cycles count from 0 inside and from 1 on
    // screen.
    return Format(first, {value}) + "\r\n" + Format("Обороты: %.0f об/мин", {rpm}) + "\r\n" +
           Format("Нагрузка: %d%%", {loadClass * 10}) + "\r\n" + Format("Кадр: %d", {cycle + 1});
}

TColor LoadPointColour(int loadClass, const std::array<bool, 11>& ticked) {
    if (loadClass < 0 || loadClass > 10) return clNone;
    return ticked[static_cast<std::size_t>(loadClass)]
               ? kCpxClassColours[static_cast<std::size_t>(loadClass)]
               : clNone;
}

// Index must refer to the same map's point order; outside it the result is -1.
int MapPointCycle(const TCpxResults& r, TCpxMapKind kind, int index) {
    const std::vector<TCpxMapPoint>& pts = kind == TCpxMapKind::Intake    ? r.Maps.Intake
                                           : kind == TCpxMapKind::Exhaust ? r.Maps.Exhaust
                                                                          : r.Maps.SparkAdvance;
    if (index < 0 || static_cast<std::size_t>(index) >= pts.size()) return -1;
    return pts[static_cast<std::size_t>(index)].Cycle;
}

// Both edges are rounded from the same formula, so neighbours meet without gap or overlap: three
// panels in 100 pixels get 0..33, 33..67 and 67..100.
std::pair<int, int> PanelShare(int i, int n, int w) {
    if (n <= 0) return {0, 0};
    const auto at = [n, w](int k) {
        return static_cast<int>(std::lround(static_cast<double>(k) * w / n));
    };
    return {at(i), at(i + 1)};
}

TCpxPair ClickPair(TCpxPair p, bool clickedCur, bool down) {
    (clickedCur ? p.Cur : p.Avr) = down;
    // Releasing the only pressed button puts it down again; pressing one leaves the other as it
    // was, so both may be down.
    if (!p.Cur && !p.Avr) (clickedCur ? p.Cur : p.Avr) = true;
    return p;
}

}  // namespace vx
