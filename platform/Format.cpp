/*
 * Turns numbers and texts into display strings after a Windows-style pattern, and parses numbers
 * back from text. Format scans the pattern and hands each argument to Convert, which picks a text
 * builder by type letter and argument kind; FloatToStr, IntToStr and IntToHexU64 enter the same
 * builders directly. The float builders take their digits from FixedDigits or SciDigits, which see
 * only the absolute value and round a halfway case away from zero; sign, separator and grouping
 * are added to that text afterwards. The parsers at the end give the caller's default instead of
 * reporting an error.
 */
#include "platform/Format.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vx {

namespace {

// The digit buffers below are sized from these two limits, and the float builders clamp the
// precision to them before asking for digits.
constexpr int kMaxFixedDecimals = 100;
constexpr int kMaxSignificant = 40;
constexpr std::string_view kThousandsSeparator = "\xC2\xA0";  // no-break space

// True when |x| * 10^decimals lies exactly halfway between two integers. Writing
// |x| = m * 2^-f with m odd, the product doubled is m * 2^(1 + decimals - f) * 5^decimals,
// which is an odd integer exactly when f = decimals + 1 (and, for decimals < 0, when m
// also holds the factor 5^-decimals).
bool IsHalfway(double ax, int decimals) {
    // Written as a negated test so that NaN leaves here too, along with zero and negative values.
    if (!(ax > 0) || !std::isfinite(ax)) return false;
    int exp2 = 0;
    const double mant = std::frexp(ax, &exp2);
    // The mantissa lies in [0.5, 1), so times 2^53 it is a whole number and the cast loses
    // nothing. It is not zero either, so shifting out the trailing zero bits leaves the odd m the
    // rule needs.
    auto m = static_cast<std::uint64_t>(std::ldexp(mant, 53));
    int e = exp2 - 53;
    const int tz = std::countr_zero(m);
    m >>= tz;
    e += tz;
    // 3.25 is 13 * 2^-2, so e is -2 and one decimal is a halfway case. 3.5 is 7 * 2^-1 and is one
    // for no decimals.
    if (-e != decimals + 1) return false;
    if (decimals >= 0) return true;
    // Rounding left of the point: 25 to tens has decimals -1, m = 25 and e = 0, and 25 % 5 == 0
    // confirms the tie. 26 is 13 * 2 and has already failed on the exponent.
    const int k = -decimals;
    if (k > 22) return false;  // 5^k exceeds any 53-bit significand
    std::uint64_t p5 = 1;
    for (int i = 0; i < k; ++i) p5 *= 5;
    return m % p5 == 0;
}

// Adds one to the last digit of s (digits, possibly with a '.'), carrying leftward; a carry
// out of the first digit prepends a '1'.
void IncrementDigits(std::string& s) {
    // Walks from the right and stops at the first digit below 9: "3.2" becomes "3.3", while "9.9"
    // turns to "0.0" and gets its leading 1 below, giving "10.0".
    for (std::size_t i = s.size(); i-- > 0;) {
        if (s[i] == '.') continue;
        if (s[i] != '9') {
            ++s[i];
            return;
        }
        s[i] = '0';
    }
    s.insert(0, 1, '1');
}

// printf rounds the exact value, halves to even; only an exact halfway case needs another
// treatment. Such a value has exactly one digit (a 5) past the rounding place, so printing
// one digit more is exact, and the rounding away from zero is done on that text.

// Digits of |x| (finite) with `decimals` fraction digits, '.' as the point.
std::string FixedDigits(double ax, int decimals) {
    // The largest double has 309 digits before the point, so this also holds the point and the
    // extra digit of a halfway case.
    char buf[400 + kMaxFixedDecimals];
    const bool tie = IsHalfway(ax, decimals);
    const int n = std::snprintf(buf, sizeof buf, "%.*f", tie ? decimals + 1 : decimals, ax);
    std::string s(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    // 2.5 with no decimals is printed as "2.5"; dropping the 5 and the point leaves "2", which is
    // raised to "3".
    if (tie && !s.empty()) {
        s.pop_back();                                   // the 5
        if (decimals == 0 && !s.empty()) s.pop_back();  // the point
        IncrementDigits(s);
    }
    return s;
}

// |x| (finite, > 0) rounded to `sig` significant digits: the digits and the decimal
// exponent of the first one.
void SciDigits(double ax, int sig, std::string& digits, int& exp10) {
    char buf[64 + kMaxSignificant];
    // One digit more than wanted: exact in a halfway case, and its exponent is then the
    // exponent of the exact value.
    std::snprintf(buf, sizeof buf, "%.*e", sig, ax);
    const char* e = std::strchr(buf, 'e');
    const int e2 = e ? std::atoi(e + 1) : 0;
    // The last wanted digit has sig - 1 - e2 decimals. For 0.25 and one digit, e2 is -1 and the
    // place is 1, which is a tie: the digits "25" lose the 5 and become "3" with exponent -1.
    const bool tie = IsHalfway(ax, sig - 1 - e2);
    // Printed again rather than cut, so the exact value is rounded once and the exponent takes in
    // a carry: 9.96 to two digits gives 1.0e+01.
    if (!tie) std::snprintf(buf, sizeof buf, "%.*e", sig - 1, ax);
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    }
    exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    if (tie) {
        digits.pop_back();  // the 5
        IncrementDigits(digits);
        if (digits.size() > static_cast<std::size_t>(sig)) {  // 9.95 -> 10.0
            // The digit dropped here is a zero left by the carry, so only the exponent has to
            // change.
            digits.pop_back();
            ++exp10;
        }
    }
}

bool AllZeroDigits(std::string_view s) {
    return std::none_of(s.begin(), s.end(), [](char c) { return c >= '1' && c <= '9'; });
}

const char* NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v > 0 ? "INF" : "-INF";
}

