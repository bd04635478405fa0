/*
 * Writes a number by a picture in three stages. The picture is split into prefix, digit pattern
 * and suffix, the pattern is reduced to digit counts, and the value is printed with the most
 * decimals allowed and then trimmed or padded as text. Rounding therefore happens once, before any
 * zeros are removed. Separators go in last, so the steps before work on plain digits.
 */
#include "charts/pack/ChartFormat.h"

#include <cmath>

#include "platform/Format.h"

namespace vx {

// With the defaults 1234.5 is printed as "1234.500", loses two zeros and comes out with "1", "234"
// and "5" joined by the two separators.
std::string FormatFloatPicture(std::string_view picture, double value, char decimalSeparator,
                               std::string_view thousandsSeparator) {
    // Only the first section counts (no separate formats for negative values or zero).
    if (const auto semi = picture.find(';'); semi != std::string_view::npos) {
        picture = picture.substr(0, semi);
    }
    const auto isPic = [](char c) { return c == '#' || c == '0' || c == ',' || c == '.'; };
    std::size_t b = 0;
    while (b < picture.size() && !isPic(picture[b])) ++b;
    std::size_t e = b;
    while (e < picture.size() && isPic(picture[e])) ++e;
    const std::string_view prefix = picture.substr(0, b);
    const std::string_view body = picture.substr(b, e - b);
    const std::string_view suffix = picture.substr(e);

    bool group = false, inFraction = false;
    int minInt = 0, minDec = 0, maxDec = 0;
    for (char c : body) {
        if (c == '.') {
            inFraction = true;
        } else if (c == ',') {
            if (!inFraction) group = true;
        } else if (inFraction) {
            ++maxDec;
            // The last '0' counts, not the number of them: ".0#0" asks for three decimals at
            // least.
            if (c == '0') minDec = maxDec;
        } else if (c == '0') {
            ++minInt;
        }
    }
    if (body.empty()) minInt = 1;  // a picture without digits still shows the number

    if (!std::isfinite(value)) {
        // Infinity and NaN have no digits to group or pad.
        return std::string(prefix) + Format("%g", {value}) + std::string(suffix);
    }
    // A fixed '.' here keeps the split below independent of the caller's decimal separator.
    std::string fixed = Format("%." + std::to_string(maxDec) + "f", {value}, '.');
    bool negative = false;
    if (!fixed.empty() && fixed[0] == '-') {
        negative = true;
        fixed.erase(0, 1);
    }
    std::string intPart = fixed, frac;
    if (const auto dot = fixed.find('.'); dot != std::string::npos) {
        intPart = fixed.substr(0, dot);
        frac = fixed.substr(dot + 1);
    }
    while (static_cast<int>(frac.size()) > minDec && !frac.empty() && frac.back() == '0') {
        frac.pop_back();
    }
    // Leading zeros only as many as the picture asks for.
    std::size_t nz = 0;
    while (nz < intPart.size() && intPart[nz] == '0') ++nz;
    // Drops even a lone zero: 0.5 in "#.##" has no integer digits, while 7 in "000" is padded to
    // "007".
    intPart.erase(0, nz);
    if (static_cast<int>(intPart.size()) < minInt) {
        intPart = std::string(static_cast<std::size_t>(minInt) - intPart.size(), '0') + intPart;
    }
    // -0.001 in "#.##" rounds to nothing, and the zero written below gets no minus.
    if (negative && intPart.empty() && frac.empty()) negative = false;

    std::string out(prefix);
    if (negative) out += '-';
    if (group && intPart.size() > 3) {
        // The first group takes the remainder: seven digits split 1, 3, 3 and six split 3, 3.
        const std::size_t first = intPart.size() % 3 == 0 ? 3 : intPart.size() % 3;
        out.append(intPart, 0, first);
        for (std::size_t i = first; i < intPart.size(); i += 3) {
            out += thousandsSeparator;
            out.append(intPart, i, 3);
        }
    } else {
        out += intPart;
    }
    if (!frac.empty()) {
        out += decimalSeparator;
        out += frac;
    }
    if (intPart.empty() && frac.empty()) out += '0';  // "#" of zero still writes a digit
    out += suffix;
    return out;
}

}  // namespace vx
