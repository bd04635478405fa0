#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace vx {

double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts) {
    // Four count tables side by side (a code repeated sample after sample does not wait for
    // its own last count), added into the totals before any could pass 2^32.
    constexpr std::int64_t kFlush = std::int64_t{1} << 31;
    constexpr std::uint16_t kMask = kCpxCodes - 1;
    std::vector<std::uint32_t> part(4 * kCpxCodes, 0);
    std::uint32_t *p0 = part.data(), *p1 = p0 + kCpxCodes, *p2 = p1 + kCpxCodes,
                  *p3 = p2 + kCpxCodes;
    counts.fill(0);
    double s = 0;
    for (std::int64_t from = 0; from < n; from += kFlush) {
        const std::int64_t end = std::min(n, from + kFlush);
        std::int64_t i = from;
        for (; i + 4 <= end; i += 4) {
            const std::uint16_t a = codes[i], b = codes[i + 1], c = codes[i + 2], d = codes[i + 3];
            s += term[a];
            s += term[b];
            s += term[c];
            s += term[d];
            ++p0[a & kMask];
            ++p1[b & kMask];
            ++p2[c & kMask];
            ++p3[d & kMask];
        }
        for (; i < end; ++i) {
            s += term[codes[i]];
            ++p0[codes[i] & kMask];
        }
        for (std::size_t c = 0; c < kCpxCodes; ++c) {
            counts[c] += std::int64_t{p0[c]} + p1[c] + p2[c] + p3[c];
            p0[c] = p1[c] = p2[c] = p3[c] = 0;
        }
    }
    return s;
}

namespace {

// Three sums of terms by code, each added sample after sample from 0: three chains of
// additions side by side, so the pass takes about the time of one.
void SumThree(const std::uint16_t* codes, std::int64_t n, const double* t0, const double* t1,
              const double* t2, double (&sums)[3]) {
    double s0 = 0, s1 = 0, s2 = 0;
    std::int64_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const std::uint16_t a = codes[i], b = codes[i + 1];
        s0 += t0[a];
        s1 += t1[a];
        s2 += t2[a];
        s0 += t0[b];
        s1 += t1[b];
        s2 += t2[b];
    }
    for (; i < n; ++i) {
        s0 += t0[codes[i]];
        s1 += t1[codes[i]];
        s2 += t2[codes[i]];
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
}

// The terms of the sums beyond the levels d - e and d + e: a code's value where it lies
// beyond, else +0, which leaves a sum as it is (a sum from +0 never holds -0).
void BeyondTerms(const double* value, double d, double e, std::vector<double>& high,
                 std::vector<double>& low) {
    const double above = d + e, below = d - e;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        high[c] = value[c] > above ? value[c] : 0.0;
        low[c] = value[c] < below ? value[c] : 0.0;
    }
}

}  // namespace

double CpxDeviationGuess(const double* value, double d,
                         const std::array<std::int64_t, kCpxCodes>& counts) {
    long double sum = 0;
    std::int64_t n = 0;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        if (counts[c] == 0) continue;
        sum += static_cast<long double>(counts[c]) * std::fabs(value[c] - d);
        n += counts[c];
    }
    return n > 0 ? static_cast<double>(sum / static_cast<long double>(n)) : 0.0;
}

TCpxLevelSums CpxSumLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                           double d, const std::array<std::int64_t, kCpxCodes>& counts,
                           double guess) {
    // Index kCpxCodes - 1 bounds every code (the mask of the unpacking's 12 bits).
    std::vector<double> deviation(kCpxCodes), high(kCpxCodes), low(kCpxCodes);
    for (std::size_t c = 0; c < kCpxCodes; ++c) deviation[c] = std::fabs(value[c] - d);
    BeyondTerms(value, d, CpxToothLevelOffset(guess, d), high, low);
    double sums[3];
    SumThree(codes, n, deviation.data(), high.data(), low.data(), sums);
    TCpxLevelSums out;
    out.Deviation = sums[0] / static_cast<double>(n);
    const double e = CpxToothLevelOffset(out.Deviation, d);
    const double above = d + e, below = d - e;
    bool same = true;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        if (counts[c] == 0) continue;
        const bool h = value[c] > above, l = value[c] < below;
        // The same term for every code present gives the same sums.
        same = same && std::bit_cast<std::uint64_t>(h ? value[c] : 0.0) ==
                           std::bit_cast<std::uint64_t>(high[c]) &&
               std::bit_cast<std::uint64_t>(l ? value[c] : 0.0) ==
                   std::bit_cast<std::uint64_t>(low[c]);
        out.HighCount += h ? counts[c] : 0;
        out.LowCount += l ? counts[c] : 0;
    }
    if (!same) {
        // The guess put a code on the other side of a level: the sums beyond the exact
        // levels in a pass of their own.
        BeyondTerms(value, d, e, high, low);
        SumThree(codes, n, deviation.data(), high.data(), low.data(), sums);
    }
    out.High = sums[1];
    out.Low = sums[2];
    return out;
}

}  // namespace vx
