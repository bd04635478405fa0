#include "core/samples/Unpack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "core/samples/UnitClock.h"
#include "core/samples/UnpackOld.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VX_UNPACK_X86 1
#include <immintrin.h>
#endif

namespace vx {

double SamplePeriod(double rate) {
    return std::trunc(kTimeBase / rate) / kTimeBase;
}

std::int64_t Ceil64(double x) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (std::isnan(x)) return 0;
    if (x >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (x < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    const double t = std::trunc(x);
    auto r = static_cast<std::int64_t>(t);
    if (x > t) ++r;  // below 2^63 every double with a fraction is far from the limit
    return r;
}

namespace {

constexpr std::int64_t kSampleBytes = kSampleBytesPerPacket;
constexpr std::int64_t kPacketSamples = kSamplesPerPacket;
// The unit numbers packets with 32 bits, 512 samples each: no stream position lies beyond.
constexpr std::int64_t kMaxStreamSample = std::int64_t{1} << 41;
// Stays far below 2^63 when a byte count is added to it.
constexpr std::int64_t kMaxFileOffset = std::int64_t{1} << 60;
// A recorder file is read this much at a time (whole packets): the bytes are decoded
// while they are still in the cache, and no buffer grows with the request.
constexpr std::int64_t kReadPiece = std::int64_t{1} << 18;

bool Fail(TUnpackResult& r) {
    r.Clear();
    return false;
}

// Positions of one request in the registration's stream. Everything is exact integer
// arithmetic: with q = 1.5 n bytes per scan and r = S n / 512 synchronisation bytes per
// scan, every quantity of the unpacking is a whole number of samples, pairs or bytes.
struct Plan {
    int n = 0;        // scanned channels
    int outputs = 0;  // scan positions that may produce values (the enabled channels)
    std::int64_t S = 0;
    std::int64_t payload = 0;
    std::int64_t count = 0;
    std::int64_t fs = 0;          // stream scan of the source's first sample
    std::int64_t A = 0;           // stream scan of the first wanted sample
    std::int64_t P0 = 0;          // packet at which the source begins
    std::int64_t PA = 0;          // packet of the first wanted sample
    std::int64_t PB = 0;          // packet of the last wanted sample
    std::int64_t lead = 0;        // samples of packet PA before the first wanted one
    std::int64_t sa = 0, sb = 0;  // synchronisation bytes used (inclusive), S > 0
};

// Every header field that sizes or addresses something is outside input here.
bool MakePlan(const TAdcPrm& h, const TUnpackPrm& prm, std::int64_t a, std::int64_t b, Plan& pl) {
    const int n = h.ScanCount;
    const int enabled = h.ChannelsOn;
    if (n < 1 || n > kAnalogChannels) return false;
    if (enabled < 1 || enabled > n) return false;
    for (int i = 0; i < n; ++i)
        if (h.ScanList[i] >= kAnalogChannels) return false;
    const std::int64_t S = h.SyncBytes;
    if (static_cast<std::int64_t>(h.PacketBytes) != kSampleBytes + S) return false;
    if (h.FirstSample < 0 || h.FirstSample > kMaxStreamSample) return false;
    if (prm.Times) {
        if (!(std::isfinite(h.Rate) && h.Rate > 0)) return false;
        if (!std::isfinite(SamplePeriod(h.Rate))) return false;
        const bool syncTimes = prm.Wanted[kSyncChannel] && !prm.SyncAsBytes && S > 0;
        if (syncTimes && !(std::isfinite(h.SyncRate) && h.SyncRate > 0)) return false;
    }

    pl.n = n;
    pl.outputs = enabled;
    pl.S = S;
    pl.payload = kSampleBytes + S;
    pl.count = b - a;
    pl.fs = h.FirstSample;
    pl.A = a + pl.fs;
    const std::int64_t E = b + pl.fs;
    // Sample k of the stream is the (k mod 2)-th of pair k div 2; 256 pairs per packet.
    const std::int64_t k0 = pl.A * n;
    const std::int64_t kLast = E * n - 1;
    pl.P0 = pl.fs * n / kPacketSamples;
    pl.PA = k0 / kPacketSamples;
    pl.PB = kLast / kPacketSamples;
    pl.lead = k0 - pl.PA * kPacketSamples;
    if (S > 0) {
        const std::int64_t rn = S * n;  // r in 512ths
        pl.sa = std::max(S * pl.PA, pl.A * rn / kPacketSamples);
        const std::int64_t endSync = (E * rn + kPacketSamples - 1) / kPacketSamples;
        pl.sb = std::min((pl.PB + 1) * S - 1, endSync);
    }
    return true;
}

// Packets q0 .. q1 - 1 of a request, counted from its packet PA, back to back from base.
// Every decoder below works out where packet q's values go from q alone, so the packets
// may come in any number of batches.
struct Batch {
    const std::uint8_t* base;
    std::int64_t q0, q1;
    std::int64_t payload;
    const std::uint8_t* Packet(std::int64_t q) const { return base + (q - q0) * payload; }
};

// ---- the sample loop ----

// Where a scan position's samples go: values (double) or the bare codes (std::uint16_t).
template <typename T>
struct PosOut {
    T* dst = nullptr;  // null: position not wanted
    double g = 0, o = 0;
};

// A sample as the request wants it: its value, or its code untouched.
template <typename T>
inline T Out(unsigned code, double g, double f) {
    if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<std::uint16_t>(code);
    else
        return static_cast<double>(code) * g + f;
}

// Three bytes per pair, first sample in b0 and the low nibble of b1.
inline void DecodePairs(const std::uint8_t* s, std::int64_t pairs, std::uint16_t* c) {
    for (std::int64_t j = 0; j < pairs; ++j) {
        const unsigned b0 = s[3 * j], b1 = s[3 * j + 1], b2 = s[3 * j + 2];
        c[2 * j] = static_cast<std::uint16_t>(b0 | ((b1 & 15u) << 8));
        c[2 * j + 1] = static_cast<std::uint16_t>(((b1 >> 4) << 8) | b2);
    }
}

// Samples t of one packet (t counted from the first wanted sample, so position = t mod n
// and scan = t div n); codes[0] holds sample tlo.
template <typename T>
inline void Scatter(const std::uint16_t* codes, std::int64_t tlo, std::int64_t thi,
                    const PosOut<T>* outs, int positions, int n) {
    const std::int64_t phase = tlo % n;
    for (int i = 0; i < positions; ++i) {
        T* const d = outs[i].dst;
        if (d == nullptr) continue;
        std::int64_t t = tlo - phase + i;
        if (t < tlo) t += n;
        if (t >= thi) continue;
        const std::int64_t cnt = (thi - t + n - 1) / n;
        const std::uint16_t* const c = codes + (t - tlo);
        T* const o = d + t / n;
        const double g = outs[i].g, f = outs[i].o;
        for (std::int64_t m = 0; m < cnt; ++m) o[m] = Out<T>(c[m * n], g, f);
    }
}

// Any scan count: scans may begin inside a pair and run on into the next packet. Each
// packet's pairs are decoded once, then every wanted position takes its samples.
template <typename T>
void UnpackGeneral(const Batch& bt, const Plan& pl, const PosOut<T>* outs) {
    const std::int64_t total = pl.count * pl.n;
    alignas(64) std::uint16_t codes[kPacketSamples];
    for (std::int64_t p = bt.q0; p < bt.q1; ++p) {
        // Wanted samples of packet p, and where the first of them sits in the packet.
        const std::int64_t tlo = std::max<std::int64_t>(0, p * kPacketSamples - pl.lead);
        const std::int64_t thi = std::min(total, (p + 1) * kPacketSamples - pl.lead);
        if (tlo >= thi) break;
        const std::int64_t u = tlo + pl.lead - p * kPacketSamples;
        const std::int64_t pair0 = u >> 1;
        const std::int64_t pairs = ((u + (thi - tlo) - 1) >> 1) - pair0 + 1;
        DecodePairs(bt.Packet(p) + 3 * pair0, pairs, codes);
        // A scan that starts with the second sample of a pair skips the pair's first.
        Scatter(codes + (u & 1), tlo, thi, outs, pl.outputs, pl.n);
    }
}

#if defined(VX_UNPACK_X86)
bool HasAvx2();
std::int64_t ThreeScanCodesAvx2(const std::uint8_t* packet, std::int64_t u, std::int64_t left,
                                std::uint16_t* d);
std::int64_t SixScanPositionAvx2(const std::uint8_t* s, std::int64_t cnt, bool second, double* d,
                                 double g, double f);
std::int64_t EvenPositionAvx2(const std::uint8_t* s, std::int64_t step, std::int64_t cnt,
                              bool second, double* d, double g, double f);
#endif

// One wanted position of an odd or unaligned scan: its samples straight from their pairs,
// the other positions' pairs not decoded (an analysis that wants one channel of three
// reads a third of the work of decoding them all).
template <typename T>
void UnpackOnePosition(const Batch& bt, const Plan& pl, const PosOut<T>& out, int i) {
    const std::int64_t total = pl.count * pl.n;
    const std::int64_t n = pl.n;
    const double g = out.g, f = out.o;
    for (std::int64_t p = bt.q0; p < bt.q1; ++p) {
        const std::int64_t tlo = std::max<std::int64_t>(0, p * kPacketSamples - pl.lead);
        const std::int64_t thi = std::min(total, (p + 1) * kPacketSamples - pl.lead);
        if (tlo >= thi) break;
        // The first of the position's samples in the packet, and its place there.
        std::int64_t t = tlo - tlo % n + i;
        if (t < tlo) t += n;
        std::int64_t u = t + pl.lead - p * kPacketSamples;
        const std::uint8_t* const packet = bt.Packet(p);
        T* d = out.dst + t / n;
        if (!(n & 1)) {
            // An even scan: every scan begins a pair, so the position is the same sample of
            // the same pair in every scan, 3n / 2 bytes on.
            const std::int64_t step = 3 * (n >> 1);
            const std::int64_t cnt = t < thi ? (thi - t + n - 1) / n : 0;
            const std::uint8_t* s = packet + 3 * (u >> 1);
            std::int64_t m = 0;
#if defined(VX_UNPACK_X86)
            if constexpr (std::is_same_v<T, double>)
                if (HasAvx2())
                    m = n == 6 ? SixScanPositionAvx2(s, cnt, (u & 1) != 0, d, g, f)
                               : EvenPositionAvx2(s, step, cnt, (u & 1) != 0, d, g, f);
            s += m * step;
#endif
            if (u & 1) {
                for (; m < cnt; ++m, s += step) d[m] = Out<T>(((s[1] >> 4) << 8) | s[2], g, f);
            } else {
                for (; m < cnt; ++m, s += step) d[m] = Out<T>(s[0] | ((s[1] & 15u) << 8), g, f);
            }
            continue;
        }
        if (n & 1) {
            // An odd scan: the position's samples alternate between the first and the second
            // of a pair, so two at a time they sit at fixed places, n pairs (3n bytes) on.
#if defined(VX_UNPACK_X86)
            if constexpr (std::is_same_v<T, std::uint16_t>)
                if (n == 3 && HasAvx2()) {
                    const std::int64_t done = ThreeScanCodesAvx2(packet, u, thi - t, d);
                    t += 3 * done;
                    u += 3 * done;
                    d += done;
                }
#endif
            const std::int64_t half = n >> 1;
            if (u & 1) {  // the second of one pair, then the first of the pair half + 1 on
                for (; t + n < thi; t += 2 * n, u += 2 * n, d += 2) {
                    const std::uint8_t* a = packet + 3 * (u >> 1);
                    const std::uint8_t* b = a + 3 * (half + 1);
                    d[0] = Out<T>(((a[1] >> 4) << 8) | a[2], g, f);
                    d[1] = Out<T>(b[0] | ((b[1] & 15u) << 8), g, f);
                }
            } else {  // the first of one pair, then the second of the pair half on
                for (; t + n < thi; t += 2 * n, u += 2 * n, d += 2) {
                    const std::uint8_t* a = packet + 3 * (u >> 1);
                    const std::uint8_t* b = a + 3 * half;
                    d[0] = Out<T>(a[0] | ((a[1] & 15u) << 8), g, f);
                    d[1] = Out<T>(((b[1] >> 4) << 8) | b[2], g, f);
                }
            }
        }
        for (; t < thi; t += n, u += n) {
            const std::uint8_t* s = packet + 3 * (u >> 1);
            const unsigned code =
                (u & 1) ? (((s[1] >> 4) << 8) | s[2]) : (s[0] | ((s[1] & 15u) << 8));
            *d++ = Out<T>(code, g, f);
        }
    }
}

#if defined(VX_UNPACK_X86)
// Sixteen bytes at a and sixteen at b as the low and the high lane.
[[gnu::target("avx2")]] inline __m256i TwoLoadsAvx2(const std::uint8_t* a, const std::uint8_t* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

// Eight pairs (24 bytes at s, of which it reads 28) as their sixteen codes in 16-bit lanes,
// in the stream's order: a byte shuffle puts each code's two bytes in one lane (the second
// sample of a pair as its third byte over the high nibble of the middle one), masks and a
// shift finish the codes. Even lanes: b0 | (b1 & 15) << 8; odd lanes: b2 | (b1 >> 4) << 8.
[[gnu::target("avx2")]] inline __m256i EightPairsAvx2(const std::uint8_t* s) {
    const __m256i order = _mm256_setr_epi8(0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10,  //
                                           0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10);
    const __m256i low = _mm256_set1_epi32(0x00FF0FFF);
    const __m256i high = _mm256_set1_epi32(0x0F000000);
    const __m256i w = _mm256_shuffle_epi8(TwoLoadsAvx2(s, s + 12), order);
    return _mm256_or_si256(_mm256_and_si256(w, low),
                           _mm256_and_si256(_mm256_srli_epi16(w, 4), high));
}

// Pairs to values sixteen samples (24 bytes) a step: each value is the same product and sum
// as in the plain loop (no fused multiply-add). A step reads 4 bytes past its 24, so the
// last steps are left to the caller. Returns the pairs done.
[[gnu::target("avx2")]] std::int64_t PairsToValuesAvx2(const std::uint8_t* s, std::int64_t pairs,
                                                       double* d, double g, double f) {
    const __m256d gv = _mm256_set1_pd(g), fv = _mm256_set1_pd(f);
    std::int64_t j = 0;
    for (; pairs - j >= 10; j += 8, s += 24, d += 16) {
        const __m256i codes = EightPairsAvx2(s);
        const __m128i lo = _mm256_castsi256_si128(codes), hi = _mm256_extracti128_si256(codes, 1);
        const __m128i q[4] = {_mm_cvtepu16_epi32(lo), _mm_cvtepu16_epi32(_mm_srli_si128(lo, 8)),
                              _mm_cvtepu16_epi32(hi), _mm_cvtepu16_epi32(_mm_srli_si128(hi, 8))};
        for (int k = 0; k < 4; ++k) {
            const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(q[k]), gv), fv);
            _mm256_storeu_pd(d + 4 * k, v);
        }
    }
    return j;
}

// Pairs to codes 32 samples (48 bytes) a step with byte permutes across the whole vector
// (the lanes as in EightPairsAvx2); the load is masked to the step's 48 bytes, so nothing
// past the pairs is read. Returns the pairs done, the caller does the rest.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] std::int64_t PairsToCodesVbmi(const std::uint8_t* s,
                                                                             std::int64_t pairs,
                                                                             std::uint16_t* d) {
    alignas(64) static constexpr std::array<std::uint8_t, 64> kAt = [] {
        std::array<std::uint8_t, 64> at{};
        for (int j = 0; j < 16; ++j) {
            at[4 * j] = static_cast<std::uint8_t>(3 * j);
            at[4 * j + 1] = at[4 * j + 3] = static_cast<std::uint8_t>(3 * j + 1);
            at[4 * j + 2] = static_cast<std::uint8_t>(3 * j + 2);
        }
        return at;
    }();
    const __m512i order = _mm512_load_si512(kAt.data());
    const __m512i low = _mm512_set1_epi32(0x00FF0FFF), high = _mm512_set1_epi32(0x0F000000);
    const __mmask64 bytes = (std::uint64_t{1} << 48) - 1;
    std::int64_t j = 0;
    for (; pairs - j >= 16; j += 16, s += 48, d += 32) {
        // The zero-masked form: the plain one's header reads an unset vector (a warning).
        const __m512i w =
            _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, _mm512_maskz_loadu_epi8(bytes, s));
        _mm512_storeu_si512(d, _mm512_or_si512(_mm512_and_si512(w, low),
                                               _mm512_and_si512(_mm512_srli_epi16(w, 4), high)));
    }
    return j;
}

