// The cylinder comparison as one call over the oscilloscope's snapshot: the checks of the
// record and of the control panel, the signal and synchronisation channels read a window
// at a time, the detector of the signal type, the first-cylinder marks (or the two
// markers), the cycle builder and the statistics. Message boxes, the progress dialog and
// the view steps go through hooks the window (or a test) provides. A failure or a cancel
// leaves the result empty, never half-filled.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/Progress.h"
#include "analyses/cylinder/compare/engine/CmpRecordSamples.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"

namespace vx {

// The control panel as the run reads it.
struct TCmpSettings {
    int SignalType = 0;     // 0..6
    int SignalChannel = 0;  // 0..7
    bool SignalComboInvalid = false;
    bool SyncComboInvalid = false;
    bool SyncComboEnabled = true;
    bool OrderInvalid = false;
    int N = 4;  // the parsed firing order
    std::array<std::uint8_t, kCmpMaxCylinders> Order{1, 3, 4, 2};
    bool CalcSelect = false;       // analyse the oscilloscope's selection only
    bool MarkerCycle = false;      // one cycle between the two markers
    bool InjectorTrigger = false;  // types 2, 5: align to the first mark alone
    double SparkAngle = 0;         // degrees
    double CylinderTrigger = 1;    // the synchronisation sensor's cylinder number
    double SigShift = 0;           // type 0: angle of the first slot
    std::optional<double> SigLen;  // type 0: window length; empty text: one cylinder interval
    // The oscilloscope axis of the signal channel (its marker box's unit and SI exponent).
    std::string AxisUnit;
    int AxisExponent = 0;
    // The answers to the run's two questions when they were asked before it: the whole
    // record though nothing is selected, and a run on without the first-cylinder marks.
    // Unanswered, the run asks its hook.
    std::optional<bool> WholeRecord;
    std::optional<bool> GoOnUnidentified;
};

enum class TCmpIcon { Error, Warning };

// The window's steps the run asks for, in the order it asks.
enum class TCmpViewStep {
    ClearMainSeries,
    ApplyControlPrm,
    UpdateYRange,
    ApplyViewMode,
    ResetStatisticsPanels,
    OrderColourDefault,  // the firing order combo and its label in the default colour
    ResetRuler,          // the valve-timing ruler's scale reset and its points removed
    OrderRed,            // cylinders not identified
    SetFrames,           // the scroll bar gets one frame per cycle
    NoSpeed,             // the speed read-out shows kCmpNoSpeedText
    SetStatisticsRanges,
    SetAxesUnit,  // the comparison axes take the oscilloscope axis' unit and exponent
    ShowStatisticsKinds,
    ResetStatisticsCharts,
    FocusPanel,  // the focus to the window's docking panel
};

struct TCmpHooks {
    // A message box with the caption kCmpCaption.
    std::function<void(TCmpIcon, const std::string&)> Show;
    // A Yes / No question with that caption (one the settings do not answer); true for
    // Yes. Without it: No.
    std::function<bool(TCmpIcon, const std::string&)> Ask;
    std::function<void(TCmpViewStep)> View;
    // The broadcast to every window (11 disables them, 10 enables them again).
    std::function<void(int code)> NotifyAll;
    // Creates and shows the progress dialog ("Идет анализ…", "Остановить") over total parts,
    // pumps messages once, and gives the sink the scans poll; EndProgress frees it.
    std::function<TProgressSink*(std::int64_t total)> StartProgress;
    std::function<void()> EndProgress;
};

inline constexpr const char* kCmpCaption = "Сравнение цилиндров";
inline constexpr const char* kCmpNoSpeedText = "-   ";
// Above this many samples the run shows its progress.
inline constexpr std::int64_t kCmpProgressSamples = 5000000;

enum class TCmpText {
    Mode = 1,
    ChannelOff,
    Order,
    NoSelection,
    TooShort,
    Access,
    Intake,
    Injectors,
    Exhaust,
    Cranking,  // the detector's own text
    Rail,
    Primary,
    Bounds,
    NoMarks,
    NoMarksGoOn,
    FewMarks,
    NoCycle,
};
// The stored text (Cranking: empty, the detector gives it).
std::string CmpText(TCmpText id);

// The whole run. res is emptied first and filled only on success. True when it is valid.
// memory, when given, holds the run's windows of samples and is kept for the caller's next
// run (the results are the same either way).
bool CmpCalc(const TOscSnapshot& snap, const TCmpSettings& set, const TCmpHooks& hooks,
             CmpResult& res, TCmpMemory* memory = nullptr);

// Clears the result and resets the views.
void CmpResetCalc(CmpResult& res, const TCmpHooks& hooks);

// The firing-order position of the synchronisation sensor's cylinder.
int CmpSyncIndex(const TCmpSettings& set);

}  // namespace vx
