// The statistics of a secondary-ignition analysis as plain series, not charts: per
// cylinder the history of each measured quantity over the frames with its min / mean / max
// bar, the misfires with their classes, the cycle-time page (interval change, deviation
// from the predicted interval, misfire marks, instantaneous speed) and the unevenness
// accumulator. The window's statistics panels draw them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analyses/secondary/engine/SecCalcPrm.h"

namespace vx {

struct TStatPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TStatPoint&) const = default;
};
using TStatSeries = std::vector<TStatPoint>;

// The five statistics panels.
enum TSecStatPanel : int {
    spBreakdown = 0,    // breakdown voltage, kV
    spBurnVoltage = 1,  // burn voltage, kV
    spBurnTime = 2,     // burn time, ms
    spStorage = 3,      // storage (dwell) time in the chosen unit
    spMisfire = 4,      // running misfire count
    kSecStatPanels = 5,
};

// The storage-time unit of the three unit buttons.
enum class TStorageUnit : std::uint8_t { Ms = 0, Degrees = 1, Percent = 2 };

// The misfire rule's options (section "Sec").
struct TSecStatOptions {
    double FailCycleTime = 0.05;  // relative lengthening of an interval that is a misfire
    bool FailRpmDown = false;     // count the misfires while the speed falls (class 0)
    bool FailRpmIdle = false;     // count the misfires at a steady speed (class 1)
};

// One cylinder's bar: the stacked parts are Min, Mean - Min and Max - Mean.
struct TSecBar {
    bool Valid = false;
    double Min = 0, Mean = 0, Max = 0;
};

// The misfire classes of a falling, a steady and a rising speed.
inline constexpr int kMisfireFalling = 0;
inline constexpr int kMisfireSteady = 1;
inline constexpr int kMisfireRising = 2;

struct TSecStatistics {
    // Per panel and cylinder position (firing-order slot) the history over the frames,
    // x the frame number from 1; per panel the engine-speed line.
    std::array<std::array<TStatSeries, kSecSlots>, kSecStatPanels> Lines;
    std::array<TStatSeries, kSecStatPanels> RpmLines;
    // The bars of the first four panels, and the misfire counts per class and cylinder.
    std::array<std::array<TSecBar, kSecSlots>, 4> Bars;
    std::array<std::array<std::int64_t, kSecSlots>, 3> MisfireBars{};
    // The cycle-time page: interval change (ms), deviation (%), misfire marks, at
    // x = frame + slot / n; the instantaneous speed and each frame's speed.
    std::array<TStatSeries, kSecSlots> StatT, StatD, StatF;
    TStatSeries StatRpm, StatRpmAvr;
    // The unevenness shares, summed over the frames.
    std::array<double, kSecSlots> Unevenness{};
    // The frames the scroll bars cover (1-based, inclusive); 0 while unset.
    std::int64_t RangeFirst = 0, RangeLast = 0;
};

struct TSecStatRequest {
    bool Full = false;  // the storage unit changed: all frames again, storage lines only
    TStorageUnit Unit = TStorageUnit::Ms;
    TSecStatOptions Options;
    bool Live = false;  // during live diagnosis the scroll bars cover at most 50 frames
};

// Passes the frames not shown yet (all frames, storage lines only, with Full) to the
// statistics and applies the misfire rule; FramesShown follows. True when the last frame
// added to the unevenness shares (a pie of all frames changes).
bool FillStatistics(TSecCalcPrm& prm, TSecStatistics& st, const TSecStatRequest& rq);

// The class of a misfire in frame j (0-based) from the speed line of the misfire panel
// (its last point the frame's own speed), and whether the options count it; a counted
// misfire adds to the cylinder's running count and to its class' bar.
int MisfireClass(const TStatSeries& rpm, std::int64_t frame);
void CountMisfire(TSecStatistics& st, std::int64_t frame, int slot, const TSecStatOptions& o);

// The frames the scroll bars cover after count frames.
inline constexpr std::int64_t kLiveStatFrames = 50;

}  // namespace vx