// Pairs to codes sixteen samples (24 bytes) a step, in the stream's order. A step reads 4
// bytes past its 24, so the last steps are left to the caller. Returns the pairs done.
[[gnu::target("avx2")]] std::int64_t PairsToCodesAvx2(const std::uint8_t* s, std::int64_t pairs,
                                                      std::uint16_t* d) {
    std::int64_t j = 0;
    for (; pairs - j >= 10; j += 8, s += 24, d += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), EightPairsAvx2(s));
    return j;
}

// Eight codes in 32-bit lanes as their values at d: the same product and sum as in the
// plain loop (no fused multiply-add).
[[gnu::target("avx2")]] inline void StoreEightValuesAvx2(__m256i codes, double* d, __m256d g,
                                                         __m256d f) {
    const __m256d a = _mm256_cvtepi32_pd(_mm256_castsi256_si128(codes));
    const __m256d b = _mm256_cvtepi32_pd(_mm256_extracti128_si256(codes, 1));
    _mm256_storeu_pd(d, _mm256_add_pd(_mm256_mul_pd(a, g), f));
    _mm256_storeu_pd(d + 4, _mm256_add_pd(_mm256_mul_pd(b, g), f));
}

// One position of an even scan to values eight samples a step: sample m's pair is read as
// the four bytes at s + m * step (one gather for eight), its code masked out of them (second:
// the pair's second sample), its value the same product and sum as in the plain loop (no
// fused multiply-add). A step reads a byte past the pair, which the packet's last pair has
// not, so the last sample is left to the caller. Returns the samples done.
[[gnu::target("avx2")]] std::int64_t EvenPositionAvx2(const std::uint8_t* s, std::int64_t step,
                                                      std::int64_t cnt, bool second, double* d,
                                                      double g, double f) {
    const __m256d gv = _mm256_set1_pd(g), fv = _mm256_set1_pd(f);
    const auto k = static_cast<int>(step);
    const __m256i at = _mm256_setr_epi32(0, k, 2 * k, 3 * k, 4 * k, 5 * k, 6 * k, 7 * k);
    const __m256i low12 = _mm256_set1_epi32(0xFFF), nibble = _mm256_set1_epi32(0xF00),
                  byte = _mm256_set1_epi32(0xFF);
    std::int64_t m = 0;
    for (; cnt - 1 - m >= 8; m += 8, s += 8 * step, d += 8) {
        const __m256i w = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), at, 1);
        const __m256i codes =
            second ? _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(w, 4), nibble),
                                     _mm256_and_si256(_mm256_srli_epi32(w, 16), byte))
                   : _mm256_and_si256(w, low12);
        StoreEightValuesAvx2(codes, d, gv, fv);
    }
    return m;
}

