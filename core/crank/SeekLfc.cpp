#include "core/crank/SeekLfc.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/crank/CpsPeriod.h"
#include "core/crank/LfcChain.h"
#include "core/general/HugePages.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VX_LFC_SSE2 1
#include <immintrin.h>
#endif

namespace vx {

namespace {

enum class TPulseKind { Negative, Positive };

constexpr std::int32_t kAreaMax = std::numeric_limits<std::int32_t>::max() - 256;

std::int32_t ClampAbs(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void Append(std::vector<std::int32_t>& list, std::int32_t count, std::int32_t v) {
    const auto at = static_cast<std::size_t>(std::max(count, 0));
    if (list.size() <= at) list.resize(at + 128);
    list[at] = v;
}

// Speed and sample positions of the two cycle markers, once.
void MarkerSpeed(TSeekLfcPrm& P) {
    if (P.MarkRpm != 0 || std::isnan(P.MarkA)) return;
    const double r = std::nearbyint(120 / std::fabs(P.MarkA - P.MarkB));
    if (r >= 100 && r <= 9000) {
        P.MarkRpm = static_cast<std::int32_t>(r);
        P.Rpm = P.MarkRpm;
        P.MarkPosA = RoundI(P.MarkA * P.Rate);
        P.MarkPosB = RoundI(P.MarkB * P.Rate);
    } else {
        P.MarkRpm = -1;
    }
}

std::int64_t WindowSum(const std::uint8_t* b, std::int64_t from, std::int64_t len) {
    std::int64_t s = 0;
    for (std::int64_t j = from; j < from + len; ++j) s += b[j];
    return s;
}

// Looks for two 100 ms windows in a row whose means differ by less than 8 and sets the
// detectors up there. Returns true once started.
bool QuietStretch(TSeekLfcPrm& P) {
    if (P.Started) return true;
    const std::int64_t half = RoundI(P.Rate * 0.05);
    const std::int32_t shortLen = std::max(2, RoundI(P.Rate * 3e-4));
    // Too slow a rate (or none) leaves no room for the short windows inside the long one;
    // at too fast a one two windows never fit the buffer.
    if (half < shortLen || 4 * half > P.Mem.Capacity) return false;
    P.Half = static_cast<std::int32_t>(half);
    P.Win = 2 * P.Half;
    const std::uint8_t* b = P.Buffer;
    const std::int64_t win = P.Win;
    std::int64_t A = 0;
    while (static_cast<std::int64_t>(P.EndPos) - P.CurPos >= 2 * win) {
        A = WindowSum(b, P.CurPos, win);
        const std::int64_t B = WindowSum(b, P.CurPos + win, win);
        if (std::llabs(A - B) < 8 * win) {
            P.Settling = true;
            break;
        }
        P.CurPos += 2 * P.Win;
        P.KeepPos = P.CurPos;
    }
    if (!P.Settling) return false;

    P.Started = true;
    P.MinGap = RoundI(P.Rate * 5e-4);
    P.ShortA = P.ShortB = shortLen;
    if (P.OldSync) P.Polarity = b[P.Half] >= 128 ? 2 : 1;
    P.NegThr = -256;
    P.PosThr = 256;
    P.ChainLen = 3;
    P.LongSum = static_cast<std::int32_t>(A);
    const std::int32_t mid = P.CurPos + P.Half;
    P.SumA = static_cast<std::int32_t>(WindowSum(b, mid - P.ShortA, P.ShortA));
    P.SumB = static_cast<std::int32_t>(WindowSum(b, mid, P.ShortB));
    P.CurPos = mid;
    return true;
}

void ResetNegative(TSeekLfcPrm& P) {
    P.NegMin = P.NegZMin = P.NegArea = 0;
    P.NegThr = -256;
    P.NegActive = false;
}

void ResetPositive(TSeekLfcPrm& P) {
    P.PosMax = P.PosZMax = P.PosArea = 0;
    P.PosThr = 256;
    P.PosActive = false;
}

std::int64_t MeanArea(const std::vector<std::int32_t>& area, std::int32_t count) {
    if (count <= 0) return 0;
    std::int64_t s = 0;
    for (std::int32_t k = 0; k < count; ++k) s += area[k];
    return s / count;
}

// Records a finished pulse, decides the polarity once enough pulses are in, and hands
// pulses of the decided polarity to the chain logic.
void ProcessPulse(TSeekLfcPrm& P, TPulseKind kind) {
    const bool neg = kind == TPulseKind::Negative;
    const std::int32_t p =
        ClampAbs(static_cast<std::int64_t>(neg ? P.NegPos : P.PosPos) + P.BasePos);
    std::int32_t& count = neg ? P.NegPulseCount : P.PosPulseCount;
    Append(neg ? P.NegPulsePos : P.PosPulsePos, count, p);
    Append(neg ? P.NegPulseArea : P.PosPulseArea, count, neg ? P.NegArea : P.PosArea);
    Append(neg ? P.NegPulseSlope : P.PosPulseSlope, count, neg ? P.NegSlope : P.PosSlope);
    ++count;

    if (P.Polarity == 0 && (P.NegPulseCount > 4 || P.PosPulseCount > 4)) {
        const double nc = P.NegPulseCount, pc = P.PosPulseCount;
        bool negative;
        if (nc > 1.5 * pc)
            negative = true;
        else if (pc > 1.5 * nc)
            negative = false;
        else
            negative = MeanArea(P.NegPulseArea, P.NegPulseCount) >
                       MeanArea(P.PosPulseArea, P.PosPulseCount);
        if (negative) {
            P.Polarity = 1;
            P.PosPulsePos = {};
            P.PosPulseArea = {};
            P.PosPulseSlope = {};
            P.PosPulseCount = 0;
            ResetPositive(P);
        } else {
            P.Polarity = 2;
            P.NegPulsePos = {};
            P.NegPulseArea = {};
            P.NegPulseSlope = {};
            P.NegPulseCount = 0;
            ResetNegative(P);
        }
        if (negative != neg) return;
    }
    if (P.Polarity == 0) return;
    FollowPulses(P);
}

#if defined(VX_LFC_SSE2)
// A bound of the short sums' difference in a 16-bit lane.
short Clamp16(std::int32_t v) {
    return static_cast<short>(std::clamp(v, -32768, 32767));
}

// The eight-sample steps of QuietRun (below) sixteen samples at a time, in 256-bit lanes:
// the same bound on the difference of the short sums after every sample (|p| <= 8160 here),
// sums of 4080 or more, which cannot turn negative in a block. Returns the first sample
// not stepped; the sums go back through the references.
[[gnu::target("avx2")]] std::int32_t QuietSixteen(const std::uint8_t* b, std::int32_t i,
                                                  std::int32_t to, std::int32_t s,
                                                  std::int32_t half, std::int32_t lim, bool neg,
                                                  bool pos, std::int32_t& longSum,
                                                  std::int32_t& sumA, std::int32_t& sumB) {
    const __m128i zero = _mm_setzero_si128();
    const auto load16 = [b](std::int32_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
    };
    while (to - i >= 16 && sumA >= 4080 && sumB >= 4080) {
        const __m128i x16 = load16(i), a16 = load16(i - s), b16 = load16(i + s);
        const __m256i x = _mm256_cvtepu8_epi16(x16);
        __m256i p = _mm256_sub_epi16(
            _mm256_add_epi16(x, x),
            _mm256_add_epi16(_mm256_cvtepu8_epi16(a16), _mm256_cvtepu8_epi16(b16)));
        p = _mm256_add_epi16(p, _mm256_slli_si256(p, 2));
        p = _mm256_add_epi16(p, _mm256_slli_si256(p, 4));
        p = _mm256_add_epi16(p, _mm256_slli_si256(p, 8));
        // The low lane's last sum carried into every word of the high lane.
        const __m256i carry = _mm256_shufflehi_epi16(_mm256_permute2x128_si256(p, p, 0x08), 0xFF);
        p = _mm256_add_epi16(p, _mm256_unpackhi_epi64(carry, carry));
        const std::int32_t d = sumA - sumB;
        const __m256i hi = _mm256_set1_epi16(neg ? Clamp16(lim - d) : static_cast<short>(32767));
        const __m256i lo = _mm256_set1_epi16(pos ? Clamp16(-lim - d) : static_cast<short>(-32768));
        if (_mm256_movemask_epi8(
                _mm256_or_si256(_mm256_cmpgt_epi16(p, hi), _mm256_cmpgt_epi16(lo, p))) != 0)
            break;
        const auto sum16 = [zero](__m128i v) {
            const __m128i t = _mm_sad_epu8(v, zero);
            return _mm_cvtsi128_si32(t) + _mm_extract_epi16(t, 4);
        };
        const std::int32_t sx = sum16(x16);
        sumA += sx - sum16(a16);
        sumB += sum16(b16) - sx;
        longSum += sum16(load16(i + half)) - sum16(load16(i - half));
        i += 16;
    }
    return i;
}
#endif

// Steps the three window sums from sample i on while no detector can start or is busy
// and the channel has settled: a detector starts only where the two short means differ by
// more than 8, and with equal short windows of length s that needs their sums to differ by
// more than 8 s (each mean is its sum divided down). Returns the first sample whose sums
// tell otherwise (its sums already taken), or `to`. The sums go back into the record.
std::int32_t QuietRun(TSeekLfcPrm& P, std::int32_t i, std::int32_t to) {
    const std::uint8_t* b = P.Buffer;
    const std::int32_t half = P.Half, s = P.ShortA;
    const std::int32_t lim = 8 * s;
    const bool neg = P.Polarity != 2, pos = P.Polarity != 1;
    std::int32_t longSum = P.LongSum, sumA = P.SumA, sumB = P.SumB;
    bool stop = false;
#if defined(VX_LFC_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const auto load8 = [&](std::int32_t at) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + at));
    };
    const auto sum8 = [&](__m128i v) { return _mm_cvtsi128_si32(_mm_sad_epu8(v, zero)); };
#endif
#if defined(VX_LFC_SSE2)
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
#endif
    while (i < to && !stop) {
#if defined(VX_LFC_SSE2)
        if (avx2) i = QuietSixteen(b, i, to, s, half, lim, neg, pos, longSum, sumA, sumB);
        // Eight samples at a time while none of them can stop the run: the difference of
        // the short sums steps by 2 x - b[i - s] - b[i + s] (at most 510 a sample, so
        // 16-bit lanes hold eight steps of it); a block where it may pass a bound is left
        // to the per-sample steps below. Sums of 2040 or more cannot turn negative in a block.
        while (to - i >= 8 && sumA >= 2040 && sumB >= 2040) {
            const __m128i x8 = load8(i), a8 = load8(i - s), b8 = load8(i + s);
            const __m128i x = _mm_unpacklo_epi8(x8, zero);
            __m128i p = _mm_sub_epi16(
                _mm_add_epi16(x, x),
                _mm_add_epi16(_mm_unpacklo_epi8(a8, zero), _mm_unpacklo_epi8(b8, zero)));
            p = _mm_add_epi16(p, _mm_slli_si128(p, 2));
            p = _mm_add_epi16(p, _mm_slli_si128(p, 4));
            p = _mm_add_epi16(p, _mm_slli_si128(p, 8));
            // The differences after each sample are d + p; |p| <= 4080, so bounds outside
            // 16 bits clamp without changing a comparison.
            const std::int32_t d = sumA - sumB;
            const __m128i hi = _mm_set1_epi16(neg ? Clamp16(lim - d) : static_cast<short>(32767));
            const __m128i lo = _mm_set1_epi16(pos ? Clamp16(-lim - d) : static_cast<short>(-32768));
            const __m128i out = _mm_or_si128(_mm_cmpgt_epi16(p, hi), _mm_cmplt_epi16(p, lo));
            if (_mm_movemask_epi8(out) != 0) break;
            const std::int32_t sx = sum8(x8);
            sumA += sx - sum8(a8);
            sumB += sum8(b8) - sx;
            longSum += sum8(load8(i + half)) - sum8(load8(i - half));
            i += 8;
        }
#endif
        for (const std::int32_t end = std::min(to, i + 8); i < end; ++i) {
            const std::int32_t x = b[i];
            longSum += b[i + half] - b[i - half];
            sumA += x - b[i - s];
            sumB += b[i + s] - x;
            const std::int32_t d = sumA - sumB;
            // (Sums of bytes are never negative; one that were takes the plain step.)
            if ((neg && d > lim) || (pos && -d > lim) || (sumA | sumB) < 0) {
                stop = true;
                break;
            }
        }
    }
    P.LongSum = longSum;
    P.SumA = sumA;
    P.SumB = sumB;
    return i;
}

// One pass over the new samples: running means, the two pulse detectors. With `quiet`,
// stretches where nothing can happen but the sums only step them (QuietRun); the record
// ends the same, bit for bit.
template <bool quiet>
void ScanBody(TSeekLfcPrm& P) {
    if (P.BasePos != P.LastBase) {
        const std::int64_t d = static_cast<std::int64_t>(P.BasePos) - P.LastBase;
        P.NegPos = ClampAbs(P.NegPos - d);
        P.PosPos = ClampAbs(P.PosPos - d);
        P.LastBase = P.BasePos;
    }
    const std::uint8_t* b = P.Buffer;
    const std::int32_t half = P.Half, win = P.Win, shortA = P.ShortA, shortB = P.ShortB;
    // The windows reach Half back; positions kept by the caller always allow that.
    const std::int32_t from = std::max(P.CurPos, half);
    const std::int32_t to = P.EndPos - half;
    // The quiet stretch's bound holds for equal short windows only; the limits it
    // compares with stay inside 32 bits for windows below 2^22 samples.
    const bool skip = quiet && shortA == shortB && shortA > 0 && shortA < (1 << 22);
    for (std::int32_t i = from; i < to; ++i) {
        if (skip && !P.Settling && !P.NegActive && !P.PosActive) {
            i = QuietRun(P, i, to);
            if (i >= to) break;
        } else {
            P.LongSum += b[i + half] - b[i - half];
            P.SumA += b[i] - b[i - shortA];
            P.SumB += b[i + shortB] - b[i];
        }
        const std::int32_t x = b[i];
        const std::int32_t y = x - P.LongSum / win;
        const std::int32_t pa = P.SumA / shortA;
        const std::int32_t pb = P.SumB / shortB;
        const std::int32_t z = y + pb - pa;

        if (P.Settling) {
            if (y >= -8 && y <= 8) P.Settling = false;
            continue;
        }

        if (!P.NegActive && P.Polarity != 2 && pa - pb > 8 && y < -8) P.NegActive = true;
        if (P.NegActive) {
            if (y < P.NegMin) {
                P.NegMin = y;
                P.NegThr = y / 2;
            }
            if (z < P.NegZMin) {
                P.NegZMin = z;
                P.NegArea = 0;
                P.NegSlope = pa - pb;
                P.NegPos = i;
            }
            if (y <= P.NegThr || pb < pa) {
                if (P.NegArea < kAreaMax) P.NegArea -= y;
            } else {
                if (P.NegArea > 0 && static_cast<std::int64_t>(i) - P.NegPos > P.MinGap) {
                    P.NegArea = static_cast<std::int32_t>(P.NegArea / (i - P.NegPos));
                    ProcessPulse(P, TPulseKind::Negative);
                    if (P.Finished) return;
                }
                ResetNegative(P);
            }
        }

        if (!P.PosActive && (P.Polarity == 0 || P.Polarity == 2) && pb - pa > 8 && y > 8)
            P.PosActive = true;
        if (P.PosActive) {
            if (y > P.PosMax) {
                P.PosMax = y;
                P.PosThr = y / 2;
            }
            if (z > P.PosZMax) {
                P.PosZMax = z;
                P.PosArea = 0;
                P.PosSlope = pb - pa;
                P.PosPos = i;
            }
            if (y >= P.PosThr || pb > pa) {
                if (P.PosArea < kAreaMax) P.PosArea += y;
            } else {
                if (P.PosArea > 0 && static_cast<std::int64_t>(i) - P.PosPos > P.MinGap) {
                    P.PosArea = static_cast<std::int32_t>(P.PosArea / (i - P.PosPos));
                    ProcessPulse(P, TPulseKind::Positive);
                    if (P.Finished) return;
                }
                ResetPositive(P);
            }
        }
    }
}

void ScanQuiet(TSeekLfcPrm& P) {
    ScanBody<true>(P);
}

void ScanPlain(TSeekLfcPrm& P) {
    ScanBody<false>(P);
}

// With the markers given and no chain locked: give up once the data has passed the later
// marker without a pulse, and then take the markers themselves as the marks.
void MarkerFallback(TSeekLfcPrm& P) {
    if (P.Finished || P.Locked || P.MarkRpm <= 0) return;
    std::int64_t f = 0;
    if (P.NegPulseCount > 0) f = P.NegPulsePos[0];
    if (P.PosPulseCount > 0) f = std::max<std::int64_t>(f, P.PosPulsePos[0]);
    const std::int32_t hi = std::max(P.MarkPosA, P.MarkPosB);
    const std::int32_t lo = std::min(P.MarkPosA, P.MarkPosB);
    if ((f == 0 && static_cast<std::int64_t>(P.EndPos) + P.BasePos > hi) || f > hi) {
        P.Finished = true;
        if (P.MarkCount == 0) {
            AddMark(P, lo);
            AddMark(P, hi);
        }
    }
}

}  // namespace

TSeekLfcPrm::~TSeekLfcPrm() {
    SeekLfcFree(*this);
}

void SeekLfcInit(TSeekLfcPrm& P, std::uint32_t capacity, std::uint8_t* lent) {
    if (P.OwnsBuffer) FreeHugePages(P.Buffer);
    MemManagerFree(P.Mem);
    P.Mem = TMemManager{};
    P.AllocFailed = false;
    P.OwnsBuffer = lent == nullptr;
    P.Buffer = lent != nullptr ? lent : static_cast<std::uint8_t*>(AllocateHugePages(capacity));
    if (!P.Buffer) {
        P.AllocFailed = true;
        return;
    }
    void* arrays[] = {P.Buffer};
    MemManagerInit(P.Mem, arrays, capacity, 1, &P.CurPos, &P.StartPos, &P.EndPos, &P.KeepPos,
                   &P.BasePos);
}

void SeekLfcFree(TSeekLfcPrm& P) {
    if (P.OwnsBuffer) FreeHugePages(P.Buffer);
    P.Buffer = nullptr;
    P.OwnsBuffer = false;
    MemManagerFree(P.Mem);
    P.Mem = TMemManager{};
    P.NegPulsePos = {};
    P.NegPulseArea = {};
    P.NegPulseSlope = {};
    P.PosPulsePos = {};
    P.PosPulseArea = {};
    P.PosPulseSlope = {};
    P.Marks = {};
}

TPulseScan detail::PulseScanOf(bool quiet) {
    return quiet ? ScanQuiet : ScanPlain;
}

void SeekLfc(TSeekLfcPrm& P, TPulseScan scan) {
    if (!P.Buffer) return;
    // Positions written by the caller stay inside the buffer.
    P.EndPos = std::clamp<std::int32_t>(P.EndPos, 0, static_cast<std::int32_t>(P.Mem.Capacity));
    P.CurPos = std::clamp(P.CurPos, 0, P.EndPos);
    if (P.Finished) {
        P.KeepPos = P.EndPos;
        return;
    }

    MarkerSpeed(P);
    if (!QuietStretch(P)) return;
    if (static_cast<std::int64_t>(P.EndPos) - P.CurPos <= P.Half) return;

    (scan ? scan : ScanQuiet)(P);
    MarkerFallback(P);
    P.CurPos = P.EndPos - P.Half;
    if (P.CurPos >= P.Half) P.KeepPos = P.CurPos - P.Half;
    if (P.Finished) P.KeepPos = P.EndPos;
}

}  // namespace vx
