// A channel read as its unit codes and the table of their values: sample k is the value of
// its code, and view + k starts at sample k, as a pointer does.
#pragma once

#include <cstdint>

namespace vx {

struct TCodeView {
    const std::uint16_t* Codes = nullptr;
    const double* Value = nullptr;
    double operator[](std::int64_t k) const { return Value[Codes[k]]; }
    TCodeView operator+(std::int64_t k) const { return {Codes + k, Value}; }
};

}  // namespace vx
