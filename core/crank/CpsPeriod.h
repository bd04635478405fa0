// Tooth period learning of the crank-sensor seeking, and the small helpers the
// analogue and digital detectors share.
//
// DetectPeriod runs after every tooth appended while TeethPerRev is 0: it codes the
// recent intervals in half normal intervals, looks for a repeating code sequence of the
// pattern's length or of a common wheel (58, 35, 34 teeth), and otherwise guesses the
// period from the working speed or asks the first-cylinder marks. With a pattern given,
// a guessed period of another tooth count is never taken: on a wheel whose gaps repeat
// it would be half or a third of a revolution. Nor is a period taken from teeth whose
// intervals the speed spreads within the turn (the starter's swing between compressions),
// which no wheel gives at a steady speed. Once found it fills Pitch, HoldRatio and NextRatio.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "core/crank/SeekCps.h"

namespace vx {

// Nearest integer, halves to even, held inside the 32-bit range (NaN gives 0).
inline std::int32_t RoundI(double x) {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::nearbyint(x));
}

// Samples of one engine cycle (two revolutions) at the working speed; at least 1, and
// small enough that twice it still fits a 32-bit position.
std::int32_t CycleSamples(const TSeekCpsPrm& P);
// Samples of one revolution at the working speed, same limits.
std::int32_t RevSamples(const TSeekCpsPrm& P);

// Index modulo a positive length, also for negative indices.
inline std::int32_t WrapIndex(std::int64_t i, std::int32_t len) {
    std::int64_t r = i % len;
    return static_cast<std::int32_t>(r < 0 ? r + len : r);
}

// Keeps the shortest tooth interval and flags a sampling rate too low for it.
void UpdateMinInterval(TSeekCpsPrm& P, std::int32_t d);

// Appends an absolute edge (and, with Precise, its fractional position) to a list whose
// valid length is count; the list grows by 128 when full.
void AppendEdge(TSeekCpsPrm& P, std::vector<std::int32_t>& list, std::vector<double>& times,
                std::int32_t& count, std::int32_t edge, double time);

void DetectPeriod(TSeekCpsPrm& P);

// Most intervals of a steady wheel's turn are alike, its normal pitch; a speed that swings
// within the turn spreads them. True when no group of intervals within kAlike of one another
// (the longest over the shortest) holds half of them (any scale).
// 1.15: a fine wheel's normal pitches stay in one group while the speed swings less than
// 1.15 / 0.85 = 1.35 times within a stroke (+-15 %), above the roughest idle's +-10 % and
// well below the starter's 2 to 3 times. CrankingRules (CpsPeriodTest) holds it: a 60-2
// wheel learned at a swing of 1.33 and refused at 1.38, an 8-1 wheel given the swing line at
// 1.60 and refused at 1.63; the rows after steady turns hold its use on the measured turns.
inline constexpr double kAlike = 1.15;
bool FewAlike(std::span<const double> pitch);

// After a loss: teeth that stopped less than a second after the reference tooth leave
// no period to learn, so NoPeriod is set and the run ends. True when that happened.
bool NoPeriodTimeout(TSeekCpsPrm& P);

// First-cylinder marks counted along the tooth list from tooth `start`: Intervals pairs
// of consecutive marks found among the teeth, Teeth teeth between them in all, FirstTooth
// the tooth index of the first counted mark (-1 when none).
struct TLfcTeeth {
    std::int32_t Intervals = 0;
    std::int32_t Teeth = 0;
    std::int32_t FirstTooth = -1;
};
TLfcTeeth CountLfcTeeth(const TSeekCpsPrm& P, std::int32_t start);

// Index of the tooth nearest to absolute sample a (a tie goes to the later tooth),
// searching from tooth `start` on, which moves to the tooth found; -1 when a lies outside
// ToothPos[start] .. the last tooth.
std::int32_t FindTooth(const TSeekCpsPrm& P, std::int32_t a, std::int32_t& start);

}  // namespace vx