// Fixed notation for 'f' and 'n'. The point is looked up in the digit text and replaced by sep, so
// sep can be any character without touching the rounding.
std::string FixedText(double v, int decimals, char sep, bool grouped) {
    if (!std::isfinite(v)) return NonFinite(v);
    decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
    std::string d = FixedDigits(std::fabs(v), decimals);
    // The sign is decided after rounding: -0.001 with two decimals has the digits "0.00" and gets
    // no minus.
    const bool negative = std::signbit(v) && !AllZeroDigits(d);
    const std::size_t point = d.find('.');
    // Without decimals there is no point; find gives npos and substr then takes the whole text.
    std::string intPart = d.substr(0, point);
    std::string out;
    if (negative) out.push_back('-');
    if (grouped) {
        for (std::size_t i = 0; i < intPart.size(); ++i) {
            // A separator goes in wherever a multiple of three digits is still to come: 1234567
            // gets one before the 2 and one before the 5.
            if (i > 0 && (intPart.size() - i) % 3 == 0) out += kThousandsSeparator;
            out.push_back(intPart[i]);
        }
    } else {
        out += intPart;
    }
    if (point != std::string::npos) {
        out.push_back(sep);
        out.append(d, point + 1);
    }
    return out;
}

// Here sig counts all digits, not decimals: 1.5 with sig 3 gives "1,50E+000" when sep is a comma.
std::string ExponentText(double v, int sig, char sep) {
    if (!std::isfinite(v)) return NonFinite(v);
    sig = std::clamp(sig, 1, kMaxSignificant);
    std::string digits;
    int e = 0;
    // SciDigits needs a value above zero. Zero gets its digits here, keeps exponent 0, and the
    // sign test below leaves out the minus of -0.0.
    if (v == 0) {
        digits.assign(static_cast<std::size_t>(sig), '0');
    } else {
        SciDigits(std::fabs(v), sig, digits, e);
    }
    std::string out;
    if (std::signbit(v) && v != 0) out.push_back('-');
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back(sep);
        out.append(digits, 1);
    }
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    std::string ex = std::to_string(e < 0 ? -e : e);
    // The exponent has at least three digits, so 5 is written as 005.
    if (ex.size() < 3) out.append(3 - ex.size(), '0');
    out += ex;
    return out;
}

