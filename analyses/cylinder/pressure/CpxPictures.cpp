#include "analyses/cylinder/pressure/CpxPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <string>

#include "toolkit/GuiHelpers.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// 5 x 7 digits, one row per byte, bit 4 the left column.
constexpr std::uint8_t kDigits[2][7] = {
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
};

std::string SymbolName(int number) { return "MARKER_SYMBOL_" + std::to_string(number); }

}  // namespace

QPixmap CpxStrokePixmap(int index) {
    if (index < 174 || index > 177) return {};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    const bool down = index % 2 == 0;  // intake and power: the piston goes down
    if (index < 176) {
        // A cylinder with its piston and the direction of travel.
        p.drawLine(3, 1, 3, 15);
        p.drawLine(12, 1, 12, 15);
        const int y = down ? 10 : 4;
        p.fillRect(4, y, 8, 3, Qt::darkGray);
        QPainterPath arrow;
        if (down) {
            arrow.moveTo(8, 2);
            arrow.lineTo(8, 8);
            arrow.moveTo(6, 6);
            arrow.lineTo(8, 8);
            arrow.lineTo(10, 6);
        } else {
            arrow.moveTo(8, 14);
            arrow.lineTo(8, 8);
            arrow.moveTo(6, 10);
            arrow.lineTo(8, 8);
            arrow.lineTo(10, 10);
        }
        p.drawPath(arrow);
    } else {
        // Half a turn of the crank, down or up the circle.
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(8, down ? 13 : 3), 2, 2);
    }
    return pm;
}

void RegisterCpxMarkerSymbols() {
    for (int n = 1; n <= 2; ++n) {
        if (FindPicture(SymbolName(n)) != nullptr) continue;
        TBitmap b(7, 9, clWhite);
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if ((kDigits[n - 1][row] >> (4 - col)) & 1) b.SetPixel(col + 1, row + 1, clBlack);
        RegisterPicture(SymbolName(n), std::move(b));
    }
}

TBitmap CpxMarkerSymbol(int number, TColor colour) {
    RegisterCpxMarkerSymbols();
    const TNamedPicture* pic = FindPicture(SymbolName(number == 2 ? 2 : 1));
    if (pic == nullptr) return {};
    TBitmap b = pic->Picture;
    const TColor back = ContrastGrey(colour, 128, 192, 192);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetPixel(x, y, b.Pixel(x, y) == clBlack ? colour : back);
    return b;
}

}  // namespace vx