// One position of a scan of six to values eight samples a step: sample m's pair is the
// three bytes at s + 9m, so a 16-byte load holds two samples' pairs (at 0 and 9) and four
// loads hold eight; one byte shuffle makes each code's two bytes a 32-bit lane (second:
// the pair's second sample, its third byte over the high nibble of the middle one), masks
// finish the codes, and each value is the same product and sum as in the plain loop (no
// fused multiply-add). The load of the last two samples reads four bytes past the eighth
// pair, which the packet's last pair has not, so the last sample is left to the caller.
// Returns the samples done.
[[gnu::target("avx2")]] std::int64_t SixScanPositionAvx2(const std::uint8_t* s, std::int64_t cnt,
                                                         bool second, double* d, double g,
                                                         double f) {
    const __m256d gv = _mm256_set1_pd(g), fv = _mm256_set1_pd(f);
    const __m256i order =
        second ? _mm256_setr_epi8(2, 1, -1, -1, 11, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                  2, 1, -1, -1, 11, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
               : _mm256_setr_epi8(0, 1, -1, -1, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                  0, 1, -1, -1, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i low = _mm256_set1_epi32(second ? 0xFF : 0xFFF);
    const __m256i high = _mm256_set1_epi32(second ? 0xF00 : 0);
    std::int64_t m = 0;
    for (; cnt - 1 - m >= 8; m += 8, s += 72, d += 8) {
        // Samples 0 1 | 4 5 and 2 3 | 6 7 in the low halves of the 128-bit lanes, then in order.
        const __m256i a = _mm256_shuffle_epi8(TwoLoadsAvx2(s, s + 36), order);
        const __m256i b = _mm256_shuffle_epi8(TwoLoadsAvx2(s + 18, s + 54), order);
        const __m256i w = _mm256_unpacklo_epi64(a, b);
        const __m256i codes = _mm256_or_si256(_mm256_and_si256(w, low),
                                              _mm256_and_si256(_mm256_srli_epi32(w, 4), high));
        StoreEightValuesAvx2(codes, d, gv, fv);
    }
    return m;
}

// One position of a scan of three as codes, four samples (twelve of the stream, 18 bytes) a
// step: their bytes lie within 16 (from the pair's second byte where the first sample is the
// second of its pair), and one byte shuffle makes each sample's two bytes a 16-bit word, the
// first and the second of a pair alternating. u is the first sample's place in the packet,
// left the stream samples from it to the end of those wanted in the packet; no byte past the
// packet's samples is read. Returns the samples done, the caller does the rest.
[[gnu::target("avx2")]] std::int64_t ThreeScanCodesAvx2(const std::uint8_t* packet, std::int64_t u,
                                                        std::int64_t left, std::uint16_t* d) {
    const bool second = (u & 1) != 0;
    const __m128i order =
        second ? _mm_setr_epi8(1, 0, 5, 6, 10, 9, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1)
               : _mm_setr_epi8(0, 1, 5, 4, 9, 10, 14, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i low = second ? _mm_setr_epi16(0x00FF, 0x0FFF, 0x00FF, 0x0FFF, 0, 0, 0, 0)
                               : _mm_setr_epi16(0x0FFF, 0x00FF, 0x0FFF, 0x00FF, 0, 0, 0, 0);
    const __m128i high = second ? _mm_setr_epi16(0x0F00, 0, 0x0F00, 0, 0, 0, 0, 0)
                                : _mm_setr_epi16(0, 0x0F00, 0, 0x0F00, 0, 0, 0, 0);
    const std::uint8_t* s = packet + 3 * (u >> 1) + (second ? 1 : 0);
    const std::uint8_t* const limit = packet + kSampleBytes;
    std::int64_t m = 0;
    for (; 3 * m + 9 < left && s + 16 <= limit; m += 4, s += 18) {
        const __m128i w =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), order);
        const __m128i v =
            _mm_or_si128(_mm_and_si128(w, low), _mm_and_si128(_mm_srli_epi16(w, 4), high));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + m), v);
    }
    return m;
}

