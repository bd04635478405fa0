/*
 * Converts between crank angle and sample position by straight-line interpolation within one tooth
 * interval. ToPos reduces the angle to one revolution, finds its interval in the angle table and
 * adds whole revolutions as multiples of T to index the positions; ToAngle searches the positions
 * first and goes back the same way. The public functions only pick the position type and the
 * search. Nothing is kept between calls, and unusable tables or non-finite input give NaN.
 */
#include "analyses/efficacy/engine/CyfMaps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounds down where C++ division truncates toward zero, so -1 over 4 gives -1; b must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

template <typename Pos, bool kAscending = false>
double ToPos(const TToothTables<Pos>& t, double x) {
    if (!t.Usable() || !std::isfinite(x)) return kNaN;
    const std::int32_t T = t.Teeth();
    const double* A = t.A.data();
    // With A = 0, 90, 180, 270, 360 and x = 450, r is 1, c is 90, e is 0 and g is 4, so the result
    // is P[Base + 5].
    const double r = std::trunc(x / 360);
    const double c = x - 360 * r;
    std::int32_t e = 0;
    if (c <= A[0]) {
        e = 0;
    } else if (c >= A[T - 1]) {
        e = T - 1;
    } else if constexpr (kAscending) {
        // A[0] < c < A[T - 1]: the first e with A[e + 1] >= c, where A[e] < c too.
        e = static_cast<std::int32_t>(std::lower_bound(A + 1, A + T, c) - A) - 1;
    } else {
        while (e < T - 1 && !(A[e] <= c && c <= A[e + 1])) ++e;
    }
    // Revolutions beyond any record turn into a position past the last tooth anyway.
    const double gd = e + r * T;
    std::int64_t g = 0;
    double u = c;
    const std::int64_t last = t.Count - t.Base - 2;  // the last tooth interval
    // Before the first tooth the whole angle x is measured against interval 0, so its slope
    // carries on backwards.
    if (gd < 0) {
        g = 0;
        e = 0;
        u = x;
    } else if (gd < static_cast<double>(last + 1)) {
        g = static_cast<std::int64_t>(gd);
    } else {
        g = last;
        e = static_cast<std::int32_t>(g % T);
        // Takes off only the revolutions before interval g; the rest of x may exceed 360 and
        // extends that interval.
        u = x - 360.0 * static_cast<double>(g / T);
    }
    const double step = A[e + 1] - A[e];
    const double p0 = static_cast<double>(t.P[static_cast<std::size_t>(t.Base + g)]);
    const double p1 = static_cast<double>(t.P[static_cast<std::size_t>(t.Base + g + 1)]);
    if (!(step != 0)) return kNaN;
    return p0 + (p1 - p0) * (u - A[e]) / step;
}

template <typename Pos>
double ToAngle(const TToothTables<Pos>& t, double p) {
    if (!t.Usable() || !std::isfinite(p)) return kNaN;
    const std::int32_t T = t.Teeth();
    const Pos* P = t.P.data();
    const std::int64_t b = t.Base, N = t.Count;
    // The first interval c (from b on) with P[c] <= p <= P[c + 1]; the positions ascend,
    // so a binary search finds what the upward scan would.
    std::int64_t lo = b, hi = N - 2;
    if (p <= static_cast<double>(P[b])) {
        hi = b;
    } else if (p >= static_cast<double>(P[N - 1])) {
        lo = N - 2;
    } else {
        // The wanted interval stays within lo .. hi; taking the first whose end reaches p passes
        // over a zero-length interval at a repeated position.
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (static_cast<double>(P[mid + 1]) >= p)
                hi = mid;
            else
                lo = mid + 1;
        }
    }
    const std::int64_t c = lo;
    const std::int64_t k = c - b;
    const std::int64_t i = k % T;
    const double span = static_cast<double>(P[c + 1]) - static_cast<double>(P[c]);
    if (!(span != 0)) return kNaN;
    // Position P[Base + 5] of the four-tooth example falls at the end of k = 4, giving 360 + 0 +
    // 90 = 450 again.
    return static_cast<double>(FloorDiv(k, T)) * 360 + t.A[static_cast<std::size_t>(i)] +
           (t.A[static_cast<std::size_t>(i) + 1] - t.A[static_cast<std::size_t>(i)]) *
               (p - static_cast<double>(P[c])) / span;
}

}  // namespace

double AngleToPos(const TToothTables<double>& t, double x) {
    return ToPos(t, x);
}
double AngleToPos(const TToothTables<std::int32_t>& t, double x) {
    return ToPos(t, x);
}
double AngleToPosAscending(const TToothTables<double>& t, double x) {
    return ToPos<double, true>(t, x);
}

// Finiteness is tested first because NaN would break the ordering is_sorted relies on; equal
// neighbours pass.
bool AnglesAscend(std::span<const double> a) {
    return std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); }) &&
           std::is_sorted(a.begin(), a.end());
}
double PosToAngle(const TToothTables<double>& t, double p) {
    return ToAngle(t, p);
}
double PosToAngle(const TToothTables<std::int32_t>& t, double p) {
    return ToAngle(t, p);
}

}  // namespace vx
