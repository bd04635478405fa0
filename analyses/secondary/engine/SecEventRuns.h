// The two runs of positive spike feature that the detector turns into events: a run of
// 0.04 to 0.5 ms ends a burn, a short one of 0.02 to 0.1 ms starts a coil's charge. One
// call per sample of the detection. Noise flips the sign of f every few samples, so the
// runs are updated by selection rather than by branches that would guess wrong half the
// time; only the rare close of a long enough run branches.
#pragma once

#include "analyses/secondary/engine/SecCalcPrm.h"

namespace vx {

struct TRunLimits {
    std::uint32_t BurnMinLen = 0, BurnMaxLen = 0, ChargeMinLen = 0, ChargeMaxLen = 0;
    double Tc = 0, TD = 0;
};

inline TRunLimits RunLimitsOf(const TSecWork& w) {
    return {w.BurnMinLen, w.BurnMaxLen, w.ChargeMinLen, w.ChargeMaxLen, w.Tc, w.TD};
}

// f: the spike feature, t: the absolute index, xr: the value against the level before,
// s: the 0.2 ms level step, mb: the mean level before.
inline void BurnRunStep(TBurnRun& br, TBurnEndList& be, const TRunLimits& lim, double f,
                        std::int64_t t, double xr, double s, double mb) {
    const bool pos = f > 0;
    if (!pos && br.Len > lim.BurnMinLen) [[unlikely]] {
        if (br.Len < lim.BurnMaxLen && (br.MaxF > lim.Tc || br.MaxS > lim.Tc)) {
            const bool fromS = br.MaxF + br.MaxFX + br.MaxFS <= br.MaxSF + br.MaxSX + br.MaxS;
            be.F.push_back(br.MaxF);
            be.S.push_back(br.MaxS);
            be.Start.push_back(br.Start);
            be.Len.push_back(br.Len);
            be.Sum.push_back(br.Sum);
            be.Pos.push_back(fromS ? br.MaxSPos : br.MaxFPos);
            be.X.push_back(fromS ? br.MaxSX : br.MaxFX);
            be.Before.push_back(fromS ? br.MaxSBefore : br.MaxFBefore);
        }
    }
    // A closed run is cleared: its length, sum and largest f start again from 0 (the
    // other fields are set by the next run's first sample).
    const bool first = br.Len == 0;
    br.Start = pos && first ? t : br.Start;
    br.Len = pos ? br.Len + 1 : 0;
    br.Sum = pos ? br.Sum + f : 0;
    const bool nf = f > br.MaxF;  // never for f <= 0, the largest f being >= 0
    br.MaxF = nf ? f : (pos ? br.MaxF : 0);
    br.MaxFPos = nf ? t : br.MaxFPos;
    br.MaxFX = nf ? xr : br.MaxFX;
    br.MaxFS = nf ? s : br.MaxFS;
    br.MaxFBefore = nf ? mb : br.MaxFBefore;
    const bool ns = pos && (first || s > br.MaxS);
    br.MaxS = ns ? s : (pos ? br.MaxS : 0);
    br.MaxSF = ns ? f : br.MaxSF;
    br.MaxSPos = ns ? t : br.MaxSPos;
    br.MaxSX = ns ? xr : br.MaxSX;
    br.MaxSBefore = ns ? mb : br.MaxSBefore;
}

// ma: the mean level after.
inline void ChargeRunStep(TChargeRun& cr, TChargeList& cl, const TRunLimits& lim, double f,
                          double xr, std::int64_t t, double mb, double ma) {
    const bool close = !(f > 0) || (cr.Len > lim.ChargeMinLen && f <= cr.Half);
    if (close && cr.Len > lim.ChargeMinLen) [[unlikely]] {
        if (cr.Len < lim.ChargeMaxLen && cr.MaxF > lim.TD) {
            cl.F.push_back(cr.MaxF);
            cl.X.push_back(cr.X);
            cl.Pos.push_back(cr.Pos);
            cl.Before.push_back(cr.Before);
            cl.After.push_back(cr.After);
        }
    }
    const bool nf = !close && f > cr.MaxF;
    cr.Len = close ? 0 : cr.Len + 1;
    cr.MaxF = nf ? f : (close ? 0 : cr.MaxF);
    cr.Half = nf ? 0.5 * f : (close ? 0 : cr.Half);
    cr.X = nf ? xr : cr.X;
    cr.Pos = nf ? t : cr.Pos;
    cr.Before = nf ? mb : cr.Before;
    cr.After = nf ? ma : cr.After;
}

inline void BurnRunSample(TSecWork& w, double f, std::int64_t t, double xr, double s, double mb) {
    BurnRunStep(w.BurnRun, w.BurnEndList, RunLimitsOf(w), f, t, xr, s, mb);
}

inline void ChargeRunSample(TSecWork& w, double f, double xr, std::int64_t t, double mb,
                            double ma) {
    ChargeRunStep(w.ChargeRun, w.ChargeList, RunLimitsOf(w), f, xr, t, mb, ma);
}

}  // namespace vx
