// The bar's axis texts, length texts and grid steps.
#include <algorithm>
#include <array>
#include <cmath>

#include "charts/pack/ChartFormat.h"
#include "charts/tools/ScrollBarModel.h"
#include "core/general/General.h"
#include "platform/DateTimeFormat.h"
#include "platform/Format.h"

namespace vx {

namespace {

// Descending thresholds in seconds, paired by index with the increments below, so both arrays must
// keep the same order and length. A span of 7200 first reaches 3600 and gets lines every 300.
constexpr std::array<double, 8> kTimeGridThresholds = {864000, 432000, 172800, 86400,
                                                       43200,  21600,  10800,  3600};
constexpr std::array<double, 8> kTimeGridIncrements = {86400, 43200, 21600, 10800,
                                                       3600,  1800,  600,   300};
constexpr std::array<double, 10> kAngleGridThresholds = {1440, 720, 360, 180, 90, 45, 30, 12, 6, 3};
constexpr std::array<double, 10> kAngleGridIncrements = {120, 60, 30, 15, 6, 3, 2, 1, 0.5, 0.25};

// Day-based date-time value of a length in seconds: day 2 is 1 January 1900.
double SecondsToDateTime(double seconds) {
    return seconds / 86400 + 2;
}

std::string PrefixText(int exp) {
    // Integer division truncates toward zero, so exponents from -14 to 14 find a prefix and others
    // give an empty text; 3 gives index 5.
    const int group = exp / 3;
    return group >= -4 && group <= 4 ? std::string(SIPrefixTexts[group + 4]) : std::string();
}

// Grid lines every 5, 2.5 or 1 times a power of ten, twenty steps to a frame the span
// fills to at least 70-75 %.
double DecimalGridStep(double s) {
    // The smallest power of ten not below the span. For 30 this is 100; the tests at 75 and 35
    // fail, then 15 passes with b at 20, so the step is 1.
    const double top = std::pow(10.0, std::ceil(std::log10(s)));
    double b = top;
    while (b >= top / 1000) {
        if (s >= 0.75 * b) break;
        b /= 2;
        if (s >= 0.7 * b) break;
        b /= 2.5;
        if (s >= 0.75 * b) break;
        b /= 2;
    }
    return b / 20;
}

// Frames of an hour: 3600, 1800, 600, 300, 60, 30, 10, 5, 1.
double SubHourGridStep(double s) {
    double b = 3600;
    // A span of 1000 misses 2700 and 1200, then reaches 450 with b at 600, giving a step of 30.
    // Spans under 3 fall through to b at 1 and a step of 0.05.
    while (b > 1) {
        if (s >= b * 45 / 60) break;
        b /= 2;
        if (s >= b * 20 / 30) break;
        b /= 3;
        if (s >= b * 7.5 / 10) break;
        b /= 2;
        if (s >= b * 3 / 5) break;
        b /= 5;
    }
    return b / 20;
}

std::string FormatSIText(double x, int digits) {
    return FormatSI(0, nullptr, digits, x, true, " ", 1e-15, false);
}

}  // namespace

std::string TScrollBarModel::FormatAxisValue(bool withUnit, bool isLength, double x) const {
    switch (axisFormat_) {
        case afDateTime: {
            const double a = std::fabs(x);
            const std::string format = isLength ? ChooseTimeFormat(a) : TimeLabelFormat;
            const std::string text = FormatDateTime(format, SecondsToDateTime(a), '/');
            return x < 0 ? "-" + text : text;
        }
        case afDegree: {
            std::string prefix;
            if (axisDegreePeriod_ > 0) {
                // Whole periods are counted from the absolute value, so the remainder keeps the
                // sign of x. With a period of 720, 1500 becomes 60 with prefix "3:", and -1500
                // becomes -60 with the same prefix.
                const double n = std::trunc(std::fabs(x) / axisDegreePeriod_);
                x = x > 0 ? x - n * axisDegreePeriod_ : x + n * axisDegreePeriod_;
                prefix = IntToStr(static_cast<std::int64_t>(n) + 1) + ":";
            }
            return prefix +
                   FormatAngle(isLength ? ChooseDegreeFormat(std::fabs(x)) : DegreeLabelFormat, x);
        }
        case afNorm:
            break;
    }
    const double p = std::pow(10.0, -AxisExp);
    double d = ViewLen * p;
    if (ViewMin == ViewMax && chart_) d = (chart_->AxisMaximum() - chart_->AxisMinimum()) * p;
    const double v = x * p;
    std::string format;
    if (axisNormAutoFormat_) {
        const int len = chart_ ? chart_->AxisLength() : 0;
        // The value step of five pixels decides the decimals, with 500 pixels assumed until the
        // axis has a length. Over 500 pixels a span of 10 gives 0.1 and three decimals, a span of
        // 0.01 gives 0.0001 and four.
        const double r = 5 * d / (len > 0 ? len : 500);
        if (r > 0.0005)
            format = "#,##0.###";
        else if (r > 0.00005)
            format = "#,##0.####";
        else if (r > 0.000005)
            format = "#,##0.#####";
        else
            format = "#,##0.######";
    } else {
        format = chart_ ? chart_->AxisValuesFormat() : std::string();
        if (format.empty()) format = kDefaultAxisValuesFormat;
    }
    std::string text = FormatFloatPicture(format, v);
    if (withUnit) text += " " + PrefixText(AxisExp) + axisDimension_;
    return text;
}

// Chooses by range: the day part depends on how far either end lies from zero, seconds and
// milliseconds on the span alone. A 200 second span near 90000 gives "dd/hh:nn:ss".
std::string TScrollBarModel::ChooseTimeFormat(double end, double start) const {
    const double a = PosToValue(start), b = PosToValue(end);
    const double s = b - a;
    const double m = std::max(std::fabs(a), std::fabs(b));
    std::string f = "hh:nn";
    if (m > 86400) f = "dd/" + f;
    if (s < 300) f += ":ss";
    if (s < 5) f += ":zzz";
    return f;
}

std::string TScrollBarModel::ChooseTimeFormat(double length) {
    if (length >= 86400) return "dd/hh:nn";
    if (length > 1) return "hh:nn:ss";
    return "nn:ss:zzz";
}

std::string TScrollBarModel::ChooseDegreeFormat(double end, double start) const {
    const double a = PosToValue(start), b = PosToValue(end);
    const double s = b - a;
    const double m = std::max(std::fabs(a), std::fabs(b));
    std::string f = m >= 3600 ? "D" : m >= 1 ? "d" : "";
    if (s < 15) f += "m";
    if (s < 0.25) f += "s";
    return f;
}

std::string TScrollBarModel::ChooseDegreeFormat(double length) {
    if (length >= 3600) return "D";
    if (length >= 180) return "d";
    if (length >= 1) return "dm";
    return "ms";
}

void TScrollBarModel::CalcGridStep(double end, double start) {
    double s = PosToValue(end) - PosToValue(start);
    // The negated comparison catches NaN along with zero and negative spans. With the automatic
    // increment on, the 0 is still passed to the chart below.
    if (!(s > 0) || !std::isfinite(s)) {
        GridStep = 0;
    } else if (axisFormat_ == afNorm) {
        GridStep = DecimalGridStep(s);
    } else if (axisFormat_ == afDateTime) {
        GridStep = -1;
        for (std::size_t i = 0; i < kTimeGridThresholds.size(); ++i)
            if (s >= kTimeGridThresholds[i]) {
                GridStep = kTimeGridIncrements[i];
                break;
            }
        // Under an hour no threshold matches and -1 is left. Spans down to 1 second use the hour
        // frames, shorter ones the decimal steps.
        if (GridStep == -1) GridStep = s >= 1 ? SubHourGridStep(s) : DecimalGridStep(s);
    } else if (s < 3) {
        // Small angles are stepped in arc seconds: a span of 1 degree becomes 3600, the step 180,
        // and the result 0.05 degrees.
        GridStep = SubHourGridStep(s * 3600) / 3600;
    } else {
        double g = 1;
        while (s > 1440 && g < 1e9) {
            s /= 1000;
            g *= 1000;
        }
        // Scaling by 1000 can leave a span below the last threshold of 3, so the finest increment
        // is the starting value: 1500 becomes 1.5 with g at 1000, and the step is 250.
        double inc = kAngleGridIncrements.back();
        for (std::size_t i = 0; i < kAngleGridThresholds.size(); ++i)
            if (s >= kAngleGridThresholds[i]) {
                inc = kAngleGridIncrements[i];
                break;
            }
        GridStep = inc * g;
    }
    if (!chart_) return;
    // A manual increment goes to the chart only, while GridStep keeps the calculated step. The
    // comparison comes before the set, so an unchanged increment does not mark the chart dirty.
    const double inc = gridIncAuto_ ? GridStep : gridInc_;
    if (inc != chart_->AxisIncrement()) ChartDirty = true;
    chart_->SetAxisIncrement(inc);
}

std::string TScrollBarModel::FormatLengthValue(TAxisFormat format, double x) const {
    if (format == afDateTime && x >= 60) {
        const char* f = x >= 86400 ? "dd/hh:nn" : x >= 3600 ? "hh:nn:ss" : "nn:ss";
        // "dd" shows the whole days of the length, not the day of the month.
        const double dt = SecondsToDateTime(x) - (x >= 86400 ? 1 : 0);
        return FormatDateTime(f, dt, '/');
    }
    if (format == afDegree) {
        std::string prefix;
        if (axisDegreePeriod_ > 0) {
            const double g = std::trunc(x / axisDegreePeriod_);
            prefix = IntToStr(static_cast<std::int64_t>(g) + 1) + ":";
            x -= g * axisDegreePeriod_;
        }
        const char* code = x >= 3600 ? "D" : x >= 1 ? "d" : x < 1.0 / 60 ? "ms" : "dm";
        return prefix + FormatAngle(code, x);
    }
    return FormatSIText(x, -3) + axisDimension_;
}

std::string TScrollBarModel::FormatLength(bool forList, double x) const {
    if (std::isnan(x)) return "-";
    const TAxisFormat f =
        axisFormat_ == afNorm && enableJmpTime_ && x > rangeJmpTime_ ? afDateTime : axisFormat_;
    if (!forList) return FormatLengthValue(f, x);
    if (ZoomFormat == zfNoPrefix) return FormatFloatPicture(kDefaultAxisValuesFormat, x);
    if (f != afNorm && (axisFormat_ != afDateTime || x >= 60)) return FormatLengthValue(f, x);
    // v is a scaled copy that only chooses the first rounding: whole numbers from 100 up, one
    // decimal below. The text itself is made from x.
    double v = x;
    NormalizeSI(v, 0);
    int n = std::fabs(v) >= 100 ? 0 : -1;
    double neighbour = kBarNaN;
    const auto count = ZoomLens.size();
    if (count >= 2) {
        // Only the two ends and the default length are checked against a neighbour. Beside an end
        // that neighbour can be the NaN gap, which leaves the first rounding in place.
        if (x == ZoomLens.front()) {
            neighbour = ZoomLens[1];
        } else if (x == ZoomLens.back()) {
            neighbour = ZoomLens[count - 2];
        } else if (ZoomDefIndex >= 0 && x == AxisLenDef) {
            const auto d = static_cast<std::size_t>(ZoomDefIndex);
            if (d > 0) neighbour = ZoomLens[d - 1];
            if (d + 1 < count) {
                const double after = ZoomLens[d + 1];
                // A gap below gives way to the entry above, while a gap above never compares as
                // nearer.
                if (std::isnan(neighbour) || std::fabs(after - x) < std::fabs(neighbour - x))
                    neighbour = after;
            }
        }
    }
    std::string text = FormatSIText(x, n);
    // Adds decimals until the two texts differ or three are allowed: 1.98 beside 2 rounds to the
    // same text at one decimal and separates at two.
    while (!std::isnan(neighbour) && FormatSIText(neighbour, n) == text && n > -3) {
        --n;
        text = FormatSIText(x, n);
    }
    return text + axisDimension_;
}

std::string TScrollBarModel::AxisLabelText(double value) const {
    if (OnGetLabelValue) OnGetLabelValue(value);
    return FormatAxisValue(false, false, value);
}

std::string TScrollBarModel::GridIncText(double value) const {
    // Takes the axis format as it is, without the switch to time that FormatLength makes for long
    // lengths.
    return FormatLengthValue(axisFormat_, value);
}

}  // namespace vx
