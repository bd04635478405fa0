// Evenly spaced x values, kept as a rule instead of a list: what sampled signals are.
#pragma once

#include <algorithm>
#include <cmath>

namespace vx {

// x(i) = First + i * Step with Step >= 0 (so the values never decrease).
struct TUniformX {
    double First = 0;
    double Step = 0;
    double operator[](int i) const { return First + i * Step; }
};

// The first index in [0, count) at which before(i) turns false (before holds on a prefix),
// starting from a guess: a few probes when the guess is close, a bisection at worst.
template <class Before>
int PartitionPointFrom(int count, int guess, Before before) {
    guess = std::clamp(guess, 0, count);
    int lo = 0, hi = count;  // the answer lies in [lo, hi]
    if (guess < count && before(guess)) {
        lo = guess + 1;
        for (long long step = 1;; step *= 2) {
            const long long k = guess + step;
            if (k >= count) break;
            if (!before(static_cast<int>(k))) {
                hi = static_cast<int>(k);
                break;
            }
            lo = static_cast<int>(k) + 1;
        }
    } else {
        hi = guess;
        for (long long step = 1;; step *= 2) {
            const long long k = guess - step;
            if (k < 0) break;
            if (before(static_cast<int>(k))) {
                lo = static_cast<int>(k) + 1;
                break;
            }
            hi = static_cast<int>(k);
        }
    }
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Where value falls among the first count values, as an index to start probing from.
inline int GuessIndex(const TUniformX& xs, int count, double value) {
    const double at = (value - xs.First) / xs.Step;
    if (!(at > 0)) return 0;  // NaN included
    return at >= count ? count : static_cast<int>(at);
}

// Index of the first of count values not below value, and of the last not above it, by
// arithmetic: the same answers as a search of the listed values.
inline int FirstIndexAtOrAfter(const TUniformX& xs, int count, double value) {
    return PartitionPointFrom(count, GuessIndex(xs, count, value),
                              [&](int i) { return xs[i] < value; });
}
inline int LastIndexAtOrBefore(const TUniformX& xs, int count, double value) {
    return PartitionPointFrom(count, GuessIndex(xs, count, value),
                              [&](int i) { return !(value < xs[i]); }) -
           1;
}

}  // namespace vx
