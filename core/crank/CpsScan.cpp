#include "core/crank/CpsScan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/crank/CpsEdge.h"
#include "core/crank/CpsPeriod.h"
#include "core/crank/CpsTrack.h"

#if defined(__x86_64__) && defined(__SSE2__)
#define VX_EDGESCAN_X86 1
#include <immintrin.h>
#endif

namespace vx {

namespace {

// ---- One tracker at a time ----

// The part of a tracker that the scan changes on every sample, held in registers between
// confirmations: in the record, each store through the ring or the trackers' references
// would make the compiler store and reload it on every sample.
struct TTrackRegs {
    double Val = 0, Sum = 0;
    double MeanSum = 0;    // window sum at the candidate; Mean is MeanSum / SumLen
    bool MeanDue = false;  // MeanSum is newer than the record's Mean
    std::int32_t Pos = 0, Count = 0, NotBefore = 0, Clip = 0, Blank = 0;
    bool Armed = false;

    void Load(const TTrack& t) {
        Val = t.Val;
        Sum = t.Sum;
        MeanDue = false;
        Pos = t.Pos;
        Count = t.Count;
        NotBefore = t.NotBefore;
        Clip = t.Clip;
        Blank = t.Blank;
        Armed = t.Armed;
    }

    void Store(const TTrack& t, double sumLen) {
        t.Val = Val;
        t.Sum = Sum;
        if (MeanDue) t.Mean = MeanSum / sumLen;
        MeanDue = false;
        t.Pos = Pos;
        t.Count = Count;
        t.NotBefore = NotBefore;
        t.Clip = Clip;
        t.Blank = Blank;
        t.Armed = Armed;
    }
};

// The thresholds the scan reads on every sample; only an edge changes them.
struct TScanLimits {
    double StepThr, EdgeThr, RiseMin, ClipLevel, BandLo, BandHi, BandTol;
    std::int32_t Hold, BlankStep;
    bool LowSpeed;

    explicit TScanLimits(const TSeekCpsPrm& P)
        : StepThr(P.StepThr),
          EdgeThr(P.EdgeThr),
          RiseMin(P.RiseMin),
          ClipLevel(P.ClipLevel),
          BandLo(P.BandLo),
          BandHi(P.BandHi),
          BandTol(P.BandTol),
          Hold(P.Hold),
          BlankStep(P.BlankStep),
          LowSpeed(P.LowSpeed) {}
};

// The blanking a steep step asks for: longer for steeper steps.
[[gnu::noinline]] std::int32_t BlankFor(double step, const TScanLimits& L) {
    double e = step / L.StepThr / 5;
    if (!(e >= 1)) e = 1;
    if (e > 4) e = 4;
    return RoundI(e * L.BlankStep);
}

// Blanking, candidate and hold of one tracker at sample i. True when its candidate is due
// for confirmation.
template <bool kHigh>
[[gnu::always_inline]] inline bool StepTrack(TTrackRegs& t, const TScanLimits& L, std::int32_t i,
                                             double xi, double xp, double s, bool near,
                                             double scaled, double dev, double sum) {
    constexpr double sg = kHigh ? -1.0 : 1.0;
    const double step = sg * (xp - xi);
    if (step > L.StepThr || (near && sg * (sum - scaled) > dev))
        t.Blank = std::max(t.Blank, BlankFor(step, L));
    if (sg * t.Val > sg * xi && t.Blank == 0 &&
        (L.LowSpeed || t.Armed || sg * (s - xi) < L.EdgeThr)) {
        t.Val = xi;
        t.MeanSum = sum;
        t.MeanDue = true;
        t.Sum = 0;
        t.Pos = i;
        t.Count = L.Hold;
    }
    if (t.Blank > 0) --t.Blank;
    if (t.Count > 0) {
        --t.Count;
        t.Sum += xi;
        if (t.Count == 0) {
            const double k = std::min(3 * L.Hold, i + 1 - t.Pos);
            if (i < t.NotBefore || sg * (t.Sum - L.Hold * t.Val) < k * L.RiseMin) {
                t.Sum = 0;
                t.Count = L.Hold;
                if (-sg * t.Val > L.ClipLevel) ++t.Clip;
            }
        }
    }
    // Only a real candidate is confirmed: right after arming, a blanked tracker has none.
    return t.Armed && t.Count == 0 && std::isfinite(t.Val);
}

// The scan's state of both trackers and the thresholds.
struct TScanRegs {
    TTrackRegs Low, High;
    TScanLimits Limits;
    double SumLen;

    explicit TScanRegs(TSeekCpsPrm& P) : Limits(P), SumLen(P.SumLen) { Load(P); }

    void Load(TSeekCpsPrm& P) {
        Low.Load(LowTrack(P));
        High.Load(HighTrack(P));
        Limits = TScanLimits(P);
    }

    void Store(TSeekCpsPrm& P) {
        Low.Store(LowTrack(P), SumLen);
        High.Store(HighTrack(P), SumLen);
    }

