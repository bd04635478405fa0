/*
 * Turns the numbers of the secondary statistics into what their charts show: axis ranges, bar
 * colours and texts, pie shares and labels, axis bands, and the frame behind an axis position. The
 * functions keep no state between calls, so a result depends on the arguments alone. BarRange and
 * SeriesRange reduce their input to two extremes and leave the margin and zero rules to StatRange;
 * RpmRange goes through SeriesRange. For the pie, ComputeFramePie yields the shares, PieValues
 * turns them into slice values and PieLabel into text, with all zeros standing for no shares along
 * the way.
 */
#include "analyses/secondary/SecStatModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/secondary/SecChartModel.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

// The margin comes first and the zero rules last, so the margin cannot push a clamped lower end
// below 0 again: 2..12 becomes 1.5..12.5, or 0..12.5 without useLo. Two equal zeros with
// clampAtZero go through -1..1 and -1.1..1.1 and end as 0..1.1.
TStatRange StatRange(bool hasValue, double lo, double hi, bool clampAtZero, bool useLo) {
    if (!hasValue || !std::isfinite(lo) || !std::isfinite(hi))
        return clampAtZero ? TStatRange{0, 1} : TStatRange{-1, 1};
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    const double margin = (hi - lo) * 0.05;
    lo -= margin;
    hi += margin;
    if (clampAtZero) lo = std::max(lo, 0.0);
    if (!useLo) lo = 0;
    return {lo, hi};
}

TStatRange BarRange(std::span<const TStatBarValue> bars, bool clampAtZero, bool useLo) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    for (const TStatBarValue& b : bars) {
        if (!(b.Total > 0)) continue;
        any = true;
        lo = std::min(lo, b.Min);
        hi = std::max(hi, b.Total);
    }
    return StatRange(any, lo, hi, clampAtZero, useLo);
}

TStatRange SeriesRange(std::span<const TStatSeries* const> series, bool clampAtZero, bool useLo) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    for (const TStatSeries* s : series) {
        if (s == nullptr) continue;
        for (const TStatPoint& p : *s) {
            if (!std::isfinite(p.Y)) continue;
            any = true;
            lo = std::min(lo, p.Y);
            hi = std::max(hi, p.Y);
        }
    }
    return StatRange(any, lo, hi, clampAtZero, useLo);
}

TStatRange RpmRange(const TStatSeries& rpm) {
    const TStatSeries* one[] = {&rpm};
    const TStatRange r = SeriesRange(one, true, true);
    bool any = false;
    // SeriesRange answers 0..1 for a line without finite points, which could pass for a real fit,
    // so the points are scanned once more to choose the default.
    for (const TStatPoint& p : rpm) any = any || std::isfinite(p.Y);
    return any ? r : TStatRange{500, 6000};
}

TColor BarColor(int kind, TColor c, bool uniform) {
    if (uniform) return kUniformBarColours[static_cast<std::size_t>(std::clamp(kind, 0, 2))];
    if (kind == bkMin) {
        const int largest = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
        return ShiftColor(c, largest > 128 ? -64 : -32);
    }
    if (kind == bkMax) return ShiftColor(c, ColorBrightness(c) > 128 ? 64 : 96);
    return c;
}

std::string BarValueText(double v, bool misfire) {
    const double a = std::fabs(v);
    if (misfire || a >= 10) return Format("%.0f", {v}, '.');
    if (a >= 1) return Format("%.1f", {v}, '.');
    if (v != 0) return Format("%.2f", {v}, '.');
    return "0";
}

int BarFontHeight(int left, int right) {
    return std::max(-24, static_cast<int>(std::nearbyint((left - right) / 2.0)));
}

bool BarTextBlack(bool uniform, int textTop, int barTop, int avrTop, int fontPixels,
                  TColor chartColour) {
    if (uniform) return textTop < avrTop + fontPixels / 3.0;
    return textTop < barTop && ColorBrightness(chartColour) > 128;
}

