// The cylinder-pressure analysis: its results model (what the window's charts and lists
// read after a run), its settings from the window, and the working state of one run that
// every step reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/Progress.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/ReusedBuffer.h"
#include "analyses/common/SyncPulseScan.h"
#include "analyses/cylinder/pressure/engine/CpxCurves.h"
#include "analyses/cylinder/pressure/engine/CpxGridSource.h"
#include "analyses/cylinder/pressure/engine/CpxWindow.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

inline constexpr double kCpxNaN = std::numeric_limits<double>::quiet_NaN();

// One compression pulse of the pressure trace.
struct TCpxPulse {
    std::int64_t Position =
        0;  // sample of the peak of the 0.5 ms mean, or of a flat top's centroid
    std::int64_t ZeroCrossing = -1;  // last upward zero crossing of the mean before it
    double Angle = kCpxNaN;          // grid angle of Position
    double ZeroAngle = kCpxNaN;      // grid angle of ZeroCrossing
    double Peak = 0;                 // largest mean value, sensor units
    bool FlatTop = false;            // the top is clipped
};

// One working cycle on the degree grid.
struct TCpxCycle {
    std::int64_t Position = 0;  // sample of its pulse
    double Angle = 0;           // grid angle of its pulse
    double Rpm = 0;
    std::uint8_t LoadClass = 0;  // 0..10 from the intake-stroke pressure
    std::uint8_t Rebuilt = 0;    // the top was rebuilt
    std::int32_t RebuildStart = 0;
    std::int32_t RebuildEnd = 0;
};

// The results of the last analysis.
struct TCpxResults {
    // Pressure per whole degree; element i is the angle i - 450, 0 = the first cycle's TDC.
    // A record read a window at a time keeps its source instead (CpxGridRange reads either).
    std::vector<double> Grid;
    std::shared_ptr<const TCpxGridSource> GridSource;
    std::vector<TCpxCycle> Cycles;
    std::int32_t CycleCount = 0;  // 0: no result
    std::int32_t FirstPulse = 0;  // pulse of cycle 0
    std::vector<std::int32_t> SparkCycles;
    double Compression = 10.0;
    double Losses = kCpxNaN;
    std::array<std::array<double, 4>, 4> ValveEvents{};
    TCpxAverages Averages;
    TCpxLoadMaps Maps;
    std::string PressureUnit;
    double SamplePeriod = 0;
    double StartTime = 0;
    bool ResultsValid = false;
    bool Resetting = false;
};

// The engine half of clearing the results before a run.
void CpxClearResults(TCpxResults& r);

// What the window gives besides the oscilloscope's snapshot.
struct TCpxSettings {
    int PressureChannel = 0;       // 0..7
    int CrankItem = 0;             // crank list index: 0 none, else channel + 1
    int SyncItem = 0;              // sync list index: above 0 uses the synchronisation channel
    std::string Extender;          // the extender's text ("300x3 Резина")
    std::string PressureUnitText;  // unit of the pressure channel's sensor ("Бар")
    // The pressure sensor's output at its upper input point; NaN when unknown.
    double SensorTopValue = kCpxNaN;
    double Displacement = 1600;  // engine displacement, cm3 (600..6000)
    int CylinderCount = 4;       // of the firing order; 0 when the order is not valid
    // The whole grid stays in the results beside its source (tests compare the two).
    bool KeepGrid = false;
};

// Each 12-bit code of a channel has one value: the channel's gain, sensor line and
// inversion applied to it as the unpacking applies them to a sample.
inline constexpr std::size_t kCpxCodes = 4096;

// The memory the unpacked channels go to, kept from run to run by the run's owner: a
// second run touches no new memory. The pressure and crank channels are read as their
// codes with each code's value, a window of them at a time (a few megabytes whatever the
// record's length), or held whole as values for a record of the older generation, which
// has no codes; the synchronisation bytes pass through one piece at a time.
struct TCpxBuffers {
    TReusedBuffer Pressure;
    TReusedBuffer Crank;
    TReusedBuffer Sync;
    std::vector<double> PressureValue, CrankValue;  // kCpxCodes each while codes are kept
    // Samples read from the record at a time (the windows' least step).
    std::int64_t Piece = std::int64_t{1} << 20;
};

