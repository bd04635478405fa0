#include "toolkit/Hints.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

#include "toolkit/QtBridge.h"

namespace vx {

std::string ControlHint(const QWidget& control) {
    return control.toolTip().toStdString();
}

void SetControlHint(QWidget& control, std::string_view text) {
    const QString t = ToQString(text);
    if (control.toolTip() != t) control.setToolTip(t);
}

void CancelHint() {
    QToolTip::hideText();
    // Qt lets the hint window linger a moment; a cancelled hint is gone at once.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible()) w->hide();
    }
}

bool HintShown() {
    return QToolTip::isVisible();
}

}  // namespace vx
