// The mean's sum over a channel kept as codes, with how many samples hold each code taken in
// the same pass: the sum is the plain loop's, one addition after another, and the counting
// waits for nothing that chain of additions waits for, so it comes at no extra time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// term[codes[0]] + term[codes[1]] + ... + term[codes[n - 1]] from 0, added in that order;
// counts[c] becomes the number of samples whose code is c.
double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts);

// The same over a channel that comes in pieces, added in their order: the sum and the counts
// are those of one call over all of them.
class TCpxCodeSum {
public:
    explicit TCpxCodeSum(const double* term);
    void Add(const std::uint16_t* codes, std::int64_t n);
    double Sum() const { return sum_; }
    // counts[c] becomes the number of samples added whose code is c.
    void Counts(std::array<std::int64_t, kCpxCodes>& counts);

private:
    void Flush();

    const double* term_;
    double sum_ = 0;
    // Four count tables side by side (a code repeated sample after sample does not wait for
    // its own last count), added into the totals before any could pass 2^32.
    std::vector<std::uint32_t> part_;
    std::array<std::int64_t, kCpxCodes> totals_{};
    std::int64_t unflushed_ = 0;
};

}  // namespace vx
