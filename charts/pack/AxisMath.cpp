#include "charts/pack/AxisMath.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

// Mantissa of the 1-2-5 sequence at or above m (1 <= m < 10), with its decade shift.
double Ceil125Mantissa(double m) {
    if (m <= 1) return 1;
    if (m <= 2) return 2;
    if (m <= 5) return 5;
    return 10;
}

}  // namespace

double CeilStep125(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 1;
    double decade = std::pow(10.0, std::floor(std::log10(step)));
    // log10 may land one decade off near powers of ten.
    if (decade > step) decade /= 10;
    if (decade * 10 <= step) decade *= 10;
    const double m = step / decade;
    // A step that is a 1-2-5 value up to rounding stays itself.
    for (double c : {1.0, 2.0, 5.0, 10.0}) {
        if (std::fabs(m - c) <= c * 1e-12) return c * decade;
    }
    return Ceil125Mantissa(m) * decade;
}

double NextStep125(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 1;
    const double c = CeilStep125(step);
    if (c > step * (1 + 1e-12)) return c;
    // step is a 1-2-5 value: the one after it.
    return CeilStep125(c * 1.5);
}

double CalcLabelStep(const TLabelStepInput& in, const TLabelExtent& extent, const TNextStep& next) {
    const double range = std::fabs(in.Maximum - in.Minimum);
    const double fixed = in.Increment > 0 && std::isfinite(in.Increment) ? in.Increment : 0;
    if (!(range > 0) || !std::isfinite(range) || in.AxisPixels <= 0) return fixed > 0 ? fixed : 1;
    double step = fixed > 0 ? fixed : CeilStep125(range / in.AxisPixels);
    const double sep = 1 + std::max(0, in.SeparationPercent) / 100.0;
    // Each round at least doubles the step, so this bound is never reached by a sane axis.
    for (int guard = 0; guard < 400; ++guard) {
        const double stepPixels = step * in.AxisPixels / range;
        if (stepPixels >= in.AxisPixels) break;  // one label at most: nothing left to fit
        int widest = 0;
        if (extent) {
            for (double v : MeasuredLabelValues(in, step)) widest = std::max(widest, extent(v));
        }
        if (stepPixels >= widest * sep) break;
        const double up = next ? next(step) : NextStep125(step);
        if (!(up > step) || !std::isfinite(up)) break;
        step = up;
    }
    return step;
}

std::array<double, 4> MeasuredLabelValues(const TLabelStepInput& in, double step) {
    const double lo = std::min(in.Minimum, in.Maximum);
    const double hi = std::max(in.Minimum, in.Maximum);
    const double inc = in.Increment;
    if (in.UtmostLabels && inc > 0 && std::isfinite(inc)) {
        const double kHi = std::trunc(hi / inc), kLo = std::trunc(lo / inc);
        return {kLo * inc, kHi * inc, (kLo + 1) * inc, (kHi - 1) * inc};
    }
    return {lo, hi, lo + step, hi - step};
}

TNextStep LabelNextStep(double increment, bool doubling) {
    if (!doubling || !(increment > 0) || !std::isfinite(increment)) return {};
    return [](double step) { return step * 2; };
}

int AutoMinorTickCount(int firstPos, int lastPos, int tickCount, int minDistance, bool rounded) {
    if (tickCount < 2 || minDistance <= 0) return -1;
    const double d = std::fabs((static_cast<double>(firstPos) - lastPos) / tickCount) / minDistance;
    if (rounded) return static_cast<int>(std::nearbyint(d));
    const double whole = std::floor(d);
    return static_cast<int>(whole) + (d - whole > 0.9 ? 1 : 0);
}

int KeepLabelRoom(int previous, int size, int downStep) {
    return previous - downStep < size && size < previous ? previous : size;
}

std::vector<double> StaticGridValues(double min, double max, double step, int maxCount) {
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max)) {
        return out;
    }
    const double lo = std::min(min, max), hi = std::max(min, max);
    for (int k = 1; static_cast<int>(out.size()) < maxCount; ++k) {
        const double v = lo + k * step;
        if (!(v < hi)) break;
        out.push_back(v);
    }
    return out;
}

std::vector<double> TickValues(double min, double max, double step, int maxCount) {
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max)) {
        return out;
    }
    if (min > max) std::swap(min, max);
    const double k0 = std::ceil(min / step - 1e-9);
    const double k1 = std::floor(max / step + 1e-9);
    if (!(k1 >= k0)) return out;
    const double n = std::min(k1 - k0 + 1, static_cast<double>(std::max(0, maxCount)));
    out.reserve(static_cast<std::size_t>(n));
    // A step below 1 that is the inverse of a whole number divides instead, so 3 x 0.1 is
    // the double nearest 0.3 and labels and comparisons see round values.
    const double inv = step < 1 ? std::nearbyint(1 / step) : 0;
    const bool divide = inv > 0 && inv < 1e15 && std::fabs(inv * step - 1) < 1e-12;
    for (double i = 0; i < n; ++i) {
        double v = divide ? (k0 + i) / inv : (k0 + i) * step;
        if (std::fabs(v) < step * 1e-12) v = 0;
        out.push_back(v);
    }
    return out;
}

TPixelBand AxisBand(int first, int last, double startPercent, double endPercent) {
    const double len = static_cast<double>(last) - first;
    return {first + RoundPixel(len * startPercent / 100.0),
            first + RoundPixel(len * endPercent / 100.0)};
}

