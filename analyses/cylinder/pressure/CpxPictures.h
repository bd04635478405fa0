// The pictures of the cylinder-pressure window, drawn here: the stroke pictures of the
// gas-quantity and phase tabs (174..177 of the main image list: a piston moving down or
// up, a turn of the crank) and the phase boxes' numbers (the shared marker symbols).
#pragma once

#include <QPixmap>

#include "toolkit/Bitmap.h"

namespace vx {

// The stroke picture 174..177 (16 x 16); an empty pixmap for other indices.
QPixmap CpxStrokePixmap(int index);
// The number picture of box 1 or 2 recoloured: its set pixels in colour, the others in
// ContrastGrey(colour, 128, 192, 192).
TBitmap CpxMarkerSymbol(int number, TColor colour);

}  // namespace vx
