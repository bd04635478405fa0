// The crank-sensor wheel pattern as the user types it: "60-2", "36-2-2-2", "60-2+20".
// The parsed form holds N (tooth positions per turn), -m for every gap of m missing teeth,
// and optionally a last k, the tooth at top dead centre of cylinder 1. Every number after
// the first is below N.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vx {

// True when the text is a valid pattern (the empty text is valid and gives an empty
// pattern). With out given, it receives the pattern, or is cleared when the text is
// invalid. A sign as the last character is ignored ("60-2-" is [60, -2]).
bool ParseCps(std::string_view text, std::vector<std::int32_t>* out);

}  // namespace vx
