// The channel toolbar tbCh and the active-channel indicator imChCurrent: vertical zoom,
// zero shift, axis moves and the look of the active channel's axis, with Ctrl applying a
// zoom or shift to every visible axis. The rules are in OscPanelRules.h; this strip reads
// the active axis tool through a hook and carries out what they say.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "oscilloscope/panel/OscPanelRules.h"
#include "toolkit/Color.h"

class QToolButton;

namespace vx {

class TAxisControlToolEx;

class TChannelIndicator final : public QWidget {
    Q_OBJECT
public:
    explicit TChannelIndicator(QWidget* parent = nullptr);
    TColor Base = clBtnFace;
    TColor Text = 0x808080;
    TColor FrameColor = 0x808080;
    std::string Number;
    std::function<void(TMouseButton, QPoint)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

struct TOscChannelToolbarHooks {
    // The active slot's axis tool (nullptr before the tools exist).
    std::function<TAxisControlToolEx*()> ActiveAxis;
    // Every slot's axis tool, slot order.
    std::function<std::vector<TAxisControlToolEx*>()> AllAxes;
    // The Ctrl key at the moment of a click.
    std::function<bool()> CtrlDown;
};

class TOscChannelToolbar final : public QWidget {
    Q_OBJECT
public:
    explicit TOscChannelToolbar(TOscChannelToolbarHooks hooks, QWidget* parent = nullptr);

    std::array<QToolButton*, pcButtons> Buttons{};
    TChannelIndicator* imChCurrent = nullptr;

    // The look buttons follow the active axis's grid, labels, boxes and side.
    void UpdateChannelToolbar();
    // Colour and number of the active slot.
    void DrawCurrentChannelIndicator();
    // A toolbar button by its Tag.
    void PanelChClick(int tag);
    // The right button on the indicator opens the active axis's popup menu there.
    void ChCurrentClick(TMouseButton button, QPoint at);
    // Hints with the axis tools' shortcuts.
    void UpdateHints();

private:
    TOscChannelToolbarHooks hooks_;
    bool updating_ = false;
};

// The axis tool shortcut that does the same as a toolbar button (its index in the tool's
// key table); -1 for none.
int ChannelToolbarShortCutIndex(int tag);

}  // namespace vx
