// The oscilloscope's controls as values: what the channel tabs, the synchronisation tab,
// the trigger, rate, run and mode buttons hold. The widgets write it, the header builder
// reads it, and tests fill it directly.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "catalogue/Records.h"
#include "charts/framework/knob/KnobTypes.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

struct TOscChannelControls {
    bool On = false;  // the on/off button is down
    // The range knob: its selected value, the last entry of its series (NaN when the knob
    // has no series) and the sign of its series.
    double Range = 1;
    double RangeSeriesLast = std::numeric_limits<double>::quiet_NaN();
    TSeriesSign RangeSign = TSeriesSign::ssReal;
    TSensorData Sensor;   // analogue channels and the reference; DefaultSensor: none
    std::string Caption;  // the caption edit's text
};

struct TOscControls {
    std::array<TOscChannelControls, kOscChannels> Ch{};

    bool DifCh5 = false;  // channel 6 differential
    bool DifCh7 = false;  // channel 8 differential
    bool ThPdN = false;   // synchronisation pulse detectors
    bool ThPdP = false;
    bool ThCh9 = false;      // the synchronisation channel used as a slow channel 9
    bool ThAutoLfc = false;  // its threshold follows the signal

    bool Trigger = false;             // btTrigger down
    bool TriggerEdgeFalling = false;  // btTriggerEdgeFalling down
    double TriggerMarker = 0;         // the trigger marker's value on its axis

    double Frec = 1000;  // the rate knob's value, Hz

    bool Run = false;        // btRun down
    bool RunSingle = false;  // btRunSingle down
};

// A linear sensor's output u in volts at its input: volts = (u - c) / s.
struct TSensorLine {
    double S = 1, C = 0;
    double Volts(double u) const { return (u - C) / S; }
};
// Nothing when the sensor is not linear or its line is degenerate.
bool SensorLine(const TSensorData& sensor, TSensorLine& line);

}  // namespace vx
