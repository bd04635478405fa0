/*
 * Turns a phase window's per-cycle, per-degree means into pixels and texts. RenderPhasePicture
 * ties the mapping functions together: PhaseColumn turns cycle start times into column ranges,
 * PhaseRow turns whole degrees into row ranges, and PhaseColour supplies a colour table from which
 * each cell is filled. The axis, band and read-out functions work on plain numbers, and
 * PhaseCycleAt searches the same cycle times the picture is drawn from. Nothing here changes the
 * phase data or keeps state between calls.
 */
#include "analyses/efficacy/engine/CyfPhaseMap.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"

namespace vx {

namespace {

// Returned as int so that the difference of two components in Blend can go negative instead of
// wrapping.
int Component(std::uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Linear from a (f = 0) to b (f = 1) per component, rounded and clamped.
std::uint32_t Blend(std::uint32_t a, std::uint32_t b, double f) {
    // f may lie outside 0..1 for a value beyond the channel's limits; the clamp then keeps a
    // component from spilling into its neighbour's bits.
    std::uint32_t out = 0;
    for (const int shift : {16, 8, 0}) {
        const double x = Component(a, shift) + (Component(b, shift) - Component(a, shift)) * f;
        const long r = std::lrint(std::clamp(x, 0.0, 255.0));
        out |= static_cast<std::uint32_t>(r) << shift;
    }
    return out;
}

}  // namespace

std::uint32_t PhaseColour(double v, double lo, double hi) {
    // With lo = 0 and hi = 10, 7.5 lies halfway from yellow to red and gives (248, 120, 0). The
    // test on mid also covers limits that are infinite or whose sum overflows.
    const double mid = (lo + hi) / 2;
    // A flat channel (a sensor left unconnected) would divide 0 by 0.
    if (!(hi > lo) || !std::isfinite(v) || !std::isfinite(mid)) return kPhaseColourMid;
    if (v <= mid) return Blend(kPhaseColourLo, kPhaseColourMid, (v - lo) / (mid - lo));
    return Blend(kPhaseColourMid, kPhaseColourHi, (v - mid) / (hi - mid));
}

// The result is the row just below degree k's cell: min gives height and max gives -1, both
// outside the picture, so callers must clip. The clamp keeps the conversion to int defined for
// degrees far off the axis.
int PhaseRow(double k, double min, double max, int height) {
    if (!(max != min)) return height;
    const double r = std::nearbyint((k - min) * (height + 1) / (max - min));
    return height - static_cast<int>(std::clamp(r, -1e9, 1e9));
}

// The result can equal width, because it also serves as the exclusive right edge of the preceding
// cycle.
int PhaseColumn(double time, double vmin, double vmax, int width) {
    if (!(vmax > vmin) || !std::isfinite(time)) return 0;
    const double x = std::trunc((time - vmin) * width / (vmax - vmin));
    return static_cast<int>(std::clamp(x, 0.0, static_cast<double>(width)));
}

// Four cylinders give 45 degrees over a full cycle; a single cylinder counts as two and gives 90.
double PhaseAxisIncrement(double range, int cylinders) {
    return std::abs(range) >= 450 ? 180.0 / std::max(cylinders, 2) : 5.0;
}

// Examples: -90 gives 630, 725 gives 5, 0 stays 0, and 720 and 1440 both give 720.
double PhaseAngle0720(double value) {
    if (!std::isfinite(value)) return value;
    double a = std::fmod(value, 720.0);
    if (a < 0) a += 720;
    // A whole cycle on stays at 720 rather than 0 where the value lies above 0.
    if (a == 0 && value > 0) a = 720;
    return a;
}

int PhaseAxisLabel(double value) {
    if (!std::isfinite(value)) return 0;
    // Rounding comes before the wrap: 720.4 becomes 720 and stays 720, whereas wrapping first
    // would leave 0.4 and label it 0.
    return static_cast<int>(std::nearbyint(PhaseAngle0720(std::nearbyint(value))));
}

std::vector<TPhaseBand> PhaseBands(int cylinders, std::span<const std::uint8_t> order, double min,
                                   double max) {
    std::vector<TPhaseBand> out;
    const int n = std::clamp(cylinders, 1, kCyfMaxCylinders);
    if (!std::isfinite(min) || !std::isfinite(max) || max <= min) return out;
    const double w = 720.0 / n;
    // Bands start at multiples of w from angle 0, not from min, so the outer ones may reach past
    // the range. With n = 4 and -90 .. 630, b runs from -1 to 3.
    const auto first = static_cast<std::int64_t>(std::floor(min / w));
    const auto last = static_cast<std::int64_t>(std::ceil(max / w));
    if (last - first > 100000) return out;
    for (std::int64_t b = first; b < last; ++b) {
        TPhaseBand band;
        band.Index = static_cast<int>(b);
        band.From = static_cast<double>(b) * w;
        band.To = static_cast<double>(b + 1) * w;
        if (band.To <= min || band.From >= max) continue;
        // The second modulo brings negative bands into 0..n - 1: b = -1 with n = 4 gives position
        // 3. A position with no entry, or a zero one, in the order is numbered by its place.
        const auto pos = static_cast<std::size_t>(((b % n) + n) % n);
        band.Cylinder =
            pos < order.size() && order[pos] != 0 ? order[pos] : static_cast<int>(pos) + 1;
        out.push_back(band);
    }
    return out;
}

// Needs max > min, as it divides by the range; PhaseBands yields no bands otherwise. To is the
// larger angle and so gives the upper row.
TPhaseBandRows PhaseBandRows(const TPhaseBand& band, double min, double max, int top, int bottom) {
    const auto row = [&](double a) {
        const double y = bottom - (a - min) * (bottom - top) / (max - min);
        return static_cast<int>(
            std::clamp(std::nearbyint(y), static_cast<double>(top), static_cast<double>(bottom)));
    };
    return {row(band.To), row(band.From)};
}

std::string PhaseValueText(double v, double slope, double offset, const std::string& unit) {
    if (!std::isfinite(v)) return "-";
    double x = slope != 0 ? slope * v + offset : v;
    std::string text(1, '0');
    // The threshold also keeps zero away from log10. For 123.456 the digit is -1 and the result
    // 123.5; from about 1000 up, values are rounded to whole numbers.
    if (std::abs(x) > 0.01) {
        const int digit =
            std::min(static_cast<int>(std::nearbyint(std::log10(std::abs(x)) - 3)), 0);
        x = RoundTo(x, digit);
        text = FloatToStr(x);
    }
    if (!unit.empty()) text.append(1, ' ').append(unit);
    return text;
}

std::int64_t PhaseCycleAt(const TCyfPhaseData& ph, double time) {
    if (ph.Cycles <= 0 || ph.CycleTime.empty()) return -1;
    const auto end =
        ph.CycleTime.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                   ph.CycleTime.size(), static_cast<std::size_t>(ph.Cycles)));
    // upper_bound finds the first cycle starting after time, so a time equal to a start belongs to
    // that cycle. Only the first Cycles entries are searched; the closing time after them starts
    // no cycle.
    const auto it = std::upper_bound(ph.CycleTime.begin(), end, time);
    const std::int64_t c = (it - ph.CycleTime.begin()) - 1;
    return std::clamp<std::int64_t>(c, 0, ph.Cycles - 1);
}