    // The confirmation reads and changes the record: hand it the scan's state and take
    // back the trackers and the thresholds it has set. True when the scan must stop.
    template <bool kHigh>
    [[gnu::always_inline]] bool ConfirmFromScan(TSeekCpsPrm& P, std::int32_t i, double xi) {
        Store(P);
        const bool stop = ConfirmExtreme(P, kHigh, i, xi);
        Load(P);
        return stop;
    }
};

// ---- Both trackers in the lanes of one vector ----

// Lane 0 is the minimum tracker, lane 1 the maximum tracker with its values and the
// samples it compares negated, so that both lanes follow a minimum with the same
// comparisons. Negation is exact and (-a) - (-b) is -(a - b) exactly, so each lane
// compares what its tracker compares. The hold sums are not negated. Hold counts are whole
// numbers, exact in doubles. No fused multiply-add may be used here: every operation
// rounds as in the plain code.
typedef double TV2 __attribute__((vector_size(16)));
typedef std::int64_t TM2 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline TV2 Both(double v) {
    return TV2{v, v};
}

// v in lane 0, -v in lane 1.
[[gnu::always_inline]] inline TV2 Signed(double v) {
    return reinterpret_cast<TV2>(reinterpret_cast<TM2>(Both(v)) ^
                                 TM2{0, std::numeric_limits<std::int64_t>::min()});
}

[[gnu::always_inline]] inline TM2 Lanes(bool low, bool high) {
    return TM2{low ? -1 : 0, high ? -1 : 0};
}

[[gnu::always_inline]] inline bool Any(TM2 m) {
#if defined(VX_EDGESCAN_X86)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) != 0;
#else
    return (m[0] | m[1]) != 0;
#endif
}

// An idle tracker (no hold count) that is not armed counts down from this instead of
// resting at 0, so that one comparison tells every lane that needs the plain step; its
// hold sum moves meanwhile but is not taken back.
constexpr double kIdle = 1099511627776.0;  // 2^40

// The lanes' state. A candidate taken here sets Taken; its position and its window sum are
// read back from the hold count and the ring.
struct TPairRegs {
    TV2 Val, Sum, Count;
    TM2 Taken;
};

// What the pair step reads besides the trackers' values; only the plain step changes it.
struct TPairLimits {
    TV2 StepThr, EdgeThr, Hold;
    TM2 Free;  // takes candidates whatever the short mean: at low speed, or armed
};

[[gnu::always_inline]] inline double PackCount(const TTrackRegs& t) {
    return t.Count == 0 && !t.Armed ? kIdle : t.Count;
}

// The tracker's lane back into its registers before sample j; ring[k + slotOff] holds the
// window sum of a sample k of the current stretch.
[[gnu::always_inline]] inline void UnpackLane(TTrackRegs& t, double val, double sum, double count,
                                              bool taken, std::int32_t hold, std::int32_t j,
                                              const double* ring, std::int64_t slotOff) {
    t.Val = val;
    if (count >= kIdle / 2) return;  // still idle: nothing else moved
    t.Sum = sum;
    t.Count = static_cast<std::int32_t>(count);
    if (taken) {
        // The hold count fell by one a sample from the candidate on.
        t.Pos = j - hold + t.Count;
        t.MeanSum = ring[t.Pos + slotOff];
        t.MeanDue = true;
    }
}

// One sample of both trackers, neither of them blanked: X the sample, step the previous
// sample less this one and edge the short mean less this one, each signed per lane; xi
// the sample in both lanes; nearHit the lanes whose sums ask for blanking. False, the
// state untouched, when anything but a new candidate or a step of the hold happens in
// either tracker: a hold running out, an armed tracker with no hold left, blanking.
[[gnu::always_inline]] inline bool StepPair(TPairRegs& Q, const TPairLimits& L, TV2 X, TV2 step,
                                            TV2 edge, TV2 xi, TM2 nearHit) {
    const TM2 cand = (Q.Val > X) & (L.Free | (edge < L.EdgeThr));
    const TV2 held = cand ? L.Hold : Q.Count;
    if (Any((held < Both(1.5)) | (step > L.StepThr) | nearHit)) return false;
    Q.Val = cand ? X : Q.Val;
    Q.Taken |= cand;
    Q.Sum = cand ? TV2{} + xi : Q.Sum + xi;
    Q.Count = held - Both(1);
    return true;
}

// The scan's running values that every sample moves on.
struct TScanRun {
    const double* x;
    double* ring;
    std::int64_t slotOff;  // ring[i + slotOff] is the place of sample i in the current stretch
    double sum, shortSum;
};

// What one sample gives the trackers besides the record.
struct TScanSample {
    double xi, sum, s;
    bool near;
    double scaled, dev;
};

// Takes sample i's window sums and what the trackers read of them.
template <bool kLowSpeed>
[[gnu::always_inline]] inline TScanSample TakeSample(TScanRun& run, const TSeekCpsPrm& P,
                                                     const TScanLimits& L, std::int32_t i,
                                                     double invShort) {
    const std::int32_t H = P.HalfWin, SH = P.ShortHalf;
    const double* x = run.x;
    const double xi = x[i];
    const double sum = run.sum += x[i + H] - x[i - H];
    run.ring[i + run.slotOff] = sum;
    run.shortSum += x[i + SH] - x[i - SH];
    TScanSample at{xi, sum, run.shortSum * invShort, false, 0, 0};
    if constexpr (kLowSpeed) {
        at.near = L.BandLo <= sum && sum <= L.BandHi;
        if (at.near) {
            at.scaled = xi * P.SumLen;
            // The sum H samples back, in the ring: written before it is read, as when the
            // sums are taken sample by sample.
            std::int64_t r = i + run.slotOff - H % P.RingLen;
            if (r < 0) r += P.RingLen;
            at.dev = std::max(std::fabs(sum - run.ring[r]), L.BandTol);
        }
    }
    return at;
}

// Steps both trackers together from sample i while nothing but candidates and hold
// counts happen, up to `to`. Returns the first sample that the trackers must take one by
// one (with its window sums taken and its values in `at`), or `to`; the trackers' registers
// hold their state before that sample.
template <bool kLowSpeed>
[[gnu::always_inline]] inline std::int32_t ScanPairs(TScanRun& run, TScanRegs& R,
                                                     const TSeekCpsPrm& P, std::int32_t i,
                                                     std::int32_t to, TScanSample& at) {
    const TScanLimits& L = R.Limits;
    const TTrackRegs &lo = R.Low, &hi = R.High;
    TPairRegs Q{TV2{lo.Val, -hi.Val}, TV2{lo.Sum, hi.Sum}, TV2{PackCount(lo), PackCount(hi)},
                TM2{}};
    const TPairLimits QL{Both(L.StepThr), Both(L.EdgeThr), Both(L.Hold),
                         Lanes(L.LowSpeed || lo.Armed, L.LowSpeed || hi.Armed)};
    const double invShort = 1.0 / P.ShortLen;
    for (; i < to; ++i) {
        at = TakeSample<kLowSpeed>(run, P, L, i, invShort);
        TM2 nearHit{};
        if (at.near) nearHit = Signed(at.sum - at.scaled) > Both(at.dev);
        if (!StepPair(Q, QL, Signed(at.xi), Signed(run.x[i - 1] - at.xi), Signed(at.s - at.xi),
                      Both(at.xi), nearHit))
            break;
    }
    UnpackLane(R.Low, Q.Val[0], Q.Sum[0], Q.Count[0], Q.Taken[0] != 0, L.Hold, i, run.ring,
               run.slotOff);
    UnpackLane(R.High, -Q.Val[1], Q.Sum[1], Q.Count[1], Q.Taken[1] != 0, L.Hold, i, run.ring,
               run.slotOff);
    return i;
}

// ---- Blocks of samples ----

// While the samples are not slow and neither tracker is blanked, the scan takes kBlock
// samples at a time, in three stages a block apart: the window sums of a block (two
// chains of adds, each in the order of the plain scan), the trackers over the block
// before it, several samples at a time, and the trackers' hold sums over the block before
// that (two more chains). The stages of one turn do not wait for each other, so that
// their chains of adds run side by side. After each turn the first sample of the
// trackers' block at which anything but a candidate or a hold count happens is found,
// and the plain step takes it; the sums taken ahead stay for the blocks after it.
//
// Over such a stretch a tracker's value is a running minimum (the maximum tracker's a
// running maximum): a sample it may take (free, or the short mean far enough) replaces
// the value when lower, else nothing does. So the value after each sample is the lowest
// of those the tracker may take, the earliest of equal ones, and a sample is a candidate
// where it is lower than the value before it. Taking the lowest is exact, so the order it
// is taken in does not change a bit. A sample that is not a number is never taken, as in
// the plain step. The hold count is the hold less the samples since the last candidate;
// the hold sum restarts at the block's last candidate and adds the samples from it on,
// +0 before it (0 + x is what the plain step adds first, and +0 + +0 is +0).

constexpr std::int32_t kBlock = 64;

// What the trackers read besides the samples.
struct TBlockIn {
    double StepThr, EdgeThr, InvShort;
    bool FreeLow, FreeHigh;  // take candidates whatever the short mean (armed)
};

// One turn of the blocks. Bit k of a mask is for sample k of its block.
struct TBlockWork {
    // The window sums of the newest block, whose first sample is at xSums.
    bool SumsDue = false;
    const double* xSums = nullptr;
    std::int32_t H = 0, SH = 0;
    double Sum = 0, ShortSum = 0;  // before the block; after it once done
    double* Sums = nullptr;        // the block's window sums
    double* Shorts = nullptr;
    // The trackers over the next block, whose first sample is at xTracks (the one before it
    // is read).
    bool TracksDue = false;
    const double* xTracks = nullptr;
    const double* TrackShorts = nullptr;
    TBlockIn In{};
    double Low = 0, High = 0;                 // the trackers' values before the block
    std::uint64_t CandLow = 0, CandHigh = 0;  // a new candidate
    std::uint64_t Step = 0;                   // a step that blanks either tracker
    double* ValLow = nullptr;                 // the trackers' values after each sample
    double* ValHigh = nullptr;
    // The hold sums over the oldest block, from samples FromLow and FromHigh on.
    bool HoldDue = false;
    const double* xHold = nullptr;
    std::int32_t FromLow = 0, FromHigh = 0;
    double HoldLow = 0, HoldHigh = 0;  // before the block; after it once done
};

using TBlockPass = void (*)(TBlockWork& w);

// The window sums taken ahead of the trackers, for samples From to To - 1 (Sum and
// ShortSum after them). They follow from the samples alone, so that they hold whatever
// the trackers do meanwhile: after the plain step, the blocks go on from them.
struct TAhead {
    static constexpr std::int32_t kLen = 6 * kBlock;
    alignas(64) double Sums[kLen];
    alignas(64) double Shorts[kLen];
    std::int32_t From = 0, To = 0;
    double Sum = 0, ShortSum = 0;
};

// The chains of adds of one turn, beside which a pass steps the trackers.
struct TBlockChains {
    // The differences the window sums add and the samples the hold sums add, apart from
    // the chains of adds.
    alignas(64) double dSum[kBlock], dShort[kBlock], hl[kBlock], hh[kBlock];
    bool Sums, Holds, Tracks;
    double Sum, ShortSum, HoldLow, HoldHigh;

