#include "toolkit/WaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vx {

TWaitCursor::TWaitCursor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Pending input first, so that the press that started the export is done with.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    set_ = true;
}

TWaitCursor::~TWaitCursor() {
    if (set_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace vx
