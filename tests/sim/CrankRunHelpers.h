// Runs the crank-sensor analyses over a generated signal the way the efficacy analysis
// does: per chunk shift both stream buffers, write the samples, raise both EndPos, call
// the marker seeking before the tooth seeking while the tooth period is unknown (after it
// from then on), then the TDC marking; stop reading once the tooth seeking has finished.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/crank/MarkCps.h"
#include "core/crank/MemManager.h"
#include "core/crank/SeekCps.h"
#include "core/crank/SeekLfc.h"
#include "sim/CrankGenerator.h"

namespace vx::test {

struct RunSetup {
    double Rate = 200000;
    std::string Pattern;
    double FullScale = 10;
    int Rpm = 800;
    int Cylinders = 4;
    std::uint32_t Capacity = 1 << 21;
    double MarkA = std::nan(""), MarkB = std::nan("");
    bool OldSync = false;
    bool Teeth = true;  // false: the marker seeking alone, without a tooth seeking
    int SparkAngle = 0;
    int TriggerSlot = 0;
};

struct CrankRun {
    std::unique_ptr<TSeekCpsPrm> Cps = std::make_unique<TSeekCpsPrm>();
    std::unique_ptr<TSeekLfcPrm> Lfc = std::make_unique<TSeekLfcPrm>();
    TMarkCpsPrm Mark;
    std::size_t Fed = 0;
    int Refinements = 0;  // passes in which the calibration replaced a table in use
};

inline void Prepare(CrankRun& r, const RunSetup& s) {
    TSeekLfcPrm& L = *r.Lfc;
    SeekLfcInit(L, s.Capacity);
    L.Rate = s.Rate;
    L.SamplePeriod = 1 / s.Rate;
    L.Rpm = s.Rpm;
    L.OldSync = s.OldSync;
    L.MarkA = s.MarkA;
    L.MarkB = s.MarkB;
    if (!s.Teeth) return;

    TSeekCpsPrm& C = *r.Cps;
    SeekCpsInit(C, s.Capacity);
    C.Rate = s.Rate;
    C.SamplePeriod = 1 / s.Rate;
    C.Pattern = s.Pattern;
    C.FullScale = s.FullScale;
    C.Rpm = s.Rpm;
    C.Cylinders = s.Cylinders;
    C.Precise = true;
    C.MarkA = s.MarkA;
    C.MarkB = s.MarkB;
    C.LfcMarks = &L.Marks;
    C.LfcCount = &L.MarkCount;
    C.LfcRpm = &L.LfcRpm;
    L.CpsTeeth = &C.ToothPos;
    L.CpsCount = &C.ToothCount;
    L.CpsCycleTeeth = &C.TeethPerCycle;
    r.Mark.Cps = &C;
    r.Mark.Lfc = &L;
    r.Mark.SparkAngle = s.SparkAngle;
    r.Mark.TriggerSlot = static_cast<std::uint8_t>(s.TriggerSlot);
}

// Hands over the samples in chunks; stops when the tooth seeking has finished (or, alone,
// the marker seeking) or a buffer overflows.
inline void Feed(CrankRun& r, const CrankSignal& sig, std::size_t chunk, bool teeth) {
    TSeekCpsPrm& C = *r.Cps;
    TSeekLfcPrm& L = *r.Lfc;
    const std::size_t total = sig.Sync.size();
    while (r.Fed < total && !(teeth ? C.Finished : L.Finished)) {
        const std::size_t n = std::min(chunk, total - r.Fed);
        if (teeth) {
            TMemManager* group[] = {&C.Mem, &L.Mem};
            MemManagerShift(group, static_cast<std::uint32_t>(n));
            if (C.Mem.Overflow) return;
            std::memcpy(C.Buffer + C.EndPos, sig.Volts.data() + r.Fed, n * sizeof(double));
            C.EndPos += static_cast<std::int32_t>(n);
        } else {
            TMemManager* group[] = {&L.Mem};
            MemManagerShift(group, static_cast<std::uint32_t>(n));
            if (L.Mem.Overflow) return;
        }
        std::memcpy(L.Buffer + L.EndPos, sig.Sync.data() + r.Fed, n);
        L.EndPos += static_cast<std::int32_t>(n);
        r.Fed += n;
        if (!teeth) {
            SeekLfc(L);
            continue;
        }
        if (C.TeethPerCycle == 0) {
            SeekLfc(L);
            SeekCps(C);
        } else {
            SeekCps(C);
            SeekLfc(L);
        }
        MarkCps(r.Mark);
        r.Refinements += r.Mark.TableRefined;
        r.Mark.TableRefined = false;
    }
    if (teeth) {
        MarkCps(r.Mark);
        r.Refinements += r.Mark.TableRefined;
        r.Mark.TableRefined = false;
    }
}

inline CrankRun Analyse(const CrankSignal& sig, const RunSetup& s = {}, std::size_t chunk = 65536) {
    CrankRun r;
    Prepare(r, s);
    Feed(r, sig, chunk, s.Teeth);
    return r;
}

// The marks found, split into those taken (positive) and those only expected.
struct MarkSplit {
    std::vector<std::int32_t> Found;
    std::vector<std::int32_t> Missed;  // as positive sample numbers
};

inline MarkSplit SplitMarks(const TSeekLfcPrm& L) {
    MarkSplit m;
    for (std::int32_t k = 0; k < L.MarkCount; ++k) {
        if (L.Marks[k] >= 0)
            m.Found.push_back(L.Marks[k]);
        else
            m.Missed.push_back(-L.Marks[k]);
    }
    return m;
}

// Marks that lie within tol samples of a generated pulse.
inline int MatchedMarks(const std::vector<std::int32_t>& marks,
                        const std::vector<std::int32_t>& pulses, double tol) {
    int n = 0;
    for (const std::int32_t m : marks) {
        auto it = std::lower_bound(pulses.begin(), pulses.end(),
                                   static_cast<std::int32_t>(std::floor(m - tol)));
        if (it != pulses.end() && std::fabs(*it - static_cast<double>(m)) <= tol) ++n;
    }
    return n;
}

inline CrankConfig SyncWheel(double rate = 200000, CrankSensor sensor = CrankSensor::Hall) {
    CrankConfig c;
    c.Rate = rate;
    c.Pattern = "60-2";
    c.Sensor = sensor;
    c.Amplitude = 1;
    c.Noise = 0.01;
    c.MarkerTooth = 10;
    c.MarkerBaseline = 128;
    c.MarkerLevel = 250;
    return c;
}

}  // namespace vx::test
