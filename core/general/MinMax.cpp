#include "core/general/MinMax.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

void MinMaxOf(const double* y, int n, double& mnOut, double& mxOut) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double mn = inf, mx = -inf;  // locals: the results may alias nothing in the loop
    int k = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        // MINPD/MAXPD return their second operand when either is NaN: the accumulator goes
        // second, so a NaN sample is skipped.
        __m128d mn0 = _mm_set1_pd(inf), mn1 = mn0, mx0 = _mm_set1_pd(-inf), mx1 = mx0;
        for (; k + 4 <= n; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d b = _mm_loadu_pd(y + k + 2);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(b, mn1);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(b, mx1);
        }
        mn0 = _mm_min_pd(mn0, mn1);
        mx0 = _mm_max_pd(mx0, mx1);
        double lo[2], hi[2];
        _mm_storeu_pd(lo, mn0);
        _mm_storeu_pd(hi, mx0);
        mn = lo[0] < lo[1] ? lo[0] : lo[1];
        mx = hi[0] > hi[1] ? hi[0] : hi[1];
    }
#endif
    for (; k < n; ++k) {
        const double v = y[k];
        if (v < mn) mn = v;
        if (v > mx) mx = v;
    }
    mnOut = mn;
    mxOut = mx;
}

}  // namespace vx
