// The number pictures "MARKER_SYMBOL_1" and "MARKER_SYMBOL_2" of the windows' marker boxes:
// drawn here (a black digit on white, 7 x 9) and registered under the program's resource
// names; each window recolours them after its own rule.
#pragma once

#include "toolkit/Bitmap.h"

namespace vx {

// Registers both pictures unless they are there already.
void RegisterMarkerSymbols();
// The picture of marker 1 or 2 (any other number: 1) recoloured: pixels with a non-zero red
// component take onRed, the others onOther.
TBitmap RecolouredMarkerSymbol(int number, TColor onRed, TColor onOther);

}  // namespace vx
