// What the channel tabs, the axis alignment and the reference picture need of the window:
// the window as the parent of what they build, the chart with its scroll bar, the
// channels' axes and series, the trigger button, the signal state and the controls as
// values, the header rebuilt from the controls and the synchronisation autotune. The
// window implements it.
#pragma once

#include <array>

#include "oscilloscope/signal/OscState.h"

class QToolButton;
class QWidget;

namespace vx {

class TAxisControlToolEx;
class TChart;
class TChartScrollControlBar;
class TFastLineSeries;
struct TOscControls;
struct TOscState;

class TOscPanelWindow {
public:
    virtual ~TOscPanelWindow() = default;

    virtual QWidget& Owner() = 0;
    virtual bool Visible() const = 0;
    virtual TChart& Chart() = 0;
    virtual TChartScrollControlBar& Bar() = 0;
    // Channels 1..8 (0..7), the synchronisation channel (8) and the reference (9);
    // nullptr outside.
    virtual TAxisControlToolEx* ChannelAxis(int index) = 0;
    virtual TFastLineSeries* ChannelSeries(int index) = 0;
    virtual const std::array<TAxisControlToolEx*, kOscChannels>& AxisTools() = 0;
    virtual QToolButton& TriggerButton() = 0;
    virtual TOscState& State() = 0;
    virtual TOscControls& Controls() = 0;
    // The header rebuilt from the controls (a running registration takes it).
    virtual void ChangeControlPrm() = 0;
    virtual void AutoTuneLfc() = 0;
};

}  // namespace vx