bool HasVbmi() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// Pairs straight to values: the plain loop, after the wide kernel where there is one.
template <typename T>
void PairsTo(const std::uint8_t* s, std::int64_t pairs, T* d, double g, double f) {
    std::int64_t j = 0;
#if defined(VX_UNPACK_X86)
    static const bool avx2 = HasAvx2();
    if (avx2) {
        if constexpr (std::is_same_v<T, double>) {
            j = PairsToValuesAvx2(s, pairs, d, g, f);
        } else {
            static const bool vbmi = HasVbmi();
            if (vbmi) j = PairsToCodesVbmi(s, pairs, d);
            j += PairsToCodesAvx2(s + 3 * j, pairs - j, d + 2 * j);
        }
    }
#endif
    for (; j < pairs; ++j) {
        const unsigned b0 = s[3 * j], b1 = s[3 * j + 1], b2 = s[3 * j + 2];
        d[2 * j] = Out<T>(b0 | ((b1 & 15u) << 8), g, f);
        d[2 * j + 1] = Out<T>(((b1 >> 4) << 8) | b2, g, f);
    }
}

// Samples 0 .. total - 1 of the request in the stream's order, each the next value: pairs
// go straight to the output. With one scanned channel these are its samples; with more,
// the scans one after another.
template <typename T>
void StreamOrder(const Batch& bt, const Plan& pl, std::int64_t total, const PosOut<T>& out) {
    if (out.dst == nullptr) return;
    const double g = out.g, f = out.o;
    for (std::int64_t p = bt.q0; p < bt.q1; ++p) {
        const std::int64_t u = p == 0 ? pl.lead : 0;  // first sample used within the packet
        const std::int64_t t = p == 0 ? 0 : p * kPacketSamples - pl.lead;  // its value's index
        std::int64_t left = std::min(total - t, kPacketSamples - u);
        if (left <= 0) break;
        T* d = out.dst + t;
        const std::uint8_t* s = bt.Packet(p) + 3 * (u >> 1);
        if (u & 1) {  // the range starts with the second sample of a pair
            *d++ = Out<T>(((s[1] >> 4) << 8) | s[2], g, f);
            s += 3;
            --left;
        }
        const std::int64_t pairs = left / 2;
        PairsTo(s, pairs, d, g, f);
        if (left & 1) {  // the range ends with the first of a pair
            const std::uint8_t* e = s + 3 * pairs;
            d[2 * pairs] = Out<T>(e[0] | ((e[1] & 15u) << 8), g, f);
        }
    }
}

