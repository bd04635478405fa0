/*
 * Keeps the current frame and the frame count, and derives from them which frame buttons are
 * enabled. Buttons, held-button repeats, playing and the number field all change the frame through
 * SetFrameCurrent, which reports the numbers, updates the buttons and then announces the change.
 * Repeating and playing each own one timer, whose id is 0 while it is stopped. The widget is
 * reached only through callbacks, each tested before use.
 */
#include "charts/tools/BarFrames.h"

#include <algorithm>
#include <charconv>

namespace vx {

// The whole text must be a number: "12a", " 12" and "+12" fail, as do empty and overflowing texts,
// while "-5" passes. On failure value may already have been overwritten, as "12a" leaves 12 in it.
bool ParseFrameInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    return r.ec == std::errc{} && r.ptr == end && !text.empty();
}

TBarFrameNavigator::TBarFrameNavigator(TScrollBarModel& model, TTimerService& timers)
    : model_(model), timers_(timers) {}

TBarFrameNavigator::~TBarFrameNavigator() {
    // The timer callbacks capture this, so neither timer may outlive the navigator.
    StopTimer(repeatTimer_);
    StopTimer(playTimer_);
}

void TBarFrameNavigator::StopTimer(TTimerService::TTimerId& id) {
    if (id != 0) timers_.Stop(id);
    id = 0;
}

void TBarFrameNavigator::SetFrameCurrent(int n) {
    if (n == current_) return;
    current_ = n;
    if (OnNumbers) OnNumbers(current_, count_);
    UpdateFrameButtons();
    // Announced last, when numbers and buttons already match the new frame, and only while the
    // frame panel is both visible and enabled.
    if (OnChangeFrame && model_.VisibleControls.Has(vcFramePanelNumer) &&
        model_.EnabledControls.Has(ecFramePanelNumer))
        OnChangeFrame();
}

void TBarFrameNavigator::SetFrameCount(int n) {
    if (n == count_) return;
    count_ = n;
    if (OnNumbers) OnNumbers(current_, count_);
    UpdateFrameButtons();
}

void TBarFrameNavigator::SetFrames(int current, int count) {
    // The count goes first, so that the button update inside SetFrameCurrent compares with the new
    // count. The final update covers an unchanged current frame, where SetFrameCurrent returns
    // early.
    count_ = count;
    if (OnNumbers) OnNumbers(current_, count_);
    SetFrameCurrent(current);
    UpdateFrameButtons();
}

// Frame 1 of 5 turns First and Prev off and the other three on; 0 of 0 turns all five off. Other
// members of set pass through unchanged.
TEnabledControlComponents TBarFrameNavigator::FrameButtonsIn(TEnabledControlComponents set) const {
    set.Set(ecFrameButtonFirst, current_ > 1);
    set.Set(ecFrameButtonPrev, current_ > 1);
    set.Set(ecFrameButtonNext, current_ < count_);
    set.Set(ecFrameButtonEnd, current_ < count_);
    set.Set(ecFrameButtonPlay, count_ >= 2);
    return set;
}

void TBarFrameNavigator::UpdateFrameButtons() {
    if (!model_.EnabledControls.Has(ecFramePanelNumer)) return;
    const TEnabledControlComponents set = FrameButtonsIn(model_.EnabledControls);
    if (ApplyEnabled)
        ApplyEnabled(set);
    else
        model_.EnabledControls = set;
}

void TBarFrameNavigator::Step(TFrameButton button) {
    if (count_ == 0 || current_ == 0) return;
    switch (button) {
        case TFrameButton::First:
            SetFrameCurrent(1);
            break;
        case TFrameButton::Prev:
            SetFrameCurrent(current_ - 1);
            break;
        case TFrameButton::Next:
            SetFrameCurrent(current_ + 1);
            break;
        case TFrameButton::Last:
            SetFrameCurrent(count_);
            break;
    }
}

void TBarFrameNavigator::HoldStart(TFrameButton button) {
    StopTimer(repeatTimer_);
    held_ = button;
    repeatTimer_ = timers_.Start(std::max(model_.FrameInitialDelay, 1), [this] { RepeatTick(); });
}

void TBarFrameNavigator::HoldStop() {
    StopTimer(repeatTimer_);
}

void TBarFrameNavigator::RepeatTick() {
    // From the second tick on the repeat runs at the frame delay.
    StopTimer(repeatTimer_);
    if (ButtonCaptured && !ButtonCaptured(held_)) return;
    // Armed before the click, so a HoldStop called from the click handler really ends the repeat.
    // If the button isn't held at this tick, the click is skipped but the timer runs on, and
    // clicks can resume.
    repeatTimer_ = timers_.Start(std::max(model_.FrameDelay, 1), [this] { RepeatTick(); });
    if (!ButtonHeld || !ButtonHeld(held_)) return;
    try {
        if (ClickButton)
            ClickButton(held_);
        else
            Step(held_);
    } catch (...) {
        StopTimer(repeatTimer_);
    }
}

void TBarFrameNavigator::PlayClick(bool down) {
    playDown_ = down;
    if (down && !playing_)
        SetPlaying(true);
    else if (!down && playing_)
        SetPlaying(false);
}

void TBarFrameNavigator::SetPlaying(bool value) {
    playing_ = value;
    if (!value || (model_.VisibleControls.Has(vcFrameButtonPlay) &&
                   model_.EnabledControls.Has(ecFrameButtonPlay))) {
        playDown_ = value;
    }
    if (OnPlayButton) OnPlayButton(playDown_);
    // Starting on the last frame rewinds first: 5 of 5 plays from 1.
    if (value && current_ >= count_) SetFrameCurrent(1);
    StopTimer(playTimer_);
    if (value) {
        playPeriod_ = std::max(model_.FrameDelay, 1);
        playTimer_ = timers_.Start(playPeriod_, [this] { PlayTick(); });
    }
}

void TBarFrameNavigator::PlayTick() {
    // playPeriod_ holds the running timer's period, with the same lower limit of 1, so only a real
    // change restarts it.
    if (std::max(model_.FrameDelay, 1) != playPeriod_) {
        // A changed delay applies from the next tick.
        StopTimer(playTimer_);
        playPeriod_ = std::max(model_.FrameDelay, 1);
        playTimer_ = timers_.Start(playPeriod_, [this] { PlayTick(); });
    }
    // The last frame stays for one full period before playing stops: from 1 of 3, two ticks show 2
    // and 3 and the third stops.
    if (current_ < count_)
        Step(TFrameButton::Next);
    else
        SetPlaying(false);
}

void TBarFrameNavigator::ApplyNumberText(const std::string& text) {
    int n = 0;
    // Without frames there is no range to pull the number into.
    if (count_ < 1 || !ParseFrameInt(text, n)) return;
    // With 20 frames, "35" goes to 20 and "0" to 1.
    SetFrameCurrent(std::clamp(n, 1, count_));
}

void TBarFrameNavigator::ApplyDelayText(const std::string& text) {
    int n = 0;
    if (!ParseFrameInt(text, n)) return;
    // "20" becomes 50 and "5000" becomes 1000. Running timers pick the new delay up at their next
    // tick.
    model_.FrameDelay = std::clamp(n, kFrameDelayMin, kFrameDelayMax);
}

}  // namespace vx
