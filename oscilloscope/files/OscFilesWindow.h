// What the file commands, the reader, the writer and the import need of the window: the
// signal state and the controls as values, the unit's options, the chart, its scroll bar
// and the channels' axes, the steps that bring the widgets in line with a file's parts,
// the registration's clearing and run time, and the broadcast. The window implements it.
#pragma once

#include <cstdint>

class QWidget;

namespace vx {

class TAxisControlToolEx;
class TChart;
class TChartScrollControlBar;
struct TOscControls;
struct TOscOptions;
struct TOscState;

class TOscFilesWindow {
public:
    virtual ~TOscFilesWindow() = default;

    // The window: the owner of the progress box and of file buttons without a tool bar.
    virtual QWidget& Owner() = 0;
    virtual TOscState& State() = 0;
    virtual TOscControls& Controls() = 0;
    virtual const TOscOptions& Options() = 0;
    virtual TChart& Chart() = 0;
    virtual TChartScrollControlBar& Bar() = 0;
    // Channels 0..7, kSyncChannel and the reference; nullptr outside.
    virtual TAxisControlToolEx* ChannelAxis(int index) = 0;

    // A file's or an import's rate on the rate knob, every rate open to it.
    virtual void ShowFileRate(double rate) = 0;
    virtual void ChangeMetMode(TSignalMode mode) = 0;
    virtual void ChangeControlPrm() = 0;
    // The channel widgets brought in line with Controls (no broadcast, no restart).
    virtual void ControlsToWidgets() = 0;
    virtual void UpdateChannelOnOff(bool broadcast) = 0;
    virtual void UnpackToSeries(bool redraw) = 0;
    // The bar's current frame shown.
    virtual void ChangeFrame() = 0;

    // The registration's data cleared, its run time shown, the channels' hints renewed.
    virtual void ClearData(bool setCaption) = 0;
    virtual void ShowRunTime() = 0;
    virtual void UpdateChannelHints() = 0;
    virtual void Broadcast(std::uint8_t code) = 0;
};

}  // namespace vx
