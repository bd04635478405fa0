// What a test reads and does on the oscilloscope window's channel tabs, from a file that
// cannot see the window's headers (the catalogues' and the window's headers do not meet in
// one file).
#pragma once

#include <string>

class QWidget;

namespace vx {

struct TSensorData;

namespace test {

// The window as the program's start returned it; channel 0..7.
std::string ItemSensorId(QWidget* osc, int channel);
std::string ItemSensorName(QWidget* osc, int channel);
std::string ChannelSensorId(QWidget* osc, int channel);
std::string KnobUnit(QWidget* osc, int channel);
// The sensor menu's choice on the channel's button.
void ChooseSensor(QWidget* osc, int channel, const TSensorData& sensor);

}  // namespace test
}  // namespace vx
