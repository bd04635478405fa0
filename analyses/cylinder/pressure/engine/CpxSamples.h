// The steps read the pressure and crank channels through a view, the same code for both
// forms a run keeps them in: a plain pointer to values, or codes looked up in their values.
// A channel kept as codes of the record is not held whole: a window of its codes follows
// the step along the range, read again from the record piece by piece (TCpxCodeWindow).
// A step asks its feed for the samples it is about to read (Need) and indexes the view it
// gets with the samples' own numbers, whichever form is behind it.
#pragma once

#include <cstdint>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

inline bool CpxHasSamples(const double* x) {
    return x != nullptr;
}
inline bool CpxHasSamples(const TCodeView& x) {
    return x.Codes != nullptr && x.Value != nullptr;
}

// A channel held whole: every sample is there from the start.
template <typename X>
struct TCpxHeld {
    X Samples;
    std::int64_t N = 0;
    bool Has() const { return CpxHasSamples(Samples); }
    std::int64_t Size() const { return N; }
    X Need(std::int64_t, std::int64_t) const { return Samples; }
    // The first sample past those held.
    std::int64_t HeldEnd() const { return N; }
};

// Calls f with the feed of the run's pressure channel (one without samples when there is
// none).
template <typename F>
decltype(auto) WithCpxPressure(TCpxRun& run, F&& f) {
    if (run.PressureCodes != nullptr)
        return f(TCpxHeld<TCodeView>{{run.PressureCodes, run.PressureValue}, run.N});
    if (run.Pressure == nullptr && run.PressureWindow.Open()) return f(run.PressureWindow);
    return f(TCpxHeld<const double*>{run.Pressure, run.N});
}

// The same for the crank channel.
template <typename F>
decltype(auto) WithCpxCrank(TCpxRun& run, F&& f) {
    if (run.CrankCodes != nullptr)
        return f(TCpxHeld<TCodeView>{{run.CrankCodes, run.CrankValue}, run.N});
    if (run.Crank == nullptr && run.CrankWindow.Open()) return f(run.CrankWindow);
    return f(TCpxHeld<const double*>{run.Crank, run.N});
}

inline bool CpxHasCrank(const TCpxRun& run) {
    return run.CrankCodes != nullptr || run.Crank != nullptr || run.CrankWindow.Open();
}

}  // namespace vx
