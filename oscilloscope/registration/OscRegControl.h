// Registration control of the oscilloscope, without widgets: starts and stops the
// registration with the built header, takes the registration's events in the main thread
// and turns them into the current signal (frames appended to the temporary file, the
// recorder record followed as it grows), re-arms or restarts when settings change,
// reports failures with their code and ends the registration. It also clears the signal.
//
// The window (TfmOsc) owns it and hands in what it needs of the buttons, the chart and the
// broadcast as a table of callbacks; the scroll bar is its view model. Trigger settings
// reach the registration's threads only through TRegistration::RequestRestart.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "charts/tools/ScrollBarModel.h"
#include "core/acquisition/Registration.h"
#include "core/general/MainThread.h"
#include "oscilloscope/signal/FrameAppender.h"
#include "oscilloscope/signal/OscOptions.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

enum class TRunButton { Run, Single };
enum class TSaveAnswer { Yes, No, Cancel };

inline constexpr int kReRunMs = 500;
inline constexpr int kEnableRunBtMs = 50;
inline constexpr int kSaveAutoStopMs = 500;
inline constexpr int kRecorderTickMs = 100;
inline constexpr TColor kTriggerWaitColor = 13559746;
inline constexpr TColor kNoTriggerColor = 255;

// What the registration control needs of its window; empty entries do nothing (the later
// ones of the list are hooks the save, workspace, autotune and ruler code fills in).
struct TOscRegView {
    std::function<bool()> RunDown, SingleDown;
    std::function<void()> RunButtonsUp;
    std::function<void(bool react)> RunButtonsReact;
    std::function<void(bool react)> AnalogButtonsReact;
    std::function<void(const std::string& caption, const std::string& text)> ErrorBox;
    std::function<void(const std::string& text)> ShowRunTime;
    std::function<void(std::uint8_t code)> Broadcast;
    // The shown signal changed (cleared, a new frame, a new stretch of a record).
    std::function<void()> ShownSignalChanged;
    std::function<void(TColor color)> TriggerPressedColor;
    std::function<void(bool redraw)> UnpackToSeries;
    // The recorder's view follows new data: the window unpacks at its next refresh (empty:
    // at once).
    std::function<void()> RecorderRefresh;
    std::function<void()> ClearSeries;
    // Rebuilds AdcPrmBuilt and the controls from the window's controls.
    std::function<void()> UpdateControlPrm;
    std::function<void()> SetCaptionUntitled;
    std::function<void(int current, int count)> SetFrames;
    std::function<int()> FrameCurrent, FrameCount;
    // Shows the bar's current frame again from the frames file.
    std::function<void()> ChangeFrame;
    std::function<void()> UpdateChannelHints;
    // The signal was cleared: what belongs to it goes too (the debug points).
    std::function<void()> SignalCleared;
    // A reason not to start now (the link is busy elsewhere): the start fails with it.
    std::function<std::uint8_t()> StartRefusal;
    // Later parts: the save question and the save, the default workspace and car, the
    // synchronisation autotune, the ruler and the automatic save after a stop.
    std::function<TSaveAnswer()> AskSaveSignal;
    // The save runs in the background: done(ok) when it has ended; the start goes on
    // only after a successful save.
    std::function<void(std::function<void(bool ok)> done)> SaveSignal;
    std::function<bool()> AskSaveNew;
    std::function<void()> BeforeFreshStart;
    // The calibration block is missing or the program runs with "-DEBUG": it is read
    // again before a fresh start, off the GUI thread; then() continues the start.
    std::function<bool()> CalibrationWanted;
    std::function<void(std::function<void()> then)> RereadCalibration;
    std::function<bool()> SaveAutoStopDown;
    std::function<void()> SaveAutoStop;
    std::function<bool()> RulerLocked;
    // The synchronisation autotune before a fresh start: true when it took the start over
    // and calls then() once the search is over.
    std::function<bool(std::function<void()> then)> SyncAutotune;
    // The ruler at a registration's start (continuous scale, no points) and end (whether
    // a live autotune ran).
    std::function<void()> RulerStarting;
    std::function<void(bool liveAutotuneDone)> RulerEnded;
    // The ruler when the signal is cleared: play stops, its saved autotune span is gone.
    std::function<void()> RulerSignalCleared;
};

class TOscRegControl {
public:
    TOscRegControl(TOscState& state, const TOscOptions& options, TScrollBarModel& bar,
                   MainThread& main, ThreadJoiner& joiner);
    ~TOscRegControl();
    TOscRegControl(const TOscRegControl&) = delete;
    TOscRegControl& operator=(const TOscRegControl&) = delete;

