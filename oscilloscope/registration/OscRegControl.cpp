/*
 * Takes a registration from the press of a run button to its end and keeps the store in step with
 * it. A start runs from StartRegistration, past optional questions and waits, through Launch to
 * Started or StartFailed. Device events then arrive in OnDeviceEvent, and OnStopped either starts
 * again or goes on to RegistrationEnded. AdcPrmBuilt holds what the controls ask for, AdcPrmRun
 * what the device has delivered, and AdcPrmFrame the copy being shown; the last two can share a
 * buffer and a file descriptor. Deferred callbacks check alive_ for the object's life, and those
 * tied to a signal compare epoch_, which ClearData advances.
 */
#include "oscilloscope/registration/OscRegControl.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Broadcast.h"

#include "core/samples/Unpack.h"
#include "oscilloscope/registration/ControlPrm.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "platform/Log.h"

namespace vx {

// The total is rounded to milliseconds before it is split, so a carry runs through all fields.
// Half a day gives "[ 12:00:00:000 ]"; 1.25 days is 108000000 ms and gives "[ 01/06:00:00 ]", the
// milliseconds being dropped from one day on. Negative, infinite and NaN input shows as zero.
std::string RunTimeText(double days) {
    if (!(days > 0) || !std::isfinite(days)) days = 0;
    const auto ms = static_cast<long long>(std::llround(days * 86400000.0));
    const long long d = ms / 86400000, h = ms / 3600000 % 24, m = ms / 60000 % 60,
                    s = ms / 1000 % 60, z = ms % 1000;
    char buf[64];
    if (d >= 1)
        std::snprintf(buf, sizeof buf, "[ %02lld/%02lld:%02lld:%02lld ]", d, h, m, s);
    else
        std::snprintf(buf, sizeof buf, "[ %02lld:%02lld:%02lld:%03lld ]", h, m, s, z);
    return buf;
}

TOscRegControl::TOscRegControl(TOscState& state, const TOscOptions& options, TScrollBarModel& bar,
                               MainThread& main, ThreadJoiner& joiner)
    : st_(state), options_(options), bar_(bar), main_(main), appender_(main, joiner) {}

// Callbacks hold a weak pointer to this flag. Clearing it also turns away one that still manages
// to lock the pointer.
TOscRegControl::~TOscRegControl() {
    *alive_ = false;
}

// Each start takes a new generation number, so starting a timer again replaces the pending shot:
// after two starts the callback holding 1 finds 2 and does nothing.
void TOscRegControl::Start(Timer& t, int ms, void (TOscRegControl::*fn)()) {
    const std::uint64_t g = ++t.generation;
    t.active = true;
    std::weak_ptr<bool> alive = alive_;
    main_.StartTimer(ms, [this, &t, g, fn, alive] {
        const auto a = alive.lock();
        // The timer is captured by reference, so the object's life must be tested before the
        // generation is read.
        if (!a || !*a || t.generation != g) return;
        // Cleared before the call, so that the handler sees its own timer as idle and can start it
        // again.
        t.active = false;
        (this->*fn)();
    });
}

void TOscRegControl::ClickRunStop(TRunButton button, bool down) {
    if (down)
        StartRegistration(button, false);
    else
        StopRegistration();
}

// A restart in Frames mode keeps the file and its frames, any other restart clears the data
// without asking, and a fresh start may first offer to save the old signal and goes on in
// StartAnswered.
void TOscRegControl::StartRegistration(TRunButton button, bool restart) {
    Stop(reRun_);
    Stop(saveAutoStop_);
    const bool keepFrames = restart && st_.CurSignalMode == TSignalMode::Frames;
    int keptFile = -1;
    if (keepFrames) {
        // The frames file stays open: the next frames go after the ones there.
        keptFile = st_.AdcPrmRun.Place.File;
        // Parked here so that StartFailed can close the descriptor when no shown frame holds it.
        st_.AdcPrmBuiltPlace.File = keptFile;
    } else if (restart) {
        ClearData(true);
    } else {
        if (View.AskSaveNew && View.AskSaveNew() && st_.SignalUnsaved && View.AskSaveSignal) {
            const TSaveAnswer a = View.AskSaveSignal();
            if (a == TSaveAnswer::Cancel) {
                if (View.RunButtonsUp) View.RunButtonsUp();
                return;
            }
            // The save ends in its callback, so the start is left to that. The answer No falls
            // through to the start, where ClearData discards the old signal.
            if (a == TSaveAnswer::Yes && View.SaveSignal) {
                std::weak_ptr<bool> alive = alive_;
                View.SaveSignal([this, alive, button](bool ok) {
                    const auto live = alive.lock();
                    if (!live || !*live) return;
                    // The button may have been let up while the save ran.
                    const auto& down = button == TRunButton::Run ? View.RunDown : View.SingleDown;
                    // Without a hook to ask, the button counts as still down.
                    if (ok && (!down || down())) {
                        StartAnswered(button);
                    } else if (View.RunButtonsUp) {
                        View.RunButtonsUp();  // the signal stays unsaved: no start
                    }
                });
                return;
            }
        }
        StartAnswered(button);
        return;
    }
    Launch(button, restart, keepFrames, keptFile);
}

// The run buttons stop reacting here and are given back by the enableRunBt_ timer, which both
// Started and RegistrationEnded set going. A path that gives up the start must therefore reach
// RegistrationEnded, or the buttons stay dead.
void TOscRegControl::StartAnswered(TRunButton button) {
    if (View.RunButtonsReact) View.RunButtonsReact(false);
    // A missing calibration block (or a debugging run) is read again first, on the
    // device's thread; the start goes on when it is back.
    if (View.CalibrationWanted && View.RereadCalibration && View.CalibrationWanted()) {
        std::weak_ptr<bool> alive = alive_;
        const std::uint64_t epoch = epoch_;
        View.RereadCalibration([this, alive, epoch, button] {
            const auto a = alive.lock();
            if (!a || !*a) return;
            if (epoch == epoch_)
                FreshStart(button);
            else
                RegistrationEnded();  // the signal changed meanwhile: no start
        });
        return;
    }
    FreshStart(button);
}

// The hook returns true when it takes the start over and will call back; otherwise the start goes
// on at once. The old signal is cleared after the search, not before it, so it stays in place
// while the search runs.
void TOscRegControl::FreshStart(TRunButton button) {
    if (View.BeforeFreshStart) View.BeforeFreshStart();
    // The synchronisation autotune: the start goes on when its search is over.
    if (View.SyncAutotune) {
        std::weak_ptr<bool> alive = alive_;
        const std::uint64_t epoch = epoch_;
        const bool waits = View.SyncAutotune([this, alive, epoch, button] {
            const auto a = alive.lock();
            if (!a || !*a) return;
            if (epoch != epoch_) {
                RegistrationEnded();  // the signal changed meanwhile: no start
                return;
            }
            ClearData(true);
            Launch(button, false, false, -1);
        });
        if (waits) return;
    }
    ClearData(true);
    Launch(button, false, false, -1);
}

// StartAdc answers in one of two ways: with a code at once, or with kStartPending and a later call
// of the start callback. Both ways end in Started or StartFailed.
void TOscRegControl::Launch(TRunButton button, bool restart, bool keepFrames, int keptFile) {
    // The header as the controls give it now.
    if (View.UpdateControlPrm) View.UpdateControlPrm();

    const double rate = st_.AdcPrmBuilt.Rate > 0 ? st_.AdcPrmBuilt.Rate : 1;
    // Set for each launch: ApplyRecorderData and OnStopped use it as the upper limit of the view
    // length.
    maxDataLen_ = GetMaxRecordTimeFor(rate);
    std::string fileName;
    // A frames restart passes no name, because its frames go on into the descriptor already open.
    if (st_.ModeMet != TSignalMode::Osc && !keepFrames) fileName = st_.TempFileName;

    if (reg_ == nullptr) {
        StartFailed(kErrNoRing, keepFrames);
        return;
    }
    if (const std::uint8_t refused = View.StartRefusal ? View.StartRefusal() : 0; refused != 0) {
        StartFailed(refused, keepFrames);
        return;
    }
    TAdcPrm h = st_.AdcPrmBuilt;
    TAdcPlace place;
    std::weak_ptr<bool> alive = alive_;
    const std::uint8_t code = reg_->StartAdc(
        h, place, fileName,
        [this, alive](std::uint8_t e) {
            if (const auto a = alive.lock(); a && *a) OnDeviceEvent(e);
        },
        [this, alive, button, restart, keepFrames, keptFile, h](std::uint8_t c,
                                                                const TAdcPlace& p) {
            const auto a = alive.lock();
            if (!a || !*a) {
                // With the object gone nobody else would take over the opened file, so it is
                // closed here.
                if (p.File >= 0) ::close(p.File);
                return;
            }
            if (c != 0) {
                StartFailed(c, keepFrames);
                return;
            }
            st_.AdcPrmBuilt.Rate = h.Rate;
            st_.AdcPrmBuilt.SyncRate = h.SyncRate;
            st_.AdcPrmBuilt.PacketBytes = h.PacketBytes;
            st_.AdcPrmBuilt.SyncBytes = h.SyncBytes;
            TAdcPlace q = p;
            // The place comes from the new start, but the descriptor stays the one that holds the
            // earlier frames.
            if (keepFrames) q.File = keptFile;
            Started(button, restart, q);
        });
    if (code == kStartPending) return;  // the start callback decides
    if (code != 0) {
        StartFailed(code, keepFrames);
        return;
    }
    // The registration completed the header: achieved rate, payload and S.
    st_.AdcPrmBuilt.Rate = h.Rate;
    st_.AdcPrmBuilt.SyncRate = h.SyncRate;
    st_.AdcPrmBuilt.PacketBytes = h.PacketBytes;
    st_.AdcPrmBuilt.SyncBytes = h.SyncBytes;
    if (keepFrames) place.File = keptFile;
    Started(button, restart, place);
}

// The period times the largest sample count of the mode, in seconds: at 1000 samples per second
// and a limit of 60000 samples, about 60 s. Recorder has its own limit; the other modes share
// RecordOscMax.
double TOscRegControl::GetMaxRecordTimeFor(double rate) const {
    const int samples =
        st_.ModeMet == TSignalMode::Recorder ? options_.RecordRecMax : options_.RecordOscMax;
    return SamplePeriod(rate) * samples;
}

// Makes the built header the running one and the mode set in the controls the signal's mode. A
// restart broadcasts no RegStarted, because OnStopped went straight to the new start without
// RegistrationEnded, so listeners have heard of no stop.
void TOscRegControl::Started(TRunButton, bool restart, const TAdcPlace& place) {
    st_.CurSignalMode = st_.ModeMet;
    st_.AdcPrmRun.Header = st_.AdcPrmBuilt;
    st_.AdcPrmRun.Place = place;
    st_.AdcPrmRun.Buffer.reset();
    // Running before the windows hear of the start: they ask whether a registration runs.
    st_.RegRunning = true;
    if (!restart) Broadcast(ncode::RegStarted);
    st_.RestartPending = false;
    reArmHeld_ = false;
    if (View.RulerStarting) View.RulerStarting();
    StartTriggerWait();
    Start(enableRunBt_, kEnableRunBtMs, &TOscRegControl::OnEnableRunBt);
    if (st_.ModeMet != TSignalMode::Osc && View.AnalogButtonsReact) View.AnalogButtonsReact(false);
    // Stays in force until RegistrationEnded takes it back.
    if (st_.ModeMet != TSignalMode::Recorder) bar_.DeferAxisLen = true;
}

// When a frames restart fails, the kept file is closed only if AdcPrmFrame does not hold it;
// otherwise the frames recorded so far remain readable. Every failure then ends in
// RegistrationEnded.
void TOscRegControl::StartFailed(std::uint8_t code, bool keepFrames) {
    if (View.ErrorBox) View.ErrorBox("Ошибка", StartErrorText(code));
    if (keepFrames && st_.AdcPrmFrame.Place.File < 0) {
        st_.CurSignalMode = TSignalMode::None;
        if (st_.AdcPrmBuiltPlace.File >= 0) ::close(st_.AdcPrmBuiltPlace.File);
        // Both places can name the same descriptor. Forgetting it here keeps CloseRunFile from
        // closing a number that may by then belong to another file.
        if (st_.AdcPrmRun.Place.File == st_.AdcPrmBuiltPlace.File) st_.AdcPrmRun.Place.File = -1;
    }
    st_.AdcPrmBuiltPlace.File = -1;
    RegistrationEnded();
}

// This asks for the stop; the state is wound up in OnStopped when kEventFinished arrives.
void TOscRegControl::StopRegistration() {
    if (View.RunButtonsReact) View.RunButtonsReact(false);
    Start(enableRunBt_, kEnableRunBtMs, &TOscRegControl::OnEnableRunBt);
    if (reg_ != nullptr) reg_->StopAdc();
    if (View.SaveAutoStopDown && View.SaveAutoStopDown())
        Start(saveAutoStop_, kSaveAutoStopMs, &TOscRegControl::OnSaveAutoStop);
}

void TOscRegControl::StartTriggerWait() {
    const TAdcPrm& b = st_.AdcPrmBuilt;
    st_.TriggerWait = b.TriggerOn != 0;
    const double rate = b.Rate > 0 ? b.Rate : 1;
    // The time the pre-trigger part takes to fill, plus half a second: 2000 samples at rate 1000
    // give 2000 + 500 = 2500 ms. If no trigger has come by then, OnNoTrigger changes the button's
    // colour.
    noTriggerMs_ = static_cast<int>(std::nearbyint(b.PreTrigger * 1000.0 / rate)) + 500;
    if (st_.TriggerWait)
        Start(noTrigger_, noTriggerMs_, &TOscRegControl::OnNoTrigger);
    else
        Stop(noTrigger_);
}

// The rerun timer goes too, since it would re-arm a frame whose trigger has already come.
void TOscRegControl::StopTriggerWait() {
    Stop(reRun_);
    st_.TriggerWait = false;
    Stop(noTrigger_);
    if (View.TriggerPressedColor) View.TriggerPressedColor(kTriggerWaitColor);
}

// A call while the timer runs does not push it back, so a stream of changes still leads to a
// re-arm kReRunMs after the first one.
void TOscRegControl::StartReRun() {
    if (!reRun_.active) Start(reRun_, kReRunMs, &TOscRegControl::OnReRun);
}

// Re-arms while the trigger is still awaited. Once it has come, the frame is left to finish and
// OnFrame does the re-arming.
void TOscRegControl::OnReRun() {
    if (reg_ != nullptr && reg_->Running() && st_.TriggerWait && (RunDown() || SingleDown()))
        ReArmFrame();
}

void TOscRegControl::OnNoTrigger() {
    if ((RunDown() || SingleDown()) && View.TriggerPressedColor)
        View.TriggerPressedColor(kNoTriggerColor);
}

void TOscRegControl::OnEnableRunBt() {
    if (View.RunButtonsReact) View.RunButtonsReact(true);
}

void TOscRegControl::OnSaveAutoStop() {
    if (View.SaveAutoStop) View.SaveAutoStop();
}

// The rest happens in OnStopped, which starts again when an Osc signal meets another mode and a
// run button is still down.
void TOscRegControl::EndForModeChange() {
    if (reg_ != nullptr && reg_->Running()) reg_->StopAdc();
}

// While a restart is pending, triggers and recorder data of the outgoing run are dropped. A frame
// is still taken: OnFrame clears the flag, and with Run down ReArmFrame compares the parameters
// afresh.
void TOscRegControl::OnDeviceEvent(std::uint8_t code) {
    switch (code) {
        case kEventTriggered:
            if (!st_.RestartPending) StopTriggerWait();
            break;
        case kEventRecorder:
            if (!st_.RestartPending) OnRecorderData();
            break;
        case kEventFrame:
            OnFrame();
            break;
        case kEventFinished:
            OnStopped();
            break;
        default:
            break;  // the error comes again with the stop
    }
}

void TOscRegControl::OnRecorderData() {
    if (reg_ == nullptr) return;
    TRunningCopy c = reg_->CopyRunningHeader();
    if (st_.AdcPrmRun.Header.Samples == c.Header.Samples && st_.AdcPrmRun.Header.Recorder == 1)
        return;  // nothing new: nothing changes, nothing is broadcast
    // The copied place overwrites the descriptor set in Started, so it is saved and put back.
    const int file = st_.AdcPrmRun.Place.File;
    st_.AdcPrmRun.Header = c.Header;
    st_.AdcPrmRun.Place = c.Place;
    st_.AdcPrmRun.Place.File = file;
    st_.AdcPrmRun.Buffer = c.Frame;
    if (!CoalesceRecorder) {
        ApplyRecorderData();
        return;
    }
    // The view, the run time and code 2 follow the record at most every kRecorderTickMs;
    // the frame header changes with them, so the unpacking always sees the bar's range.
    if (!recorderTick_.active)
        Start(recorderTick_, kRecorderTickMs, &TOscRegControl::ApplyRecorderData);
}

// Publishes the running record as the shown one, then decides whether the view follows it.
// OnStopped also calls this directly for data still waiting on the tick, hence the Stop first.
void TOscRegControl::ApplyRecorderData() {
    Stop(recorderTick_);
    st_.AdcPrmFrame = st_.AdcPrmRun;
    const bool wasLive = !bar_.DataMode;
    const TAdcPrm h = st_.AdcPrmFrame.Header;
    const double rate = h.Rate > 0 ? h.Rate : 1;
    // Time zero is the trigger: 1000 samples at rate 1000 with a pre-trigger of 100 run from -0.1
    // s to 0.999 - 0.1 = 0.899 s.
    const double t0 = -static_cast<double>(h.PreTrigger) / rate;
    const double tEnd = (static_cast<double>(h.Samples) - 1) / rate + t0;
    const double tMax = std::max(bar_.ViewMax, bar_.DataMax);
    // In data mode the view follows if its right edge lies within 0.5 s of the newest data known
    // before this update: with data up to 10 s, a view ending at 9.6 follows and one ending at 9.4
    // does not. The ruler must also be locked, no live calculation attached, and the record longer
    // than 0.5 s.
    const bool follow = st_.LiveCalcClients == 0 && RulerLocked() && tEnd - t0 > 0.5 &&
                        (!bar_.DataMode || tMax - 0.5 <= bar_.ViewMax);
    // State 1 redraws the series, state 2 just updates the scroll bar. State 2 is chosen for live
    // calculations and for a view more than its own length behind: with a length of 2 and data up
    // to 10, a view ending at 7 is left alone, since 10 - 2 > 7.
    if (follow)
        st_.RecViewState = 1;
    else if (st_.LiveCalcClients != 0)
        st_.RecViewState = 2;
    else if (!bar_.DataMode)
        st_.RecViewState = 1;
    else if (tMax - bar_.ViewLen > bar_.ViewMax)
        st_.RecViewState = 2;
    else
        st_.RecViewState = 1;
    st_.RulerFollowPending = follow;
    if (follow) {
        // Keeps the full view width, moved to the new end. It must be computed before SetView
        // narrows the bar to the last half second.
        const double end = std::max(bar_.ViewMax, tEnd);
        st_.RulerSavedView = {end - bar_.ViewLen, end};
    }
    const double viewLen = bar_.ViewLen;
    const double minLen = GetMinRecordTime(rate);
    // The inner min keeps the lower bound from exceeding the upper one, which std::clamp requires.
    // With a view of 5 s and a limit of 60 s, a 3 s record gives 5 and a 100 s record gives 60.
    const double longest = std::clamp(tEnd - t0, std::min(viewLen, maxDataLen_), maxDataLen_);
    // False until there are two samples, as one sample spans no time.
    if (tEnd > t0) {
        bar_.SetDataRange(st_.RecViewState == 1 && !follow, t0, tEnd, minLen, longest);
        if (follow) bar_.SetView(tEnd - 0.5, tEnd);
    }
    if (st_.RecViewState == 1) {
        if (View.RecorderRefresh)
            View.RecorderRefresh();
        else if (View.UnpackToSeries)
            View.UnpackToSeries(true);
    }
    if (st_.RecViewState == 2) bar_.UpdateScrollBar();
    st_.RecViewState = 0;

    // Run time is kept in days, the unit RunTimeText expects.
    st_.RunTime = static_cast<double>(h.Samples) / rate / 86400;
    ShowRunTime();
    // True just for the update that switches the bar from live to data mode, so a signal is marked
    // once, not at every tick.
    if (wasLive && bar_.DataMode) MarkSignalUnsaved();
    if (View.ShownSignalChanged) View.ShownSignalChanged();
    Broadcast(ncode::SignalChanged);
}

// Takes over a finished frame, shows it, queues it for the file in Frames mode, and then stops or
// arms the next one. An event without a frame in the copy changes nothing.
void TOscRegControl::OnFrame() {
    if (reg_ == nullptr) return;
    TRunningCopy c = reg_->CopyRunningHeader();
    if (!c.Frame) return;
    st_.RestartPending = false;
    StopTriggerWait();
    const bool wasLive = !bar_.DataMode;

    const int file = st_.AdcPrmRun.Place.File;
    st_.AdcPrmFrame.ReleaseMemory();
    st_.AdcPrmRun.Header = c.Header;
    st_.AdcPrmRun.Place = c.Place;
    st_.AdcPrmRun.Place.File = file;
    st_.AdcPrmRun.Buffer = c.Frame;
    st_.AdcPrmFrame = st_.AdcPrmRun;

    const TAdcPrm& h = c.Header;
    const double rate = h.Rate > 0 ? h.Rate : 1;
    bool show = st_.CurSignalMode == TSignalMode::Osc;
    if (st_.CurSignalMode == TSignalMode::Frames) {
        // Widened to 64 bits before multiplying, so a large frame does not overflow; a negative
        // packet count becomes zero.
        const std::uint64_t size =
            static_cast<std::uint64_t>(std::max(h.Packets, 0)) * h.PacketBytes;
        const int count = View.FrameCount ? View.FrameCount() : 0;
        const int current = View.FrameCurrent ? View.FrameCurrent() : 0;
        // The view follows new frames only while the newest one is shown.
        const bool follow = current == count;
        const std::uint64_t epoch = epoch_;
        // An earlier frame of this signal failed to reach the file, so no later one is added after
        // the gap.
        if (epoch == appendFailedEpoch_) {
            reg_->StopAdc();
            return;
        }
        const double seconds = static_cast<double>(h.Samples) / rate;
        std::weak_ptr<bool> alive = alive_;
        // A buffer shorter than the computed size is treated as a failed write instead of being
        // queued.
        const bool queued = c.Frame->Size() >= size &&
                            appender_.Append(file, h, c.Frame, static_cast<std::size_t>(size),
                                             [this, alive, epoch, size, follow, seconds](bool ok) {
                                                 if (const auto a = alive.lock(); a && *a)
                                                     FrameWritten(epoch, ok, size, follow, seconds);
                                             });
        if (!queued) {
            FrameWritten(epoch, false, size, follow, seconds);
            return;
        }
        show = follow;
    }
    if (show) {
        if (View.UnpackToSeries) View.UnpackToSeries(true);
        st_.RulerFollowPending = RulerLocked() && static_cast<double>(h.Samples) / rate > 0.2;
        st_.RulerSavedView = {bar_.ViewMin, bar_.ViewMax};
    }
    if (wasLive && bar_.DataMode) MarkSignalUnsaved();
    if (View.ShownSignalChanged) View.ShownSignalChanged();
    Broadcast(ncode::SignalChanged);
    // With Run up this was a single start, which ends after one frame.
    if (!RunDown())
        reg_->StopAdc();
    else if (st_.CurSignalMode == TSignalMode::Frames && appender_.Full())
        reArmHeld_ = true;  // the next frame waits until the disk has caught up
    else
        ReArmFrame();
}

// Arms the frame that OnFrame held back, once the queue has room again. Run is checked anew
// because it may have been let up during the wait.
void TOscRegControl::ResumeHeldReArm() {
    if (!reArmHeld_ || appender_.Full()) return;
    reArmHeld_ = false;
    if (reg_ != nullptr && reg_->Running() && RunDown()) ReArmFrame();
}

// Books a frame once its write is over. The follow flag was settled when the frame arrived, so
// moving between frames during the write does not alter it. Even an outdated result frees room in
// the queue, hence the resume on that path.
void TOscRegControl::FrameWritten(std::uint64_t epoch, bool ok, std::uint64_t bytes, bool follow,
                                  double seconds) {
    // The signal was cleared meanwhile, or an earlier frame of it failed.
    if (epoch != epoch_ || epoch == appendFailedEpoch_) return ResumeHeldReArm();
    if (!ok) {
        reArmHeld_ = false;  // the registration ends with the error
        appendFailedEpoch_ = epoch;
        // With nothing on file the shown frame is dropped as well; otherwise a following view goes
        // back to the last frame that was written.
        if (st_.FrameEnds.empty()) {
            st_.AdcPrmFrame.ReleaseMemory();
            st_.AdcPrmFrame.Header = {};
        } else if (follow) {
            if (View.SetFrames)
                View.SetFrames(static_cast<int>(st_.FrameEnds.size()),
                               static_cast<int>(st_.FrameEnds.size()));
            if (View.ChangeFrame) View.ChangeFrame();
        }
        // OnStopped picks this code up as the reason for the end and shows it.
        if (reg_ != nullptr && reg_->Running()) reg_->SetError(kErrFrameAppend, "frame append");
        LogError("osc", "a frame could not be appended to " + st_.TempFileName);
        return;
    }
    AddFrameEnd(st_.FrameEnds, bytes);
    const int count = static_cast<int>(st_.FrameEnds.size());
    const int current = View.FrameCurrent ? View.FrameCurrent() : 0;
    // With four frames on file and the fourth shown, a fifth moves the view to 5 of 5; with the
    // second shown, it stays at 2 of 5.
    if (View.SetFrames) View.SetFrames(follow ? count : current, count);
    st_.RunTime += seconds / 86400;
    ShowRunTime();
    ResumeHeldReArm();
}

// If the acquisition parameters are unchanged, the running device takes the new length and trigger
// without stopping. Otherwise it has to stop, and RestartPending tells OnStopped to start again
// with the built header.
void TOscRegControl::ReArmFrame() {
    if (reg_ == nullptr) return;
    if (SameAcqPrm(st_.AdcPrmBuilt, st_.AdcPrmRun.Header)) {
        StartTriggerWait();
        DeferredViewArmed(st_);
        reg_->RequestRestart(st_.AdcPrmBuilt);
    } else {
        st_.RestartPending = true;
        reg_->StopAdc();
    }
}

// Closes the descriptor unless the shown frame shares it, in which case ClearData closes it later.
// Either way the running place forgets it.
void TOscRegControl::CloseRunFile() {
    int& f = st_.AdcPrmRun.Place.File;
    if (f >= 0 && st_.AdcPrmFrame.Place.File != f) ::close(f);
    f = -1;
}

// Winds up a finished run: flushes waiting recorder data, drops what an empty or failed run left
// behind, then restarts or ends. The flush comes first because the sample count tested next
// depends on it.
void TOscRegControl::OnStopped() {
    Stop(reRun_);
    reArmHeld_ = false;
    if (recorderTick_.active) ApplyRecorderData();  // the record's last stretch
    if (st_.CurSignalMode == TSignalMode::Frames ? st_.AdcPrmFrame.Place.File < 0
                                                 : st_.AdcPrmFrame.Header.Samples == 0)
        st_.CurSignalMode = TSignalMode::None;
    const std::uint8_t err = reg_ != nullptr ? reg_->Error() : 0;
    if (err != 0 || st_.CurSignalMode == TSignalMode::None) {
        // The two headers may share one buffer; it is released here only when the shown frame uses
        // another.
        if (st_.AdcPrmRun.Buffer != st_.AdcPrmFrame.Buffer) st_.AdcPrmRun.ReleaseMemory();
        CloseRunFile();
    }
    if (err != 0) {
        // An error cancels a pending restart, so a failing device is not started over and over.
        st_.RestartPending = false;
        if (View.ErrorBox)
            View.ErrorBox("Ошибка", AbortErrorText(err, reg_ != nullptr ? reg_->SocketError() : 0));
    } else if (st_.CurSignalMode == TSignalMode::Osc && st_.ModeMet != TSignalMode::Osc) {
        st_.RestartPending = true;
    }
    if (st_.RestartPending && (RunDown() || SingleDown())) {
        StartRegistration(RunDown() ? TRunButton::Run : TRunButton::Single, true);
        return;
    }
    // The view may span the whole record, up to the limit: a 20 s record under a 60 s limit allows
    // 20 s.
    if (st_.CurSignalMode == TSignalMode::Recorder && bar_.DataMode)
        bar_.SetMaxViewLen(std::min(bar_.DataMax - bar_.DataMin, maxDataLen_));
    RegistrationEnded();
}

// The common end of finished runs and failed starts. RegStopped goes out only if a run was marked
// as running, and the flag falls first because listeners ask for it.
void TOscRegControl::RegistrationEnded() {
    StopTriggerWait();
    if (View.RunButtonsUp) View.RunButtonsUp();
    Start(enableRunBt_, kEnableRunBtMs, &TOscRegControl::OnEnableRunBt);
    if (st_.RegRunning) {
        st_.RegRunning = false;
        Broadcast(ncode::RegStopped);
    }
    bar_.DeferAxisLen = false;
    if (View.UpdateControlPrm) View.UpdateControlPrm();
    if (View.AnalogButtonsReact) View.AnalogButtonsReact(true);
    if (View.RulerEnded) View.RulerEnded(st_.LiveAutotuneDone);
    st_.LiveAutotuneDone = false;
}

void TOscRegControl::ClearData(bool setCaption) {
    // Comes first, so that waiting starts and frame writes of the old signal find themselves
    // outdated.
    ++epoch_;
    if (setCaption && View.SetCaptionUntitled) View.SetCaptionUntitled();
    if (View.ClearSeries) View.ClearSeries();
    // The debug points belong to the signal.
    if (View.SignalCleared) View.SignalCleared();
    int& f = st_.AdcPrmFrame.Place.File;
    if (f >= 0) {
        // The running place may hold the same descriptor and must forget it, or CloseRunFile would
        // close it a second time.
        if (st_.AdcPrmRun.Place.File == f) st_.AdcPrmRun.Place.File = -1;
        ::close(f);
    }
    st_.AdcPrmFrame.Clear();
    if (!st_.TempFileName.empty()) ::unlink(st_.TempFileName.c_str());
    st_.FileOrigin = kOriginOwn;
    st_.DataFileName.clear();
    st_.CurSignalMode = TSignalMode::None;
    st_.SignalUnsaved = false;
    st_.FrameEnds.clear();
    if (View.SetFrames) View.SetFrames(0, 0);
    st_.UnpackedFirst = st_.UnpackedEnd = 0;
    st_.RunTime = 0;
    ShowRunTime();
    if (View.UpdateControlPrm) View.UpdateControlPrm();
    if (View.UpdateChannelHints) View.UpdateChannelHints();
    // The ruler's play and its saved autotune span belong to the old signal.
    if (View.RulerSignalCleared) View.RulerSignalCleared();
    st_.LiveAutotuneDone = false;
    if (View.ShownSignalChanged) View.ShownSignalChanged();
    // Sent after the store is reset, so listeners find the empty signal.
    Broadcast(ncode::SignalChanged);
    Broadcast(ncode::DataCleared);
}

void TOscRegControl::ShowRunTime() {
    if (View.ShowRunTime) View.ShowRunTime(RunTimeText(st_.RunTime));
}

// In Frames mode the analog buttons stay locked until RegistrationEnded; in the other modes the
// first data releases them.
void TOscRegControl::MarkSignalUnsaved() {
    st_.SignalUnsaved = true;
    if (View.UpdateChannelHints) View.UpdateChannelHints();
    if (st_.CurSignalMode != TSignalMode::Frames && View.AnalogButtonsReact)
        View.AnalogButtonsReact(true);
}

}  // namespace vx
