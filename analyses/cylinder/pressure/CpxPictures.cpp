#include "analyses/cylinder/pressure/CpxPictures.h"

#include <QPainter>
#include <QPainterPath>

#include "analyses/common/widgets/MarkerSymbols.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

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

TBitmap CpxMarkerSymbol(int number, TColor colour) {
    // The digit (black) in the colour, the ground in a grey that stands apart from it.
    return RecolouredMarkerSymbol(number, ContrastGrey(colour, 128, 192, 192), colour);
}

}  // namespace vx
