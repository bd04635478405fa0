// The two runs of positive spike feature that the detector turns into events: a run of
// 0.04 to 0.5 ms ends a burn, a short one of 0.02 to 0.1 ms starts a coil's charge. One
// call per sample of the detection.
#pragma once

#include "analyses/secondary/engine/SecCalcPrm.h"

namespace vx {

// f: the spike feature, t: the absolute index, xr: the value against the level before,
// s: the 0.2 ms level step, mb, ma: the mean levels before and after.
inline void BurnRunSample(TSecWork& w, double f, std::int64_t t, double xr, double s, double mb) {
    TBurnRun& br = w.BurnRun;
    if (f > 0) {
        const bool firstSample = br.Len == 0;
        if (firstSample) br.Start = t;
        ++br.Len;
        br.Sum += f;
        if (f > br.MaxF) {
            br.MaxF = f;
            br.MaxFPos = t;
            br.MaxFX = xr;
            br.MaxFS = s;
            br.MaxFBefore = mb;
        }
        if (s > br.MaxS || firstSample) {
            br.MaxS = s;
            br.MaxSF = f;
            br.MaxSPos = t;
            br.MaxSX = xr;
            br.MaxSBefore = mb;
        }
    } else if (br.Len > 0) {
        if (w.BurnMinLen < br.Len && br.Len < w.BurnMaxLen && (br.MaxF > w.Tc || br.MaxS > w.Tc)) {
            TBurnEndList& be = w.BurnEndList;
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
        br = {};
    }
}

inline void ChargeRunSample(TSecWork& w, double f, double xr, std::int64_t t, double mb, double ma) {
    TChargeRun& cr = w.ChargeRun;
    if (f <= 0 || (cr.Len > w.ChargeMinLen && f <= cr.Half)) {
        if (cr.Len > 0) {
            if (w.ChargeMinLen < cr.Len && cr.Len < w.ChargeMaxLen && cr.MaxF > w.TD) {
                TChargeList& cl = w.ChargeList;
                cl.F.push_back(cr.MaxF);
                cl.X.push_back(cr.X);
                cl.Pos.push_back(cr.Pos);
                cl.Before.push_back(cr.Before);
                cl.After.push_back(cr.After);
            }
            cr = {};
        }
    } else {
        ++cr.Len;
        if (f > cr.MaxF) {
            cr.MaxF = f;
            cr.X = xr;
            cr.Pos = t;
            cr.Before = mb;
            cr.After = ma;
            cr.Half = 0.5 * f;
        }
    }
}

}  // namespace vx
