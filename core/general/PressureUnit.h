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

// The dimension names a quantity other than pressure that the tester's sensors measure:
// volts (a probe, the secondary-voltage sensor, a channel read without a sensor) or amperes
// (current clamps), with or without a prefix written into the text, in any letter case and
// blanks around ignored. A channel read through such a sensor holds no pressure trace.
bool NamesOtherQuantity(std::string_view dimension);

}  // namespace vx
