#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace vx {

namespace {

// The mean's sum and the codes' counts; side(code) is called for each sample in order, for
// sums that ride along in the same pass.
template <typename Side>
double SumAndCountWith(const std::uint16_t* codes, std::int64_t n, const double* term,
                       std::array<std::int64_t, kCpxCodes>& counts, Side&& side, double s = 0) {
    // Four count tables side by side (a code repeated sample after sample does not wait for
    // its own last count), added into the totals before any could pass 2^32.
    constexpr std::int64_t kFlush = std::int64_t{1} << 31;
    constexpr std::uint16_t kMask = kCpxCodes - 1;
    std::vector<std::uint32_t> part(4 * kCpxCodes, 0);
    std::uint32_t *p0 = part.data(), *p1 = p0 + kCpxCodes, *p2 = p1 + kCpxCodes,
                  *p3 = p2 + kCpxCodes;
    for (std::int64_t from = 0; from < n; from += kFlush) {
        const std::int64_t end = std::min(n, from + kFlush);
        std::int64_t i = from;
        for (; i + 4 <= end; i += 4) {
            const std::uint16_t a = codes[i], b = codes[i + 1], c = codes[i + 2], d = codes[i + 3];
            s += term[a];
            side(a);
            s += term[b];
            side(b);
            s += term[c];
            side(c);
            s += term[d];
            side(d);
            ++p0[a & kMask];
            ++p1[b & kMask];
            ++p2[c & kMask];
            ++p3[d & kMask];
        }
        for (; i < end; ++i) {
            s += term[codes[i]];
            side(codes[i]);
            ++p0[codes[i] & kMask];
        }
        for (std::size_t c = 0; c < kCpxCodes; ++c) {
            counts[c] += std::int64_t{p0[c]} + p1[c] + p2[c] + p3[c];
            p0[c] = p1[c] = p2[c] = p3[c] = 0;
        }
    }
    return s;
}

}  // namespace

double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts) {
    counts.fill(0);
    return SumAndCountWith(codes, n, term, counts, [](std::uint16_t) {});
}

double CpxSumAndCountOn(double sum, const std::uint16_t* codes, std::int64_t n, const double* term,
                        std::array<std::int64_t, kCpxCodes>& counts) {
    return SumAndCountWith(
        codes, n, term, counts, [](std::uint16_t) {}, sum);
}

namespace {

// Three sums of terms by code, each added sample after sample on from sums: three chains of
// additions side by side, so the pass takes about the time of one.
void SumThree(const std::uint16_t* codes, std::int64_t n, const double* t0, const double* t1,
              const double* t2, double (&sums)[3]) {
    double s0 = sums[0], s1 = sums[1], s2 = sums[2];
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
    return CpxSumLevels([&](const TCpxCodePiece& piece) { piece(codes, n); }, n, value, d, counts,
                        guess);
}

TCpxLevelSums CpxSumLevels(const TCpxCodePieces& pieces, std::int64_t n, const double* value,
                           double d, const std::array<std::int64_t, kCpxCodes>& counts,
                           double guess) {
    // Index kCpxCodes - 1 bounds every code (the mask of the unpacking's 12 bits).
    std::vector<double> deviation(kCpxCodes), high(kCpxCodes), low(kCpxCodes);
    for (std::size_t c = 0; c < kCpxCodes; ++c) deviation[c] = std::fabs(value[c] - d);
    BeyondTerms(value, d, CpxToothLevelOffset(guess, d), high, low);
    double sums[3] = {0, 0, 0};
    const auto sumThree = [&] {
        sums[0] = sums[1] = sums[2] = 0;
        pieces([&](const std::uint16_t* codes, std::int64_t len) {
            SumThree(codes, len, deviation.data(), high.data(), low.data(), sums);
        });
    };
    sumThree();
    TCpxLevelSums out;
    out.Deviation = sums[0] / static_cast<double>(n);
    const double e = CpxToothLevelOffset(out.Deviation, d);
    const double above = d + e, below = d - e;
    bool same = true;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        if (counts[c] == 0) continue;
        const bool h = value[c] > above, l = value[c] < below;
        // The same term for every code present gives the same sums.
        same = same &&
               std::bit_cast<std::uint64_t>(h ? value[c] : 0.0) ==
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
        sumThree();
    }
    out.High = sums[1];
    out.Low = sums[2];
    return out;
}

