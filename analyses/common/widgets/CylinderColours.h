// The colours of the cylinders, shared by the secondary-ignition chart, the comparison
// views and the efficacy charts, so one cylinder has one colour in every window.
#pragma once

#include <QColor>
#include <array>

#include "toolkit/Color.h"

namespace vx {

inline constexpr std::array<TColor, 12> kCylinderColours = {
    0x0000FF, 0xFF0000, 0x008000, 0x000080, 0x803030, 0x808000,
    0x8000FF, 0xFF0080, 0x00C000, 0x0080FF, 0xFF8000, 0x00C0C0,
};

// The colour of cylinder number 1..12; numbers outside wrap round the twelve.
TColor CylinderColour(int cylinder);
QColor CylinderQColor(int cylinder);
// Black text on a colour brighter than 128 (the mean of its components), else white.
TColor TextColourOn(TColor background);

}  // namespace vx
