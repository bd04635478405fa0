// The oscilloscope panel's rules as plain functions: the window's keyboard map, the channel
// toolbar's actions on the active axis, the signal boxes' pulse-measurement tuning, the
// spin-edit stepping, and the panel's texts. The window reads its widgets into the small
// records below and carries out what comes back, so every rule is tested without a screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/Keys.h"

namespace vx {

// ---- Keyboard ----

enum class TOscKeyAction : std::uint8_t {
    None,
    StopRulerPlay,
    DropSensorList,     // Index: the sensor item (0..8)
    SelectTab,          // Index: the tab (0..9)
    ToggleChannel,      // Index: the slot's on/off button (0..9)
    OnlyActiveChannel,  // every analogue channel off but the active tab's
    HandToGenerator,
    RestoreHistory,
    DropCarList,
    OpenCarWindow,
    ClickNew,
    ClickOpen,
    ClickSave,
    ToggleMode,  // Index: 0 oscilloscope, 1 frames, 2 recorder
    ToggleControlPanel,
    ToggleMarkerPositionBox,
    StartRun,
    StartRunSingle,
    StopRun,
    StopRunSingle,
    DropWorkspaceList,
    DropHistoryList,
    PushHistory,
};

struct TOscKeyCommand {
    TOscKeyAction Action = TOscKeyAction::None;
    int Index = 0;
    bool operator==(const TOscKeyCommand&) const = default;
};

// What the keyboard map reads of the window. "MouseDown" flags are the buttons'
// EnabledMouseDown: whether a click may change them now.
struct TOscKeyState {
    int ActiveTab = 0;
    bool ChartOrBarFocused = false;
    bool RulerPlaying = false;
    std::array<bool, 10> OnOffMouseDown{};
    bool SelectionPresent = false;
    bool GenEnabled = false;
    bool HistoryEnabled = false;
    bool SelectCarEnabled = false;
    bool NewEnabled = false, OpenEnabled = false, SaveEnabled = false;
    std::array<bool, 3> ModeMouseDown{};  // btOsc, btFrame, btRec
    bool RunDown = false, RunEnabled = false;
    bool RunSingleDown = false, RunSingleVisible = false, RunSingleEnabled = false;
    bool WorkspaceSelectorEnabled = false;
};

// The window's key map: what a key-down does (the key is never consumed).
TOscKeyCommand OscKeyCommand(int key, TShiftState shift, const TOscKeyState& state);

// ---- Channel toolbar ----

// The fifteen toolbar buttons by their Tag.
enum TPanelChButton : std::uint8_t {
    pcZoomOut,
    pcZoomUndo,
    pcZoomIn,
    pcShiftUp,
    pcShiftUndo,
    pcShiftDown,
    pcMoveUp,
    pcMoveDown,
    pcGrid,
    pcLabel,
    pcCaption,
    pcSignalBox,
    pcMarkerBox,
    pcAxisLeft,
    pcAxisRight,
    pcButtons
};

// Whether a toolbar button acts on the active axis: zoom, shift and move need it shown.
bool PanelChActs(int tag, bool axisVisible);
// Whether a Ctrl-click forms a group of every visible axis with group actions on.
bool PanelChFormsGroup(int tag, bool ctrl, bool axisEnabledGroup);
// Scale and Shift after a zoom or shift button (tags 0..5); others leave them.
struct TScaleShift {
    double Scale = 1;
    double Shift = 0.5;
};
TScaleShift PanelChScaleShift(int tag, TScaleShift now, bool inverted);
// The axis popup item a look button runs (tags 8..14); -1 for the others.
int PanelChMenuItem(int tag);
// The bits ApplySDSToList copies to the group afterwards: Scale for zoom, Shift for shift.
std::uint8_t PanelChGroupCopy(int tag);

// ---- Signal boxes ----

struct TSigPrmInput {
    int Points = 0;  // of the box's series
    double X0 = 0, X1 = 0;
    double SigPrmTimeMin = 5e-5;  // s
    double SigMin = 0, SigMax = 0, SigAC = 0, SigDC = 0;
    int ImpLevel = 0;
};
// Tunes the pulse measurement of a signal box: the shortest pulse in samples and the
// threshold. Nothing changes when the series is too short or the rate is not finite.
void ChCalcSigPrm(const TSigPrmInput& in, double& threshold, int& minWidth);

// ---- Spin stepping ----

struct TSpinLimits {
    double Min = 0, Max = 100, Increment = 1;
    bool Integer = true;
};
// Snaps a stepped value onto the 1-2-5 grid, then into Min..Max.
double ChangeButtonSpin(double value, bool down, const TSpinLimits& limits);
// The key filter: '+' and '-' are dropped when the range is all positive; Enter clamps.
enum class TSpinKey : std::uint8_t { Drop, Clamp, Typed };
TSpinKey KeyPressSpin(char key, const TSpinLimits& limits);

// ---- Texts ----

// A caption the user typed survives a language refresh; an empty or default one is reset.
std::string CaptionAfterLanguageRefresh(const std::string& caption, int slot);
// The hints of the slot's range knob (with the unit), caption edit and on/off button.
std::string RangeKnobHint(int slot, const std::string& unit);
std::string CaptionEditHint(int slot);
std::string OnOffButtonHint(int slot);
inline constexpr const char* kSensorItemHint =
    "Для выбора / смены настройки щелкните по стрелке и выберете из выпадающего меню "
    "требуемую настройку канала";
inline constexpr const char* kInverseButtonHint = "Включить / выключить инверсию данных канала";
inline constexpr const char* kCalcButtonHint =
    "Открыть окно математической обработки данных канала…";
inline constexpr const char* kMarkerHint =
    "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо. "
    "Установить первоначальные позиции маркеров (Shift+Ctrl+M)";
// The toolbar button's hint with the shortcut of the same axis action.
std::string ChannelToolbarHint(int tag, const std::string& shortCut);
// The active-channel indicator's hint with the axis popup menu's shortcut.
std::string ChannelIndicatorHint(const std::string& shortCut);
// The equivalent-speed menu's cylinder items (Tag 360, 240, 180, 120, 90).
std::string RpmAngleCaption(int tag);
std::string RpmAngleHint(int tag);

}  // namespace vx
