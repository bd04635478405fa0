// Runs the tooth seeking over a generated signal the way the efficacy analysis does:
// shift, write the chunk at EndPos, raise EndPos, SeekCps, until Finished.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/crank/MemManager.h"
#include "core/crank/SeekCps.h"
#include "sim/CrankGenerator.h"

namespace vx::test {

struct SeekSetup {
    double Rate = 200000;
    std::string Pattern;
    double FullScale = 10;
    int Rpm = 800;
    int Cylinders = 4;
    bool Precise = true;
    bool DigitalPeriod = true;
    std::uint32_t Capacity = 1 << 20;
    double MarkA = std::nan(""), MarkB = std::nan("");
    const std::vector<std::int32_t>* Marks = nullptr;  // first-cylinder marks
    std::int32_t LfcRpm = 0;                           // and the speed they gave
};

struct SeekRun {
    std::unique_ptr<TSeekCpsPrm> P = std::make_unique<TSeekCpsPrm>();
    std::int32_t MarkCount = 0;
    std::int32_t LfcRpm = 0;
    std::size_t Fed = 0;  // samples handed over
};

inline void Prepare(SeekRun& r, const SeekSetup& s) {
    TSeekCpsPrm& P = *r.P;
    SeekCpsInit(P, s.Capacity);
    P.Rate = s.Rate;
    P.SamplePeriod = 1 / s.Rate;
    P.Pattern = s.Pattern;
    P.FullScale = s.FullScale;
    P.Rpm = s.Rpm;
    P.Cylinders = s.Cylinders;
    P.Precise = s.Precise;
    P.CpsDigitalPeriod = s.DigitalPeriod;
    P.MarkA = s.MarkA;
    P.MarkB = s.MarkB;
    if (s.Marks) {
        r.MarkCount = static_cast<std::int32_t>(s.Marks->size());
        r.LfcRpm = s.LfcRpm;
        P.LfcMarks = s.Marks;
        P.LfcCount = &r.MarkCount;
        P.LfcRpm = &r.LfcRpm;
    }
}

// Hands the samples over in chunks of `chunk`; stops at Finished or a buffer overflow.
inline void Feed(SeekRun& r, std::span<const double> volts, std::size_t chunk) {
    TSeekCpsPrm& P = *r.P;
    TMemManager* group[] = {&P.Mem};
    while (r.Fed < volts.size() && !P.Finished) {
        const std::size_t n = std::min(chunk, volts.size() - r.Fed);
        MemManagerShift(group, static_cast<std::uint32_t>(n));
        if (P.Mem.Overflow) return;
        std::memcpy(P.Buffer + P.EndPos, volts.data() + r.Fed, n * sizeof(double));
        P.EndPos += static_cast<std::int32_t>(n);
        r.Fed += n;
        SeekCps(P);
    }
}

inline SeekRun Seek(std::span<const double> volts, const SeekSetup& s = {},
                    std::size_t chunk = 65536) {
    SeekRun r;
    Prepare(r, s);
    Feed(r, volts, chunk);
    return r;
}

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

}  // namespace vx::test
