// Number and text formatting for user-visible texts.
//
// Format() follows Windows' formatting conventions rather than printf:
//   %[-][width][.prec]type, type case-insensitive:
//   d  signed decimal; prec = minimum digit count, zero-padded ("%0.2d" of 5 is "05")
//   u  unsigned decimal (a negative 32-bit argument reads as its 32-bit pattern)
//   x  upper-case hexadecimal, prec = minimum digit count ("%.8X", "%.2x")
//   s  text; prec = maximum character count
//   f  fixed, prec decimals (default 2)
//   n  as f with thousands grouped by a no-break space
//   e  "d,ddddE+ddd", prec = total significant digits (default 15), exponent >= 3 digits
//   g  general: prec significant digits (default 15), trailing zeros dropped, exponent
//      form ("1,5E20", "1E-5") when the decimal exponent is < -4 or >= prec
//   %% a percent sign
// Width pads with blanks on the left, or on the right with '-'; width and precision count
// characters (UTF-8 code points), not bytes. There is no '0' flag: in "%0.2d" the 0 is
// the width.
//
// Floats are rounded half away from zero on the exact binary value of the double: 3.25 is
// exact, so "%.1f" gives "3,3" (printf gives "3.2"); 2.675 is stored as 2.67499999..., so
// "%.2f" gives "2,67". A result that rounds to zero carries no minus sign. NaN and the
// infinities are written "NAN", "INF" and "-INF".
//
// The decimal separator is ',' unless another is passed.
//
// Mismatches never throw: a conversion without a type letter or with an unknown one is
// copied as it stands; a missing argument writes nothing; an integer given to a float
// conversion is converted to double; any other mismatch writes the argument in its natural
// form (integers in decimal, floats as FloatToStr, texts as they are).
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace vx {

class FormatArg {
public:
    enum class Kind : std::uint8_t { Int, UInt, Float, Str, Char };

    template <std::integral T>
    FormatArg(T v) {  // NOLINT(google-explicit-constructor)
        if constexpr (std::is_same_v<T, char>) {
            kind_ = Kind::Char;
            ch_ = v;
        } else if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = v;
            wide_ = sizeof(T) > 4;
        } else {
            kind_ = Kind::UInt;
            u_ = v;
            wide_ = sizeof(T) > 4;
        }
    }
    FormatArg(double v) : kind_(Kind::Float), f_(v) {}              // NOLINT
    FormatArg(const char* s) : kind_(Kind::Str), s_(s ? s : "") {}  // NOLINT
    FormatArg(std::string_view s) : kind_(Kind::Str), s_(s) {}      // NOLINT
    FormatArg(const std::string& s) : kind_(Kind::Str), s_(s) {}    // NOLINT

    Kind kind() const { return kind_; }
    // True for 64-bit integers: %u and %x of a negative value use 64 bits instead of 32.
    bool wide() const { return wide_; }
    std::int64_t asInt() const { return i_; }
    std::uint64_t asUInt() const { return u_; }
    double asFloat() const { return f_; }
    std::string_view asStr() const { return s_; }
    char asChar() const { return ch_; }

private:
    Kind kind_;
    bool wide_ = false;
    char ch_ = 0;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double f_ = 0;
    std::string_view s_;
};

std::string Format(std::string_view fmt, std::initializer_list<FormatArg> args,
                   char decimalSeparator = ',');

// The general form with 15 significant digits: 0.25 -> "0,25", 1e-5 -> "1E-5",
// 1.5e20 -> "1,5E20", 1e15 -> "1E15".
std::string FloatToStr(double value, char decimalSeparator = ',');

std::string IntToStr(std::int64_t value);

// Upper-case hexadecimal of the value's own width (a negative int32 gives 8 digits),
// zero-padded to at least `digits` digits.
std::string IntToHexU64(std::uint64_t value, int digits);
template <std::integral T>
std::string IntToHex(T value, int digits) {
    return IntToHexU64(static_cast<std::make_unsigned_t<T>>(value), digits);
}

// Leading blanks, an optional sign, then decimal digits, or hexadecimal after "$" or "0x";
// nothing may follow. Anything else, or a value outside int32, gives the default.
std::int32_t StrToIntDef(std::string_view text, std::int32_t def);

// Blanks around the number allowed; optional sign; ',' or '.' as the decimal separator;
// optional exponent. Anything else (including out-of-range values) gives the default.
double StrToFloatDef(std::string_view text, double def);

// Halves to even (std::nearbyint in the default mode). NaN gives 0; values beyond the
// int64 range saturate.
std::int64_t RoundHalfEven(double value);

// The value rounded, halves to even, to a multiple of 10^digit: RoundTo(x, -3) rounds to
// thousandths, RoundTo(x, 2) to hundreds.
double RoundTo(double value, int digit);

}  // namespace vx
