// The tooth search's sums over a channel kept as codes. The mean's sum with how many samples
// hold each code taken in the same pass: the sum is the plain loop's, one addition after
// another, and the counting waits for nothing that chain of additions waits for, so it comes
// at no extra time. Then the mean deviation and the sums beyond the offset levels, which
// depend on it, in one pass where the plain way takes two.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// term[codes[0]] + term[codes[1]] + ... + term[codes[n - 1]] from 0, added in that order;
// counts[c] becomes the number of samples whose code is c.
double CpxSumAndCount(const std::uint16_t* codes, std::int64_t n, const double* term,
                      std::array<std::int64_t, kCpxCodes>& counts);
// The same sum carried on from sum over the next samples, their codes added to counts: a
// range taken piece after piece gives the sum and counts of the whole.
double CpxSumAndCountOn(double sum, const std::uint16_t* codes, std::int64_t n, const double* term,
                        std::array<std::int64_t, kCpxCodes>& counts);

// A range's codes handed over piece after piece in sample order: pieces(f) calls
// f(codes, count) for each piece.
using TCpxCodePiece = std::function<void(const std::uint16_t*, std::int64_t)>;
using TCpxCodePieces = std::function<void(const TCpxCodePiece&)>;

// The offset of the tooth search's levels from the mean d, a being the mean deviation: it
// mixes the deviation with the mean itself, kept so (the levels of existing records depend
// on it).
inline double CpxToothLevelOffset(double a, double d) {
    return 0.1 * (a - d);
}

// What the tooth search sums around the mean d: the mean deviation a (|v - d| added sample
// after sample, over the count) and, with e = CpxToothLevelOffset(a, d), the sums and counts
// of the values above d + e and below d - e, each added in sample order as well.
struct TCpxLevelSums {
    double Deviation = 0;
    double High = 0, Low = 0;
    std::int64_t HighCount = 0, LowCount = 0;
};

// Those sums over codes, every one bit for bit the plain loops'. counts are the codes'
// counts (from CpxSumAndCount). guess is the mean deviation expected, which picks the codes
// beyond the levels before the deviation's own sum is done: the sums beyond them are taken in
// the same pass and kept where the exact levels pick the same codes (a guess close to the
// sum, as the counts give it, does), else summed again in a pass of their own.
TCpxLevelSums CpxSumLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                           double d, const std::array<std::int64_t, kCpxCodes>& counts,
                           double guess);
// The same over n codes handed over in pieces (one pass over them, two when the guess
// missed).
TCpxLevelSums CpxSumLevels(const TCpxCodePieces& pieces, std::int64_t n, const double* value,
                           double d, const std::array<std::int64_t, kCpxCodes>& counts,
                           double guess);

// The guess's terms from every one of the codes given, a sample of the range (none when too
// few), its sums started at 0.
void CpxGuessBeyond(const std::uint16_t* codes, std::int64_t n, const double* value,
                    TCpxBeyondGuess& guess);
// CpxSumAndCountOn with the guess's sums carried on over the same samples.
double CpxSumAndCountOn(double sum, const std::uint16_t* codes, std::int64_t n, const double* term,
                        std::array<std::int64_t, kCpxCodes>& counts, TCpxBeyondGuess& guess);
// True when the guess's terms are surely those of the levels around the mean d of the n codes
// counted (whatever the deviation's sample-order sum rounds to): out then holds its sums and
// the counts beyond the levels, bit for bit CpxSumLevels' (its Deviation not taken).
bool CpxLevelsFromGuess(const double* value, double d,
                        const std::array<std::int64_t, kCpxCodes>& counts, std::int64_t n,
                        const TCpxBeyondGuess& guess, TCpxLevelSums& out);

// The tooth search's mean and its sums beyond the levels, each the plain loops' bit for bit,
// with the codes' counts: the sums beyond the levels that a guess from a sample of the codes
// picks ride along in the mean's pass, and are kept where the levels that the mean and any
// rounding of the deviation's sum give surely pick the same codes (else CpxSumLevels' pass).
struct TCpxMeanAndLevels {
    double Mean = 0;
    double High = 0, Low = 0;
    std::int64_t HighCount = 0, LowCount = 0;
};
TCpxMeanAndLevels CpxMeanAndLevels(const std::uint16_t* codes, std::int64_t n, const double* value,
                                   std::array<std::int64_t, kCpxCodes>& counts);

// The mean deviation around d as the codes' counts give it, added in code order: close to the
// sample-order sum, not necessarily equal to it (the guess for CpxSumLevels).
double CpxDeviationGuess(const double* value, double d,
                         const std::array<std::int64_t, kCpxCodes>& counts);

}  // namespace vx