std::array<double, kSecSlots> ComputeFramePie(const TSecFrame& frame,
                                              const std::vector<TSparkCycle>& cycles, int n) {
    std::array<double, kSecSlots> share{};
    n = std::clamp(n, 1, kSecSlots);
    const auto count = static_cast<std::int64_t>(cycles.size());
    const auto pos = [&](std::int64_t c) {
        return static_cast<double>(cycles[static_cast<std::size_t>(c)].Position);
    };
    const auto missing = [&](std::int64_t c) {
        return cycles[static_cast<std::size_t>(c)].Kind == skMissing;
    };
    for (int i = 0; i < n; ++i) {
        const std::int64_t c = frame.CycleIndex[static_cast<std::size_t>(i)];
        // The interval after the slot's cycle must be there too.
        if (c < 2 || c + 1 >= count || missing(c) || missing(c - 1) || missing(c - 2)) return {};
        const double f = pos(c - 1) - pos(c - 2);
        const double g = pos(c) - pos(c - 1);
        // An interval of no length predicts nothing: equal slices rather than a division.
        if (f == 0) return {};
        // The next interval is predicted by carrying on the ratio of the last two: f = 100 and g =
        // 110 give 121. The share is the percentage by which the real interval differs from that,
        // so a real 133.1 gives 10.
        const double j = g * g / f;
        if (j == 0) return {};
        share[static_cast<std::size_t>(i)] = (pos(c + 1) - pos(c) - j) / j * 100;
    }
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double& s = share[static_cast<std::size_t>(i)];
        // With four slots, one at 10 % and the others at 0 become 27.5 and 25 each. Their sum is
        // 102.5, and the scaling below brings them to about 26.8 and 24.4.
        s = s / n + 100.0 / n;
        sum += s;
    }
    if (sum == 0 || !std::isfinite(sum)) return {};
    for (int i = 0; i < n; ++i) share[static_cast<std::size_t>(i)] *= 100 / sum;
    return share;
}

std::vector<double> PieValues(std::span<const double> source, int n) {
    n = std::clamp<int>(n, 0, static_cast<int>(source.size()));
    std::vector<double> v(source.begin(), source.begin() + n);
    const bool every = std::all_of(v.begin(), v.end(), [](double x) { return x != 0; });
    // One zero share voids the whole pie. The tiny equal values still draw as equal slices, and
    // their sum stays below 1, which makes PieLabel write "- %".
    if (!every) std::fill(v.begin(), v.end(), kPieEmptySlice);
    return v;
}

std::string PieLabel(const std::string& cylinder, bool currentFrame, double value, double total) {
    std::string s = cylinder;
    if (currentFrame) s += "'";
    s += "\n";
    if (total < 1)
        s += "- %";
    else
        s += Format("%.1f", {value / total * 100}, '.') + "%";
    return s;
}

int PieFontHeight(int pieWidth, int slices) {
    const int k = slices >= 8 ? 10 : slices >= 6 ? 8 : slices == 5 ? 7 : 5;
    return std::max(-48, -static_cast<int>(std::nearbyint(static_cast<double>(pieWidth) / k)));
}

std::array<TStatBand, 3> StatAxisBands(const std::array<bool, 3>& shown) {
    std::array<TStatBand, 3> bands{};
    const int k = static_cast<int>(std::count(shown.begin(), shown.end(), true));
    int at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!shown[i]) continue;
        // k is at least 1 here because hidden axes have been skipped. With the first and third
        // shown, they get 0..50 and 50..100.
        bands[i] = {100.0 * at / k, 100.0 * (at + 1) / k};
        ++at;
    }
    return bands;
}

std::int64_t FrameAt(double x, std::int64_t frames) {
    // The limit lies just below 2 to the power of 53, so the cast to a 64-bit integer below is
    // exact and cannot overflow.
    if (!std::isfinite(x) || std::fabs(x) > 9e15) return 0;
    const auto f = static_cast<std::int64_t>(std::nearbyint(x));
    return f >= 1 && f <= frames ? f : 0;
}

TFrameSlot FrameSlotAt(double x, int n) {
    if (!std::isfinite(x) || std::fabs(x) > 9e15) return {};
    const auto frame = static_cast<std::int64_t>(std::trunc(x));
    // With four slots, 12.5 is frame 12, slot 2. The clamp catches a negative x, whose fraction is
    // negative too, and an n of 0.
    const auto slot = static_cast<int>(std::trunc((x - static_cast<double>(frame)) * n));
    return {frame, std::clamp(slot, 0, std::max(0, n - 1))};
}

std::string MarkerRpmText(double rpm) {
    if (std::isnan(rpm)) return "-";
    return Format("%.0f", {rpm}, '.');
}

std::string StatPanelCaption(const std::string& designed, int panel, bool result,
                             int voltExponent) {
    if (!result || (panel != 0 && panel != 1)) return designed;
    return designed + ", " + SecVoltUnit(voltExponent);
}

}  // namespace vx
