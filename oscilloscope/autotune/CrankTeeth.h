// The autotune on a crank-position sensor: every tooth of the wheel is found, the gap is
// recognised, missing teeth are filled in, and each tooth maps to its own angle, one
// tooth step apart. First-cylinder marks, when shown, decide which of two turns is the
// cycle of cylinder 1. Optionally a numbered point per tooth and the ignition advance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

// The wheel: N teeth of which Skip are missing, tooth Tdp (counted from the first after
// the gap) at top dead centre. Below 1: not set.
struct TCrankWheel {
    int Count = 60;
    int Skip = 2;
    int Tdp = 20;
    bool Complete() const { return Count >= 1 && Skip >= 1 && Tdp >= 1; }
};

// "ДПКВ 60-2-20"; a value not set is written as an ellipsis.
std::string CpsCaption(const TCrankWheel& wheel);

struct TCrankTeeth {
    std::vector<double> Positions;  // fractional sample indices
    bool Square = false;            // a Hall sensor's square wave
    double Mean = 0;                // the level the tooth points stand at (before the sign)
};

// Level statistics and the tooth scan over the context's range. Empty with Error set
// when the signal fails the balance test.
struct TCrankScan {
    TCrankTeeth Teeth;
    std::string Error;
};
TCrankScan FindCrankTeeth(const TAutotuneContext& ctx);

// A point the autotune asks for: a numbered tooth, or the ignition advance.
struct TToothPoint {
    double Index = 0;  // fractional sample index of the channel
    std::string Label;
    double RulerValue = 0;
    bool Advance = false;
};

struct TCrankResult {
    TAutotuneResult Result;
    bool ScaleReset = false;  // the ruler was reset to linear before a later failure
    std::vector<TToothPoint> Points;
    double PointLevel = 0;  // the axis value of the tooth row (sign applied)
};

struct TCrankOptions {
    bool FullCycleView = false;
    bool Points = false;
};

TCrankResult AutotuneFromCrank(const TAutotuneContext& ctx, const TCrankWheel& wheel,
                               const TCrankOptions& options);

}  // namespace vx
