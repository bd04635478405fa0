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

// The levels guessed from every 61st sample (a stride no period of a wheel shares), or every
// stride-th: the values above `above` and below `below` lie beyond them; false with too few
// samples.
bool GuessLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                 std::int64_t stride, double& above, double& below) {
    if (n < 64 * 61) return false;
    std::array<std::int64_t, kCpxCodes> some{};
    std::int64_t m = 0;
    for (std::int64_t i = stride / 2; i < n; i += stride) {
        ++some[codes[i] & (kCpxCodes - 1)];
        ++m;
    }
    long double sum = 0;
    for (std::size_t c = 0; c < kCpxCodes; ++c)
        sum += static_cast<long double>(some[c]) * static_cast<long double>(value[c]);
    const double d = static_cast<double>(sum / static_cast<long double>(m));
    const double a = CpxDeviationGuess(value, d, some);
    if (!std::isfinite(d) || !std::isfinite(a)) return false;
    const double e = CpxToothLevelOffset(a, d);
    above = d + e;
    below = d - e;
    return true;
}

// The guessed levels' terms into high and low (BeyondTerms' terms); false (nothing written)
// with too few samples.
bool GuessTerms(const std::uint16_t* codes, std::int64_t n, const double* value,
                std::vector<double>& high, std::vector<double>& low) {
    double above = 0, below = 0;
    if (!GuessLevels(codes, n, value, 61, above, below)) return false;
    for (std::size_t c = 0; c < kCpxCodes; ++c) {
        high[c] = value[c] > above ? value[c] : 0.0;
        low[c] = value[c] < below ? value[c] : 0.0;
    }
    return true;
}

}  // namespace

void CpxGuessBeyond(const std::uint16_t* codes, std::int64_t n, const double* value,
                    TCpxBeyondGuess& guess) {
    guess = TCpxBeyondGuess{};
    double above = 0, below = 0;
    if (!GuessLevels(codes, n, value, 1, above, below)) return;
    // The codes' values in order, the guessed levels as places in it: the first value above
    // the high level, the first not below the low one; the other tries a place either way.
    std::vector<double> sorted(value, value + kCpxCodes);
    std::sort(sorted.begin(), sorted.end());
    const auto size = static_cast<std::int64_t>(sorted.size());
    const std::int64_t hiAt =
        std::upper_bound(sorted.begin(), sorted.end(), above) - sorted.begin();
    const std::int64_t loAt =
        std::lower_bound(sorted.begin(), sorted.end(), below) - sorted.begin();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < TCpxBeyondGuess::kTries; ++k) {
        const std::int64_t move = k == 0 ? 0 : (k == 1 ? -1 : 1);
        const std::int64_t h = hiAt + move, l = loAt + move;
        // High: the values from place h on; low: those before place l.
        const double hCut =
            h >= size ? kInf : (h <= 0 ? -kInf : sorted[static_cast<std::size_t>(h)]);
        const double lCut =
            l >= size ? kInf : (l <= 0 ? -kInf : sorted[static_cast<std::size_t>(l)]);
        guess.High[k].assign(kCpxCodes, 0.0);
        guess.Low[k].assign(kCpxCodes, 0.0);
        for (std::size_t c = 0; c < kCpxCodes; ++c) {
            guess.High[k][c] = value[c] >= hCut ? value[c] : 0.0;
            guess.Low[k][c] = value[c] < lCut ? value[c] : 0.0;
        }
    }
    guess.Lines.assign(8 * kCpxCodes, 0.0);
    for (std::size_t c = 0; c < kCpxCodes; ++c)
        for (std::size_t k = 0; k < TCpxBeyondGuess::kTries; ++k) {
            guess.Lines[8 * c + k] = guess.High[k][c];
            guess.Lines[8 * c + 3 + k] = guess.Low[k][c];
        }
}

double CpxSumAndCountOn(double sum, const std::uint16_t* codes, std::int64_t n, const double* term,
                        std::array<std::int64_t, kCpxCodes>& counts, TCpxBeyondGuess& guess) {
    static_assert(TCpxBeyondGuess::kTries == 3);
    if (guess.Lines.size() != 8 * kCpxCodes) return CpxSumAndCountOn(sum, codes, n, term, counts);
    double h0 = guess.HighSum[0], h1 = guess.HighSum[1], h2 = guess.HighSum[2];
    double l0 = guess.LowSum[0], l1 = guess.LowSum[1], l2 = guess.LowSum[2];
    const double* lines = guess.Lines.data();
    const double s = SumAndCountWith(
        codes, n, term, counts,
        [&](std::uint16_t c) {
            // A code's six terms in one cache line.
            const double* t = lines + 8 * static_cast<std::size_t>(c & (kCpxCodes - 1));
            h0 += t[0];
            h1 += t[1];
            h2 += t[2];
            l0 += t[3];
            l1 += t[4];
            l2 += t[5];
        },
        sum);
    guess.HighSum[0] = h0;
    guess.HighSum[1] = h1;
    guess.HighSum[2] = h2;
    guess.LowSum[0] = l0;
    guess.LowSum[1] = l1;
    guess.LowSum[2] = l2;
    return s;
}

bool CpxLevelsFromGuess(const double* value, double d,
                        const std::array<std::int64_t, kCpxCodes>& counts, std::int64_t n,
                        const TCpxBeyondGuess& guess, TCpxLevelSums& out) {
    if (n <= 0) return false;
    for (int k = 0; k < TCpxBeyondGuess::kTries; ++k)
        if (guess.High[k].size() != kCpxCodes || guess.Low[k].size() != kCpxCodes) return false;
    for (int h = 0; h < TCpxBeyondGuess::kTries; ++h)
        for (int l = 0; l < TCpxBeyondGuess::kTries; ++l) {
            TCpxMeanAndLevels picked;
            if (!SurelyPicks(value, d, counts, n, guess.High[h], guess.Low[l], picked)) continue;
            out = TCpxLevelSums{};
            out.High = guess.HighSum[h];
            out.Low = guess.LowSum[l];
            out.HighCount = picked.HighCount;
            out.LowCount = picked.LowCount;
            return true;
        }
    return false;
}

TCpxMeanAndLevels CpxMeanAndLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                                   std::array<std::int64_t, kCpxCodes>& counts) {
    TCpxMeanAndLevels out;
    std::vector<double> high(kCpxCodes, 0.0), low(kCpxCodes, 0.0);
    const bool guessed = GuessTerms(codes, n, value, high, low);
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
