#include "toolkit/WaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace vx {

namespace {
int depth = 0;  // GUI thread only
}

TWaitCursor::TWaitCursor() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // Pending messages first, once for the outermost wait only: an inner one may run while
    // its caller shows a temporary view that must not be painted.
    if (depth == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ++depth;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    set_ = true;
}

TWaitCursor::~TWaitCursor() {
    if (!set_) return;
    --depth;
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace vx
