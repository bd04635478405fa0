/*
 * Works out what the statistics charts show without drawing anything: axis ranges, bar captions
 * and colours, which charts are visible, and which cycle a position means. Values are gathered
 * through TCmpData::Add; the range functions then combine those extremes with a rule chosen by
 * signal type. Results pass through Widened, so that an axis does not end up with zero width.
 */
#include "analyses/cylinder/compare/CmpStatModel.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// An axis of no width (or of no numbers) shows nothing: widen it by 1 each way.
TCmpRange Widened(TCmpRange r) {
    if (!std::isfinite(r.Min) || !std::isfinite(r.Max)) return {-1, 1};
    if (r.Max <= r.Min) {
        // An inverted range is treated like an empty one: {3, 3} and {5, 1} both become {2, 4}.
        const double mid = (r.Min + r.Max) / 2;
        return {mid - 1, mid + 1};
    }
    return r;
}

}  // namespace

void TCmpData::Add(double v) {
    if (!std::isfinite(v)) return;
    // The first value sets both extremes, so Min and Max mean nothing until Any is true.
    Min = Any ? std::min(Min, v) : v;
    Max = Any ? std::max(Max, v) : v;
    Any = true;
}

TCmpRangeRule CmpRangeRule(int signalType, int panel, double largestBar1) {
    switch (signalType) {
        case 1:
            return {0, 0, 105};
        case 2:
        case 5:
        case 6:
            return {1, 0, 5};
        case 3:
            if (panel == 0) return {0, 0, 105};
            // Leaves 2.5% above the tallest bar: 200 gives a top of 205.
            return {0, 0, 1.025 * (std::isfinite(largestBar1) ? largestBar1 : 0)};
        case 4:
            return {1, 0, 105};
        default:
            return {1, -5, 5};
    }
}

TCmpRange CmpStatRange(bool validResult, int signalType, int panel, bool autoScale,
                       const TCmpData& data, double largestBar1) {
    const TCmpRangeRule rule = CmpRangeRule(validResult ? signalType : 0, panel, largestBar1);
    if (!validResult || !data.Any || (rule.Flag == 0 && autoScale)) {
        if (!data.Any) return Widened({rule.Lo, rule.Hi});
        // The rule's range is a minimum that data can only stretch: 0 to 105 with data 20 to 120
        // gives 0 to 120.
        return Widened({std::min(data.Min, rule.Lo), std::max(data.Max, rule.Hi)});
    }
    const double mid = (data.Min + data.Max) / 2;
    // Adds 5% to the span, half at each end: data 40 to 60 gives 39.5 to 60.5.
    const double half = 1.05 * (data.Max - data.Min) / 2;
    if (rule.Flag == 0) {
        if (rule.Lo == 0) return Widened({std::max(mid - half, 0.0), mid + half});
        if (rule.Hi == 0) return Widened({mid - half, std::min(mid + half, 0.0)});
        return Widened({mid - half, mid + half});
    }
    const bool bothSigns = data.Min < 0 && data.Max > 0;
    if (bothSigns || !autoScale) return Widened({mid - half, mid + half});
    // Data of one sign keeps zero as one end: 2 to 4 gives 0 to 4.1.
    if (data.Min >= 0) return Widened({0, 1.025 * data.Max});
    return Widened({1.025 * data.Min, 0});
}

TCmpRange CmpSpeedRange(const TCmpData& speed) {
    if (!speed.Any) return {500, 6000};
    const double mid = (speed.Min + speed.Max) / 2;
    const double half = 1.05 * (speed.Max - speed.Min) / 2;
    TCmpRange r = Widened({mid - half, mid + half});
    // Cut after widening, so speeds that are all 0 give 0 to 1.
    r.Min = std::max(r.Min, 0.0);
    return r;
}

std::string CmpBarValueText(double v, bool bothSigns) {
    const double a = std::fabs(v);
    std::string text;
    if (v == 0)
        text = "0";
    else if (a >= 10 || a - std::floor(a) < 0.001)
        text = Format("%.0f", {v}, '.');
    else if (a >= 1)
        text = Format("%.1f", {v}, '.');
    else
        text = Format("%.2f", {v}, '.');
    if (bothSigns && v > 0) text.insert(0, "+");
    return text;
}

int CmpBarFontPixels(int barWidth) {
    // A width of 30 gives 12 pixels; from 60 on it stays at 24.
    return std::clamp(static_cast<int>(std::lround(barWidth / 2.5)), 0, 24);
}

TColor CmpBarLabelColour(int bandTop, int bandBottom, int barTop, int barBottom, int fontPixels,
                         TColor chartColour, TColor cylinderColour) {
    // The bar's ends may come in either order.
    if (barTop > barBottom) std::swap(barTop, barBottom);
    const int overlap = std::min(bandBottom, barBottom) - std::max(bandTop, barTop);
    if (overlap <= 0) return cylinderColour;
    const bool dark = ColorBrightness(chartColour) <= 128;
    return overlap >= 0.66 * fontPixels || dark ? clWhite : clBlack;
}

bool CmpZeroLineShown(double min, double max, int zeroRow, int plotTop, int plotBottom) {
    // The product is negative only for strictly opposite signs, so an axis starting at 0 gets no
    // line.
    return min * max < 0 && zeroRow > plotTop && zeroRow < plotBottom;
}

TColor CmpZeroLineColour(TColor chartColour) {
    return ColorBrightness(chartColour) > 128 ? clBlack : clWhite;
}

TCmpChartsShown CmpChartsShown(int kind, bool barDown, bool lineDown) {
    // Kinds 0 and 1 ignore the buttons; only kind 2 follows them.
    return {kind == 0 || (kind == 2 && barDown), kind == 1 || (kind == 2 && lineDown)};
}

int CmpCycleAt(double x, int cycles) {
    if (!std::isfinite(x)) return 0;
    const double c = std::nearbyint(x);
    // The range is tested before the cast, and 0 means no cycle.
    return c >= 1 && c <= cycles ? static_cast<int>(c) : 0;
}

bool CmpSaneShares(std::span<double> shares) {
    double total = 0;
    bool sane = true;
    for (double s : shares) {
        sane = sane && std::isfinite(s) && s >= 0;
        total += s;
    }
    // The small allowance absorbs rounding in the sum. Shares of 0.7 and 0.6 fail, and both become
    // 0.5.
    if (sane && total <= 1 + 1e-9) return true;
    for (double& s : shares) s = 0.5;
    return false;
}

}  // namespace vx