// One scanned channel: each sample is the next value.
template <typename T>
void UnpackSingle(const Batch& bt, const Plan& pl, const PosOut<T>& out) {
    StreamOrder(bt, pl, pl.count, out);
}

#if defined(VX_UNPACK_X86)

// Scans of two channels straight to both channels' codes, eight scans (24 bytes) a round:
// one byte shuffle makes each sample's two bytes a 16-bit word, the masks and a shift take
// its 12 bits. Returns the scans done; the caller does the rest (the last few, whose
// 32-byte read would pass the scans' end).
__attribute__((target("avx2"))) std::int64_t TwoCodesWide(const std::uint8_t* s, std::int64_t scans,
                                                          std::uint16_t* c0, std::uint16_t* c1) {
    // Per 128-bit half, 4 scans of bytes b0..b11: words (b0,b1) (b3,b4) (b6,b7) (b9,b10)
    // for the first channel, (b2,b1) (b5,b4) (b8,b7) (b11,b10) for the second.
    const __m256i order = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 2, 1, 5, 4, 8, 7, 11, 10, 0, 1,
                                           3, 4, 6, 7, 9, 10, 2, 1, 5, 4, 8, 7, 11, 10);
    const __m256i low =
        _mm256_setr_epi16(0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0x00FF, 0x00FF, 0x00FF, 0x00FF, 0x0FFF,
                          0x0FFF, 0x0FFF, 0x0FFF, 0x00FF, 0x00FF, 0x00FF, 0x00FF);
    const __m256i high = _mm256_setr_epi16(0, 0, 0, 0, 0x0F00, 0x0F00, 0x0F00, 0x0F00, 0, 0, 0, 0,
                                           0x0F00, 0x0F00, 0x0F00, 0x0F00);
    std::int64_t j = 0;
    for (; j + 10 <= scans; j += 8, s += 24) {
        const __m256i w = _mm256_shuffle_epi8(TwoLoadsAvx2(s, s + 12), order);
        const __m256i v = _mm256_or_si256(_mm256_and_si256(w, low),
                                          _mm256_and_si256(_mm256_srli_epi16(w, 4), high));
        // (first channel 0..3, second 0..3, first 4..7, second 4..7) to each channel's eight.
        const __m256i p = _mm256_permute4x64_epi64(v, 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c0 + j), _mm256_castsi256_si128(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c1 + j), _mm256_extracti128_si256(p, 1));
    }
    return j;
}
#endif

// An even scan count: every scan starts a pair and a packet holds whole scans, so each
// scan is N / 2 pairs straight to the N outputs. A position that is not wanted writes
// to a sink through a zero index mask, which keeps the loop free of branches.
template <int N, typename T>
void UnpackWholeScans(const Batch& bt, const Plan& pl, const PosOut<T>* outs) {
    static_assert(N % 2 == 0 && kPacketSamples % N == 0);
    constexpr std::int64_t kScanBytes = 3 * N / 2;
    constexpr std::int64_t kScansPerPacket = kPacketSamples / N;
    T sink = 0;
    T* d[N];
    std::int64_t mask[N];
    double g[N], f[N];
    for (int i = 0; i < N; ++i) {
        const bool on = i < pl.outputs && outs[i].dst != nullptr;
        d[i] = on ? outs[i].dst : &sink;
        mask[i] = on ? -1 : 0;
        g[i] = outs[i].g;
        f[i] = outs[i].o;
    }
    const std::int64_t first0 = pl.lead / N;  // scan within packet PA
    for (std::int64_t p = bt.q0; p < bt.q1; ++p) {
        const std::int64_t first = p == 0 ? first0 : 0;
        std::int64_t j = p == 0 ? 0 : p * kScansPerPacket - first0;
        if (j >= pl.count) break;
        const std::int64_t end = j + std::min(kScansPerPacket - first, pl.count - j);
        const std::uint8_t* s = bt.Packet(p) + first * kScanBytes;
#if defined(VX_UNPACK_X86)
        if constexpr (N == 2 && std::is_same_v<T, std::uint16_t>) {
            if (mask[0] != 0 && mask[1] != 0 && HasAvx2()) {
                const std::int64_t done = TwoCodesWide(s, end - j, d[0] + j, d[1] + j);
                j += done;
                s += done * kScanBytes;
            }
        }
#endif
        for (; j < end; ++j, s += kScanBytes) {
            for (int q = 0; q < N / 2; ++q) {
                const unsigned b0 = s[3 * q], b1 = s[3 * q + 1], b2 = s[3 * q + 2];
                const int x = 2 * q, y = 2 * q + 1;
                d[x][j & mask[x]] = Out<T>(b0 | ((b1 & 15u) << 8), g[x], f[x]);
                d[y][j & mask[y]] = Out<T>(((b1 >> 4) << 8) | b2, g[y], f[y]);
            }
        }
    }
}

