// What an analysis engine reads of the oscilloscope, copied at one moment into a plain
// record: the engine unpacks from its own copy of the signal source and never reaches into
// the window, so the window may change (or go) while an analysis runs. The oscilloscope's
// side fills it through its face; tests build one by hand (tests/analyses).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/samples/AdcPrm.h"
#include "core/samples/SignalMode.h"
#include "core/samples/SignalSource.h"

namespace vx {

// One channel's sensor line: value = volts × Slope + Offset; both 0 when the sensor is not
// linear (the values then stay in volts).
struct TSnapSensorLine {
    double Slope = 0;
    double Offset = 0;
    bool operator==(const TSnapSensorLine&) const = default;
};

// The crank-angle ruler as the analyses read it.
struct TRulerSnapshot {
    bool Visible = false;
    double StartPosition = 0;  // normalised positions on the view
    double EndPosition = 0;
    bool Scale = false;
    // The autotune table: signal times (s) and the degree values there; used when on.
    bool TableOn = false;
    std::vector<double> Positions;
    std::vector<double> Degrees;
    bool operator==(const TRulerSnapshot&) const = default;
};

struct TOscSnapshot {
    // The header of the frame or record shown (CurAdcPrm).
    TAdcPrm Header;
    // The analyses of recorded signals want Recorder.
    TSignalMode SignalMode = TSignalMode::None;
    // The engine's own copy of where the samples are.
    TSignalSource Source;
    bool Running = false;  // a registration is running

    // The scroll bar's data range: the times of sample 0 and of sample Header.Samples.
    double DataMin = 0;
    double DataMax = 0;
    // The visible span (the chart's bottom axis).
    double ViewMin = 0;
    double ViewMax = 0;

    bool SelectionActive = false;
    double SelectionStart = 0;  // s
    double SelectionEnd = 0;

    // The two markers (s).
    double Marker1 = 0;
    double Marker2 = 0;

    // Per analogue channel; index 8 of the captions and colours is the synchronisation
    // channel. Colours are 0x00BBGGRR.
    std::array<bool, 8> ChannelOn{};
    std::array<std::string, 9> Captions;
    std::array<std::int32_t, 9> Colours{};
    std::array<TSnapSensorLine, 8> Sensors{};
    std::array<bool, 8> SensorLinear{};
    // The chosen sensor's 32-digit identifier (empty: none) and the decimal exponent of its
    // unit's prefix (3: kilo), as the windows label the channel's values.
    std::array<std::string, 8> SensorIds;
    std::array<std::int32_t, 8> SensorPrefix{};
    std::array<bool, 8> Inverted{};
    int ActiveChannel = 0;  // the active channel tab

    // The synchronisation channel: on and its detectors as the header holds them.
    bool SyncOn = false;

    TRulerSnapshot Ruler;

    // The oscilloscope's drawing tolerance option: the share of a channel's full scale
    // within which a chart column draws as a flat line.
    double Insignificant = 0.02;

    // The open data file's path; empty when none.
    std::string DataFileName;
};

// The slopes and offsets of the sensor lines as an unpack request takes them.
void SensorCoefs(const TOscSnapshot& s, std::array<double, 8>& slopes,
                 std::array<double, 8>& offsets);

}  // namespace vx
