/*
 * Finds the smallest and largest number of an array in one pass and reports whether a NaN was
 * skipped. One of three kernels does the work: a plain loop, or SSE2 and AVX2 versions that take
 * blocks of samples and leave the remainder to the plain loop. The public functions use a kernel
 * picked on first use, while the detail functions let the caller name one. The accumulators start
 * at +inf and -inf, so an empty array returns these and still counts as free of NaN.
 */
#include "core/general/MinMax.h"

#include <limits>

#if defined(__x86_64__) && defined(__SSE2__)
#define VX_MINMAX_X86 1
#include <immintrin.h>
#endif

namespace vx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

using Kernel = bool (*)(const double*, int, double&, double&);

// Continues from mn and mx over y[k..n); returns whether a NaN was there.
inline bool ScalarFrom(const double* y, int k, int n, double& mn, double& mx) {
    bool nan = false;
    for (; k < n; ++k) {
        const double v = y[k];
        // Comparisons with NaN are false, so it changes neither result; only v != v notices it.
        if (v < mn) mn = v;
        if (v > mx) mx = v;
        if (v != v) nan = true;
    }
    return nan;
}

bool MinMaxScalar(const double* y, int n, double& mnOut, double& mxOut) {
    double mn = kInf, mx = -kInf;  // locals: the results may alias nothing in the loop
    const bool nan = ScalarFrom(y, 0, n, mn, mx);
    mnOut = mn;
    mxOut = mx;
    return !nan;
}

#if defined(VX_MINMAX_X86)

// MINPD/MAXPD return their second operand when either is NaN: the accumulator goes
// second, so a NaN sample is skipped; an unordered compare of the samples themselves
// tells that one was there. Four accumulators each keep both units busy.
bool MinMaxSse2(const double* y, int n, double& mnOut, double& mxOut) {
    double mn = kInf, mx = -kInf;
    int k = 0;
    bool nan = false;
    // Fewer than eight samples do not fill one block and go straight to the scalar loop.
    if (n >= 8) {
        __m128d mn0 = _mm_set1_pd(kInf), mn1 = mn0, mn2 = mn0, mn3 = mn0;
        __m128d mx0 = _mm_set1_pd(-kInf), mx1 = mx0, mx2 = mx0, mx3 = mx0;
        __m128d un = _mm_setzero_pd();
        for (; k + 8 <= n; k += 8) {
            const __m128d a = _mm_loadu_pd(y + k), b = _mm_loadu_pd(y + k + 2);
            const __m128d c = _mm_loadu_pd(y + k + 4), d = _mm_loadu_pd(y + k + 6);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(b, mn1);
            mn2 = _mm_min_pd(c, mn2);
            mn3 = _mm_min_pd(d, mn3);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(b, mx1);
            mx2 = _mm_max_pd(c, mx2);
            mx3 = _mm_max_pd(d, mx3);
            // An unordered compare is set when either side is NaN, so one compare checks two
            // registers of samples. The bits gather in un and are read once after the loop.
            un = _mm_or_pd(un, _mm_or_pd(_mm_cmpunord_pd(a, b), _mm_cmpunord_pd(c, d)));
        }
        // The accumulators cannot hold NaN, so they can be merged in any order.
        mn0 = _mm_min_pd(_mm_min_pd(mn0, mn1), _mm_min_pd(mn2, mn3));
        mx0 = _mm_max_pd(_mm_max_pd(mx0, mx1), _mm_max_pd(mx2, mx3));
        double lo[2], hi[2];
        _mm_storeu_pd(lo, mn0);
        _mm_storeu_pd(hi, mx0);
        mn = lo[0] < lo[1] ? lo[0] : lo[1];
        mx = hi[0] > hi[1] ? hi[0] : hi[1];
        nan = _mm_movemask_pd(un) != 0;
    }
    // ScalarFrom stands on the left of || on purpose: the other way round, a NaN found in the
    // blocks would skip the remaining samples.
    nan = ScalarFrom(y, k, n, mn, mx) || nan;
    mnOut = mn;
    mxOut = mx;
    return !nan;
}

#pragma GCC push_options
#pragma GCC target("avx2")