    [[gnu::always_inline]] explicit TBlockChains(const TBlockWork& w)
        : Sums(w.SumsDue),
          Holds(w.HoldDue),
          Tracks(w.TracksDue),
          Sum(w.Sum),
          ShortSum(w.ShortSum),
          HoldLow(w.HoldLow),
          HoldHigh(w.HoldHigh) {
        if (Sums) {
            const double* x = w.xSums;
            const std::int32_t H = w.H, SH = w.SH;
            // The samples the sums reach first, some blocks ahead.
            for (std::int32_t k = 0; k < kBlock; k += 8) __builtin_prefetch(x + H + 4 * kBlock + k);
            for (std::int32_t k = 0; k < kBlock; ++k) {
                dSum[k] = x[k + H] - x[k - H];
                dShort[k] = x[k + SH] - x[k - SH];
            }
        }
        if (Holds) {
            // The samples' bits, cleared (to +0) before the lane's first sample.
            const double* x = w.xHold;
            const std::int32_t fromLow = w.FromLow, fromHigh = w.FromHigh;
            for (std::int32_t k = 0; k < kBlock; ++k) {
                std::uint64_t b;
                std::memcpy(&b, x + k, sizeof b);
                const std::uint64_t bl = k >= fromLow ? b : 0, bh = k >= fromHigh ? b : 0;
                std::memcpy(hl + k, &bl, sizeof bl);
                std::memcpy(hh + k, &bh, sizeof bh);
            }
        }
    }