namespace {

// Codes whose value is a term of the sum beyond the levels for every mean deviation that the
// sample-order sum around d may give: the counts give the exact sum of its terms, and an
// in-order sum of n non-negative terms lies within (n - 1) u of it (u = 2^-53; twice that
// taken, and more for the long double's own rounding). True when every code present picks the
// same terms as high and low for every deviation in that range; the samples beyond each level
// are then counted into out.
bool SurelyPicks(const double* value, double d, const std::array<std::int64_t, kCpxCodes>& counts,
                 std::int64_t n, const std::vector<double>& high, const std::vector<double>& low,
                 TCpxMeanAndLevels& out) {
    long double exact = 0;
    for (std::size_t c = 0; c < kCpxCodes; ++c)
        if (counts[c] != 0)
            exact += static_cast<long double>(counts[c]) *
                     static_cast<long double>(std::fabs(value[c] - d));
    const long double slack = (static_cast<long double>(n) + 8192) * 0x1p-52L;
    const long double count = static_cast<long double>(n);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double lo = static_cast<double>(exact * (1 - slack) / count);
    double hi = static_cast<double>(exact * (1 + slack) / count);
    lo = std::nextafter(std::nextafter(lo, -kInf), -kInf);
    hi = std::nextafter(std::nextafter(hi, kInf), kInf);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(slack < 0.01L)) return false;
    // The offset grows with the deviation: the high level rises, the low one falls.
    const double eLo = CpxToothLevelOffset(lo, d), eHi = CpxToothLevelOffset(hi, d);
    const double aboveLo = d + eLo, aboveHi = d + eHi, belowMin = d - eHi, belowMax = d - eLo;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        if (counts[c] == 0) continue;
        const double v = value[c];
        const bool h = v > aboveHi, l = v < belowMin;
        if (h != (v > aboveLo) || l != (v < belowMax)) return false;
        if (std::bit_cast<std::uint64_t>(h ? v : 0.0) != std::bit_cast<std::uint64_t>(high[c]) ||
            std::bit_cast<std::uint64_t>(l ? v : 0.0) != std::bit_cast<std::uint64_t>(low[c]))
            return false;
        out.HighCount += h ? counts[c] : 0;
        out.LowCount += l ? counts[c] : 0;
    }
    return true;
}

}  // namespace

TCpxMeanAndLevels CpxMeanAndLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                                   std::array<std::int64_t, kCpxCodes>& counts) {
    TCpxMeanAndLevels out;
    std::vector<double> high(kCpxCodes, 0.0), low(kCpxCodes, 0.0);
    // The levels' codes guessed from every 61st sample (a stride no period of a wheel shares).
    constexpr std::int64_t kStride = 61;
    bool guessed = false;
    if (n >= 64 * kStride) {
        std::array<std::int64_t, kCpxCodes> some{};
        std::int64_t m = 0;
        for (std::int64_t i = kStride / 2; i < n; i += kStride) {
            ++some[codes[i] & (kCpxCodes - 1)];
            ++m;
        }
        long double sum = 0;
        for (std::size_t c = 0; c < kCpxCodes; ++c)
            sum += static_cast<long double>(some[c]) * static_cast<long double>(value[c]);
        const double d = static_cast<double>(sum / static_cast<long double>(m));
        const double a = CpxDeviationGuess(value, d, some);
        if (std::isfinite(d) && std::isfinite(a)) {
            BeyondTerms(value, d, CpxToothLevelOffset(a, d), high, low);
            guessed = true;
        }
    }
    double hs = 0, ls = 0;
    const double* h = high.data();
    const double* l = low.data();
    const auto beyond = [&](std::uint16_t c) {
        hs += h[c];
        ls += l[c];
    };
    counts.fill(0);
    const double s = guessed ? SumAndCountWith(codes, n, value, counts, beyond)
                             : CpxSumAndCount(codes, n, value, counts);
    out.Mean = s / static_cast<double>(n);
    const double d = out.Mean;
    if (guessed && SurelyPicks(value, d, counts, n, high, low, out)) {
        out.High = hs;
        out.Low = ls;
        return out;
    }
    const TCpxLevelSums levels =
        CpxSumLevels(codes, n, value, d, counts, CpxDeviationGuess(value, d, counts));
    out.High = levels.High;
    out.Low = levels.Low;
    out.HighCount = levels.HighCount;
    out.LowCount = levels.LowCount;
    return out;
}

}  // namespace vx
