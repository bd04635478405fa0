// Number texts of axis labels: a picture format such as "#,##0.###" ("0" a digit always
// written, "#" a digit written when significant, "," grouping of thousands, "." the
// decimal point). Text before and after the picture is copied. Rounding is half away from
// zero on the exact binary value, as all user-visible number texts of the program.
#pragma once

#include <string>
#include <string_view>

namespace vx {

inline constexpr std::string_view kDefaultAxisValuesFormat = "#,##0.###";
inline constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

std::string FormatFloatPicture(std::string_view picture, double value, char decimalSeparator = ',',
                               std::string_view thousandsSeparator = kNoBreakSpace);

}  // namespace vx
