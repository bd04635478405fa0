// Float texts of ini files, in the form the settings files have always had:
// the general format with 15 significant digits and a decimal comma
// (0.25 -> "0,25", 1e-5 -> "1E-5", 1.5e17 -> "1,5E17").
#pragma once

#include <string>
#include <string_view>

namespace vx {

// Shortest text of v rounded to 15 significant digits (halves away from zero); the
// largest doubles, which would round past the range of doubles, are cut to 15 digits so
// that every finite value reads back.
// Exponent form when the decimal exponent is >= 15 or < -4, as "E17" / "E-5".
// NaN and infinities give "NAN", "INF", "-INF".
std::string IniFloatToStr(double v);

// Reads a float written with ',' or '.' as the decimal separator, optional sign,
// optional exponent ("E5", "e-5"); blanks around the number are allowed. Any other
// text sets ok to false and returns 0. "NAN", "INF", "-INF" read back as written.
double IniStrToFloat(std::string_view text, bool& ok);

}  // namespace vx
