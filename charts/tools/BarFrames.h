// The frame navigator of the scroll control bar without its widgets: the current frame
// and the count, the enabling of the frame buttons, the repeat of a held button, playing
// and the two input fields' texts. The bar's widget wires its buttons, panel and fields to
// it; tests drive it on a manual clock.
#pragma once

#include <functional>
#include <string>

#include "charts/tools/ScrollBarModel.h"
#include "toolkit/Timers.h"

namespace vx {

enum class TFrameButton { First, Prev, Next, Last };

inline constexpr const char* kPlayHintDown = "Приостановить проигрывание последовательности кадров";
inline constexpr const char* kPlayHintUp = "Проиграть записанную последовательность кадров";
inline constexpr int kFrameDelayMin = 50;
inline constexpr int kFrameDelayMax = 1000;

class TBarFrameNavigator {
public:
    // The visible and enabled sets and the delays are the model's.
    TBarFrameNavigator(TScrollBarModel& model, TTimerService& timers);
    ~TBarFrameNavigator();
    TBarFrameNavigator(const TBarFrameNavigator&) = delete;
    TBarFrameNavigator& operator=(const TBarFrameNavigator&) = delete;

    int FrameCurrent() const { return current_; }
    int FrameCount() const { return count_; }
    bool Playing() const { return playing_; }
    bool PlayDown() const { return playDown_; }
    const std::string& PlayHint() const { return playDown_ ? hintDown_ : hintUp_; }

    void SetFrameCurrent(int n);
    void SetFrameCount(int n);
    // The buttons are brought up to date even when the current frame stays.
    void SetFrames(int current, int count);
    // Only while the frame panel is enabled.
    void UpdateFrameButtons();
    // The frame buttons' members of set as the frames ask.
    TEnabledControlComponents FrameButtonsIn(TEnabledControlComponents set) const;

    // A click of a frame button (also its key); nothing without frames.
    void Step(TFrameButton button);
    // Mouse down on the previous or next button: the repeat starts; mouse up stops it.
    void HoldStart(TFrameButton button);
    void HoldStop();
    bool Holding() const { return repeatTimer_ != 0; }
    // A click of the play toggle, which is now down or up.
    void PlayClick(bool down);
    void SetPlaying(bool value);

    // The number field's text (every change while shown, and Enter).
    void ApplyNumberText(const std::string& text);
    // The delay field's text on Enter.
    void ApplyDelayText(const std::string& text);

    // ---- Seams to the widget ----
    // The new enabled set goes through the bar's EnabledControls setter.
    std::function<void(TEnabledControlComponents)> ApplyEnabled;
    std::function<void()> OnChangeFrame;
    // The panel shows the numbers.
    std::function<void(int current, int count)> OnNumbers;
    // The held button is still pressed and holds the mouse; its click.
    std::function<bool(TFrameButton)> ButtonHeld;
    std::function<void(TFrameButton)> ClickButton;
    // The held button still has the mouse (a disabled button loses it, and its release
    // never arrives): without it the repeat ends.
    std::function<bool(TFrameButton)> ButtonCaptured;
    // The play button goes down or up; its hint changed.
    std::function<void(bool down)> OnPlayButton;

private:
    void RepeatTick();
    void PlayTick();
    void StopTimer(TTimerService::TTimerId& id);

    TScrollBarModel& model_;
    TTimerService& timers_;
    int current_ = 0;
    int count_ = 0;
    bool playing_ = false;
    bool playDown_ = false;
    TFrameButton held_ = TFrameButton::Next;
    TTimerService::TTimerId repeatTimer_ = 0;
    TTimerService::TTimerId playTimer_ = 0;
    int playPeriod_ = 0;
    std::string hintDown_ = kPlayHintDown;
    std::string hintUp_ = kPlayHintUp;
};

// The digits of text as a number; false when it is not one.
bool ParseFrameInt(const std::string& text, int& value);

}  // namespace vx
