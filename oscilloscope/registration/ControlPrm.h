// The acquisition header built from the controls, and the control states that depend on
// it: the trigger menu and button, the trigger marker, the run and mode buttons, the
// scroll bar's live limits. A pure function of the controls, the store and the options,
// apart from the scroll bar model it configures.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "charts/tools/ScrollBarModel.h"
#include "core/samples/AdcPrm.h"
#include "core/samples/Clbr.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/signal/OscControls.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"
#include "toolkit/Color.h"

namespace vx {

inline constexpr const char* kTriggerOffCaption = "Выключена";
inline constexpr const char* kTriggerOffHint =
    "Выберете канал источник синхронизации - щелкнув по кнопке…";
inline constexpr const char* kTriggerDownHint =
    "Выключите синхронизацию - щелкнув по кнопке. Измените канал синхронизации - щелкнув по "
    "стрелке…";
inline constexpr const char* kTriggerUpHint =
    "Включите синхронизацию - щелкнув по кнопке. Измените канал синхронизации - щелкнув по "
    "стрелке…";
inline constexpr TColor kTriggerOffColor = 5263440;
inline constexpr TColor kTriggerDownColor = 28672;
inline constexpr TColor kTriggerUpColor = 4210752;

inline constexpr const char* kStopCaption = "Стоп";
inline constexpr const char* kStopHint = "Остановить процесс регистрации (F11)";
inline constexpr const char* kRunCaption = "Пуск";
inline constexpr const char* kRunHint = "Запустить процесс регистрации сигнала (F9)";
inline constexpr const char* kRunSingleCaption = "Однокр.";
inline constexpr const char* kRunSingleHint =
    "Однократный запуск процесса регистрации сигнала (F10)";

struct TButtonLook {
    std::string Caption;
    std::string Hint;
    TColor FontColor = 0;
    bool Bold = false;

    bool operator==(const TButtonLook&) const = default;
};

enum class TTriggerDropDown { None, ArrowOnly };

struct TControlPrmResult {
    TAdcPrm Header;      // also left in the store's AdcPrmBuilt
    double RateMax = 0;  // the rate knob's enabled maximum
    double Step = 0;     // sample period T, s

    // Trigger menu and button.
    std::array<bool, kAnalogChannels> TriggerMenuVisible{};
    std::uint8_t TriggerMenuChecked = kTriggerOff;  // kTriggerOff: "off" item
    bool TriggerDown = false;                       // btTrigger after the build
    TTriggerDropDown TriggerDropDown = TTriggerDropDown::None;
    TButtonLook TriggerLook;
    bool EdgeButtonsEnabled = false;
    // The trigger marker: on the axis of this channel (kTriggerOff: none), shown or not.
    std::uint8_t MarkerChannel = kTriggerOff;
    bool MarkerVisible = false;

    // Synchronisation tab.
    std::string SyncTabCaption;
    std::string SyncBoxNumber;

    // Run and mode buttons.
    bool RunSingleVisible = false;
    bool RunTimeVisible = false;
    bool RunSingleDown = false;
    bool RunEnabled = false;
    bool RunSingleEnabled = false;
    TButtonLook RunLook, RunSingleLook;
    // While frames or the recorder run, the mode buttons that are up are disabled and none
    // reacts to the mouse.
    bool ModeButtonsLocked = false;
    // A record goes on at the rate it started with: the rate knob is disabled meanwhile.
    bool RateLocked = false;

    // For the window: re-map the ruler onto the new view (new signal), re-place the
    // marker readouts (the axis format changed), start the rerun timer.
    bool RemapRuler = false;
    bool AxisFormatChanged = false;
    bool StartReRunTimer = false;
};

struct TControlPrmInput {
    const TOscControls& Controls;
    const TOscOptions& Options;
    const TClbrData& Clbr;
    bool SenderNew = false;         // a new empty signal (btNew)
    bool ReRunTimerActive = false;  // tmReRun is running
};

// Rebuilds the store's AdcPrmBuilt from the controls; TriggerCh falls back to off when
// its channel is off, and a deferred view length is remembered in the store.
TControlPrmResult UpdateControlPrm(const TControlPrmInput& in, TOscState& state,
                                   TScrollBarModel& bar);

// Same channels, ranges, inputs, detectors, rate and mode.
bool SameAcqPrm(const TAdcPrm& a, const TAdcPrm& b);
// Same length, pre-trigger and trigger.
bool SameTrigPrm(const TAdcPrm& a, const TAdcPrm& b);

// T (SamplePeriod): the sample period is a whole number of time-base ticks, truncated;
// the unpacking's own.
// The rate knob's enabled maximum for the number of channels scanned.
double RateMaxFor(int scanned);
// Samples of a record that shows a view of viewLen at period t: one more than the view
// spans, at least 100, at most longest.
int RecordLengthFor(double viewLen, double t, int longest);
// Two significant digits.
double RoundViewLength(double x);

struct TSyncTabText {
    std::string TabCaption;
    std::string BoxNumber;
};
TSyncTabText UpdateSyncChannelTab(bool thCh9, bool thAutoLfc);

// The images of a differential button for the extra amplifier setting: up and pressed.
struct TDifButtonImages {
    int Up = 4, Down = 8;
    bool operator==(const TDifButtonImages&) const = default;
};
TDifButtonImages UpdateDifButton(std::uint8_t pga);

}  // namespace vx