bool MinMaxAvx2(const double* y, int n, double& mnOut, double& mxOut) {
    double mn = kInf, mx = -kInf;
    int k = 0;
    bool nan = false;
    if (n >= 16) {
        __m256d mn0 = _mm256_set1_pd(kInf), mn1 = mn0, mn2 = mn0, mn3 = mn0;
        __m256d mx0 = _mm256_set1_pd(-kInf), mx1 = mx0, mx2 = mx0, mx3 = mx0;
        __m256d un = _mm256_setzero_pd();
        for (; k + 16 <= n; k += 16) {
            const __m256d a = _mm256_loadu_pd(y + k), b = _mm256_loadu_pd(y + k + 4);
            const __m256d c = _mm256_loadu_pd(y + k + 8), d = _mm256_loadu_pd(y + k + 12);
            mn0 = _mm256_min_pd(a, mn0);
            mn1 = _mm256_min_pd(b, mn1);
            mn2 = _mm256_min_pd(c, mn2);
            mn3 = _mm256_min_pd(d, mn3);
            mx0 = _mm256_max_pd(a, mx0);
            mx1 = _mm256_max_pd(b, mx1);
            mx2 = _mm256_max_pd(c, mx2);
            mx3 = _mm256_max_pd(d, mx3);
            un = _mm256_or_pd(un, _mm256_or_pd(_mm256_cmp_pd(a, b, _CMP_UNORD_Q),
                                               _mm256_cmp_pd(c, d, _CMP_UNORD_Q)));
        }
        // Whole registers left after the blocks go into the first accumulator pair. Each is
        // compared with itself, as there is no partner to share the NaN test.
        for (; k + 4 <= n; k += 4) {
            const __m256d a = _mm256_loadu_pd(y + k);
            mn0 = _mm256_min_pd(a, mn0);
            mx0 = _mm256_max_pd(a, mx0);
            un = _mm256_or_pd(un, _mm256_cmp_pd(a, a, _CMP_UNORD_Q));
        }
        mn0 = _mm256_min_pd(_mm256_min_pd(mn0, mn1), _mm256_min_pd(mn2, mn3));
        mx0 = _mm256_max_pd(_mm256_max_pd(mx0, mx1), _mm256_max_pd(mx2, mx3));
        // The aligned stores below need this 32-byte alignment.
        alignas(32) double lo[4], hi[4];
        _mm256_store_pd(lo, mn0);
        _mm256_store_pd(hi, mx0);
        for (int i = 0; i < 4; ++i) {
            if (lo[i] < mn) mn = lo[i];
            if (hi[i] > mx) mx = hi[i];
        }
        nan = _mm256_movemask_pd(un) != 0;
    }
    nan = ScalarFrom(y, k, n, mn, mx) || nan;
    mnOut = mn;
    mxOut = mx;
    return !nan;
}

#pragma GCC pop_options

#endif

// Does not ask the processor: call MinMaxAvailable first. A kernel that was not built falls back
// to the scalar one, so the result alone does not tell which kernel ran.
Kernel KernelOf(detail::MinMaxIsa isa) {
    switch (isa) {
#if defined(VX_MINMAX_X86)
        case detail::MinMaxIsa::Avx2:
            return MinMaxAvx2;
        case detail::MinMaxIsa::Sse2:
            return MinMaxSse2;
#endif
        default:
            return MinMaxScalar;
    }
}

Kernel PickKernel() {
#if defined(VX_MINMAX_X86)
    // Fills in the processor data that the checks below read; needed if this runs before the
    // runtime has done so, as during static initialisation. The widest kernel is tried first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return MinMaxAvx2;
    if (__builtin_cpu_supports("sse2")) return MinMaxSse2;
#endif
    return MinMaxScalar;
}

}  // namespace

bool MinMaxOfNumbers(const double* y, int n, double& mn, double& mx) {
    // Initialising a local static is thread-safe, so first calls from several threads agree on one
    // kernel.
    static const Kernel kernel = PickKernel();  // chosen once, never changed
    return kernel(y, n, mn, mx);
}

void MinMaxOf(const double* y, int n, double& mn, double& mx) {
    MinMaxOfNumbers(y, n, mn, mx);
}

bool detail::MinMaxAvailable(MinMaxIsa isa) {
    switch (isa) {
        case MinMaxIsa::Scalar:
            return true;
#if defined(VX_MINMAX_X86)
        case MinMaxIsa::Sse2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("sse2");
        case MinMaxIsa::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2");
#endif
        // A build without the vector kernels answers false for them here, although KernelOf would
        // still return the scalar one.
        default:
            return false;
    }
}

bool detail::MinMaxOfWith(MinMaxIsa isa, const double* y, int n, double& mn, double& mx) {
    return KernelOf(isa)(y, n, mn, mx);
}

}  // namespace vx
