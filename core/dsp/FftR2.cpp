#include "core/dsp/FftR2.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <vector>

namespace vx {
namespace {

constexpr double kRoot = 0.707106781186548;  // the fixed twiddles' sqrt(1/2)

// Twiddle kinds: the four fixed ones are computed without the table.
constexpr int kGeneric = -1;
constexpr int kOne = 0;     // W = 1
constexpr int kQ1 = 1;      // W = sqrt(1/2) - i sqrt(1/2), at a quarter of the half-span
constexpr int kMinusI = 2;  // W = -i, at half of the half-span
constexpr int kQ3 = 3;      // W = -sqrt(1/2) - i sqrt(1/2), at three quarters

// Tuning: the first pass handles 2^kFirstLog x 2^kFirstLog tiles (stages 1..kFirstLog);
// blocks of 2^kBlockLog values stay in the level-2 cache for the middle stages;
// the remaining stages go kColumnLog at a time over tiles of kColumnLanes values.
constexpr int kFirstLog = 5;
constexpr int kMaxFirstRow = 1 << kFirstLog;
constexpr int kBlockLog = 15;
constexpr int kColumnLog = 5;
constexpr int kColumnRows = 1 << kColumnLog;
constexpr int kColumnLanes = 32;
static_assert(kColumnLanes * 4 <= (1 << kBlockLog));

inline int KindOf(std::ptrdiff_t j, std::ptrdiff_t h) {
    if (j == 0) return kOne;
    if (h == 2) return kMinusI;  // j == 1
    const std::ptrdiff_t qs = h / 4;
    if (h < 4 || j % qs != 0) return kGeneric;
    return static_cast<int>(j / qs);
}

inline std::ptrdiff_t ReverseBits(std::ptrdiff_t x, int bits) {
    std::ptrdiff_t r = 0;
    for (int i = 0; i < bits; ++i, x >>= 1) r = (r << 1) | (x & 1);
    return r;
}

// The plain kernel builds everywhere. SSE2 is the baseline of x86-64; AVX2 is
// compiled with its own target options and taken only when the processor has it.
// Elsewhere (or with SSE2 switched off) only the plain kernel exists.
#if defined(__SSE2__)
#define VX_FFT_SSE2 1
#if defined(__x86_64__) || defined(__i386__)
#define VX_FFT_AVX2 1
#endif
#endif

namespace scalar {
constexpr int VL = 1;
using V = double;
#include "core/dsp/FftR2Kernel.inc"
}  // namespace scalar

#if defined(VX_FFT_SSE2)
namespace sse2 {
constexpr int VL = 2;
typedef double V __attribute__((vector_size(VL * sizeof(double))));
#include "core/dsp/FftR2Kernel.inc"
}  // namespace sse2
#endif

#if defined(VX_FFT_AVX2)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
constexpr int VL = 4;
typedef double V __attribute__((vector_size(VL * sizeof(double))));
#include "core/dsp/FftR2Kernel.inc"
}  // namespace avx2
#pragma GCC pop_options
#endif

using RunFn = void (*)(const double*, const double*, int, bool, double*, double*);

bool HasAvx2() {
#if defined(VX_FFT_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

FftIsa PickIsa() {
    if (HasAvx2()) return FftIsa::Avx2;
#if defined(VX_FFT_SSE2)
    return FftIsa::Sse2;
#else
    return FftIsa::Scalar;
#endif
}

// The kernel of a variant, or null when this build or this processor lacks it.
RunFn KernelOf(FftIsa isa) {
    switch (isa) {
        case FftIsa::Scalar:
            return scalar::Run;
        case FftIsa::Sse2:
#if defined(VX_FFT_SSE2)
            return sse2::Run;
#else
            return nullptr;
#endif
        case FftIsa::Avx2:
#if defined(VX_FFT_AVX2)
            if (HasAvx2()) return avx2::Run;
#endif
            return nullptr;
    }
    return nullptr;
}

// Twiddles of one length N = 2^L: the recurrence's C[k] + i S[k] for the last
// stage at [N/2, N), and for each earlier stage with half-span h the entries
// C[j * N/(2h)] at [h, 2h).
struct Twiddles {
    std::vector<double> re, im;
};

std::unique_ptr<Twiddles> BuildTwiddles(int L) {
    const std::ptrdiff_t n = std::ptrdiff_t{1} << L;
    auto t = std::make_unique<Twiddles>();
    t->re.assign(n, 0.0);
    t->im.assign(n, 0.0);
    double* c = t->re.data() + n / 2;
    double* s = t->im.data() + n / 2;
    c[0] = 1;
    s[0] = 0;
    c[1] = std::cos(2 * std::numbers::pi / static_cast<double>(n));
    s[1] = -std::sqrt(1 - c[1] * c[1]);
    for (std::ptrdiff_t k = 2; k < n / 2; ++k) {
        c[k] = c[1] * c[k - 1] - s[k - 1] * s[1];
        s[k] = s[1] * c[k - 1] + c[1] * s[k - 1];
    }
    for (std::ptrdiff_t h = n / 4; h >= 1; h /= 2) {
        for (std::ptrdiff_t j = 0; j < h; ++j) {
            t->re[h + j] = t->re[2 * h + 2 * j];
            t->im[h + j] = t->im[2 * h + 2 * j];
        }
    }
    return t;
}

constexpr int kMaxLog = 30;  // the largest power of two an int holds

// Built on first use of a length and kept for the life of the process. A
// failed build (out of memory) leaves the slot empty for a later try.
const Twiddles* TwiddlesFor(int L) {
    struct Slot {
        std::mutex mutex;
        std::atomic<const Twiddles*> ready{nullptr};
        std::unique_ptr<Twiddles> tables;
    };
    static Slot slots[kMaxLog + 1];
    Slot& slot = slots[L];
    if (const Twiddles* t = slot.ready.load(std::memory_order_acquire)) return t;
    std::lock_guard lock(slot.mutex);
    if (!slot.tables) slot.tables = BuildTwiddles(L);
    slot.ready.store(slot.tables.get(), std::memory_order_release);
    return slot.tables.get();
}

int LogOfLength(int N) {
    if (N < 4 || (N & (N - 1)) != 0) return -1;
    return std::countr_zero(static_cast<unsigned>(N));
}

}  // namespace

bool detail::FFTWith(FftIsa isa, int N, bool inverse, double* re, double* im) {
    const RunFn run = KernelOf(isa);
    if (run == nullptr) return false;
    const int L = LogOfLength(N);
    if (L < 0 || re == nullptr || im == nullptr) return false;
    const Twiddles* tw;
    try {
        tw = TwiddlesFor(L);
    } catch (const std::bad_alloc&) {
        return false;
    }
    run(tw->re.data(), tw->im.data(), L, inverse, re, im);
    return true;
}

bool FFT(int N, bool inverse, double* re, double* im) {
    static const FftIsa isa = PickIsa();
    return detail::FFTWith(isa, N, inverse, re, im);
}

bool FFT(int N, bool inverse, std::span<double> re, std::span<double> im) {
    if (N < 0 || re.size() < static_cast<std::size_t>(N) || im.size() < static_cast<std::size_t>(N))
        return false;
    return FFT(N, inverse, re.data(), im.data());
}

}  // namespace vx
