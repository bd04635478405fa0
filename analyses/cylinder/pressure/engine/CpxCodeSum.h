// The mean's sum over a channel kept as codes, with how many samples hold each code taken in
// the same pass: the sum is the plain loop's, one addition after another, and the counting
// waits for nothing that chain of additions waits for, so it comes at no extra time.
#pragma once

#include <array>
#include <cstdint>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// term[codes[0]] + term[codes[1]] + ... + term[codes[n - 1]] from 0, added in that order;
// counts[c] becomes the number of samples whose code is c.
double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts);

}  // namespace vx
