/*
 * Turns numbers into display texts and texts back into numbers, with a few small searches and
 * fills beside them. The SI texts share one path: NormalizeSI picks the prefix group, the number
 * is rounded and written, and a text that shows only zeros then falls back to the group it had
 * before scaling. FormatAngle splits an angle into degrees and seconds and sends its prefixed
 * degrees down that same path. Both cylinder parsers run one scanner and differ only in the
 * highest number they accept.
 */
#include "core/general/General.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Format.h"

namespace vx {

namespace {

constexpr std::string_view kDegree = "°";

// Fixed formats of FormatSI by digits (3..7) and magnitude (>= 100, >= 10, smaller).
constexpr const char* kSIFormats[5][3] = {
    {"%-7.3f", "%-7.4f", "%-7.5f"}, {"%-6.2f", "%-6.3f", "%-6.4f"}, {"%-5.1f", "%-5.2f", "%-5.3f"},
    {"%-4.0f", "%-4.1f", "%-4.2f"}, {"%-3.0f", "%-3.0f", "%-3.1f"},
};

// n must lie in -4..4, since nothing checks the index here; NormalizeSI and the clamps in FormatSI
// keep it there.
std::string_view Prefix(int n) {
    return SIPrefixTexts[static_cast<std::size_t>(n + 4)];
}

// A number text that rounded to zero ("0", "-0", "0,000") is a zero, whatever the value
// it came from; "INF" is not.
bool ShowsZero(std::string_view number) {
    return number.find('0') != std::string_view::npos &&
           number.find_first_of("123456789") == std::string_view::npos;
}

std::string SINumber(double value, int digits) {
    // Zero and negative digits name a power of ten to round to, so they never reach the format
    // table.
    if (digits <= 0) return FloatToStr(RoundTo(value, digits));
    const int d = std::clamp(digits, 3, 7);
    const double a = std::fabs(value);
    // The column comes from the magnitude before rounding: with digits 5, 99.999 still takes the
    // ">= 10" format with two decimals and shows as 100 with two decimals, while 100 itself gets
    // one.
    const int column = a >= 100 ? 0 : a >= 10 ? 1 : 2;
    return Format(kSIFormats[d - 3][column], {value});
}

}  // namespace

// ---- Values and texts ----

int NormalizeSI(double& value, int exponent) {
    // The division cuts toward zero, so exponents -2..2 all belong to group 0. Example: 2500 with
    // exponent 3 starts in group 1 and leaves as 2.5 in group 2; 0.05 with exponent 0 becomes 50
    // in group -1.
    int n = std::clamp(exponent / 3, -4, 4);
    // The lower limit is the real number 0.1: the double nearest it lies just above and
    // stays unscaled, so the test on doubles is a strict "<".
    if (std::fabs(value) >= 1000) {
        // The group limit also ends the loop for infinity; in the top group a value may stay at
        // 1000 or more.
        while (std::fabs(value) >= 1000 && n < 4) {
            value /= 1000;
            ++n;
        }
    } else if (std::fabs(value) < 0.1) {
        // Zero never grows, so it runs down to group -4; callers that can pass zero have to handle
        // that themselves.
        while (std::fabs(value) < 0.1 && n > -4) {
            value *= 1000;
            --n;
        }
    }
    return n;
}

// separator must not point into result, which is overwritten before the separator is appended.
void FormatSI(int exponent, std::string* prefixOut, int digits, double value, bool autoScale,
              std::string_view separator, double threshold, bool zeroAsNumber,
              std::string& result) {
    // Cleared first, so that the early returns below leave an empty prefix and not one from an
    // earlier call.
    if (prefixOut) prefixOut->clear();
    if (std::isnan(value)) {
        result = "-";
        return;
    }
    if (std::fabs(value) < threshold) {
        if (!zeroAsNumber) {
            result = "0";
            if (!prefixOut) result += separator;
            return;
        }
        // From here the value is an exact zero: it skips the scaling and is written with the
        // format that digits asks for, without a stray sign.
        value = 0;
    }
    // Zero has no magnitude to scale by: it keeps the exponent's own group instead of
    // running down to pico. So does a value that only rounds to zero there.
    const int own = std::clamp(exponent / 3, -4, 4);
    int n = own;
    std::string number;
    if (autoScale && value != 0) {
        // Scaled in a copy, because the unscaled group must stay available if the number turns out
        // to show as zero.
        double scaled = value;
        n = NormalizeSI(scaled, exponent);
        number = SINumber(scaled, digits);
    } else {
        number = SINumber(value, digits);
    }
    // Example: 0.0004 with exponent 0 and digits 0 scales to 0.4 in group -1 and rounds to "0", so
    // the prefix goes back to that of group 0. Writing a fresh 0 also drops the minus of a small
    // negative value.
    if (ShowsZero(number)) {
        n = own;
        number = SINumber(0, digits);
    }
    if (prefixOut) {
        *prefixOut = Prefix(n);
        result = std::move(number);
    } else {
        result = std::move(number);
        result += separator;
        result += Prefix(n);
    }
}

std::string FormatSI(int exponent, std::string* prefixOut, int digits, double value, bool autoScale,
                     std::string_view separator, double threshold, bool zeroAsNumber) {
    std::string result;
    FormatSI(exponent, prefixOut, digits, value, autoScale, separator, threshold, zeroAsNumber,
             result);
    return result;
}

// Scaling happens in the by-value parameter, so the caller's number is untouched. Example: 12000
// becomes 12 in group 1 and gives "12К°".
std::string FormatDegreesSI(double degrees) {
    int n = NormalizeSI(degrees, 0);
    std::string s = FloatToStr(RoundTo(degrees, -3));
    // A zero has no prefix: not "0п°".
    if (ShowsZero(s)) {
        n = 0;
        s = "0";
    }
    s += Prefix(n);
    s += kDegree;
    return s;
}

void FormatAngle(std::string_view code, std::string& result, double angle) {
    if (std::isnan(angle)) {
        result = "-";
        return;
    }
    // Tested before the code letters are read, so such an angle shows "0°" even when the code asks
    // for minutes only.
    if (std::fabs(angle) < 1.0 / 3600) {
        result = "0°";
        return;
    }
    const double a = std::fabs(angle);
    const bool minutes = code.find('m') != std::string_view::npos;
    const bool seconds = code.find('s') != std::string_view::npos;
    // Degrees are cut when a smaller unit will show the rest, and rounded when they stand alone.
    double g = minutes || seconds ? std::trunc(a) : std::nearbyint(a);
    // The rest of the degree in whole seconds, at most 3600 when minutes or seconds are shown.
    // Example: 12.5125 with "dms" leaves 1845, which prints as 30 minutes and 45 seconds. With
    // degrees alone it can be negative, but then it is not printed.
    auto t = static_cast<int>(RoundHalfEven((a - g) * 3600));
    const bool bigDegrees = code.find('D') != std::string_view::npos;
    const bool degrees = bigDegrees || code.find('d') != std::string_view::npos;
    // 12.9999 rounds to 3600 seconds: that is the next whole degree, not 60 minutes.
    if (t >= 3600 && degrees) {
        g += 1;
        t -= 3600;
    }
    result.clear();
    if (bigDegrees) {
        result += FormatDegreesSI(g);
    } else if (degrees) {
        result += Format("%.0f", {g});
        result += kDegree;
    }
    // Minutes are cut, not rounded: 3596 seconds show as 59 minutes even when the code has no "s".
    if (minutes) result += Format("%0.2d'", {t / 60});
    if (seconds) result += Format("%0.2d\"", {t % 60});
    // All parts were built from the magnitude, so the sign goes in front of whichever part comes
    // first; a code without known letters stays empty.
    if (angle < 0 && !result.empty()) result.insert(0, 1, '-');
}

std::string FormatAngle(std::string_view code, double angle) {
    std::string result;
    FormatAngle(code, result, angle);
    return result;
}

std::int32_t HexToInt(std::string_view text) {
    // Unsigned, so that overflow wraps by definition: only the last eight digits count, and
    // "FFFFFFFF" comes back as -1. A "0x" in front does no harm, as the "x" is skipped and the
    // zero adds nothing.
    std::uint32_t r = 0;
    for (char c : text) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'F') {
            r = r * 16 + static_cast<std::uint32_t>(c - 'A' + 10);
        } else if (c >= '0' && c <= '9') {
            r = r * 16 + static_cast<std::uint32_t>(c - '0');
        }
    }
    return static_cast<std::int32_t>(r);
}

