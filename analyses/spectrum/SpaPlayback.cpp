/*
 * Plays the source trace as 16-bit samples and moves the play markers along with the sound. Play
 * opens the device, Prepare cuts and scales the samples, and WriteBuffer hands them over. When the
 * device reports the buffer done, BufferDone either writes the next loop pass or starts a short
 * timer that ends in Stop. The index being heard is base_ plus the device's position, and resume_
 * carries a paused index over to the next Prepare.
 */
#include "analyses/spectrum/SpaPlayback.h"

#include "core/general/General.h"
#include "platform/Log.h"

namespace vx {

TSpaPlayback::TSpaPlayback(TWaveOutSystem& sound, TTimerService& timers, TSpaPlaybackHooks hooks)
    : sound_(sound), timers_(timers), hooks_(std::move(hooks)) {}

TSpaPlayback::~TSpaPlayback() {
    // The timer callbacks hold this, so they must end before the object does.
    StopTimers();
    if (device_) device_->Close();
}

void TSpaPlayback::PlayClick(bool down, bool ctrl) {
    if (down)
        Play(ctrl);
    else
        Stop(true);
}

bool TSpaPlayback::Play(bool loop) {
    const auto x = hooks_.SourceX();
    if (x.empty() || hooks_.Registering()) {
        Fail(TFailure::Nothing, {});
        return false;
    }
    if (sound_.DeviceCount() < 1) {
        Fail(TFailure::NoDevice, sound_.NoDeviceReason());
        return false;
    }
    loop_ = loop;
    // The device object is kept from one play to the next, but reopened so that a changed rate
    // takes effect.
    if (device_) device_->Close();
    if (!device_) device_ = sound_.CreateDevice();
    std::string error;
    if (!device_ || !device_->Open(
                        WaveRate(hooks_.Rate()), [this] { BufferDone(); }, error)) {
        Fail(TFailure::Open, error);
        return false;
    }
    Prepare(false);
    if (!WriteBuffer(error)) {
        Fail(TFailure::Write, error);
        return false;
    }
    playing_ = true;
    // A stop timer left from a natural end would otherwise call Stop on the sound just started.
    StopTimers();
    markerTimer_ = timers_.Start(kMarkerMs, [this] { MarkerTick(); });
    return true;
}

bool TSpaPlayback::Prepare(bool restart) {
    const auto x = hooks_.SourceX();
    const auto y = hooks_.SourceY();
    std::optional<double> a, b;
    if (auto selection = hooks_.Selection()) {
        a = selection->first;
        b = selection->second;
    }
    const TWaveRange range = WavePlayRange(x, a, b, resume_);
    base_ = range.First;
    // No reset happens between loop passes, so the position keeps growing. With First 0 and 1000
    // samples already played, base_ becomes -1000, and position 1010 is index 10 again.
    if (restart && device_) base_ -= device_->Position();
    buffer_ = WaveSamples(y, range, WaveScale(y));
    return !buffer_.empty();
}

bool TSpaPlayback::WriteBuffer(std::string& error) {
    if (!device_->Write(buffer_, error)) {
        buffer_.clear();
        return false;
    }
    return true;
}

void TSpaPlayback::BufferDone() {
    playing_ = false;
    buffer_.clear();
    if (loop_) {
        // A paused index applies to the first pass only; a loop restarts without it.
        resume_ = 0;
        std::string error;
        if (Prepare(true) && WriteBuffer(error)) playing_ = true;
    }
    if (!playing_) {
        // The end is completed a moment later, as a stop by the user would be.
        if (markerTimer_) timers_.Stop(markerTimer_);
        markerTimer_ = 0;
        if (!stopTimer_) stopTimer_ = timers_.Start(kMarkerMs, [this] { StopTick(); });
    }
}

std::int64_t TSpaPlayback::HeardIndex() const {
    return WaveHeardIndex(base_, device_ ? device_->Position() : 0, hooks_.SourceX().size());
}

void TSpaPlayback::MarkerTick() {
    if (!playing_) {
        timers_.Stop(markerTimer_);
        markerTimer_ = 0;
        return;
    }
    const auto x = hooks_.SourceX();
    const std::int64_t i = HeardIndex();
    // A negative index means there is no sample to mark, and x must not be read with it.
    if (i < 0) return;
    const double at = x[static_cast<std::size_t>(i)];
    if (hooks_.SyncScroll()) hooks_.CenterViews(at);
    hooks_.PlaceMarkers(at);
    hooks_.ShowMarkers(true, false);
}

void TSpaPlayback::StopTick() {
    Stop(false);
}

void TSpaPlayback::StopTimers() {
    if (markerTimer_) timers_.Stop(markerTimer_);
    if (stopTimer_) timers_.Stop(stopTimer_);
    markerTimer_ = stopTimer_ = 0;
}

void TSpaPlayback::Stop(bool keepPosition) {
    StopTimers();
    hooks_.SetPlayDown(false);
    // A pause leaves the markers where the sound was, for the user to move.
    hooks_.ShowMarkers(keepPosition, keepPosition);
    resume_ = 0;
    // The position is read after the pause and before the reset. With base_ 200 and position 300
    // the next Play resumes at 500; if nothing was playing, resume_ stays 0.
    if (playing_ && device_) {
        device_->Pause();
        if (keepPosition) resume_ = base_ + device_->Position();
        device_->Reset();
    }
    buffer_.clear();
    playing_ = false;
}

void TSpaPlayback::MarkerMoved(double x) {
    hooks_.PlaceMarkers(x);
    resume_ = std::max(0, NearestIndex(hooks_.SourceX(), x));
}

// Returns the player to the stopped state, whichever step of Play failed. The beep is tried in
// each case, but only NoDevice shows the box even after a successful beep.
void TSpaPlayback::Fail(TFailure failure, const std::string& reason) {
    buffer_.clear();
    if (device_) device_->Close();
    playing_ = false;
    resume_ = 0;
    StopTimers();
    hooks_.SetPlayDown(false);
    if (!reason.empty()) LogWarning("sound", "playback: " + reason);
    std::string beepError;
    const bool beeped = sound_.Beep(beepError);
    if (!beepError.empty()) LogWarning("sound", "beep: " + beepError);
    // Where nothing can sound, the beep cannot tell the user either: the box does, in the
    // program's words.
    if (failure == TFailure::NoDevice || (!beeped && failure == TFailure::Nothing)) {
        hooks_.ShowError(kSpaNoSoundDevice);
    } else if (!beeped) {
        hooks_.ShowError(std::string(kSpaNoSoundDevice) + "\n" +
                         (failure == TFailure::Open ? kSpaSoundOpenFailed : kSpaSoundWriteFailed));
    }
}

}  // namespace vx