template <typename T>
void UnpackSamples(const Batch& bt, const Plan& pl, const PosOut<T>* outs) {
    switch (pl.n) {
        case 1:
            return UnpackSingle(bt, pl, outs[0]);
        case 2:
            return UnpackWholeScans<2, T>(bt, pl, outs);
        case 4:
            return UnpackWholeScans<4, T>(bt, pl, outs);
        case 8:
            return UnpackWholeScans<8, T>(bt, pl, outs);
        default: {
            int wanted = 0, at = 0;
            for (int i = 0; i < pl.outputs; ++i)
                if (outs[i].dst != nullptr) {
                    ++wanted;
                    at = i;
                }
            if (wanted == 0) return;  // the synchronisation bytes alone
            if (wanted == 1) return UnpackOnePosition(bt, pl, outs[at], at);
            // Two positions of three as codes: each position's own quick decoding, the batch
            // still in the cache for the second, beats decoding every pair and scattering.
            if (std::is_same_v<T, std::uint16_t> && pl.n == 3 && wanted == 2) {
                for (int i = 0; i < pl.outputs; ++i)
                    if (outs[i].dst != nullptr) UnpackOnePosition(bt, pl, outs[i], i);
                return;
            }
            return UnpackGeneral(bt, pl, outs);
        }
    }
}

// ---- the synchronisation channel ----

const std::uint8_t* SyncByte(const Batch& bt, const Plan& pl, std::int64_t packet,
                             std::int64_t index) {
    return bt.Packet(packet - pl.PA) + kSampleBytes + (index - packet * pl.S);
}

// Bytes sa..sb, each packet's share of them.
void SyncAsValues(const Batch& bt, const Plan& pl, double g, double o, double* out) {
    for (std::int64_t q = bt.q0; q < bt.q1; ++q) {
        const std::int64_t packet = pl.PA + q;
        const std::int64_t lo = std::max(pl.sa, packet * pl.S);
        const std::int64_t hi = std::min((packet + 1) * pl.S - 1, pl.sb);
        const std::uint8_t* s = SyncByte(bt, pl, packet, lo);
        for (std::int64_t x = lo; x <= hi; ++x) out[x - pl.sa] = static_cast<double>(*s++) * g + o;
    }
}

// Each scan gets the byte current at its time: byte index trunc(scan x r), advanced at
// most one byte per scan. The fraction is kept in 512ths of a byte, exactly; the cursor
// carries it from batch to batch.
struct SyncCursor {
    std::int64_t x = 0;    // current byte
    std::int64_t phi = 0;  // fraction, in 512ths
    std::int64_t k = 0;    // scans done
};

SyncCursor StartSync(const Plan& pl) {
    return {pl.sa, pl.A * pl.S * pl.n - pl.sa * kPacketSamples, 0};
}

// The scans' bytes in their order: fill(k, v, m) gives m scans from scan k the byte v,
// copy(k, s, m) each of m scans from scan k the next of the bytes from s.
template <typename Fill, typename Copy>
void SyncScans(const Batch& bt, const Plan& pl, SyncCursor& cursor, const Fill& fill,
               const Copy& copy) {
    const std::int64_t rn = pl.S * pl.n;
    // y / rn for y >= 0, by a multiply where y * rn < 2^32 (there the quotient is exact:
    // y * (2^32 / rn + 1) / 2^32 falls short of the next whole number): a division per
    // byte would cost more than the byte's scans.
    const std::uint64_t inverse = (std::uint64_t{1} << 32) / static_cast<std::uint64_t>(rn) + 1;
    const std::int64_t exact = (std::int64_t{1} << 32) / rn;
    const auto over = [rn, inverse, exact](std::int64_t y) {
        return y < exact
                   ? static_cast<std::int64_t>((static_cast<std::uint64_t>(y) * inverse) >> 32)
                   : y / rn;
    };
    // The cursor in locals: a byte store may alias it, which would reload it every scan.
    std::int64_t x = cursor.x, phi = cursor.phi, k = cursor.k;
    for (std::int64_t q = bt.q0; q < bt.q1 && k < pl.count; ++q) {
        const std::int64_t packet = pl.PA + q;
        const std::int64_t lim = std::min((packet + 1) * pl.S - 1, pl.sb);
        const std::uint8_t* s = SyncByte(bt, pl, packet, x);
        while (x <= lim && k < pl.count) {
            if (x >= pl.sb) {  // the last byte serves every scan left
                const std::int64_t m = pl.count - k;
                fill(k, *s, m);
                k += m;
                phi += m * rn;
                break;
            }
            if (rn >= kPacketSamples && phi >= 0) {
                // A byte or more per scan: every scan takes the next byte.
                const std::int64_t m = std::min({lim - x + 1, pl.sb - x, pl.count - k});
                copy(k, s, m);
                k += m;
                phi += m * (rn - kPacketSamples);
                s += m;
                x += m;
                continue;
            }
            // A stretch of bytes equal to byte x, within the packet and before the last byte,
            // serves at once the scans whose position falls before its end: byte by byte each
            // serves those before its own end (a byte is longer than a scan's step here, so the
            // fraction after the stretch is the one the last byte leaves). Where the sync channel
            // rests, a stretch is a packet's bytes.
            if (rn < kPacketSamples && phi < kPacketSamples) {
                const std::int64_t most = std::min(lim - x + 1, pl.sb - x);
                std::int64_t len = 1;
                while (len < most && s[len] == *s) ++len;
                const std::int64_t scans =
                    len > 1 ? (len * kPacketSamples - phi + rn - 1) / rn : pl.count + 1;
                if (scans <= pl.count - k) {
                    fill(k, *s, scans);
                    k += scans;
                    phi += scans * rn - len * kPacketSamples;
                    s += len;
                    x += len;
                    continue;
                }
            }
            // Byte x serves the scans until the fraction reaches a whole byte.
            const std::int64_t m = std::min(
                phi >= kPacketSamples ? 1 : over(kPacketSamples - phi + rn - 1), pl.count - k);
            fill(k, *s, m);
            k += m;
            phi += m * rn;
            if (phi >= kPacketSamples) {
                phi -= kPacketSamples;
                ++s;
                ++x;
            }
        }
    }
    cursor = {x, phi, k};
}