    TOscRegView View;
    // Events of a growing record are applied at most every kRecorderTickMs (the window's
    // choice: each application moves the view and repaints the chart).
    bool CoalesceRecorder = false;
    // The program's registration; none: every start fails with 100.
    void SetRegistration(TRegistration* reg) { reg_ = reg; }
    TRegistration* Registration() const { return reg_; }

    // Button down: start; up: stop.
    void ClickRunStop(TRunButton button, bool down);
    void StartRegistration(TRunButton button, bool restart);
    void StopRegistration();
    void OnDeviceEvent(std::uint8_t code);
    void ReArmFrame();
    void RegistrationEnded();
    void ClearData(bool setCaption);
    void ShowRunTime();
    void StartTriggerWait();
    void StopTriggerWait();
    // The restart check of the header rebuild: the settings changed while waiting for the
    // trigger.
    void StartReRun();
    // The mode was switched while Run is down: the registration ends and restarts.
    void EndForModeChange();

    // Timers running now (tests).
    bool ReRunActive() const { return reRun_.active; }
    bool NoTriggerActive() const { return noTrigger_.active; }
    int NoTriggerMs() const { return noTriggerMs_; }
    int FramesWriting() const { return appender_.Pending(); }
    std::uint64_t FrameBytesWriting() const { return appender_.QueuedBytes(); }
    // The frames waiting for the disk reached their limit: the next frame is not taken
    // until they have gone below it (the run time stands still meanwhile).
    bool ReArmHeld() const { return reArmHeld_; }
    void SetFrameQueueLimit(std::uint64_t bytes) { appender_.SetQueueLimit(bytes); }
    TOscState& State() { return st_; }

private:
    struct Timer {
        std::uint64_t generation = 0;
        bool active = false;
    };
    void Start(Timer& t, int ms, void (TOscRegControl::*fn)());
    static void Stop(Timer& t) {
        ++t.generation;
        t.active = false;
    }
    void OnReRun();
    void OnNoTrigger();
    void OnEnableRunBt();
    void OnSaveAutoStop();

    void Started(TRunButton button, bool restart, const TAdcPlace& place);
    void StartFailed(std::uint8_t code, bool keepFrames);
    // The rest of a fresh start once the calibration is there, and the start itself.
    void FreshStart(TRunButton button);
    // A fresh start once the save question let it go on.
    void StartAnswered(TRunButton button);
    void Launch(TRunButton button, bool restart, bool keepFrames, int keptFile);
    void OnRecorderData();
    void ApplyRecorderData();
    void OnFrame();
    void OnStopped();
    void FrameWritten(std::uint64_t epoch, bool ok, std::uint64_t bytes, bool follow,
                      double seconds);
    // The re-arm a full frame queue held back, once the queue is below its limit again.
    void ResumeHeldReArm();
    void MarkSignalUnsaved();
    double GetMaxRecordTimeFor(double rate) const;
    bool RunDown() const { return View.RunDown && View.RunDown(); }
    bool SingleDown() const { return View.SingleDown && View.SingleDown(); }
    bool RulerLocked() const { return View.RulerLocked && View.RulerLocked(); }
    void Broadcast(std::uint8_t code) {
        if (View.Broadcast) View.Broadcast(code);
    }
    // Lets go of AdcPrmRun's file unless the frame header keeps it.
    void CloseRunFile();

    TOscState& st_;
    const TOscOptions& options_;
    TScrollBarModel& bar_;
    MainThread& main_;
    TRegistration* reg_ = nullptr;
    TFrameAppender appender_;
    // Counts the signals: a frame written after the signal was cleared is not counted.
    std::uint64_t epoch_ = 0;
    // The signal whose frames file took a short write: nothing more is counted or queued
    // for it (the file's tail is no longer a frame).
    std::uint64_t appendFailedEpoch_ = ~std::uint64_t{0};
    bool reArmHeld_ = false;
    Timer reRun_, noTrigger_, enableRunBt_, saveAutoStop_, recorderTick_;
    int noTriggerMs_ = 0;
    // The bar's longest view in data mode of this registration.
    double maxDataLen_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The run time "[ hh:mm:ss:zzz ]", or "[ dd/hh:mm:ss ]" from one day on (days given).
std::string RunTimeText(double days);

}  // namespace vx
