// What a cylinder-comparison run leaves behind: the cycle records cut into cylinder slots,
// the averaged signal over 720 degrees and the two statistics panels' model (lines per
// cylinder, the speed line, bars, caption, icon, kind and the history range). The window's
// views draw from it; nothing is read back from chart series. Plain data.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpRun.h"
#include "core/samples/AdcPrm.h"

namespace vx {

// One engine cycle; index c is the cylinder's position in the analysis firing order.
struct TCmpCycle {
    std::array<std::int64_t, kCmpMaxCylinders> SlotStart{};  // absolute sample in the record
    std::array<std::int64_t, kCmpMaxCylinders> SlotEnd{};
    std::array<double, kCmpMaxCylinders> AngleStart{};  // degrees from the sync slot's TDC
    std::array<double, kCmpMaxCylinders> AngleEnd{};
    std::array<double, kCmpMaxCylinders> TimeStart{};  // s
    std::array<double, kCmpMaxCylinders> TimeEnd{};
    std::array<std::int64_t, kCmpMaxCylinders> WindowStart{};
    std::array<std::int64_t, kCmpMaxCylinders> WindowEnd{};
    double WindowAngle = 0;  // relative to each cylinder's own TDC
    double WindowAngleEnd = 0;
    double WindowTimeStart = 0;  // of the synchronisation cylinder's slot
    double WindowTimeEnd = 0;
    double Speed = 0;  // rpm
};

struct TCmpPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TCmpPoint&) const = default;
};

// Display kinds of a statistics panel.
inline constexpr int kCmpStatBars = 0;
inline constexpr int kCmpStatLines = 1;
inline constexpr int kCmpStatBoth = 2;  // as the toolbar's buttons select

// One statistics panel: a bar and a history line per cylinder position, the speed line.
struct TCmpStatPanel {
    std::array<std::vector<TCmpPoint>, kCmpMaxCylinders> Lines;
    std::vector<TCmpPoint> Speed;
    std::array<std::optional<double>, kCmpMaxCylinders> Bars;
    std::string Caption;
    int Icon = 0;
    int Kind = kCmpStatBoth;
    bool LineMarkers = false;  // the points of the lines are drawn with markers
    // The history charts' x range: live view (length, step) or the data range shown whole.
    bool Live = true;
    int LiveLength = 50;
    int LiveStep = 1;
    double RangeFirst = 0;
    double RangeLast = 0;
};

// The panels as a reset leaves them.
TCmpStatPanel CmpDefaultPanel(int panel);

inline constexpr double kCmpNone = std::numeric_limits<double>::quiet_NaN();

struct CmpResult {
    bool Valid = false;
    bool Resetting = false;
    std::vector<TCmpCycle> Cycles;
    // The analysed record's header as the window and the data file compare it, byte for
    // byte; empty when there is no result.
    std::optional<TAdcPrmBytes> Header;
    std::array<double, 8> Slope{};
    std::array<double, 8> Offset{};
    double SelectionStart = kCmpNone;  // s
    double SelectionEnd = kCmpNone;
    double Marker1 = kCmpNone;
    double Marker2 = kCmpNone;
    int N = 0;
    std::array<std::uint8_t, kCmpMaxCylinders> Order{};
    int Channel = 0;
    int SyncIndex = 0;
    int SignalType = -1;
    // Kept across resets: once a run of types 2, 5 or 6 succeeded, times are read out.
    bool TimeReadout = false;
    // False when the run went on without first-cylinder marks (the order shown red).
    bool CylindersIdentified = true;

    std::vector<TCmpPoint> Avr;  // the averaged signal, x in degrees
    std::array<TCmpStatPanel, 2> Panels{CmpDefaultPanel(0), CmpDefaultPanel(1)};
};

// Empties the result as a reset does (the time read-out, the order and N stay).
void CmpClearResult(CmpResult& r);

// True when the result is held and was made of the record with this header.
bool CmpResultOfSignal(const CmpResult& r, const TAdcPrm& shown);

}  // namespace vx
