/*
 * Turns doubles into decimal-comma text and back without the C locale. Writing takes the exact
 * decimal digits from to_chars, rounds them by hand to kDigits, and then lays them out as plain or
 * exponent text. Reading goes the other way: the text is checked character by character and copied
 * into a normalized form with '.', which from_chars converts. Neither function keeps state between
 * calls; a failed read is reported through ok, with 0 returned.
 */
#include "platform/IniFloat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vx {
namespace {

// Serves as the exponent bound too: from 1E15 on, the integer part would need more digits than are
// kept.
constexpr int kDigits = 15;

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

// Folds only a, and only ASCII letters, so b has to be given in upper case.
bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string IniFloatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    // Catches -0.0 as well, so a zero is written without its sign.
    if (v == 0) return "0";

    // The exact decimal expansion of a double has at most 767 significant digits,
    // so rounding by hand on it is exact, halves included.
    char buf[820];
    // 780 digits after the point hold the whole expansion, so to_chars itself rounds nothing. The
    // longest result is 1 + 1 + 780 + 5 = 787 characters, which fits buf; the sign is added later
    // from v.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 780);
    if (res.ec != std::errc()) return "0";
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string all;
    all.push_back(sci[0]);
    // Skips the point at index 1: 12.5 arrives as "1.25000...e+01" and gives the digits
    // "125000..." with exp 1.
    all.append(sci.substr(2, ePos - 2));
    int exp = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    std::string d = all.substr(0, kDigits);
    // Rounding up must not pass the largest double, or the text could not be read back:
    // the largest ones are cut to 15 digits instead (1,79769313486231E308).
    if (all[kDigits] >= '5' && !(exp == 308 && d >= "179769313486231")) {
        // The carry runs left through the nines: a tail of "299" becomes "300".
        int i = kDigits - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
            ++d[i];
        } else {
            // All digits were nines and are zeros now. A leading 1 replaces the last zero, which
            // keeps 15 digits, and the exponent grows by one: 9,99... becomes 10.
            d.insert(d.begin(), '1');
            d.pop_back();
            ++exp;
        }
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();

    std::string out;
    if (v < 0) out.push_back('-');
    if (exp >= kDigits || exp < -4) {
        out.push_back(d[0]);
        if (d.size() > 1) {
            out.push_back(',');
            out.append(d, 1);
        }
        out.push_back('E');
        out.append(std::to_string(exp));
    } else if (exp >= 0) {
        // 1500 has d "15" and exp 3, so intLen is 4 and two zeros are appended; 12.5 has d "125"
        // and intLen 2, which gives "12,5".
        const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
        if (d.size() <= intLen) {
            out.append(d);
            out.append(intLen - d.size(), '0');
        } else {
            out.append(d, 0, intLen);
            out.push_back(',');
            out.append(d, intLen);
        }
    } else {
        out.append("0,");
        // 0.00025 has d "25" and exp -4: three zeros after the comma give "0,00025".
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out.append(d);
    }
    return out;
}

// ok is cleared first and set only on the accepting paths, so each early return reports failure.
double IniStrToFloat(std::string_view text, bool& ok) {
    ok = false;
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return 0;

    if (SameNoCase(text, "NAN")) {
        ok = true;
        return std::nan("");
    }
    if (SameNoCase(text, "INF") || SameNoCase(text, "+INF") || SameNoCase(text, "-INF")) {
        ok = true;
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }

    // Checked here rather than by from_chars, which knows neither ',' nor a leading '+'.
    std::string norm;
    norm.reserve(text.size());
    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        if (negative) norm.push_back('-');
        ++i;
    }
    int mantDigits = 0;
    bool nonZero = false;
    int intDigits = 0;         // digits before the separator, leading zeros excluded
    int leadingFracZeros = 0;  // zeros after the separator before the first nonzero digit
    bool sep = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++mantDigits;
            if (c != '0') {
                nonZero = true;
            } else if (!nonZero && sep) {
                ++leadingFracZeros;
            }
            // Leading zeros do not count, so "007" gives 1; the range check below relies on this.
            if (!sep && nonZero) ++intDigits;
            norm.push_back(c);
        } else if ((c == ',' || c == '.') && !sep) {
            sep = true;
            norm.push_back('.');
        } else {
            // A second separator stops the scan too, so "1,234.5" is rejected below instead of
            // being read as grouped thousands.
            break;
        }
    }
    if (mantDigits == 0) return 0;
    long expValue = 0;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return 0;
        norm.push_back('e');
        ++i;
        bool expNeg = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNeg = text[i] == '-';
            if (expNeg) norm.push_back('-');
            ++i;
        }
        int expDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            ++expDigits;
            norm.push_back(text[i]);
            // Stops growing at six digits, which avoids overflow on a very long exponent and is
            // still far outside the range of a double.
            if (expValue < 100000) expValue = expValue * 10 + (text[i] - '0');
        }
        if (expDigits == 0 || i != text.size()) return 0;
        if (expNeg) expValue = -expValue;
    }

    double v = 0;
    const auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    if (res.ptr != norm.data() + norm.size()) return 0;
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to represent reads as zero, too large is not a number.
        const long magnitude = expValue + (intDigits > 0 ? intDigits : -leadingFracZeros);
        // magnitude estimates the decimal exponent, since from_chars reports both directions with
        // the same error. "1E-400" gives -400 + 1 = -399 and reads as zero; "1E400" gives 401 and
        // fails.
        if (!nonZero || magnitude < 0) {
            ok = true;
            return negative ? -0.0 : 0.0;
        }
        return 0;
    }
    if (res.ec != std::errc()) return 0;
    ok = true;
    return v;
}

}  // namespace vx
