// Windows face names and the installed fonts that stand in for them, and the
// Symbol font's character set mapped to Unicode.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// The installed family for a Windows face name: Arial -> "Liberation Sans", Tahoma and
// MS Sans Serif -> "DejaVu Sans", Symbol -> "DejaVu Sans" (after SymbolToUnicode), Courier New
// -> "Liberation Mono", Times New Roman -> "Liberation Serif"; other names are kept (the font
// system then finds its best match).
std::string MapFontName(std::string_view faceName);

bool IsSymbolFont(std::string_view faceName);

// Text written in the Symbol font's character set as Unicode: 'D' -> Δ, 'm' -> μ, 'W' -> Ω,
// 'p' -> π, 'w' -> ω, ... Input is UTF-8; every character below U+0100 counts as the Symbol
// byte of that value (so "°" U+00B0 stays °, 0xB1 is ±); others pass unchanged.
std::string SymbolToUnicode(std::string_view text);

}  // namespace vx
