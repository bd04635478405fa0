// What pressure unit a sensor's dimension text names. A pressure trace is read in bar;
// a sensor that names kilopascals is rescaled by 100. A dimension naming neither leaves
// the choice to the caller's rule on the values.
#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

enum class TPressureUnit : std::uint8_t { Unnamed, Bar, Kilopascal };

// "бар"/"bar" and "кПа"/"kPa" in any letter case, blanks around ignored; anything else
// (other units, "мбар", an empty text) names none.
TPressureUnit PressureUnitOf(std::string_view dimension);

}  // namespace vx