void SyncAsBytes(const Batch& bt, const Plan& pl, SyncCursor& cursor, std::uint8_t* out) {
    SyncScans(
        bt, pl, cursor,
        [out, count = pl.count](std::int64_t k, std::uint8_t v, std::int64_t m) {
            // A short run as 32 bytes at once where the range has them: what passes the run
            // the next runs write over.
            if (m <= 32 && count - k >= 32) {
                const std::uint64_t w = 0x0101010101010101u * v;
                for (int j = 0; j < 32; j += 8) std::memcpy(out + k + j, &w, 8);
            } else {
                std::memset(out + k, v, static_cast<std::size_t>(m));
            }
        },
        [out](std::int64_t k, const std::uint8_t* s, std::int64_t m) {
            std::memcpy(out + k, s, static_cast<std::size_t>(m));
        });
}

// m scans of byte v after the runs: the last run grows where it has the same byte.
inline void AddSyncRun(std::vector<TSyncRun>& runs, std::uint8_t v, std::int64_t m) {
    if (m <= 0) return;
    if (!runs.empty() && runs.back().Value == v)
        runs.back().Scans += m;
    else
        runs.push_back({v, m});
}

void SyncAsRuns(const Batch& bt, const Plan& pl, SyncCursor& cursor, std::vector<TSyncRun>& runs) {
    SyncScans(
        bt, pl, cursor,
        [&runs](std::int64_t, std::uint8_t v, std::int64_t m) { AddSyncRun(runs, v, m); },
        [&runs](std::int64_t, const std::uint8_t* s, std::int64_t m) {
            for (std::int64_t j = 0; j < m; ++j) AddSyncRun(runs, s[j], 1);
        });
}

// ---- sources ----

// Reads `bytes` at `at` with one positioned-read loop; a short read fails.
bool ReadFully(int fd, std::uint8_t* dst, std::int64_t bytes, std::int64_t at) {
    std::int64_t got = 0;
    while (got < bytes) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(bytes - got, std::int64_t{1} << 30));
        const ssize_t r = ::pread(fd, dst + got, want, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

// Whether the source holds packets PA..PB, told before anything is sized by the header.
bool SourceHolds(const TSignalSource& src, const Plan& pl) {
    const std::int64_t skip = (pl.PA - pl.P0) * pl.payload;
    const std::int64_t bytes = (pl.PB - pl.PA + 1) * pl.payload;
    if (src.Header.Recorder == 1) {
        const int fd = src.Place.File;
        const std::int64_t off = src.Place.FileOffset;
        if (fd < 0 || off < 0 || off > kMaxFileOffset) return false;
        // A header that claims more than the file holds would only fail after large
        // allocations; a regular file tells its size first. A request within one read
        // piece allocates little and fails at its read: it is spared the call, which costs
        // as much as the read (a redraw makes a thousand such requests).
        if (bytes <= kReadPiece) return true;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size - (off + skip) < bytes)
            return false;
        return true;
    }
    if (src.Place.Memory == nullptr) return false;
    return static_cast<std::uint64_t>(skip + bytes) <= src.Place.MemorySize;
}

// Hands packets PA..PB to decode: all at once from memory, or read from the recorder file
// a piece at a time. False when the file cannot be read.
template <typename Decode>
bool ForEachBatch(const TSignalSource& src, const Plan& pl, Decode&& decode) {
    const std::int64_t skip = (pl.PA - pl.P0) * pl.payload;
    const std::int64_t packets = pl.PB - pl.PA + 1;
    if (src.Header.Recorder != 1) {
        decode(Batch{src.Place.Memory + skip, 0, packets, pl.payload});
        return true;
    }
    const std::int64_t per = std::min(packets, std::max<std::int64_t>(1, kReadPiece / pl.payload));
    const std::unique_ptr<std::uint8_t[]> piece(
        new (std::nothrow) std::uint8_t[static_cast<std::size_t>(per * pl.payload)]);
    if (!piece) return false;
    const std::int64_t at = src.Place.FileOffset + skip;
    for (std::int64_t q = 0; q < packets; q += per) {
        const std::int64_t m = std::min(per, packets - q);
        if (!ReadFully(src.Place.File, piece.get(), m * pl.payload, at + q * pl.payload))
            return false;
        decode(Batch{piece.get(), q, q + m, pl.payload});
    }
    return true;
}

void FillTimes(TValues& v, std::size_t n, double start, double step) {
    v.resize(n);
    double t = start;
    for (double& x : v) {
        x = t;
        t += step;
    }
}

}  // namespace

