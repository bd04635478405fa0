// The 29 shortcuts of the scroll control bars: program-wide variables (the settings may
// change them) and one table of pointers in the order the key handler tests them. The
// table is registered with the tool list of every chart a bar is bound to.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/GuiHelpers.h"

namespace vx {

inline constexpr std::uint8_t kBarShortCutCount = 29;

// The variables, in table order: Ctrl+Enter; zoom out (Ctrl+Num-, Ctrl+-); default length
// (Ctrl+Num/, Ctrl+\); zoom in (Ctrl+Num+, Ctrl+=); zoom back (Backspace); line and page
// scrolls (Left, PgUp, Right, PgDn); data start and end (Ctrl+PgUp, Ctrl+PgDn); frames
// (Ctrl+Home, Home, End, Ctrl+End); the popup menu (Ctrl+M); popup commands (Ctrl+Shift+H,
// W, C, X, T, R, B, E, S, P).
std::array<TShortCut, kBarShortCutCount>& BarShortCuts();
// Pointers to the variables above, for the tool lists' registries.
const TShortCut* const* BarShortCutRefs();

}  // namespace vx
