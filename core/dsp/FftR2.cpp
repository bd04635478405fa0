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

// Tuning: the first pass handles tiles of up to 2^kFirstLog x 2^kFirstLog values (the
// first stages); blocks of up to 2^kBlockLog values stay in the level-2 cache for the
// middle stages; the remaining stages go up to kColumnLog at a time (an even number)
// over tiles of kColumnLanes values.
constexpr int kFirstLog = 6;
constexpr int kBlockLog = 16;
constexpr int kColumnLog = 4;
constexpr int kColumnRows = 1 << kColumnLog;
constexpr int kColumnLanes = 32;
static_assert(kColumnLog % 2 == 0 && kColumnLanes * 4 <= (1 << (kBlockLog - 1)));

// Twiddles of one length N = 2^L, W(k) = exp(-2 pi i k / N). The radix-4 step over the
// stages with half-spans h and 2h uses, at butterfly position j in [0, h), w^2, w and
// w^3 with w = W(j N / (4h)). They are packed in chunks of four positions: the real
// parts of w^2 of the four, their imaginary parts, then those of w, then of w^3 (24
// doubles), the chunks of one step in order of j, starting at pack[offset[log2 h]],
// so that one pointer walks all six along a run of positions.
constexpr int kChunk = 4;
constexpr int kChunkSize = 6 * kChunk;

struct Twiddles {
    std::vector<double> pack;
    std::ptrdiff_t offset[65] = {};  // by log2 h, indexed by countr_zero (0 .. 64)

    // The six values of position j of the step with half-span h: at [0], [4], .. [20].
    const double* At(std::ptrdiff_t h, std::ptrdiff_t j) const {
        return pack.data() + offset[std::countr_zero(static_cast<std::size_t>(h))] +
               (j / kChunk) * kChunkSize + j % kChunk;
    }
};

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
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
constexpr int VL = 4;
typedef double V __attribute__((vector_size(VL * sizeof(double))));
#include "core/dsp/FftR2Kernel.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

using RunFn = void (*)(const Twiddles&, int, bool, double*, double*);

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

// W(k) for 0 <= k < N from cos and sin of the first octant only, so that every table
// entry is within an ulp or so and the symmetric ones are exactly symmetric.
class Roots {
public:
    explicit Roots(std::ptrdiff_t n) : n_(n), c_(n / 8 + 1), s_(n / 8 + 1) {
        for (std::ptrdiff_t k = 0; k <= n / 8; ++k) {
            const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
            c_[k] = std::cos(a);
            s_[k] = std::sin(a);
        }
    }
    // cos and -sin of 2 pi k / N.
    void At(std::ptrdiff_t k, double& wr, double& wi) const {
        const std::ptrdiff_t quarter = n_ / 4;
        const bool negate = k >= 2 * quarter;
        if (negate) k -= 2 * quarter;
        double c, s;  // cos and sin of 2 pi k / N, k in [0, N/2)
        if (k < quarter) {
            Quarter(k, c, s);
        } else {  // exp(-i(pi/2 + a)) = -i exp(-ia)
            double c1, s1;
            Quarter(k - quarter, c1, s1);
            c = -s1;
            s = c1;
        }
        wr = negate ? -c : c;
        wi = negate ? s : -s;
    }

private:
    void Quarter(std::ptrdiff_t k, double& c, double& s) const {
        if (k <= n_ / 8) {
            c = c_[k];
            s = s_[k];
        } else {
            c = s_[n_ / 4 - k];
            s = c_[n_ / 4 - k];
        }
    }
    std::ptrdiff_t n_;
    std::vector<double> c_, s_;
};

std::unique_ptr<Twiddles> BuildTwiddles(int L) {
    const std::ptrdiff_t n = std::ptrdiff_t{1} << L;
    auto t = std::make_unique<Twiddles>();
    std::ptrdiff_t size = 0;
    for (std::ptrdiff_t h = 1; 4 * h <= n; h *= 2) {
        t->offset[std::countr_zero(static_cast<std::size_t>(h))] = size;
        size += std::max<std::ptrdiff_t>(h, kChunk) / kChunk * kChunkSize;
    }
    t->pack.assign(size, 0.0);
    const Roots roots(n);
    for (std::ptrdiff_t h = 1; 4 * h <= n; h *= 2) {
        const std::ptrdiff_t e = n / (4 * h);
        for (std::ptrdiff_t j = 0; j < h; ++j) {
            double* w = t->pack.data() + (t->At(h, j) - t->pack.data());
            roots.At(2 * j * e, w[0], w[kChunk]);
            roots.At(j * e, w[2 * kChunk], w[3 * kChunk]);
            roots.At(3 * j * e, w[4 * kChunk], w[5 * kChunk]);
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
    run(*tw, L, inverse, re, im);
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
