/*
 * Works out what the spectrum window shows and when it runs, in functions that keep no state: the
 * caller hands in button states, series and widths and applies what comes back. The range
 * functions start from inverted infinities, so a low end still above the high one means that no
 * usable value came. The two held-spectrum conversions work in place and undo each other down to
 * the dB floor. The text functions only join values that are already in the axes' base units.
 */
#include "analyses/spectrum/SpaViews.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/spectrum/engine/SpaCalc.h"
#include "app/Broadcast.h"
#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

TSpaRun SpaRunForCode(std::uint8_t code, int channelItem, std::uint8_t source) {
    switch (code) {
        case ncode::SignalChanged:
        case ncode::FileRead:
        case ncode::ViewRebuild:
            return TSpaRun::Now;
        case ncode::AxisToTop:
            return channelItem == 0 ? TSpaRun::Debounced : TSpaRun::None;
        case ncode::SelectionChanged:
            return source == 2 ? TSpaRun::Debounced : TSpaRun::None;
        case ncode::RulerChanged:
            return source == 3 ? TSpaRun::Debounced : TSpaRun::None;
        default:
            return TSpaRun::None;
    }
}

bool SpaCodeDeletesPoints(std::uint8_t code, bool recorded) {
    return code == ncode::SignalChanged && !recorded;
}

TSpaFftX SpaFftXRange(std::span<const std::vector<double>* const> xs, bool log) {
    TSpaFftX r;
    const double low = log ? kSpaLogLow : 0;
    double top = -std::numeric_limits<double>::infinity();
    for (const std::vector<double>* x : xs) {
        if (x == nullptr || x->empty()) continue;
        r.HasData = true;
        top = std::max(top, *std::max_element(x->begin(), x->end()));
    }
    // The top is kept from falling below the low end: on a log axis a lone bin at 0 Hz gives
    // 1e-6..1e-6 and not a reversed range.
    r.Range = {low, r.HasData ? std::max(top, low) : kSpaNoDataTop};
    return r;
}

bool SpaTopMoved(double newTop, double oldTop) {
    // Written as negated comparisons so that a NaN on either side also counts as moved.
    if (!(oldTop > 0) || !(newTop > 0)) return true;
    // The absolute value makes a drop count as well: from 1000 to 890 is -0.0506 decade and moves,
    // to 900 is -0.0458 and stays.
    return std::abs(std::log10(newTop / oldTop)) > 0.05;
}

TSpaRange SpaFftYRange(std::span<const std::vector<double>* const> ys, bool dB) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const std::vector<double>* y : ys) {
        if (y == nullptr) continue;
        for (double v : *y) {
            // One infinity or NaN would spoil the margin and with it both ends of the axis.
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) return dB ? TSpaRange{kSpaDbFloor, 0} : TSpaRange{0, 1};
    // For -60..0 dB the margin is 1.5, which gives -61.5..1.5; for 0..200 in linear it is 5, which
    // gives 0..205.
    const double margin = 0.025 * (hi - lo);
    return {dB ? std::max(lo - margin, kSpaDbFloor) : 0.0, hi + margin};
}

TSpaRange SpaSrcYRange(std::span<const double> y) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : y) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    if (lo > hi) return {-100, 100};
    const double margin = 0.025 * (hi - lo);
    return {lo - margin, hi + margin};
}

TSpaRange SpaNoDataXRange(bool rulerSource) {
    return {0, rulerSource ? 720.0 : 1.0};
}

// A value or peak of 0 or less has no logarithm and takes the floor. With a peak of 2, the value 2
// becomes 0 dB and 0.2 becomes -20 dB.
void SpaHeldToDb(std::span<double> y, double peak) {
    for (double& v : y)
        v = v > 0 && peak > 0 ? std::max(kSpaDbFloor, 20 * std::log10(v / peak)) : kSpaDbFloor;
}

// With a peak of 2, -20 dB gives 0.2 again. What was floored at -100 dB does not get its old value
// back but 0.00001 of the peak.
void SpaHeldToLinear(std::span<double> y, double peak) {
    for (double& v : y) v = peak * std::pow(10.0, v / 20);
}

// With an own width of 1 the first hold stores 1 in tag and returns 3. A second hold finds 3 and
// leaves tag alone, and the release of the last one returns 1 and sets tag to 0. An own width of 3
// or more is never stored and stays as it is.
int SpaHoldWidth(bool anyHeld, int width, int& tag) {
    if (anyHeld) {
        if (width < 3) {
            if (tag <= 0) tag = width;
            return 3;
        }
        return width;
    }
    if (tag > 0) {
        const int own = tag;
        tag = 0;
        return own;
    }
    return width;
}

double SpaClampToRange(double value, double min, double max) {
    // std::clamp is undefined when its low bound is above the high one, so the two are put in
    // order first.
    return std::clamp(value, std::min(min, max), std::max(min, max));
}

namespace {

std::string ValueText(double v, int exponent, const std::string& unit) {
    return FormatSI(exponent, nullptr, -3, v, true, " ", 1e-15, false) + unit;
}

}  // namespace

std::string SpaCursorText(const std::string& x, double y, bool spectrumBar, bool dB,
                          const TSpaCursorUnits& u) {
    std::string t = "X = " + x + "; Y = ";
    if (spectrumBar && dB)
        t += ValueText(y, 0, "дБ");
    else
        t += ValueText(y, u.SrcExponent, u.SrcUnit);
    return t;
}

std::string SpaSgmCursorText(const std::string& x, double freq, double z, bool dB,
                             const TSpaCursorUnits& u) {
    std::string t = "X = " + x + "; Y = " + ValueText(freq, u.FreqExponent, u.FreqUnit);
    if (std::isnan(z)) return t;
    t += "; Z = ";
    // Rounding before the format sends halves away from zero: -12.25 becomes -12.3, where the
    // format alone could give -12.2.
    if (dB)
        t += Format("%.1f", {std::round(z * 10) / 10}) + " дБ";
    else
        t += ValueText(z, u.SrcExponent, u.SrcUnit);
    return t;
}

std::array<std::string, 3> SpaMarkerHints(bool spectrum, bool degrees) {
    if (spectrum)
        return {"Значение частоты под маркером 1", "Значение частоты под маркером 2",
                "Разность значений частоты между маркерами"};
    if (degrees)
        return {"Значение угла поворота коленчатого вала под маркером 1",
                "Значение угла поворота коленчатого вала под маркером 2",
                "Разность значений углов поворота коленчатого вала между маркерами"};
    return {"Значение времени под маркером 1", "Значение времени под маркером 2",
            "Интервал времени между маркерами"};
}

std::string SpaChannelItemText(int item, const std::string& caption) {
    return item == 0 ? caption : Format("%d. ", {item}) + caption;
}

}  // namespace vx
