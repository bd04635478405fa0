/*
 * Builds the strings a knob shows for a value, as a tick label or as a hint. Both forms get their
 * number from FormatSI with the same digits, separator and threshold. A label is joined piece by
 * piece, while a hint goes through SITextWithSeparator and Marked and then into the format strings
 * of the settings.
 */
#include "charts/framework/knob/KnobText.h"

#include <cmath>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr int kDigits = -3;           // thousandths after scaling
constexpr double kThreshold = 1e-15;  // smaller magnitudes are shown as 0

std::string SITextWithSeparator(int exponent, double value) {
    return FormatSI(exponent, nullptr, kDigits, value, true, " ", kThreshold, false);
}

const char* HintSignMark(TSeriesSign sign) {
    switch (sign) {
        case TSeriesSign::ssReal:
            return "±";
        case TSeriesSign::ssPositive:
            return "+";
        case TSeriesSign::ssNegative:
            return "-";
        case TSeriesSign::ssNatural:
            break;
    }
    return "";
}

// An empty number stays empty, so a sign is not shown alone.
std::string Marked(TSeriesSign sign, std::string text) {
    if (!text.empty()) text.insert(0, HintSignMark(sign));
    return text;
}

}  // namespace

std::string FormatValueText(const TValueTextFormat& format, bool forHint, double value) {
    if (!forHint) {
        // The prefix is fetched apart from the number because ldWithoutPrefix has to know whether
        // there is one.
        std::string prefix;
        const std::string number =
            FormatSI(format.BaseExp, &prefix, kDigits, value, true, " ", kThreshold, false);
        std::string text;
        // A label leaves ssReal unmarked, where a hint puts ±.
        if (format.Sign == TSeriesSign::ssPositive) text = "+";
        if (format.Sign == TSeriesSign::ssNegative) text = "-";
        text += number;
        text += prefix;
        if (format.LabelsDimension == TLabelDimension::ldAlways ||
            (format.LabelsDimension == TLabelDimension::ldWithoutPrefix && prefix.empty()))
            text += format.Dimension;
        return text;
    }
    if (format.HintMain.empty())
        return Marked(format.Sign, SITextWithSeparator(format.BaseExp, value)) + format.Dimension;
    const std::string main = Marked(format.Sign, SITextWithSeparator(format.BaseExp, value));
    std::string inverse;
    // The reciprocal of zero (or of a value too small to invert) has no text.
    const double reciprocal = 1 / value;
    if (!format.HintInvert.empty() && std::isfinite(reciprocal)) {
        // Inverting the value negates the exponent of its unit: 4 in units of 10^3 becomes 0.25 in
        // units of 10^-3.
        const std::string number =
            Marked(format.Sign, SITextWithSeparator(-format.BaseExp, reciprocal));
        inverse = Format(format.HintInvert, {number});
    }
    return Format(format.HintMain, {main, inverse});
}

}  // namespace vx
