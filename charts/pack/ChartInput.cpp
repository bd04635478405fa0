// The chart's input handed to its tools: mouse, wheel, enter and leave as mouse events of
// the tool list, keys as shortcut words, and the hint taken from the tool under the
// cursor.
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "charts/pack/Chart.h"
#include "toolkit/Hints.h"

namespace vx {

namespace {

TShiftState MouseShift(const QMouseEvent* e, bool doubleClick) {
    return ShiftStateOf(static_cast<int>(e->modifiers()), static_cast<int>(e->buttons()),
                        doubleClick);
}

}  // namespace

TPoint TChart::CursorPos() const {
    const QPoint p = mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

void TChart::ToolsEventAtCursor(TToolMouseEventKind kind) {
    if (!tools_) return;
    const TPoint p = CursorPos();
    tools_->MouseEvent(kind, mbLeft, KeyboardShiftState(), p.X, p.Y, 0);
}

void TChart::ToolsMouseMove(TShiftState shift, int x, int y) {
    if (tools_) tools_->MouseEvent(tmeMove, mbLeft, shift, x, y, 0);
    std::string text = designHint_;
    if (tools_) tools_->GetHint(x, y, text);
    // A hint shown for another tool goes away, so the hint window follows the cursor.
    if (ShowHint && ControlHint(*this) != text) CancelHint();
    SetControlHint(*this, text);
}

void TChart::mousePressEvent(QMouseEvent* e) {
    const TMouseButton button = MouseButtonOf(e->button());
    if (button == mbLeft) clickArmed_ = true;
    if (tools_ && button != mbNoButton) {
        const QPoint p = e->position().toPoint();
        tools_->MouseEvent(tmeDown, button, MouseShift(e, false), p.x(), p.y(), 0);
    }
}

// The second press of a double click: the double click first, then the press marked as
// double; its release makes no click.
void TChart::mouseDoubleClickEvent(QMouseEvent* e) {
    const TMouseButton button = MouseButtonOf(e->button());
    if (button == mbLeft) {
        clickArmed_ = false;
        ToolsEventAtCursor(tmeDblClick);
    }
    if (tools_ && button != mbNoButton) {
        const QPoint p = e->position().toPoint();
        tools_->MouseEvent(tmeDown, button, MouseShift(e, true), p.x(), p.y(), 0);
    }
}

// A left release over the chart after a plain press is a click, reported before the
// release itself.
void TChart::mouseReleaseEvent(QMouseEvent* e) {
    const TMouseButton button = MouseButtonOf(e->button());
    const QPoint p = e->position().toPoint();
    if (button == mbLeft) {
        const bool click = clickArmed_ && rect().contains(p);
        clickArmed_ = false;
        if (click) ToolsEventAtCursor(tmeClick);
    }
    if (tools_ && button != mbNoButton)
        tools_->MouseEvent(tmeUp, button, MouseShift(e, false), p.x(), p.y(), 0);
}

void TChart::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    ToolsMouseMove(MouseShift(e, false), p.x(), p.y());
}

void TChart::wheelEvent(QWheelEvent* e) {
    // 120 a notch; sideways scrolling is no wheel message of the system.
    const int delta = e->angleDelta().y();
    if (tools_ && delta != 0) {
        const QPoint g = e->globalPosition().toPoint();
        const TShiftState shift =
            ShiftStateOf(static_cast<int>(e->modifiers()), static_cast<int>(e->buttons()), false);
        tools_->MouseEvent(tmeWheel, mbMiddle, shift, g.x(), g.y(), delta);
    }
    e->accept();
}

void TChart::enterEvent(QEnterEvent*) {
    ToolsEventAtCursor(tmeEnter);
}

void TChart::leaveEvent(QEvent*) {
    ToolsEventAtCursor(tmeLeave);
}

void TChart::keyPressEvent(QKeyEvent* e) {
    if (tools_ && tools_->TakesKeys()) {
        const TShortCut key = ShortCutOfKey(e->key(), static_cast<int>(e->modifiers()));
        if ((key & 0xFF) != 0) tools_->ShortCut(key);
    }
    QWidget::keyPressEvent(e);
}

}  // namespace vx
