// The collapsible control panel spControl of the oscilloscope window: a narrow hot spot
// between the chart and the widgets at its right (channel tabs, marker group, side panel).
// A click on the hot spot or F8 hides those widgets so the chart takes the whole width, and
// shows them again. Widgets added at the right later are covered too.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QBoxLayout;
class QToolButton;
class QWidget;

namespace vx {

// The marker-position box is shown when the panel has just collapsed and the option asks
// for it; restoring the panel leaves the box as it is.
bool ShowMarkerBoxOnHotSpot(bool collapsed, bool markerPosBoxOption);

class TOscControlPanel final : public QObject {
    Q_OBJECT
public:
    // The hot spot goes into body at index; the panel is every widget after it.
    TOscControlPanel(QBoxLayout& body, int index, QWidget* parent);

    QToolButton* HotSpot() const { return hotSpot_; }
    bool Collapsed() const { return collapsed_; }
    // Collapses or restores; OnHotSpotChange follows a change when notify is set.
    void SetCollapsed(bool collapsed, bool notify = true);
    void Toggle() { SetCollapsed(!collapsed_); }
    std::function<void(bool collapsed)> OnHotSpotChange;

private:
    void UpdateHotSpot();

    QBoxLayout& body_;
    QToolButton* hotSpot_ = nullptr;
    bool collapsed_ = false;
    // The widgets the collapse hid (and only those come back).
    std::vector<QPointer<QWidget>> hidden_;
};

}  // namespace vx
