// The analysis record of one efficacy run and the builders a pass runs over it: the crank
// speed per tooth interval, the per-cylinder acceleration with its bars, the spark advance
// with its load classes, the diagnostic marks, the idle and load bars and the relative
// compression. The builders read the tooth tables and marks of a pass (TCyfPassData) and
// append only what is new since the previous pass, so an online run grows its series step
// by step; they are plain functions, tested on stub tables.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/common/ResultList.h"
#include "analyses/efficacy/engine/CyfMaps.h"
#include "analyses/efficacy/engine/CyfTypes.h"

namespace vx {

// The acceleration window around a cylinder's TDC, degrees, fixed by the cylinder count.
struct TCyfWindows {
    double Start = 0, Middle = 9, End = 0, Step = 0;
};
TCyfWindows CyfWindows(int cylinders);

// The analysis record: settings, the state of the run's builders and the results.
struct TCyfCalcPrm {
    // ---- Settings ----
    TCyfPanelPrm Panel;
    TCyfOptions Options;

    // ---- Run state ----
    bool Offline = false;
    double TimeOrigin = 0;         // s, time of the first analysed sample
    std::int64_t Remaining = 0;    // samples still to analyse (offline)
    std::int64_t FirstSample = 0;  // of the analysed range
    std::int64_t Chunk = 0;        // samples per pass
    double NextAngle = 0;          // of the next TDC whose acceleration is due
    double RefAngle = kCyfNaN;     // TDC of the synchronisation cylinder, tooth-angle scale
    TCyfWindows Win;
    std::int64_t IdleFrom = -1, IdleTo = -1;  // cycle range last used for the idle bars
    std::int64_t LoadFirst = 0;               // first cycle of the load run last shown
    bool IdleRangeShown = false, LoadRangeShown = false;
    bool Stop = false;         // an error line was added
    bool PointsAdded = false;  // the rpm or acceleration builder appended points

    // ---- Results ----
    TCyfResults Res;
};

// What a pass hands its builders.
struct TCyfPassData {
    double Period = 0;  // s per sample
    double Origin = 0;  // s
    TToothTables<double> Tables;
    bool Restarted = false;                // the marking started its table over
    std::span<const std::int32_t> Pulses;  // first-cylinder pulses; negative: unreliable
    bool TdcFromPattern = false;
    double TdcAngle = 0;   // with TdcFromPattern
    double MarkAngle = 0;  // the first-cylinder marker's angle on the tooth scale
    bool Online = false;
    bool FinalPass = false;
};

// The pass's maps.
inline double AngleToTime(const TCyfPassData& d, double refAngle, double angle) {
    return AngleToPos(d.Tables, angle + refAngle) * d.Period + d.Origin;
}
// AngleToPos on the copies kept in the record, for use outside a pass.
double AngleToPosSaved(const TCyfCalcPrm& c, double angle);

// Load class of an acceleration value: round((L + 18) / 6), halves to even, 0..10.
int LoadClass(double acceleration);

void BuildRpmSeries(TCyfCalcPrm& c, const TCyfPassData& d);
void BuildCylinderAcceleration(TCyfCalcPrm& c, const TCyfPassData& d);
void BuildSparkAdvance(TCyfCalcPrm& c, const TCyfPassData& d);

// Where the diagnostic marks go on the oscilloscope.
struct TCyfMarkLook {
    double CpsMean = 0;           // the CPS channel's mean level
    double CpsOffset = 0;         // 18 pixels of its axis in its units, 0 without TDC data
    bool TdcData = false;         // the marking's TDC data are available
    std::int32_t TdcToothNo = 0;  // k, the TDC tooth number
    std::array<std::int32_t, kCyfMaxCylinders> CylColours{};
    std::int32_t SyncColour = 0;
    std::int32_t CpsColour = 0;
};
void BuildDebugMarks(TCyfCalcPrm& c, const TCyfPassData& d, const TCyfMarkLook& look);

// Writes sums / count (sums undivided when count is 0) into bars; true when a value changed.
bool SetBars(std::vector<double>& bars, std::span<const double> sums, std::int64_t count);

// What the bars read besides the record.
struct TCyfBarInput {
    bool FinalPass = false;
    bool IdleOnly = false;
    double CpsIdle = 0;               // idle speed computed from the crank sensor
    bool CpsIdleDiffers = false;      // it differed significantly from the set one
    double ViewMin = 0, ViewMax = 0;  // the efficacy chart's bottom axis
};
void AverageBars(TCyfCalcPrm& c, const TCyfBarInput& in, TResultList& list);

// The relative compression from the run-down at the end of the record: x the cycle times,
// acc[k][i] the chart value of position k in cycle i.
struct TCyfCompression {
    enum class TOutcome : std::uint8_t { NotFound, Chaotic, Done };
    TOutcome Outcome = TOutcome::NotFound;
    std::vector<double> Values;  // per position
    TCyfSeries Average;          // mean acceleration over the window
};
TCyfCompression CalcRelativeCompression(std::span<const double> x,
                                        std::span<const std::vector<double>> acc);

}  // namespace vx
