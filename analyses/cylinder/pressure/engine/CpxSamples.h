// The steps read the pressure and crank channels through a view, the same code for every
// form a run keeps them in: a plain pointer to values, codes looked up in their values, or a
// window of codes read from the record as the steps go.
#pragma once

#include <algorithm>
#include <cstdint>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"
#include "analyses/cylinder/pressure/engine/CpxWindow.h"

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
inline bool CpxHasSamples(const TCpxWindowView& x) {
    return x.Window != nullptr && x.Value != nullptr;
}

// Calls f(y, from, len) for pieces of samples 0 .. n - 1 of x in order, y[i] being sample
// from + i: arrays in one piece, a window a piece of its size at a time.
template <typename F>
void ForCpxPieces(const double* x, std::int64_t n, F&& f) {
    f(x, std::int64_t{0}, n);
}
template <typename F>
void ForCpxPieces(const TCpxCodeView& x, std::int64_t n, F&& f) {
    f(x, std::int64_t{0}, n);
}
template <typename F>
void ForCpxPieces(const TCpxWindowView& x, std::int64_t n, F&& f) {
    const std::int64_t piece = x.Window->Piece();
    for (std::int64_t a = 0; a < n; a += piece) {
        const std::int64_t len = std::min(piece, n - a);
        f(TCpxCodeView{x.Window->Span(x.Offset + a, x.Offset + a + len), x.Value}, a, len);
    }
}

// Calls f with a view of the run's pressure channel (a null pointer when there is none).
template <typename F>
decltype(auto) WithCpxPressure(const TCpxRun& run, F&& f) {
    if (run.PressureWindow != nullptr)
        return f(TCpxWindowView{run.PressureWindow, run.PressureValue, 0});
    if (run.PressureCodes != nullptr) return f(TCpxCodeView{run.PressureCodes, run.PressureValue});
    return f(run.Pressure);
}

// The same for the crank channel.
template <typename F>
decltype(auto) WithCpxCrank(const TCpxRun& run, F&& f) {
    if (run.CrankWindow != nullptr) return f(TCpxWindowView{run.CrankWindow, run.CrankValue, 0});
    if (run.CrankCodes != nullptr) return f(TCpxCodeView{run.CrankCodes, run.CrankValue});
    return f(run.Crank);
}

inline bool CpxHasCrank(const TCpxRun& run) {
    return run.CrankWindow != nullptr || run.CrankCodes != nullptr || run.Crank != nullptr;
}

}  // namespace vx
