// Four samples a round in the lanes of one AVX2 vector, for the detectors' longest passes
// over the codes, chosen at run time (the plain loops serve without AVX2). The running
// sums move exactly as RunWindows moves them, so the results are the same to the last bit.
#pragma once

#include <cstdint>

#include "analyses/electrical/engine/PwrSamples.h"

#if defined(__x86_64__) && defined(__SSE2__)
#include <immintrin.h>
#define VX_PWR_AVX2 1
#endif

namespace vx {

#if defined(VX_PWR_AVX2)

// Whether this processor runs the wide loops.
bool PwrHasAvx2();

// Samples k .. k + 3 (plain loads: they beat a gather here).
__attribute__((target("avx2"))) inline __m256d PwrLoad4(TCodeView v, std::int64_t k) {
    const std::uint16_t* c = v.Codes + k;
    return _mm256_setr_pd(v.Value[c[0]], v.Value[c[1]], v.Value[c[2]], v.Value[c[3]]);
}

// The window sums at four samples from their steps d (the sample that enters less the one
// that leaves) and the sum before them, broadcast in sum, which moves on past them. As
// RunWindows adds them: each pair's first step, then the pair's two steps added together,
// meet the sum: (sum + d0, sum + (d0 + d1), sum' + d2, sum' + (d2 + d3)), sum' = sum + (d0 + d1).
__attribute__((target("avx2"))) inline __m256d PwrSums4(__m256d& sum, __m256d d) {
    const __m256d negZero = _mm256_set1_pd(-0.0);  // x + -0 is x, for every x
    // (d0, d0 + d1, d2, d2 + d3)
    const __m256d t = _mm256_add_pd(d, _mm256_unpacklo_pd(negZero, d));
    const __m256d s = _mm256_add_pd(_mm256_add_pd(sum, _mm256_permute4x64_pd(t, 0x54)),
                                    _mm256_blend_pd(t, negZero, 0x3));
    sum = _mm256_add_pd(_mm256_add_pd(sum, _mm256_permute4x64_pd(t, 0x55)),
                        _mm256_permute4x64_pd(t, 0xFF));
    return s;
}

#endif

}  // namespace vx
