// What the electrical window's charts show of one analysis, worked out from its context
// by the run before the context goes: the cranking chart's decimated points with the
// inrush at full resolution, the ripple of the charging blocks, the glow current and their
// axis ranges.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"

namespace vx {

struct TPwrPoints {
    std::vector<double> X, Y;
    bool Empty() const { return X.empty(); }
    std::size_t Count() const { return X.size(); }
    bool operator==(const TPwrPoints&) const = default;
};

struct TPwrAxisRange {
    double Min = 0, Max = 0;
    bool operator==(const TPwrAxisRange&) const = default;
};

struct TPwrCrankChart {
    bool Filled = false;
    double AnalysisStartTime = 0;  // the origin in the oscilloscope's time base
    TPwrPoints Current, Voltage;
    double DataMin = 0, DataMax = 0;  // the scroll bar's data range
    TPwrAxisRange CurrentAxis{0, 500}, VoltageAxis{0, 14};
    bool operator==(const TPwrCrankChart&) const = default;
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
    double ViewLength = 0.1;  // the scroll bar's view, s
    double DataMin = 0, DataMax = 0.1;
    TPwrAxisRange Axis{13.3, 14.7};
    bool operator==(const TPwrChargeChart&) const = default;
};
TPwrChargeChart BuildPwrChargeChart(const TPwrContext& c);

struct TPwrGlowChart {
    TPwrPoints Current;
    double DataMin = 0, DataMax = 10;
    TPwrAxisRange Axis{0, 40};
    bool operator==(const TPwrGlowChart&) const = default;
};
TPwrGlowChart BuildPwrGlowChart(const TPwrContext& c);

}  // namespace vx