std::string GeneralText(double v, int sig, char sep) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (v == 0) return "0";
    sig = std::clamp(sig, 1, kMaxSignificant);
    std::string digits;
    int e = 0;
    SciDigits(std::fabs(v), sig, digits, e);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out;
    if (v < 0) out.push_back('-');
    // The exponent is that of the rounded digits, so a carry can change the form: 999.9 with three
    // digits becomes 1E3, as e is then 3 and no longer below sig.
    if (e >= sig || e < -4) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back(sep);
            out.append(digits, 1);
        }
        out.push_back('E');
        out += std::to_string(e);
    } else if (e >= 0) {
        // Trailing zeros are already gone, so those before the point must be put back: 1500 has
        // the digits "15" and e = 3, hence four integer digits and two zeros. 12.5 has more digits
        // than places and is split after the 12.
        const auto intDigits = static_cast<std::size_t>(e) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out.push_back(sep);
            out.append(digits, intDigits);
        }
    } else {
        // 0.001 has e = -3 and needs two zeros between the separator and its first digit; 0.25 has
        // e = -1 and needs none.
        out.push_back('0');
        out.push_back(sep);
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out += digits;
    }
    return out;
}

// A minDigits of zero or below, such as the -1 for a precision not given, adds no zeros.
std::string UnsignedText(std::uint64_t u, int minDigits, bool hex) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, u, hex ? 16 : 10);
    std::string s(buf, r.ptr);
    if (hex) {
        for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    // The padded length is capped at 64, which is more than the 20 digits of the largest 64-bit
    // value, so the subtraction cannot wrap below zero.
    if (minDigits > static_cast<int>(s.size())) {
        s.insert(0, static_cast<std::size_t>(std::min(minDigits, 64)) - s.size(), '0');
    }
    return s;
}

std::string SignedText(std::int64_t v, int minDigits) {
    // Negated as an unsigned number, because the lowest int64 has no positive counterpart. The
    // zeros go in before the minus, so -5 with two digits is "-05".
    const std::uint64_t mag =
        v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
    std::string s = UnsignedText(mag, minDigits, false);
    if (v < 0) s.insert(0, 1, '-');
    return s;
}

std::uint64_t UnsignedBits(const FormatArg& a) {
    if (a.kind() == FormatArg::Kind::UInt) return a.asUInt();
    const std::int64_t v = a.asInt();
    // The cast to 32 bits drops the sign extension: -1 held in an int reads as 4294967295, in a
    // 64-bit type as 18446744073709551615.
    if (!a.wide()) return static_cast<std::uint32_t>(v);
    return static_cast<std::uint64_t>(v);
}

std::string NaturalText(const FormatArg& a, char sep) {
    switch (a.kind()) {
        case FormatArg::Kind::Int:
            return SignedText(a.asInt(), 0);
        case FormatArg::Kind::UInt:
            return UnsignedText(a.asUInt(), 0, false);
        case FormatArg::Kind::Float:
            return GeneralText(a.asFloat(), 15, sep);
        case FormatArg::Kind::Str:
            return std::string(a.asStr());
        case FormatArg::Kind::Char:
            return std::string(1, a.asChar());
    }
    return {};
}