bool Unpack(const TSignalSource& src, const TUnpackPrm& prm, TUnpackResult& res) {
    if (src.Older()) {
        if (prm.AsCodes) {
            res.Clear();
            return false;
        }
        const bool runs = prm.SyncRuns != nullptr && prm.SyncAsBytes && prm.Wanted[kSyncChannel];
        if (!runs) return UnpackOld(src, prm, res);
        // The older generation's decoder writes the bytes out; they are turned into runs.
        TUnpackPrm bytes = prm;
        bytes.SyncBuffer = nullptr;
        bytes.SyncRuns = nullptr;
        if (!UnpackOld(src, bytes, res)) return false;
        for (const std::uint8_t b : res.SyncBytes) AddSyncRun(*prm.SyncRuns, b, 1);
        res.SyncBytes = TSyncBytes();
        return true;
    }

    res.Clear();
    const TAdcPrm& h = src.Header;
    const std::int64_t samples = h.Samples;
    const std::int64_t a = std::clamp<std::int64_t>(prm.First, 0, samples);
    const std::int64_t b = std::clamp<std::int64_t>(prm.End, 0, samples);
    res.FirstDone = a;
    res.EndDone = b;
    res.Count = std::max<std::int64_t>(b - a, 0);
    res.SyncFirst = res.SyncEnd = res.SyncCount = 0;
    if (res.Count == 0) return false;

    Plan pl;
    if (!MakePlan(h, prm, a, b, pl)) return false;
    const std::int64_t count = pl.count;
    if (pl.S > 0) {
        res.SyncFirst = pl.sa;
        res.SyncEnd = pl.sb + 1;
        res.SyncCount = pl.sb - pl.sa + 1;
    } else {
        // No synchronisation bytes: sa = 0 and sb = -1, and a zero value per scan.
        res.SyncCount = count;
    }
    if (!SourceHolds(src, pl)) return false;

    // Coefficients per channel index, with the sensor line and the inversion.
    std::array<double, kAnalogChannels> G{}, O{};
    for (int c = 0; c < kAnalogChannels; ++c) {
        G[c] = h.Gain[c];
        O[c] = h.Offset[c];
        if (prm.Slope[c] != 0) {
            G[c] = h.Gain[c] * prm.Slope[c];
            O[c] = h.Offset[c] * prm.Slope[c] + prm.SensorOffset[c];
        }
        if (prm.Inverse[c]) {
            G[c] = -G[c];
            O[c] = -O[c];
        }
    }

    // Every array below is written whole by the decoders; only the synchronisation
    // channel of a header without synchronisation bytes is zeros.
    const bool wantSync = prm.Wanted[kSyncChannel] != 0;
    std::array<PosOut<double>, kAnalogChannels> outs{};
    std::array<PosOut<std::uint16_t>, kAnalogChannels> codeOuts{};
    std::uint8_t* syncBytes = nullptr;
    std::vector<TSyncRun>* syncRuns = nullptr;
    double* syncValues = nullptr;
    try {
        const auto n = static_cast<std::size_t>(count);
        for (int i = 0; i < pl.outputs; ++i) {
            const int c = h.ScanList[i];
            if (!prm.Wanted[c]) continue;
            if (prm.AsCodes) {
                if (prm.CodeBuffers[c] == nullptr) return Fail(res);
                codeOuts[i] = {prm.CodeBuffers[c], 0, 0};
                continue;
            }
            double* dst = prm.Buffers[c];
            if (dst == nullptr) {
                res.Values[c].resize(n);
                dst = res.Values[c].data();
            }
            outs[i] = {dst, G[c], O[c]};
        }
        if (wantSync) {
            if (prm.SyncAsBytes && prm.SyncRuns != nullptr) {
                syncRuns = prm.SyncRuns;
                if (pl.S == 0) AddSyncRun(*syncRuns, 0, count);
            } else if (prm.SyncAsBytes) {
                syncBytes = prm.SyncBuffer;
                if (syncBytes == nullptr) {
                    res.SyncBytes.resize(n);
                    syncBytes = res.SyncBytes.data();
                }
                if (pl.S == 0) std::memset(syncBytes, 0, n);
            } else if (pl.S > 0) {
                res.SyncValues.resize(static_cast<std::size_t>(res.SyncCount));
                syncValues = res.SyncValues.data();
            } else {
                res.SyncValues.assign(n, 0.0);
            }
        }
        if (prm.Times) {
            const double dt = SamplePeriod(h.Rate);
            const auto pre = static_cast<std::int64_t>(h.PreTrigger);
            FillTimes(res.Time, n, static_cast<double>(a - pre) * dt, dt);
            if (wantSync && !prm.SyncAsBytes) {
                if (pl.S > 0) {
                    const double r = static_cast<double>(pl.S * pl.n) / kPacketSamples;
                    const double start = (static_cast<double>(pl.sa) / r -
                                          static_cast<double>(pl.fs) - static_cast<double>(pre)) *
                                         dt;
                    FillTimes(res.SyncTime, static_cast<std::size_t>(res.SyncCount), start,
                              1.0 / h.SyncRate);
                } else {
                    res.SyncTime = res.Time;
                }
            }
        }
    } catch (...) {
        return Fail(res);
    }

    const double g8 = h.Gain[kSyncChannel], o8 = h.Offset[kSyncChannel];
    SyncCursor cursor = StartSync(pl);
    const bool read = ForEachBatch(src, pl, [&](const Batch& bt) {
        if (prm.AsCodes)
            UnpackSamples(bt, pl, codeOuts.data());
        else
            UnpackSamples(bt, pl, outs.data());
        if (syncValues) SyncAsValues(bt, pl, g8, o8, syncValues);
        if (syncBytes && pl.S > 0) SyncAsBytes(bt, pl, cursor, syncBytes);
        if (syncRuns && pl.S > 0) SyncAsRuns(bt, pl, cursor, *syncRuns);
    });
    if (!read) return Fail(res);
    return true;
}

bool UnpackSplits(const TSignalSource& src) {
    // Each scan's byte is then the one current at its time, wherever the range starts.
    return !src.Older() &&
           static_cast<std::int64_t>(src.Header.SyncBytes) * src.Header.ScanCount <= kPacketSamples;
}

bool UnpackScans(const TSignalSource& src, std::int64_t first, std::int64_t end,
                 std::uint16_t* codes, std::int64_t& count) {
    count = 0;
    if (src.Older() || codes == nullptr) return false;
    const TAdcPrm& h = src.Header;
    const std::int64_t samples = h.Samples;
    const std::int64_t a = std::clamp<std::int64_t>(first, 0, samples);
    const std::int64_t b = std::clamp<std::int64_t>(end, 0, samples);
    if (b <= a) return false;
    Plan pl;
    if (!MakePlan(h, TUnpackPrm(), a, b, pl)) return false;
    if (!SourceHolds(src, pl)) return false;
    const PosOut<std::uint16_t> out{codes, 0, 0};
    if (!ForEachBatch(src, pl, [&](const Batch& bt) { StreamOrder(bt, pl, pl.count * pl.n, out); }))
        return false;
    count = pl.count;
    return true;
}

}  // namespace vx
