/*
 * Lets the combo box paint itself, then draws a frame in the chosen colour over its outer edge.
 */
#include "toolkit/FramedComboBox.h"

#include <QPainter>

namespace vx {

TFramedComboBox::TFramedComboBox(QWidget* parent) : QComboBox(parent) {}

void TFramedComboBox::SetFrameColor(TColor color) {
    if (color == frameColor_) return;
    frameColor_ = color;
    update();
}

void TFramedComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    const TColor rgb = ColorToRGB(frameColor_);
    QPainter p(this);
    p.setPen(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    p.setBrush(Qt::NoBrush);
    // An outline drawn with this pen reaches one pixel beyond the rectangle's size, so it is
    // shrunk by one.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vx