// ---- Firing order ----

namespace {

// The pieces between the separators as numbers, each once; every number at most `highest`
// (0: at most the count of numbers).
bool ParseCylinders(std::string_view text, int highest, std::array<std::uint8_t, 12>* numbers,
                    int* count) {
    // Numbers collect here first, so a text that fails halfway leaves the caller's array alone.
    std::array<int, 12> parsed{};
    int n = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t dash = text.find('-', pos);
        const bool last = dash == std::string_view::npos;
        std::string_view piece = text.substr(pos, last ? std::string_view::npos : dash - pos);
        if (last && piece.empty() && n > 0) break;  // a separator at the very end
        // Comes after the test for a trailing separator, so twelve numbers followed by "-" still
        // pass.
        if (n == 12) return false;
        std::size_t i = 0;
        while (i < piece.size() && piece[i] == ' ') ++i;
        // An empty or blank piece fails, which rejects "", "1--2" and "1- ". Blanks are allowed
        // only before a number, not after it.
        if (i == piece.size()) return false;
        int v = 0;
        for (; i < piece.size(); ++i) {
            if (piece[i] < '0' || piece[i] > '9') return false;
            // The cap keeps a long run of digits from overflowing int, and 1000 is still far above
            // what is accepted below.
            v = std::min(v * 10 + (piece[i] - '0'), 1000);
        }
        parsed[static_cast<std::size_t>(n++)] = v;
        if (last) break;
        pos = dash + 1;
    }
    std::array<bool, 13> seen{};
    // With highest 0, n different numbers within 1..n can only be a permutation. "1-3-4" fails
    // that way because 4 > 3, but passes with highest 12.
    const int top = highest > 0 ? highest : n;
    for (int i = 0; i < n; ++i) {
        const int v = parsed[static_cast<std::size_t>(i)];
        // The range test must stand before the lookup: it keeps v inside the 13 slots of seen.
        if (v < 1 || v > top || seen[static_cast<std::size_t>(v)]) return false;
        seen[static_cast<std::size_t>(v)] = true;
    }
    // Reached only when every number passed; entries past the count keep their old contents.
    if (numbers) {
        for (int i = 0; i < n; ++i) {
            (*numbers)[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(parsed[static_cast<std::size_t>(i)]);
        }
    }
    if (count) *count = n;
    return true;
}

}  // namespace

