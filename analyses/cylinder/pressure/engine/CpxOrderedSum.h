// Sums over a channel kept as codes, taken as the plain loops take them: s = s + term[code]
// one sample after another, each addition rounded, so the result is bit for bit that of the
// loop. Where the sum's magnitude stays inside one binade for a whole block of samples,
// every rounded addition is the sum plus the term rounded to the binade's unit, so the
// block adds up as integers (no chain of floating-point additions); elsewhere the block is
// added one sample at a time.
#pragma once

#include <array>
#include <cstdint>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// s + term[codes[0]] + term[codes[1]] + ... + term[codes[n - 1]], added in that order with
// each addition rounded (the default rounding mode). With counts, also how many samples
// hold each code (as CpxCodeCounts), in the same pass.
double CpxOrderedSum(double s, const std::uint16_t* codes, std::int64_t n, const double* term,
                     std::array<std::int64_t, kCpxCodes>* counts = nullptr);

// How many samples hold each code.
void CpxCodeCounts(const std::uint16_t* codes, std::int64_t n,
                   std::array<std::int64_t, kCpxCodes>& counts);

}  // namespace vx
