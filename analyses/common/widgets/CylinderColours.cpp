/*
 * Looks up a cylinder's colour in the shared table and picks a text colour that contrasts with a
 * background.
 */
#include "analyses/common/widgets/CylinderColours.h"

#include "toolkit/GuiHelpers.h"

namespace vx {

TColor CylinderColour(int cylinder) {
    const int n = static_cast<int>(kCylinderColours.size());
    // The second modulo keeps the index non-negative: cylinder 0 gives -1, then 11.
    const int i = ((cylinder - 1) % n + n) % n;
    return kCylinderColours[static_cast<std::size_t>(i)];
}

QColor CylinderQColor(int cylinder) {
    const TColor c = CylinderColour(cylinder);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor TextColourOn(TColor background) {
    return ColorBrightness(background) > 128 ? clBlack : clWhite;
}

}  // namespace vx
