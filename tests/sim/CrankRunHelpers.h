// Runs the crank-sensor analyses over a generated signal the way the efficacy analysis
// does, through CrankAnalysis: chunk by chunk until it wants no more data, then the end
// of the data.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/crank/CrankAnalysis.h"
#include "sim/CrankGenerator.h"

namespace vx::test {

// The tests' run: 200 kHz, a +-10 V range, idle at 800 rpm, four cylinders.
inline CrankSettings Settings(TCrankSignals signals = TCrankSignals::Both) {
    CrankSettings s;
    s.Signals = signals;
    s.Rate = 200000;
    s.FullScale = 10;
    s.Rpm = 800;
    s.Cylinders = 4;
    s.Capacity = signals == TCrankSignals::Both ? 1 << 21 : 1 << 20;
    return s;
}

struct CrankRun {
    explicit CrankRun(const CrankSettings& s) : Analysis(s) {}

    CrankAnalysis Analysis;
    std::size_t Fed = 0;  // samples handed over
    int Refinements = 0;  // passes in which the calibration replaced a table in use

    const TSeekCpsPrm& Cps() const { return Analysis.Cps(); }
    const TSeekLfcPrm& Lfc() const { return Analysis.Lfc(); }
    const TMarkCpsPrm& Mark() const { return Analysis.Mark(); }
};

// Hands over the samples from Fed on in chunks while the run wants them. The signal the
// run does not take may be empty.
inline void Feed(CrankRun& r, std::span<const double> volts, std::span<const std::uint8_t> sync,
                 std::size_t chunk) {
    const TCrankSignals what = r.Analysis.Settings().Signals;
    const std::size_t total = what == TCrankSignals::Marks ? sync.size() : volts.size();
    while (r.Fed < total && !r.Analysis.Done()) {
        const std::size_t n = std::min(chunk, total - r.Fed);
        const auto v =
            what == TCrankSignals::Marks ? std::span<const double>() : volts.subspan(r.Fed, n);
        const auto s =
            what == TCrankSignals::Teeth ? std::span<const std::uint8_t>() : sync.subspan(r.Fed, n);
        if (!r.Analysis.Feed(v, s)) return;
        r.Fed += n;
        r.Refinements += r.Mark().TableRefined;
    }
}

inline void End(CrankRun& r) {
    r.Analysis.End();
    r.Refinements += r.Mark().TableRefined;
}

inline CrankRun Analyse(const CrankSignal& sig, const CrankSettings& s = Settings(),
                        std::size_t chunk = 65536) {
    CrankRun r(s);
    Feed(r, sig.Volts, sig.Sync, chunk);
    End(r);
    return r;
}

// The tooth seeking alone over crank-sensor samples.
inline CrankRun Seek(std::span<const double> volts,
                     const CrankSettings& s = Settings(TCrankSignals::Teeth),
                     std::size_t chunk = 65536) {
    CrankRun r(s);
    Feed(r, volts, {}, chunk);
    End(r);
    return r;
}

// ---- Teeth ----

// The found teeth that lie within `tol` samples of a generated edge, and those that don't.
struct ToothMatch {
    int Matched = 0;
    int Stray = 0;
};

inline ToothMatch MatchTeeth(const TSeekCpsPrm& P, const std::vector<double>& made, double tol) {
    ToothMatch m;
    for (int i = 0; i < P.ToothCount; ++i) {
        const double a = P.ToothPos[i];
        auto it = std::lower_bound(made.begin(), made.end(), a - tol);
        if (it != made.end() && std::fabs(*it - a) <= tol)
            ++m.Matched;
        else
            ++m.Stray;
    }
    return m;
}

inline CrankConfig Wheel(const std::string& pattern, CrankSensor sensor, double rate = 200000) {
    CrankConfig c;
    c.Rate = rate;
    c.Pattern = pattern;
    c.Sensor = sensor;
    c.Amplitude = 3;
    c.Noise = 0.01;
    return c;
}

// ---- Marks ----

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
