// What the four charts of the electrical window show, worked out from an analysis'
// context without any widget: the cranking chart's decimated points with the inrush at
// full resolution, the ripple of the charging blocks, the glow current, their axis ranges,
// and the read-out texts of the cursors, the map and the charging values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrResult.h"

namespace vx {

struct TPwrPoints {
    std::vector<double> X, Y;
    bool Empty() const { return X.empty(); }
    std::size_t Count() const { return X.size(); }
};

struct TPwrAxisRange {
    double Min = 0, Max = 0;
};

struct TPwrCrankChart {
    bool Filled = false;
    double AnalysisStartTime = 0;  // the origin in the oscilloscope's time base
    TPwrPoints Current, Voltage;
    double DataMin = 0, DataMax = 0;  // the scroll bar's data range
    TPwrAxisRange CurrentAxis{0, 500}, VoltageAxis{0, 14};
};

// The cranking chart; not filled when the origin lies before the recording.
TPwrCrankChart BuildPwrCrankChart(const TPwrContext& c);

// The ripple of U over [first, end): points offset + U[k] - the mean of U over a window of
// two ripple periods around k, X from 0 in steps of dt; returns the mean of the
// peak-to-peak values of its complete runs of one window (0 when there is none).
double FillPwrRipple(const TValues& u, std::int64_t first, std::int64_t end, double rate,
                     double frequency, double offset, TPwrPoints& out);

struct TPwrChargeChart {
    TPwrPoints Idle, Work, Load;
    double RippleIdle = 0, RippleWork = 0, RippleLoad = 0;
    double ViewLength = 0.1;        // the scroll bar's view, s
    double DataMin = 0, DataMax = 0.1;
    TPwrAxisRange Axis{13.3, 14.7};
};
TPwrChargeChart BuildPwrChargeChart(const TPwrContext& c);

struct TPwrGlowChart {
    TPwrPoints Current;
    double DataMin = 0, DataMax = 10;
    TPwrAxisRange Axis{0, 40};
};
TPwrGlowChart BuildPwrGlowChart(const TPwrContext& c);

// Grade colours (grades 5..9); the user sees a grade g as g - 4.
std::int32_t PwrGradeColour(int grade);

// The charging read-out: " label value mV " for load, work and idle, the series with
// points only; labels left out when asked.
std::vector<std::string> PwrChargeReadout(const TPwrChargeChart& chart, bool labels);

// The map's hint at a temperature (degrees C) and a charge (%).
std::string PwrMapHint(const TPwrState& s, double temperature, double charge);

// The cursor read-outs: x already formatted by the scroll bar.
std::string PwrCrankCursorText(const std::string& x, double current, double voltage);
std::string PwrChargeCursorText(const std::string& x, double voltage);
std::string PwrGlowCursorText(const std::string& x, double current);

// The zoom buttons: current axis maximum and view (s) for F1 (the relay; false without a
// relay phase), F2 (the inrush) and F3 (the whole cranking).
struct TPwrZoom {
    double AxisMax = 0;
    double ViewMin = 0, ViewMax = 0;
};
bool PwrRelayZoom(const TPwrResult& r, double axisMin, TPwrZoom& out);
TPwrZoom PwrInrushZoom(double currentAxisMax);

}  // namespace vx