void RenderPhasePicture(const TCyfPhaseData& ph, int window, const TPhaseView& view,
                        std::uint32_t* bits, std::ptrdiff_t stride, int width, int height) {
    if (bits == nullptr || width <= 0 || height <= 0) return;
    const std::uint32_t bg = 0xFF000000u | view.Background;
    for (int y = 0; y < height; ++y) std::fill_n(bits + y * stride, width, bg);
    const std::int64_t P = ph.Cycles;
    // One time more than there are cycles is needed, since a cycle's right edge is the start of
    // the next. Every return from here on leaves the plain background.
    if (P <= 0 || window < 0 || window >= ph.Count ||
        ph.CycleTime.size() < static_cast<std::size_t>(P + 1))
        return;
    if (!(view.XMax > view.XMin) || !(view.AMax > view.AMin)) return;
    const auto& times = ph.CycleTime;
    if (view.XMin >= times[static_cast<std::size_t>(P)] || view.XMax <= times[0]) return;
    // Visible cycles: from the last starting at or before the view's start to the first
    // starting at or after its end.
    const auto tb = times.begin(), te = times.begin() + P + 1;
    std::int64_t c0 = (std::upper_bound(tb, te, view.XMin) - tb) - 1;
    c0 = std::max<std::int64_t>(c0, 0);
    std::int64_t c1 = std::lower_bound(tb, te, view.XMax) - tb;
    c1 = std::min(c1, P);
    // Rows of each whole degree of the axis range.
    const auto k0 = static_cast<std::int64_t>(std::nearbyint(view.AMin)) - 1;
    // One degree more on either side covers the rounding of the axis ends; rows beyond the picture
    // are cut off below.
    const auto k1 = static_cast<std::int64_t>(std::nearbyint(view.AMax)) + 1;
    struct TRows {
        int From, To, Degree;
    };
    std::vector<TRows> rows;
    rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, k1 - k0 + 1)));
    for (std::int64_t k = k0; k <= k1; ++k) {
        // Neighbouring degrees share a boundary row, so their cells neither overlap nor leave
        // gaps. When the picture has fewer rows than degrees, some get lo > hi and are dropped.
        const int lo =
            std::max(PhaseRow(static_cast<double>(k + 1), view.AMin, view.AMax, height), 0);
        const int hi = std::min(PhaseRow(static_cast<double>(k), view.AMin, view.AMax, height) - 1,
                                height - 1);
        if (lo > hi) continue;
        // Degrees outside 0..719 wrap within the same cycle: -1 shows degree 719 of that cycle,
        // not of the one before.
        const auto d = static_cast<int>(((k % kPhaseDegrees) + kPhaseDegrees) % kPhaseDegrees);
        rows.push_back({lo, hi, d});
    }
    const auto wi = static_cast<std::size_t>(window);
    const double lo = ph.Min[wi], hi = ph.Max[wi];
    const std::vector<double>& values = ph.Values[wi];
    // The columns of each visible cycle that has any.
    struct TCols {
        int From, To;
        std::size_t Base;
    };
    std::vector<TCols> cols;
    cols.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, c1 - c0)));
    for (std::int64_t c = c0; c < c1; ++c) {
        const int x0 = PhaseColumn(times[static_cast<std::size_t>(c)], view.XMin, view.XMax, width);
        const int x1 = std::min(
            PhaseColumn(times[static_cast<std::size_t>(c + 1)], view.XMin, view.XMax, width),
            width);
        // A cycle narrower than a pixel may cover no column and is skipped. To is exclusive and
        // equals the next cycle's From.
        if (x1 > x0) cols.push_back({x0, x1, static_cast<std::size_t>(c) * kPhaseDegrees});
    }
    // In blocks of cycles: each cycle's colours from its values in memory order, then the
    // block's columns row by row in the picture's memory order. Either way round alone
    // would jump through one of the two large arrays.
    constexpr std::size_t kBlock = 64;
    constexpr std::uint32_t kNone = 0;  // a cell without a value keeps the background
    const std::size_t nRows = rows.size();
    // Laid out cycle by cycle, nRows cells each; the last block may use only part of it.
    std::vector<std::uint32_t> colours(kBlock * nRows);
    // The map in 1024 steps between the channel's smallest and largest mean (lo, mid and
    // hi fall on steps): every mean lies between them, and a step moves a component by
    // half a unit at most.
    constexpr int kSteps = 1024;
    std::vector<std::uint32_t> table(kSteps + 1);
    for (int k = 0; k <= kSteps; ++k)
        table[static_cast<std::size_t>(k)] =
            0xFF000000u | PhaseColour(lo + (hi - lo) * k / kSteps, lo, hi);
    // For a flat channel the scale is unused, as colourOf returns the middle colour first. With lo
    // = 0 and hi = 2 the scale is 512, so 0.5 takes step 256, halfway from blue to yellow.
    const double scale = hi > lo ? kSteps / (hi - lo) : 0;
    const auto colourOf = [&](double v) {
        if (!(hi > lo)) return 0xFF000000u | kPhaseColourMid;
        const long k = std::lrint(std::clamp((v - lo) * scale, 0.0, static_cast<double>(kSteps)));
        return table[static_cast<std::size_t>(k)];
    };
    for (std::size_t b0 = 0; b0 < cols.size(); b0 += kBlock) {
        const std::size_t b1 = std::min(cols.size(), b0 + kBlock);
        for (std::size_t c = b0; c < b1; ++c) {
            std::uint32_t* out = colours.data() + (c - b0) * nRows;
            for (std::size_t r = 0; r < nRows; ++r) {
                const std::size_t i = cols[c].Base + static_cast<std::size_t>(rows[r].Degree);
                // The index test covers a value array shorter than the cycle count implies. A
                // drawn colour has its top byte set, so it can't be mistaken for kNone.
                const bool known = i < values.size() && std::isfinite(values[i]);
                out[r] = known ? colourOf(values[i]) : kNone;
            }
        }
        for (std::size_t r = 0; r < nRows; ++r)
            for (int y = rows[r].From; y <= rows[r].To; ++y) {
                std::uint32_t* line = bits + y * stride;
                for (std::size_t c = b0; c < b1; ++c) {
                    const std::uint32_t colour = colours[(c - b0) * nRows + r];
                    if (colour != kNone) std::fill(line + cols[c].From, line + cols[c].To, colour);
                }
            }
    }
}

}  // namespace vx
