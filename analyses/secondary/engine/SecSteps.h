// What the window does after a call into the secondary analysis, in the order the analysis
// reached it. The analysis runs on a snapshot (on a worker for a whole record) and touches
// no view; it lists these and the window applies them in the GUI thread.
#pragma once

#include <cstdint>

namespace vx {

enum class TSecStepKind : std::uint8_t {
    ResetViews,        // the views drop their results
    FitAxes,           // the main chart's axes are fitted afresh
    DrawTolerance,     // the main chart's series draw points within Value of each other as one
    ShowResultPanel,   // the result list shows
    LayoutSequential,  // the sequential panel lays out the firing order
    ShowSequential,    // the sequential panel shows (Flag) or hides
    ProbeAdvanced,     // the expected cylinder moved on to Index, Cylinder
    UpdateSequential,  // the sequential panel's marker and timer changed
    DrawLock,          // the oscilloscope's drawing is locked (Flag) or free again
    Frames,            // Count frames; Flag: the last one current, else the user's kept
};

struct TSecStep {
    TSecStepKind Kind = TSecStepKind::ResetViews;
    double Value = 0;
    std::int64_t Count = 0;
    bool Flag = false;
    std::uint8_t Index = 0, Cylinder = 0;
    bool operator==(const TSecStep&) const = default;
};

}  // namespace vx
