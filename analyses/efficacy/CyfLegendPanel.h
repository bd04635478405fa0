// The legend panels of the efficacy window's charts (the acceleration chart's strip and the
// ring-gear tab's panels): a panel in its series' colour holding its check box, and what
// the mouse does on it.
#pragma once

#include <functional>

#include "toolkit/Color.h"

class QEvent;
class QPoint;
class QWidget;

namespace vx {

// The panel and its check box in the series' colour, their texts in the text colour; the
// check box's mark stays dark on its white indicator.
void PaintLegendPanel(QWidget* panel, QWidget* box, TColor colour, TColor text);

// What the mouse does on a panel, by the panel's number.
struct TLegendPanelActions {
    std::function<void(int panel)> ToTop;  // left button down: the series to the top
    std::function<void(int panel)> Bold;   // left double click: the series bold
    std::function<void(int panel, const QPoint& global)> Popup;  // right button up: the axis popup
};

// A panel's event: true when the legend took it (the double click and the popup; the
// button down goes on to the panel too).
bool LegendPanelMouse(QEvent* event, int panel, const TLegendPanelActions& a);

}  // namespace vx
