// Listening to the spectrum analyser's source trace: Play (once, or in a loop with Ctrl),
// pause and resume at the play marker, stop; the play marker follows the sample being
// heard every 50 ms. Plain class: the window gives it its controls as hooks, the device
// system (ALSA in the program, the fake in tests) and the timers.
//
// Everything runs in the GUI thread: the device posts its buffer-done notice there, so
// the loop's restart and the stop after a natural end never race a stop by the user.
#pragma once

#include "analyses/spectrum/engine/SpaWave.h"
#include "toolkit/Timers.h"
#include "toolkit/waveout/WaveOut.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace vx {

inline constexpr const char* kSpaNoSoundDevice = "Нет устройства воспроизведения звука.";
// The second line of the box: why the device could not sound (the device layer's own words
// go to the log).
inline constexpr const char* kSpaSoundOpenFailed =
    "Устройство воспроизведения звука не удалось открыть для воспроизведения.";
inline constexpr const char* kSpaSoundWriteFailed =
    "Устройство воспроизведения звука не приняло звук для воспроизведения.";
inline constexpr const char* kSpaPlayMarkerHint =
    "Для выбора позиции начала воспроизведения перемещайте маркер влево-вправо";

struct TSpaPlaybackHooks {
    std::function<std::span<const double>()> SourceX, SourceY;  // the source trace (srSrc)
    // The source chart's selection (stxSrc): start and end X, when there is one.
    std::function<std::optional<std::pair<double, double>>()> Selection;
    std::function<bool()> Registering;      // a registration runs: nothing plays
    std::function<double()> Rate;           // seFrec
    std::function<bool()> SyncScroll;       // btSyncScroll down
    std::function<void(bool)> SetPlayDown;  // btPlay's state
    // Both play markers to x (a hidden one also takes it as its first place).
    std::function<void(double)> PlaceMarkers;
    std::function<void(bool visible, bool draggable)> ShowMarkers;
    // Centres the source and spectrogram views on x, each keeping its length.
    std::function<void(double)> CenterViews;
    std::function<void(const std::string&)> ShowError;  // a box that does not block
};

class TSpaPlayback {
public:
    static constexpr int kMarkerMs =
        50;  // the play marker's step, and the stop's delay after the end

    TSpaPlayback(TWaveOutSystem& sound, TTimerService& timers, TSpaPlaybackHooks hooks);
    ~TSpaPlayback();
    TSpaPlayback(const TSpaPlayback&) = delete;
    TSpaPlayback& operator=(const TSpaPlayback&) = delete;

    // btPlay pressed (down: play, with ctrl in a loop) or released (pause).
    void PlayClick(bool down, bool ctrl);
    // btStop: stop and forget the position.
    void StopClick() { Stop(false); }
    // A play marker moved by the user: the other follows, playback resumes there.
    void MarkerMoved(double x);
    // A new calculation replaces the source trace.
    void CalculationStarts() { Stop(false); }

    bool Play(bool loop);
    void Stop(bool keepPosition);

    bool Playing() const { return playing_; }
    bool Looping() const { return loop_; }
    std::int64_t ResumeIndex() const { return resume_; }
    std::int64_t BaseIndex() const { return base_; }
    std::int64_t HeardIndex() const;

private:
    bool Prepare(bool restart);
    bool WriteBuffer(std::string& error);
    void BufferDone();
    void MarkerTick();
    void StopTick();
    enum class TFailure : std::uint8_t { Nothing, NoDevice, Open, Write };
    void Fail(TFailure failure, const std::string& reason);
    void StopTimers();

    TWaveOutSystem& sound_;
    TTimerService& timers_;
    TSpaPlaybackHooks hooks_;
    std::unique_ptr<TWaveOut> device_;
    std::vector<std::int16_t> buffer_;
    bool playing_ = false;
    bool loop_ = false;
    std::int64_t base_ = 0;
    std::int64_t resume_ = 0;
    TTimerService::TTimerId markerTimer_ = 0, stopTimer_ = 0;
};

}  // namespace vx
