/*
 * Hides and shows the widgets that follow a narrow button in a box layout, remembering which ones
 * it hid.
 */
#include "oscilloscope/panel/OscControlPanel.h"

#include <QBoxLayout>
#include <QToolButton>

namespace vx {

bool ShowMarkerBoxOnHotSpot(bool collapsed, bool markerPosBoxOption) {
    return collapsed && markerPosBoxOption;
}

TOscControlPanel::TOscControlPanel(QBoxLayout& body, int index, QWidget* parent)
    : QObject(parent), body_(body) {
    hotSpot_ = new QToolButton(parent);
    hotSpot_->setObjectName("spControl");
    hotSpot_->setAutoRaise(true);
    hotSpot_->setFocusPolicy(Qt::NoFocus);
    hotSpot_->setFixedWidth(10);
    hotSpot_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    body_.insertWidget(index, hotSpot_);
    connect(hotSpot_, &QToolButton::clicked, this, [this] { Toggle(); });
    UpdateHotSpot();
}

void TOscControlPanel::SetCollapsed(bool collapsed, bool notify) {
    // Without this test a second collapse would clear the list, find nothing visible to hide, and
    // leave nothing to restore.
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    if (collapsed) {
        hidden_.clear();
        const int from = body_.indexOf(hotSpot_) + 1;
        for (int i = from; i < body_.count(); ++i) {
            QWidget* w = body_.itemAt(i)->widget();
            // Spacers have no widget, and widgets already hidden are left out so that restoring
            // does not reveal them.
            if (w == nullptr || w->isHidden()) continue;
            hidden_.emplace_back(w);
            w->hide();
        }
    } else {
        // The pointers turn null when a widget is deleted during the collapse, so such entries are
        // skipped.
        for (const QPointer<QWidget>& w : hidden_)
            if (w) w->show();
        hidden_.clear();
    }
    UpdateHotSpot();
    if (notify && OnHotSpotChange) OnHotSpotChange(collapsed_);
}

void TOscControlPanel::UpdateHotSpot() {
    // The arrow points the way the panel goes on a click.
    hotSpot_->setText(collapsed_ ? "‹" : "›");
}

}  // namespace vx