int RoundPixel(double pixel) {
    if (std::isnan(pixel)) return 0;
    const double lim = TAxisMap::kPixelLimit;
    return static_cast<int>(std::nearbyint(std::clamp(pixel, -lim, lim)));
}

int TAxisMap::ToPixel(double value) const {
    return RoundPixel(ToPixelF(value));
}

TAxisMap MakeAxisMap(double min, double max, int startPos, int endPos, bool horizontal,
                     bool inverted) {
    TAxisMap m;
    const double range = max - min;
    if (!(range != 0) || !std::isfinite(range)) {
        m.Base = (static_cast<double>(startPos) + endPos) / 2;
        m.Origin = std::isfinite(min) ? min : 0;
        m.Scale = 0;
        return m;
    }
    const double size = static_cast<double>(endPos) - startPos;
    // Which pixel the minimum sits on: the start of a horizontal axis, the end (bottom) of
    // a vertical one; inverted swaps.
    const bool minAtStart = horizontal != inverted;
    m.Origin = min;
    m.Base = minAtStart ? startPos : endPos;
    m.Scale = (minAtStart ? size : -size) / range;
    return m;
}

bool LogRangeValid(double min, double max) {
    return min > 0 && max > min && std::isfinite(min) && std::isfinite(max);
}

TAxisMap MakeLogAxisMap(double min, double max, int startPos, int endPos, bool horizontal,
                        bool inverted) {
    if (!LogRangeValid(min, max))
        return MakeAxisMap(min, max, startPos, endPos, horizontal, inverted);
    TAxisMap m =
        MakeAxisMap(std::log10(min), std::log10(max), startPos, endPos, horizontal, inverted);
    m.Log = true;
    return m;
}

namespace {

// 10^k, exact for the decades a double holds exactly and correctly rounded otherwise.
double Decade(int k) {
    return std::pow(10.0, k);
}

bool InRange(double v, double lo, double hi) {
    // A tolerance of a billionth of the value, so 10^k computed for an end counts as in.
    return v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9);
}

}  // namespace

TLogTicks LogTickValues(double min, double max, int axisPixels, const TLabelExtent& extent,
                        int separationPercent, int minorCount, int minMinorPixels) {
    TLogTicks t;
    if (!LogRangeValid(min, max) || axisPixels <= 0) return t;
    const double lmin = std::log10(min), lmax = std::log10(max);
    const double perDecade = axisPixels / (lmax - lmin);
    const int k0 = static_cast<int>(std::ceil(lmin - 1e-9));
    const int k1 = static_cast<int>(std::floor(lmax + 1e-9));
    constexpr int kMaxTicks = 10000;
    if (k1 - k0 >= 1) {
        // Labels on the powers of ten, thinned out until they fit.
        const double sep = 1 + std::max(0, separationPercent) / 100.0;
        int widest = 0;
        if (extent) {
            for (int k = k0; k <= k1 && k - k0 < 64; ++k)
                widest = std::max(widest, extent(Decade(k)));
            widest = std::max(widest, extent(Decade(k1)));
        }
        int step = 1;
        for (double s = 1; s < 1e6; s = NextStep125(s)) {
            step = static_cast<int>(s);
            if (perDecade * step >= widest * sep) break;
        }
        t.DecadeStep = step;
        // Multiples of the step, so the labels keep their decades while the view moves.
        const int first = static_cast<int>(std::ceil(static_cast<double>(k0) / step)) * step;
        for (int k = first; k <= k1 && static_cast<int>(t.Major.size()) < kMaxTicks; k += step) {
            t.Major.push_back(Decade(k));
        }
        if (step > 1) {
            if (perDecade >= minMinorPixels) {
                for (int k = k0; k <= k1; ++k) {
                    if (k % step != 0) t.Minor.push_back(Decade(k));
                }
            }
            return t;
        }
        std::vector<int> mantissas;
        if (perDecade * std::log10(10.0 / 9) >= minMinorPixels) {
            mantissas = {2, 3, 4, 5, 6, 7, 8, 9};
        } else if (perDecade * std::log10(2.0) >= minMinorPixels) {
            mantissas = {2, 5};
        }
        // From the decade below the range to its top, so the partial decades at both ends
        // get theirs.
        for (int k = k0 - 1; k <= k1 && static_cast<int>(t.Minor.size()) < kMaxTicks; ++k) {
            for (int m : mantissas) {
                const double v = m * Decade(k);
                if (InRange(v, min, max)) t.Minor.push_back(v);
            }
        }
        return t;
    }
    // Less than two decades: linear labels. The step search measures them where the scale
    // is most compressed (the top), as if the whole axis were that dense.
    TLabelStepInput in;
    in.Minimum = min;
    in.Maximum = max;
    in.AxisPixels = std::max(1, static_cast<int>(perDecade * (max - min) / (max * std::log(10.0))));
    in.SeparationPercent = separationPercent;
    t.LinearStep = CalcLabelStep(in, extent);
    t.Major = TickValues(min, max, t.LinearStep);
    if (minorCount > 0 && !t.Major.empty()) {
        const double sub = t.LinearStep / (minorCount + 1);
        for (int k = -1; k < static_cast<int>(t.Major.size()); ++k) {
            const double base = t.Major.front() + k * t.LinearStep;
            for (int j = 1; j <= minorCount; ++j) {
                const double m = base + j * sub;
                if (m >= min && m <= max) t.Minor.push_back(m);
            }
        }
    }
    return t;
}

}  // namespace vx
