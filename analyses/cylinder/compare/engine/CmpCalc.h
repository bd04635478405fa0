// The cylinder comparison as one call over the oscilloscope's snapshot: the checks of the
// record and of the control panel, the signal and synchronisation channels read a window
// at a time, the detector of the signal type, the first-cylinder marks (or the two
// markers), the cycle builder and the statistics. The run gives back its message boxes, its
// view steps and the question it met, in order, for the window to apply once it has
// ended; a long run asks its progress sink for the dialog. A failure or a cancel leaves the
// result empty, never half-filled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyses/common/EngineRun.h"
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
    // The answers to the run's two questions: the whole record though nothing is
    // selected, and a run on without the first-cylinder marks. A run that meets one
    // unanswered stops there as if answered No and names it in its Asked.
    std::optional<bool> WholeRecord;
    std::optional<bool> GoOnUnidentified;
    // The read-out shows times already (an earlier run's type kept it so).
    bool TimeReadout = false;
};

enum class TCmpIcon { Error, Warning };

// The window's steps a run (or the reset) leaves, in the order it reached them.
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

// A message box with the caption kCmpCaption.
struct TCmpBox {
    TCmpIcon Icon = TCmpIcon::Error;
    std::string Text;
    bool operator==(const TCmpBox&) const = default;
};

// The run's two Yes / No questions (see TCmpSettings).
enum class TCmpQuestion { WholeRecord, GoOnUnidentified };

// A run's outcome: the result (the time read-out carried over when it failed), its view
// steps and boxes, each in the order met, and the question it stopped at.
struct TCmpCalcRun : TEngineRun<CmpResult, TCmpViewStep, TCmpQuestion> {
    std::vector<TCmpBox> Boxes;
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

// The whole run; Result.Valid tells whether it gave a result. Above kCmpProgressSamples it
// asks progress to show the dialog (the window broadcasts 11 then, and 10 when it ends),
// steps it and stops once it reports the user's Stop. memory, when given, holds the run's
// windows of samples and is kept for the caller's next run (the results are the same
// either way).
TCmpCalcRun RunCmp(const TOscSnapshot& snap, const TCmpSettings& set, TProgressSink& progress,
                   TCmpMemory* memory = nullptr);

// The question's text and icon, and the setting that answers it.
TCmpBox CmpQuestionBox(TCmpQuestion q);
void CmpAnswer(TCmpSettings& set, TCmpQuestion q, bool yes);

// Clears the result (all but its time read-out) and gives the steps that reset the views,
// which the window applies with the result's Resetting set.
std::vector<TCmpViewStep> CmpResetCalc(CmpResult& res);

// The firing-order position of the synchronisation sensor's cylinder.
int CmpSyncIndex(const TCmpSettings& set);

}  // namespace vx