// Counts every byte except UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once.
std::size_t CodePoints(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` code points of s.
std::string_view LeadingCodePoints(std::string_view s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the first byte of the next character, not after the last one counted, so
            // the continuation bytes of the last character are kept and none is cut in half.
            if (seen == count) break;
            ++seen;
        }
    }
    return s.substr(0, i);
}

bool FloatLike(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::Float || a.kind() == FormatArg::Kind::Int ||
           a.kind() == FormatArg::Kind::UInt;
}

// Call only after FloatLike has accepted the argument; a text or character would read as the unset
// float field.
double FloatValue(const FormatArg& a) {
    switch (a.kind()) {
        case FormatArg::Kind::Int:
            return static_cast<double>(a.asInt());
        case FormatArg::Kind::UInt:
            return static_cast<double>(a.asUInt());
        default:
            return a.asFloat();
    }
}

bool IntLike(const FormatArg& a) {
    return a.kind() == FormatArg::Kind::Int || a.kind() == FormatArg::Kind::UInt;
}

// A branch returns only when the argument's kind suits the letter. Every other case breaks out to
// NaturalText, so "%x" of 3.5 writes the number as FloatToStr would. A prec of -1 means none was
// given.
std::string Convert(char type, int prec, const FormatArg& a, char sep) {
    switch (type) {
        case 'd':
            if (a.kind() == FormatArg::Kind::UInt) return UnsignedText(a.asUInt(), prec, false);
            if (a.kind() == FormatArg::Kind::Int) return SignedText(a.asInt(), prec);
            break;
        case 'u':
            if (IntLike(a)) return UnsignedText(UnsignedBits(a), prec, false);
            break;
        case 'x':
            if (IntLike(a)) return UnsignedText(UnsignedBits(a), prec, true);
            break;
        case 's':
            if (a.kind() == FormatArg::Kind::Str) {
                std::string_view s = a.asStr();
                if (prec >= 0) s = LeadingCodePoints(s, static_cast<std::size_t>(prec));
                return std::string(s);
            }
            if (a.kind() == FormatArg::Kind::Char) return std::string(1, a.asChar());
            break;
        case 'f':
            if (FloatLike(a)) return FixedText(FloatValue(a), prec < 0 ? 2 : prec, sep, false);
            break;
        case 'n':
            if (FloatLike(a)) return FixedText(FloatValue(a), prec < 0 ? 2 : prec, sep, true);
            break;
        case 'e':
            if (FloatLike(a)) return ExponentText(FloatValue(a), prec < 0 ? 15 : prec, sep);
            break;
        case 'g':
            if (FloatLike(a)) return GeneralText(FloatValue(a), prec < 0 ? 15 : prec, sep);
            break;
        default:
            break;
    }
    return NaturalText(a, sep);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int ReadNumber(std::string_view s, std::size_t& i) {
    int v = 0;
    while (i < s.size() && IsDigit(s[i])) {
        // The cap keeps the product within int however many digits follow. No digits at all gives
        // 0, so "%.f" means no decimals.
        v = std::min(v * 10 + (s[i] - '0'), 100000);
        ++i;
    }
    return v;
}

}  // namespace

// Copies literal text up to each '%', then reads flag, width, precision and type in that order.
// The argument pointer moves on only when a known type letter is converted.
std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args,
                   char decimalSeparator) {
    std::string out;
    out.reserve(fmt.size() + 16);
    const FormatArg* next = args.begin();
    std::size_t i = 0;
    while (i < fmt.size()) {
        const std::size_t pct = fmt.find('%', i);
        if (pct == std::string_view::npos) {
            out.append(fmt, i);
            break;
        }
        out.append(fmt, i, pct - i);
        std::size_t j = pct + 1;
        if (j < fmt.size() && fmt[j] == '%') {
            out.push_back('%');
            i = j + 1;
            continue;
        }
        bool left = false;
        while (j < fmt.size() && fmt[j] == '-') {
            left = true;
            ++j;
        }
        const int width = ReadNumber(fmt, j);
        int prec = -1;
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            prec = ReadNumber(fmt, j);
        }
        // The pattern ended before a type letter, so all from the '%' on is copied as text.
        if (j >= fmt.size()) {
            out.append(fmt, pct);
            break;
        }
        char type = fmt[j];
        if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
        i = j + 1;
        // An unknown letter uses up no argument; the next conversion still gets the one that was
        // due.
        if (std::string_view("dusxfneg").find(type) == std::string_view::npos) {
            out.append(fmt, pct, i - pct);
            continue;
        }
        // Leaves before the padding, so a missing argument does not produce blanks for its width
        // either.
        if (next == args.end()) continue;
        const std::string text = Convert(type, prec, *next++, decimalSeparator);
        // Padding goes by characters, not bytes, so the no-break space of a grouped number takes
        // one place although it has two bytes.
        const std::size_t len = CodePoints(text);
        const auto w = static_cast<std::size_t>(width);
        const std::size_t pad = w > len ? w - len : 0;
        if (!left) out.append(pad, ' ');
        out += text;
        if (left) out.append(pad, ' ');
    }
    return out;
}

std::string FloatToStr(double value, char decimalSeparator) {
    return GeneralText(value, 15, decimalSeparator);
}

std::string IntToStr(std::int64_t value) {
    return SignedText(value, 0);
}

std::string IntToHexU64(std::uint64_t value, int digits) {
    return UnsignedText(value, digits, true);
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t def) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with nothing behind it is no number.
    if (i >= text.size()) return def;
    std::uint64_t mag = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    auto r = std::from_chars(first, last, mag, base);
    // The magnitude is parsed as unsigned, so a second sign is refused, and r.ptr must reach the
    // end, so a trailing blank gives the default as well.
    if (r.ec != std::errc() || r.ptr != last) return def;
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    // Hexadecimal texts may spell the bit pattern of a negative number ("$FFFFFFFF").
    if (base == 16 && !negative && mag <= 0xFFFFFFFFull) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(mag));
    }
    if (mag > limit) return def;
    // Negated in 64 bits, since a magnitude of 2147483648 does not fit an int32 before it gets its
    // sign.
    return negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(mag))
                    : static_cast<std::int32_t>(mag);
}

double StrToFloatDef(std::string_view text, double def) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // A copy is needed because a comma is changed to '.' in place, the only point from_chars
    // knows.
    std::string s(text);
    std::size_t start = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) start = 1;
    // Only a plain decimal number with an optional exponent; from_chars would also take
    // "inf", "nan" and hexadecimal forms.
    bool digits = false;
    bool point = false;
    std::size_t i = start;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i])) {
            digits = true;
        } else if ((s[i] == ',' || s[i] == '.') && !point) {
            point = true;
            s[i] = '.';
        } else {
            break;
        }
    }
    if (!digits) return def;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        // An exponent letter must have digits behind it. Otherwise from_chars would stop before
        // the letter and take "5e" as 5 with a rest.
        if (k >= s.size() || !IsDigit(s[k])) return def;
        while (k < s.size() && IsDigit(s[k])) ++k;
        i = k;
    }
    // Anything the scan did not consume, such as the second point in "1.2.3", rejects the whole
    // text.
    if (i != s.size()) return def;
    // from_chars takes no leading '+'.
    const std::size_t from = s[0] == '+' ? 1 : 0;
    double v = 0;
    auto r = std::from_chars(s.data() + from, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return def;
    return v;
}

std::int64_t RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    // 2^63 is one above the largest int64, and casting a double outside the range is undefined.
    // The lowest int64 is exactly -2^63, so that value still passes to the cast.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

double RoundTo(double value, int digit) {
    if (!std::isfinite(value)) return value;
    // Keeps the power of ten below finite and above zero.
    digit = std::clamp(digit, -300, 300);
    if (digit == 0) return std::nearbyint(value);
    const double scale = std::pow(10.0, std::abs(digit));
    if (digit < 0) {
        // Negative digits multiply by 10^3 rather than divide by 0.001, which no double holds
        // exactly. An overflow to infinity also fails the next test and returns the value
        // unchanged.
        const double scaled = value * scale;
        // Beyond 2^52 the value has no digits left at that place.
        if (!(std::fabs(scaled) < 4503599627370496.0)) return value;
        return std::nearbyint(scaled) / scale;
    }
    // 250 to hundreds is 2.5, which goes to the even 2 and gives 200.
    return std::nearbyint(value / scale) * scale;
}

}  // namespace vx