    // Samples g to g + 7.
    [[gnu::always_inline]] void Group(const TBlockWork& w, std::int32_t g) {
        for (std::int32_t k = g; k < g + 8; ++k) {
            if (Sums) {
                w.Sums[k] = Sum += dSum[k];
                w.Shorts[k] = ShortSum += dShort[k];
            }
            if (Holds) {
                HoldLow += hl[k];
                HoldHigh += hh[k];
            }
        }
    }

    // The turn's results into w.
    [[gnu::always_inline]] void Finish(TBlockWork& w, std::uint64_t candLow, std::uint64_t candHigh,
                                       std::uint64_t step) const {
        w.Sum = Sum;
        w.ShortSum = ShortSum;
        w.HoldLow = HoldLow;
        w.HoldHigh = HoldHigh;
        w.CandLow = candLow;
        w.CandHigh = candHigh;
        w.Step = step;
    }
};

#if defined(VX_EDGESCAN_X86)
#define VX_EDGESCAN_AVX512 "avx512f,avx512dq"

typedef double TV4 __attribute__((vector_size(32)));
typedef std::int64_t TM4 __attribute__((vector_size(32)));
typedef double TV8 __attribute__((vector_size(64)));

[[gnu::target("avx2"), gnu::always_inline]] inline TV4 All4(double v) {
    return TV4{v, v, v, v};
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t Bits4(TM4 m) {
    return static_cast<std::uint32_t>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}

[[gnu::target(VX_EDGESCAN_AVX512), gnu::always_inline]] inline TV8 All8(double v) {
    return TV8{v, v, v, v, v, v, v, v};
}

// The lanes where a < b (neither a number: false).
[[gnu::target(VX_EDGESCAN_AVX512), gnu::always_inline]] inline std::uint64_t Lt8(TV8 a, TV8 b) {
    return _mm512_cmp_pd_mask(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(b),
                              _CMP_LT_OQ);
}

[[gnu::target(VX_EDGESCAN_AVX512), gnu::always_inline]] inline std::uint64_t Ordered8(TV8 a) {
    return _mm512_cmp_pd_mask(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(a),
                              _CMP_ORD_Q);
}

// a in the lanes of m, b in the others.
[[gnu::target(VX_EDGESCAN_AVX512), gnu::always_inline]] inline TV8 Pick8(std::uint64_t m, TV8 a,
                                                                         TV8 b) {
    return reinterpret_cast<TV8>(_mm512_mask_blend_pd(
        static_cast<__mmask8>(m), reinterpret_cast<__m512d>(b), reinterpret_cast<__m512d>(a)));
}

// Both passes: the same steps on vectors of four and of eight samples. The running
// minimum within a vector is taken over lanes shifted up by one, two (and four); of the
// value before and a later one, the later one is kept only when strictly lower.
[[gnu::target("avx2")]] void BlockAvx2(TBlockWork& w) {
    typedef TV4 V;
    TBlockChains c(w);
    const TBlockIn& in = w.In;
    const V stepThr = All4(in.StepThr), stepNeg = All4(-in.StepThr);
    const V edgeThr = All4(in.EdgeThr), edgeNeg = All4(-in.EdgeThr), inv = All4(in.InvShort);
    const V inf = All4(std::numeric_limits<double>::infinity()), ninf = -inf;
    const TM4 freeLow = in.FreeLow ? ~TM4{} : TM4{}, freeHigh = in.FreeHigh ? ~TM4{} : TM4{};
    V vl = All4(w.Low), vh = All4(w.High);
    std::uint64_t candLow = 0, candHigh = 0, step = 0;
    for (std::int32_t g = 0; g < kBlock; g += 8) {
        c.Group(w, g);
        if (!c.Tracks) continue;
        for (std::int32_t q = g; q < g + 8; q += 4) {
            V xs, xp, ss;
            std::memcpy(&xs, w.xTracks + q, sizeof xs);
            std::memcpy(&xp, w.xTracks + q - 1, sizeof xp);
            std::memcpy(&ss, w.TrackShorts + q, sizeof ss);
            const V d = xp - xs;   // the previous sample less this one
            const V s = ss * inv;  // the short mean
            const V e = s - xs;    // the short mean less this sample
            const TM4 ord = xs == xs;
            step |= Bits4((d > stepThr) | (d < stepNeg)) << q;
            const V ml = ((freeLow | (e < edgeThr)) & ord) ? xs : inf;
            const V mh = ((freeHigh | (e > edgeNeg)) & ord) ? xs : ninf;
            V pl = ml, ph = mh, t;
            t = __builtin_shufflevector(inf, pl, 3, 4, 5, 6);
            pl = pl < t ? pl : t;
            t = __builtin_shufflevector(inf, pl, 2, 3, 4, 5);
            pl = pl < t ? pl : t;
            t = __builtin_shufflevector(ninf, ph, 3, 4, 5, 6);
            ph = ph > t ? ph : t;
            t = __builtin_shufflevector(ninf, ph, 2, 3, 4, 5);
            ph = ph > t ? ph : t;
            // The values before the group come in last, so that only one step waits for them.
            const V topl = __builtin_shufflevector(pl, pl, 3, 3, 3, 3);
            const V toph = __builtin_shufflevector(ph, ph, 3, 3, 3, 3);
            pl = pl < vl ? pl : vl;
            ph = ph > vh ? ph : vh;
            candLow |= Bits4(ml < __builtin_shufflevector(vl, pl, 3, 4, 5, 6)) << q;
            candHigh |= Bits4(mh > __builtin_shufflevector(vh, ph, 3, 4, 5, 6)) << q;
            std::memcpy(w.ValLow + q, &pl, sizeof pl);
            std::memcpy(w.ValHigh + q, &ph, sizeof ph);
            vl = topl < vl ? topl : vl;
            vh = toph > vh ? toph : vh;
        }
    }
    c.Finish(w, candLow, candHigh, step);
}

[[gnu::target(VX_EDGESCAN_AVX512)]] void BlockAvx512(TBlockWork& w) {
    typedef TV8 V;
    TBlockChains c(w);
    const TBlockIn& in = w.In;
    const V stepThr = All8(in.StepThr), stepNeg = All8(-in.StepThr);
    const V edgeThr = All8(in.EdgeThr), edgeNeg = All8(-in.EdgeThr), inv = All8(in.InvShort);
    const V inf = All8(std::numeric_limits<double>::infinity()), ninf = -inf;
    const std::uint64_t freeLow = in.FreeLow ? 0xff : 0, freeHigh = in.FreeHigh ? 0xff : 0;
    V vl = All8(w.Low), vh = All8(w.High);
    std::uint64_t candLow = 0, candHigh = 0, step = 0;
    for (std::int32_t g = 0; g < kBlock; g += 8) {
        c.Group(w, g);
        if (!c.Tracks) continue;
        V xs, xp, ss;
        std::memcpy(&xs, w.xTracks + g, sizeof xs);
        std::memcpy(&xp, w.xTracks + g - 1, sizeof xp);
        std::memcpy(&ss, w.TrackShorts + g, sizeof ss);
        const V d = xp - xs;
        const V s = ss * inv;
        const V e = s - xs;
        const std::uint64_t ord = Ordered8(xs);
        step |= (Lt8(stepThr, d) | Lt8(d, stepNeg)) << g;
        const V ml = Pick8((freeLow | Lt8(e, edgeThr)) & ord, xs, inf);
        const V mh = Pick8((freeHigh | Lt8(edgeNeg, e)) & ord, xs, ninf);
        V pl = ml, ph = mh, t;
        t = __builtin_shufflevector(inf, pl, 7, 8, 9, 10, 11, 12, 13, 14);
        pl = pl < t ? pl : t;
        t = __builtin_shufflevector(inf, pl, 6, 7, 8, 9, 10, 11, 12, 13);
        pl = pl < t ? pl : t;
        t = __builtin_shufflevector(inf, pl, 4, 5, 6, 7, 8, 9, 10, 11);
        pl = pl < t ? pl : t;
        t = __builtin_shufflevector(ninf, ph, 7, 8, 9, 10, 11, 12, 13, 14);
        ph = ph > t ? ph : t;
        t = __builtin_shufflevector(ninf, ph, 6, 7, 8, 9, 10, 11, 12, 13);
        ph = ph > t ? ph : t;
        t = __builtin_shufflevector(ninf, ph, 4, 5, 6, 7, 8, 9, 10, 11);
        ph = ph > t ? ph : t;
        // The values before the group come in last, so that only one step waits for them.
        const V topl = __builtin_shufflevector(pl, pl, 7, 7, 7, 7, 7, 7, 7, 7);
        const V toph = __builtin_shufflevector(ph, ph, 7, 7, 7, 7, 7, 7, 7, 7);
        pl = pl < vl ? pl : vl;
        ph = ph > vh ? ph : vh;
        candLow |= Lt8(ml, __builtin_shufflevector(vl, pl, 7, 8, 9, 10, 11, 12, 13, 14)) << g;
        candHigh |= Lt8(__builtin_shufflevector(vh, ph, 7, 8, 9, 10, 11, 12, 13, 14), mh) << g;
        std::memcpy(w.ValLow + g, &pl, sizeof pl);
        std::memcpy(w.ValHigh + g, &ph, sizeof ph);
        vl = topl < vl ? topl : vl;
        vh = toph > vh ? toph : vh;
    }
    c.Finish(w, candLow, candHigh, step);
}
#endif

// The low n bits.
[[gnu::always_inline]] inline std::uint64_t LowBits(std::int64_t n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The offset of the highest set bit of a mask that is not 0.
[[gnu::always_inline]] inline std::int32_t TopBit(std::uint64_t m) {
    return 63 - std::countl_zero(m);
}

// A tracker in the blocks: its value, its last candidate, whether it took one since the
// blocks began, and its hold sum up to the blocks' trackers (a tracker idle since then adds
// samples to it that are not taken back). Before its first candidate, Last stands where a
// candidate would leave the hold count it came in with.
struct TBlockLane {
    double Val;
    std::int64_t Last;
    double Hold;
    bool Taken = false;
};

// The first sample k < limit of the block (from sample b0 on) at which the lane's hold
// runs out with no candidate, or limit: the hold runs out at Last + hold - 1 unless a
// candidate comes before or at it.
[[gnu::always_inline]] inline std::int32_t HoldEnd(std::int64_t last, std::uint64_t cand,
                                                   std::int64_t b0, std::int32_t hold,
                                                   std::int32_t limit) {
    std::int64_t k = 0;
    while (k < limit) {
        const std::int64_t d = std::max(last + hold - 1 - b0, k);
        if (d >= limit) break;
        const std::uint64_t w = (cand >> k) & LowBits(d - k + 1);
        if (w == 0) return static_cast<std::int32_t>(d);
        last = b0 + k + TopBit(w);
        k = d + 1;
    }
    return limit;
}

// The hold sum over samples x[0..n) of a block whose candidates are `cand`, from `hold`
// before it; the sum restarts at the last candidate.
[[gnu::always_inline]] inline double HoldOver(std::uint64_t cand, std::int32_t n, double hold,
                                              const double* x) {
    std::int32_t k = 0;
    if (const std::uint64_t w = cand & LowBits(n)) {
        k = TopBit(w);
        hold = 0;
    }
    for (; k < n; ++k) hold += x[k];
    return hold;
}

// The lane back into its tracker's registers before sample j; countIn is the hold count
// the lane came in with at sample from, idle when it was counting none and not armed.
[[gnu::always_inline]] inline void UnpackBlockLane(TTrackRegs& t, const TBlockLane& q,
                                                   std::int32_t from, std::int32_t countIn,
                                                   bool idle, std::int32_t hold, std::int32_t j,
                                                   const TScanRun& run) {
    t.Val = q.Val;
    if (!q.Taken) {
        if (idle) return;
        t.Count = countIn - (j - from);
        t.Sum = q.Hold;
        return;
    }
    const auto pos = static_cast<std::int32_t>(q.Last);
    t.Pos = pos;
    t.Count = hold - (j - pos);
    t.MeanSum = run.ring[pos + run.slotOff];
    t.MeanDue = true;
    t.Sum = q.Hold;
}

// As ScanPairs (which takes the samples left short of a block), at samples that are not
// slow and with a hold of two samples or more, a block at a time; the window sums are
// taken ahead up to `end`.
template <TBlockPass kPass>
[[gnu::always_inline]] inline std::int32_t ScanBlocks(TScanRun& run, TScanRegs& R,
                                                      const TSeekCpsPrm& P, TAhead& ahead,
                                                      std::int32_t end, std::int32_t i,
                                                      std::int32_t to, TScanSample& at) {
    const TScanLimits& L = R.Limits;
    const std::int32_t hold = L.Hold;
    const double invShort = 1.0 / P.ShortLen;
    const std::int32_t from = i;
    const bool idleLow = R.Low.Count == 0 && !R.Low.Armed;
    const bool idleHigh = R.High.Count == 0 && !R.High.Armed;
    // An idle tracker's hold never runs out.
    const auto lastOf = [&](const TTrackRegs& t, bool idle) {
        return static_cast<std::int64_t>(from) - hold +
               (idle ? static_cast<std::int64_t>(kIdle) : t.Count);
    };
    TBlockLane lo{R.Low.Val, lastOf(R.Low, idleLow), R.Low.Sum};
    TBlockLane hi{R.High.Val, lastOf(R.High, idleHigh), R.High.Sum};
    const std::int32_t countLow = R.Low.Count, countHigh = R.High.Count;
    const double* x = run.x;
    alignas(64) double valLow[kBlock], valHigh[kBlock];
    TBlockWork w;
    w.H = P.HalfWin;
    w.SH = P.ShortHalf;
    w.In = TBlockIn{L.StepThr, L.EdgeThr, invShort, R.Low.Armed, R.High.Armed};
    w.ValLow = valLow;
    w.ValHigh = valHigh;
    std::int32_t e = kBlock;
    if (to - i >= kBlock) {
        if (i < ahead.From || i + kBlock > ahead.To) {
            // No sums ahead here: the first block's.
            ahead.From = ahead.To = i;
            w.SumsDue = true;
            w.xSums = x + i;
            w.Sum = run.sum;
            w.ShortSum = run.shortSum;
            w.Sums = ahead.Sums;
            w.Shorts = ahead.Shorts;
            kPass(w);
            ahead.To += kBlock;
            ahead.Sum = w.Sum;
            ahead.ShortSum = w.ShortSum;
        }
        for (;;) {
            // The trackers over the block at i, the sums of a block further ahead, the hold
            // sums over the block before.
            w.SumsDue = ahead.To < i + 2 * kBlock && end - ahead.To >= kBlock;
            if (w.SumsDue && ahead.To - ahead.From + kBlock > TAhead::kLen) {
                const std::int32_t drop = i - ahead.From;
                const auto n = static_cast<std::size_t>(ahead.To - i);
                std::memmove(ahead.Sums, ahead.Sums + drop, n * sizeof(double));
                std::memmove(ahead.Shorts, ahead.Shorts + drop, n * sizeof(double));
                ahead.From = i;
            }
            w.xSums = x + ahead.To;
            w.Sum = ahead.Sum;
            w.ShortSum = ahead.ShortSum;
            w.Sums = ahead.Sums + (ahead.To - ahead.From);
            w.Shorts = ahead.Shorts + (ahead.To - ahead.From);
            const double* sums = ahead.Sums + (i - ahead.From);
            const double* shorts = ahead.Shorts + (i - ahead.From);
            w.TracksDue = true;
            w.xTracks = x + i;
            w.TrackShorts = shorts;
            w.Low = lo.Val;
            w.High = hi.Val;
            kPass(w);
            if (w.SumsDue) {
                ahead.To += kBlock;
                ahead.Sum = w.Sum;
                ahead.ShortSum = w.ShortSum;
            }
            if (w.HoldDue) {
                lo.Hold = w.HoldLow;
                hi.Hold = w.HoldHigh;
            }
            e = w.Step != 0 ? std::countr_zero(w.Step) : kBlock;
            e = HoldEnd(lo.Last, w.CandLow, i, hold, e);
            e = HoldEnd(hi.Last, w.CandHigh, i, hold, e);
            // Up to the first sample the plain step takes, its own sums included.
            std::memcpy(run.ring + i + run.slotOff, sums,
                        static_cast<std::size_t>(std::min(e + 1, kBlock)) * sizeof(double));
            const std::uint64_t before = LowBits(e);
            const std::uint64_t candLow = w.CandLow & before, candHigh = w.CandHigh & before;
            if (candLow != 0) {
                lo.Last = i + TopBit(candLow);
                lo.Taken = true;
            }
            if (candHigh != 0) {
                hi.Last = i + TopBit(candHigh);
                hi.Taken = true;
            }
            if (e > 0) {
                lo.Val = valLow[e - 1];
                hi.Val = valHigh[e - 1];
            }
            if (e < kBlock) {
                lo.Hold = HoldOver(candLow, e, lo.Hold, x + i);
                hi.Hold = HoldOver(candHigh, e, hi.Hold, x + i);
                run.sum = sums[e];
                run.shortSum = shorts[e];
                at = TScanSample{x[i + e], sums[e], shorts[e] * invShort, false, 0, 0};
                i += e;
                break;
            }
            run.sum = sums[kBlock - 1];
            run.shortSum = shorts[kBlock - 1];
            // The hold sums over this block go with the next turn.
            w.HoldDue = true;
            w.xHold = x + i;
            w.FromLow = candLow != 0 ? TopBit(candLow) : 0;
            w.FromHigh = candHigh != 0 ? TopBit(candHigh) : 0;
            w.HoldLow = candLow != 0 ? 0.0 : lo.Hold;
            w.HoldHigh = candHigh != 0 ? 0.0 : hi.Hold;
            i += kBlock;
            if (to - i < kBlock || i + kBlock > ahead.To) {
                lo.Hold = HoldOver(candLow, kBlock, lo.Hold, x + i - kBlock);
                hi.Hold = HoldOver(candHigh, kBlock, hi.Hold, x + i - kBlock);
                break;
            }
        }
    }
    UnpackBlockLane(R.Low, lo, from, countLow, idleLow, hold, i, run);
    UnpackBlockLane(R.High, hi, from, countHigh, idleHigh, hold, i, run);
    if (e < kBlock) return i;
    return ScanPairs<false>(run, R, P, i, to, at);
}

// Sample i, its window sums taken, for both trackers one after the other, confirming
// where due. True when the scan must stop.
[[gnu::always_inline]] inline bool StepBoth(TScanRegs& R, TSeekCpsPrm& P, std::int32_t i,
                                            const TScanSample& at, double xp) {
    bool stop = false;
    if (StepTrack<false>(R.Low, R.Limits, i, at.xi, xp, at.s, at.near, at.scaled, at.dev, at.sum))
        stop = R.ConfirmFromScan<false>(P, i, at.xi);
    if (!stop &&
        StepTrack<true>(R.High, R.Limits, i, at.xi, xp, at.s, at.near, at.scaled, at.dev, at.sum))
        stop = R.ConfirmFromScan<true>(P, i, at.xi);
    return stop;
}

// Steps the trackers one after the other from sample i up to `to`, or until the scan
// must stop, the low-speed setting changes, or (for the wide kernel) neither tracker is
// blanked any more. Returns the next sample.
template <bool kWide, bool kLowSpeed>
[[gnu::always_inline]] inline std::int32_t ScanSingles(TScanRun& run, TScanRegs& R, TSeekCpsPrm& P,
                                                       std::int32_t i, std::int32_t to,
                                                       bool& stop) {
    const double invShort = 1.0 / P.ShortLen;
    while (i < to) {
        const TScanSample at = TakeSample<kLowSpeed>(run, P, R.Limits, i, invShort);
        stop = StepBoth(R, P, i, at, run.x[i - 1]);
        ++i;
        if (stop || R.Limits.LowSpeed != kLowSpeed) break;
        if (kWide && R.Low.Blank == 0 && R.High.Blank == 0) break;
    }
    return i;
}

// TBlocks, when given, takes the samples a block at a time where it can, with its Pass.
template <bool kWide, typename TBlocks = void>
[[gnu::always_inline]] inline void ScanBody(TSeekCpsPrm& P) {
    const std::int32_t end = P.EndPos - P.HalfWin - P.CycleStep;
    if (end <= P.CurPos) return;
    const std::int32_t ringLen = P.RingLen;
    TScanRegs R(P);
    TScanRun run{P.Buffer, P.Ring.data(), 0, P.Sum, P.ShortSum};
    [[maybe_unused]] TAhead ahead;
    std::int32_t ringPos = P.RingPos;
    std::int32_t i = P.CurPos;
    bool stop = false;
    while (i < end && !stop) {
        // A stretch of samples whose ring slots do not wrap.
        const std::int32_t to = static_cast<std::int32_t>(
            std::min<std::int64_t>(end, static_cast<std::int64_t>(i) + ringLen - ringPos));
        run.slotOff = static_cast<std::int64_t>(ringPos) - i;
        std::int32_t j;
        if (kWide && R.Low.Blank == 0 && R.High.Blank == 0) {
            TScanSample at{};
            if (R.Limits.LowSpeed) {
                j = ScanPairs<true>(run, R, P, i, to, at);
            } else {
                if constexpr (!std::is_void_v<TBlocks>) {
                    j = R.Limits.Hold >= 2
                            ? ScanBlocks<TBlocks::Pass>(run, R, P, ahead, end, i, to, at)
                            : ScanPairs<false>(run, R, P, i, to, at);
                } else {
                    j = ScanPairs<false>(run, R, P, i, to, at);
                }
            }
            // Blanking, a hold running out or a confirmation: one tracker after the other.
            if (j < to) {
                stop = StepBoth(R, P, j, at, run.x[j - 1]);
                ++j;
            }
        } else {
            j = R.Limits.LowSpeed ? ScanSingles<kWide, true>(run, R, P, i, to, stop)
                                  : ScanSingles<kWide, false>(run, R, P, i, to, stop);
        }
        ringPos += j - i;
        if (ringPos == ringLen) ringPos = 0;
        i = j;
    }
    R.Store(P);
    P.Sum = run.sum;
    P.ShortSum = run.shortSum;
    P.RingPos = ringPos;
}

void ScanPlain(TSeekCpsPrm& P) {
    ScanBody<false>(P);
}

#if defined(VX_EDGESCAN_X86)
// The same code with the wider instruction set: three-operand forms and blends.
struct TAvx2Blocks {
    static constexpr TBlockPass Pass = BlockAvx2;
};

struct TAvx512Blocks {
    static constexpr TBlockPass Pass = BlockAvx512;
};

[[gnu::target("avx2"), gnu::flatten]] void ScanAvx2(TSeekCpsPrm& P) {
    ScanBody<true, TAvx2Blocks>(P);
}

[[gnu::target(VX_EDGESCAN_AVX512), gnu::flatten]] void ScanAvx512(TSeekCpsPrm& P) {
    ScanBody<true, TAvx512Blocks>(P);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
#endif

TEdgeScan PickScan() {
#if defined(VX_EDGESCAN_X86)
    if (HasAvx512()) return ScanAvx512;
    if (HasAvx2()) return ScanAvx2;
#endif
    return ScanPlain;
}

}  // namespace

void ScanEdges(TSeekCpsPrm& P) {
    static const TEdgeScan scan = PickScan();  // chosen once, never changed
    scan(P);
}

bool detail::EdgeScanAvailable(EdgeScanIsa isa) {
    switch (isa) {
        case EdgeScanIsa::Plain:
            return true;
#if defined(VX_EDGESCAN_X86)
        case EdgeScanIsa::Avx2:
            return HasAvx2();
        case EdgeScanIsa::Avx512:
            return HasAvx512();
#endif
        default:
            return false;
    }
}

TEdgeScan detail::EdgeScanOf(EdgeScanIsa isa) {
#if defined(VX_EDGESCAN_X86)
    if (isa == EdgeScanIsa::Avx2) return ScanAvx2;
    if (isa == EdgeScanIsa::Avx512) return ScanAvx512;
#endif
    return isa == EdgeScanIsa::Plain ? ScanPlain : nullptr;
}

}  // namespace vx