bool ParseFiringOrder(std::string_view text, std::array<std::uint8_t, 12>* numbers, int* count) {
    return ParseCylinders(text, 0, numbers, count);
}

bool ParseCylinderList(std::string_view text, std::array<std::uint8_t, 12>* numbers, int* count) {
    return ParseCylinders(text, 12, numbers, count);
}

// ---- GUIDs ----

std::string GuidToHex(const TGuid& guid) {
    std::uint8_t b[16];
    // Shifts put the low byte first whatever the byte order of the machine: D1 = 0x12345678 starts
    // the text with "78563412". D4 is already a row of bytes and is copied as it stands.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(guid.D1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(guid.D2);
    b[5] = static_cast<std::uint8_t>(guid.D2 >> 8);
    b[6] = static_cast<std::uint8_t>(guid.D3);
    b[7] = static_cast<std::uint8_t>(guid.D3 >> 8);
    for (int i = 0; i < 8; ++i) b[8 + i] = guid.D4[static_cast<std::size_t>(i)];
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(32);
    for (std::uint8_t v : b) {
        s.push_back(kHex[v >> 4]);
        s.push_back(kHex[v & 15]);
    }
    return s;
}

std::string NewGuidHex() {
    return GuidToHex(NewGuid());
}

// ---- Others ----

std::string ShortPathToLong(std::string_view path) {
    return std::string(path);
}

int NearestIndex(std::span<const double> values, double x) {
    const auto count = static_cast<int>(values.size());
    if (count <= 0) return -1;
    // Both ends are settled before the search, so x lies strictly between the first and the last
    // value when the loop starts.
    if (count == 1 || x <= values[0]) return 0;
    if (x >= values[static_cast<std::size_t>(count - 1)]) return count - 1;
    int lo = 0;
    int hi = count - 1;
    // Keeps values[lo] < x <= values[hi] until the two are neighbours. Example: for 3 in {1, 2, 4}
    // it stops at lo = 1 and hi = 2; both are 1 away, and the tie goes to index 2.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (values[static_cast<std::size_t>(mid)] < x) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const double below = x - values[static_cast<std::size_t>(lo)];
    const double above = values[static_cast<std::size_t>(hi)] - x;
    return below < above ? lo : hi;
}

void SwapInt(std::int32_t& a, std::int32_t& b) {
    std::swap(a, b);
}

void SwapDouble(double& a, double& b) {
    std::swap(a, b);
}

void FillLongs(std::int32_t* dest, int count, std::int32_t value) {
    if (!dest || count <= 0) return;
    std::fill_n(dest, count, value);
}

}  // namespace vx
