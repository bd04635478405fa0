/*
 * Draws the digits 1 and 2 from bit patterns, registers them as named pictures when first needed
 * and returns them recoloured.
 */
#include "analyses/common/widgets/MarkerSymbols.h"

#include <string>

#include "toolkit/Pictures.h"

namespace vx {

namespace {

// 5 x 7 digits, one row per byte, bit 4 the left column.
constexpr std::uint8_t kDigits[2][7] = {
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
};

std::string SymbolName(int number) {
    return "MARKER_SYMBOL_" + std::to_string(number);
}

}  // namespace

void RegisterMarkerSymbols() {
    for (int n = 1; n <= 2; ++n) {
        // A picture already registered under the name is kept, which makes repeated calls
        // harmless.
        if (FindPicture(SymbolName(n)) != nullptr) continue;
        // The 5 x 7 digit sits one pixel in, which leaves a white border on all four sides.
        TBitmap b(7, 9, clWhite);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if ((kDigits[n - 1][row] >> (4 - col)) & 1) b.SetPixel(col + 1, row + 1, clBlack);
        RegisterPicture(SymbolName(n), std::move(b));
    }
}

TBitmap RecolouredMarkerSymbol(int number, TColor onRed, TColor onOther) {
    RegisterMarkerSymbols();
    const TNamedPicture* pic = FindPicture(SymbolName(number == 2 ? 2 : 1));
    if (pic == nullptr) return {};
    TBitmap b = pic->Picture;
    // For the pictures drawn above, the white ground takes onRed and the black digit takes
    // onOther.
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, GetRValue(b.Pixel(x, y)) != 0 ? onRed : onOther);
    return b;
}

}  // namespace vx
