// The pictures of the cylinder-pressure window, drawn here: the stroke pictures of the
// gas-quantity and phase tabs (174..177 of the main image list: a piston moving down or
// up, a turn of the crank) and the phase boxes' numbers "MARKER_SYMBOL_1" and "_2".
#pragma once

#include <QPixmap>

#include "toolkit/Bitmap.h"

namespace vx {

// The stroke picture 174..177 (16 x 16); an empty pixmap for other indices.
QPixmap CpxStrokePixmap(int index);
// Registers "MARKER_SYMBOL_1" and "MARKER_SYMBOL_2" unless they are there already.
void RegisterCpxMarkerSymbols();
// The number picture of box 1 or 2 recoloured: its set pixels in colour, the others in
// ContrastGrey(colour, 128, 192, 192).
TBitmap CpxMarkerSymbol(int number, TColor colour);

}  // namespace vx
