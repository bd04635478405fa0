#include "core/crank/CpsScan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

template <bool kWide>
[[gnu::always_inline]] inline void ScanBody(TSeekCpsPrm& P) {
    const std::int32_t end = P.EndPos - P.HalfWin - P.CycleStep;
    if (end <= P.CurPos) return;
    const std::int32_t ringLen = P.RingLen;
    TScanRegs R(P);
    TScanRun run{P.Buffer, P.Ring.data(), 0, P.Sum, P.ShortSum};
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
            j = R.Limits.LowSpeed ? ScanPairs<true>(run, R, P, i, to, at)
                                  : ScanPairs<false>(run, R, P, i, to, at);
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
[[gnu::target("avx2")]] void ScanAvx2(TSeekCpsPrm& P) {
    ScanBody<true>(P);
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

TEdgeScan PickScan() {
#if defined(VX_EDGESCAN_X86)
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
#endif
        default:
            return false;
    }
}

TEdgeScan detail::EdgeScanOf(EdgeScanIsa isa) {
#if defined(VX_EDGESCAN_X86)
    if (isa == EdgeScanIsa::Avx2) return ScanAvx2;
#endif
    return isa == EdgeScanIsa::Plain ? ScanPlain : nullptr;
}

}  // namespace vx