// The sums beyond the tooth search's levels, each added in sample order, of the codes that a
// guess of the levels picks, carried along the pass that takes the mean before the mean itself
// is known: for the guessed levels and for each level moved one code either way (High[k][c],
// Low[k][c]: code c's term in try k, +0 where it is not beyond). Empty: no guess made.
struct TCpxBeyondGuess {
    static constexpr int kTries = 3;
    std::vector<double> High[kTries], Low[kTries];
    std::vector<double> Lines;  // code c's six terms at 8c (high tries, low tries)
    double HighSum[kTries] = {}, LowSum[kTries] = {};
};

// The working state of one run.
struct TCpxRun {
    TResultList* Messages = nullptr;
    bool Abort = false;
    // The caller's progress and stop, polled between the steps and the unpacked pieces; a
    // stop ends the run without results or lines (Cancelled set).
    TProgressSink* Progress = nullptr;
    bool Cancelled = false;

    int P = 0;   // pressure channel
    int C = -1;  // crank channel, -1 none
    bool UseSync = false;
    bool FlexibleExtender = false;

    // The unpacked range: every sample of it, N values each, in Buffers while the steps run.
    TCpxBuffers Buffers;
    const double* Pressure = nullptr;
    const double* Crank = nullptr;       // null without crank data
    const std::uint8_t* Sync = nullptr;  // null without synchronisation data
    // Or the pressure and crank channels as codes, sample k being Value[Codes[k]] (the
    // steps read either form; the codes when both are set).
    const std::uint16_t* PressureCodes = nullptr;
    const double* PressureValue = nullptr;
    const std::uint16_t* CrankCodes = nullptr;  // null without crank data
    const double* CrankValue = nullptr;
    // Or the channels as windows of their codes read from the record as the steps go
    // (open while the steps run; the crank's codes counted in the first pass, CrankCounted).
    TCpxCodeWindow PressureWindow, CrankWindow;
    bool CrankCounted = false;
    double CrankSum = 0;  // the codes' values added in sample order from 0
    std::array<std::int64_t, kCpxCodes> CrankCounts{};
    TCpxBeyondGuess CrankBeyond;  // the sums beyond the levels a guess picks, same pass
    // Or the synchronisation channel's pulses, scanned as it was unpacked (SyncScanned).
    TSyncPulseScanner SyncScan;
    bool SyncScanned = false;
    std::int64_t N = 0;
    double Rate = 0;
    double Period = 0;
    double ClipLevel = 1e300;  // a top above it may be clipped

    std::vector<TCpxPulse> Pulses;
    // The grid's plan and the accumulation's states along it, from BuildDegreeGrid.
    std::shared_ptr<TCpxGridSource> GridBuild;
    // The grid is not held whole (a record read a window at a time from its file): the
    // accumulation keeps a ring of it and takes there what the later steps read of every
    // cycle, both as accumulated and as smoothed, and the stretch the noise is measured on;
    // the steps read any other stretch through GridCache, built again from the record.
    bool StreamGrid = false;
    struct TStreamCycle {
        double Load = kCpxNaN;                   // the intake stroke's mean for the load class
        double Intake[2] = {kCpxNaN, kCpxNaN};   // the intake map's mean: as is, smoothed
        double Exhaust[2] = {kCpxNaN, kCpxNaN};  // the exhaust map's sum: as is, smoothed
    };
    std::vector<TStreamCycle> StreamCycles;
    std::vector<double> GridPrefix;
    std::vector<TCpxStretch> StableRaw;  // the stable cycles' stretches, as accumulated
    std::shared_ptr<TCpxGridCache> GridCache;
    // The teeth go to the results' grid source when the run ends (none left in the run).
    bool TeethToResults = false;

    std::vector<double> Teeth;
    std::int32_t TeethPerRev = 0;     // 0: the wheel is not calibrated
    std::vector<double> ToothAngles;  // TeethPerRev + 1
    std::vector<std::int32_t> Gaps;   // TeethPerRev
    std::string WheelText;

    std::vector<std::int64_t> Marks;
    std::vector<double> MarkAngles;

    std::array<bool, 11> LoadClassSeen{};
    double SweptVolume = kCpxNaN;
    double ExtenderVolume = kCpxNaN;
    std::vector<std::int32_t> StableCycles;
    // The window's engine data: extender text, displacement, cylinders (0: no valid order).
    std::string Extender;
    double Displacement = 1600;
    int CylinderCount = 0;
    // What each listed cycle gave to the ratio, and the distortions counted.
    std::vector<TCpxCycleRatio> CycleRatios;
    std::int32_t Distortions = 0;

    // Adds "(!) " text (and sets Abort) or "/!\ " text.
    void AddCpxMessage(const std::string& text, bool error);
};

}  // namespace vx
