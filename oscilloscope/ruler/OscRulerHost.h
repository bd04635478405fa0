// What the ruler needs of the window it sits on: the chart and its scroll bar, the
// channels' axes and series, the signal state, the controls and the unit's options as
// values, the recorder's unpack, the broadcast and an error box. The window implements it.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace vx {

class TAxisControlToolEx;
class TChart;
class TFastLineSeries;
class TScrollBarModel;
struct TOscControls;
struct TOscOptions;
struct TOscState;

class TOscRulerHost {
public:
    virtual ~TOscRulerHost() = default;

    // The widget the ruler's object and dialogs belong to.
    virtual QWidget& Owner() = 0;
    virtual TChart& Chart() = 0;
    virtual TScrollBarModel& Bar() = 0;
    // Channels 0..7, kSyncChannel and the reference; nullptr outside.
    virtual TAxisControlToolEx* ChannelAxis(int index) = 0;
    virtual TFastLineSeries* ChannelSeries(int index) = 0;
    virtual TOscState& State() = 0;
    virtual const TOscControls& Controls() = 0;
    virtual const TOscOptions& Options() = 0;
    // A recorder signal's view unpacked anew for the bar's view.
    virtual void UnpackToSeries(bool redraw) = 0;
    virtual void Broadcast(std::uint8_t code) = 0;
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
};

}  // namespace vx
