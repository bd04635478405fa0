// The steps read the pressure and crank channels through a view, the same code for both
// forms a run keeps them in: a plain pointer to values, or codes looked up in their values.
#pragma once

#include <cstdint>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// Sample k is the value of its code; view + k starts at sample k, as a pointer does.
struct TCpxCodeView {
    const std::uint16_t* Codes = nullptr;
    const double* Value = nullptr;
    double operator[](std::int64_t k) const { return Value[Codes[k]]; }
    TCpxCodeView operator+(std::int64_t k) const { return {Codes + k, Value}; }
};

inline bool CpxHasSamples(const double* x) {
    return x != nullptr;
}
inline bool CpxHasSamples(const TCpxCodeView& x) {
    return x.Codes != nullptr && x.Value != nullptr;
}

// Calls f with a view of the run's pressure channel (a null pointer when there is none).
template <typename F>
decltype(auto) WithCpxPressure(const TCpxRun& run, F&& f) {
    if (run.PressureCodes != nullptr) return f(TCpxCodeView{run.PressureCodes, run.PressureValue});
    return f(run.Pressure);
}

// The same for the crank channel.
template <typename F>
decltype(auto) WithCpxCrank(const TCpxRun& run, F&& f) {
    if (run.CrankCodes != nullptr) return f(TCpxCodeView{run.CrankCodes, run.CrankValue});
    return f(run.Crank);
}

inline bool CpxHasCrank(const TCpxRun& run) {
    return run.CrankCodes != nullptr || run.Crank != nullptr;
}

}  // namespace vx
