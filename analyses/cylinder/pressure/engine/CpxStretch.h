// The longest stretch of samples beyond a level, which the tooth search measures each tooth's
// edges by: over codes whose values rise or fall with the code, a level is a range of codes,
// and the codes are compared many at a time instead of one value after another.
#pragma once

#include <cstdint>

namespace vx {

// The first longest stretch of from .. to (inclusive) whose codes lie within lo .. hi: its
// start and length (0, start 0, when none).
void CpxLongestCodeStretch(const std::uint16_t* codes, std::int64_t from, std::int64_t to, int lo,
                           int hi, std::int64_t& start, std::int64_t& length);

// The codes whose values v pass v >= level (high) or v < level (not high), as lo .. hi (lo >
// hi when none), for a table of count values that never falls (rising) or never rises.
void CpxCodesBeyond(const double* value, int count, bool rising, double level, bool high, int& lo,
                    int& hi);

// The codes whose values v lie inside (lo, hi), as first .. last (first > last when none), for
// a table in order as above.
void CpxCodesBetween(const double* value, int count, bool rising, double lo, double hi, int& first,
                     int& last);

// The codes whose values lie above the level (above) or below it, as first .. last (first >
// last when none), for a table in order as above.
void CpxCodesPast(const double* value, int count, bool rising, double level, bool above, int& first,
                  int& last);

// The first of from .. to whose code lies outside first .. last; to + 1 when none does.
std::int64_t CpxCodeRunEnd(const std::uint16_t* codes, std::int64_t from, std::int64_t to,
                           int first, int last);

// How many of codes[0 .. len) lie within first .. last.
std::int64_t CpxCountCodesWithin(const std::uint16_t* codes, std::int64_t len, int first, int last);

// Whether value[0 .. count) never falls (rising) or never rises; false for either with a
// value that is not a number.
bool CpxValuesInOrder(const double* value, int count, bool rising);

}  // namespace vx
