// The legend panels of the efficacy window's charts.
#include "analyses/efficacy/CyfLegendPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include "toolkit/QtBridge.h"

namespace vx {

void PaintLegendPanel(QWidget* panel, QWidget* box, TColor colour, TColor text) {
    // The check box's mark keeps its own colour: in the text colour a white mark on the
    // white indicator of a dark panel could not be seen.
    for (QWidget* w : {panel, box}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, ToQColor(colour));
        p.setColor(QPalette::Button, ToQColor(colour));
        p.setColor(QPalette::WindowText, ToQColor(text));
        p.setColor(QPalette::ButtonText, ToQColor(text));
        w->setPalette(p);
    }
}

bool LegendPanelMouse(QEvent* event, int panel, const TLegendPanelActions& a) {
    // Only these three kinds are mouse events.
    const auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse()->button() == Qt::LeftButton && a.ToTop) a.ToTop(panel);
            return false;
        case QEvent::MouseButtonDblClick:
            if (mouse()->button() == Qt::LeftButton && a.Bold) a.Bold(panel);
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse()->button() != Qt::RightButton) return false;
            if (a.Popup) a.Popup(panel, mouse()->globalPosition().toPoint());
            return true;
        default:
            return false;
    }
}

}  // namespace vx
