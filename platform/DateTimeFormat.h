// Date-time texts for axis labels and lengths: the subset of format letters the charts
// use. The value is a day count whose day 0 is 30 December 1899 (the fraction is the time
// of day), rounded to the millisecond before it is split.
//   dd   day of the month, two digits      hh  hours, two digits
//   nn   minutes, two digits               ss  seconds, two digits
//   zzz  milliseconds, three digits        /   the date separator
// Any other character is copied. Negative values are taken by magnitude (callers write the
// sign themselves); values that are not numbers or of 1e11 days or more give an empty text.
#pragma once

#include <string>
#include <string_view>

namespace vx {

std::string FormatDateTime(std::string_view format, double dateTime, char dateSeparator = '/');

}  // namespace vx
