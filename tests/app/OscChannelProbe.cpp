/*
 * Gives tests plain strings and one action on the oscilloscope window's channel tabs, reaching
 * them by casting the widget to the window type.
 */
#include "tests/app/OscChannelProbe.h"

#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/knob/Knob.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"

namespace vx::test {
namespace {

TfmOsc& Osc(QWidget* osc) {
    // The widget must be a TfmOsc, since the cast gives null for another type and the result is
    // dereferenced at once.
    return *qobject_cast<TfmOsc*>(osc);
}
TSensorItem& Item(QWidget* osc, int channel) {
    return *Osc(osc).ChannelTabs().siSensor[static_cast<std::size_t>(channel)];
}

}  // namespace

std::string ItemSensorId(QWidget* osc, int channel) {
    return Item(osc, channel).ID();
}
std::string ItemSensorName(QWidget* osc, int channel) {
    return Item(osc, channel).Sensor().Name;
}
std::string ChannelSensorId(QWidget* osc, int channel) {
    // Reads the window's own channel settings, not the button, so a test can check that a choice
    // got through.
    return Osc(osc).Controls.Ch[static_cast<std::size_t>(channel)].Sensor.ID;
}
std::string KnobUnit(QWidget* osc, int channel) {
    return Osc(osc).ChannelTabs().knRange[static_cast<std::size_t>(channel)]->SeriesDimension();
}
void ChooseSensor(QWidget* osc, int channel, const TSensorData& sensor) {
    Item(osc, channel).AssignSensor(sensor);
}

}  // namespace vx::test
