// The analysis windows' host in tests: every answer and command is a hook a test may set;
// unset, the host answers as a program without an oscilloscope, a car list, sound or a main
// window (hints and focus rectangles on, no program folder), and the
// dialogs and boxes are the window's own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "analyses/common/widgets/AnalysisHost.h"
#include "app/CarPrm.h"

namespace vx::test {

// The oscilloscope's bar and bottom axis over a snapshot's data and view.
inline TOscView OscViewOf(const TOscSnapshot& s, bool recorded, double minLen) {
    // Joins the two ranges a snapshot carries: the data range becomes the bar's limits, the view
    // range the bottom axis. Whether the signal is recorded and the shortest view length are taken
    // from the caller, not from the snapshot.
    TOscView v;
    v.Recorded = recorded;
    v.DataMin = s.DataMin;
    v.DataMax = s.DataMax;
    v.MinLen = minLen;
    v.AxisMin = s.ViewMin;
    v.AxisMax = s.ViewMax;
    return v;
}

// Each override that has a hook looks it up at the moment of the call, so a test may set, change
// or clear hooks between two calls on the same host. Answers that need no logic are plain fields,
// read afresh in the same way. The host keeps no record of calls; a test that wants one collects
// it in its hook.
class TFakeHost final : public TAnalysisHost {
public:
    // Calling an empty std::function throws, so every override tests its hook first; a hook added
    // here needs the same test. Hooks run directly inside the host call, and whatever they capture
    // by reference must live as long as the host may be called.
    struct THooks {
        // Fills the snapshot in place and tells by its result whether there is one.
        std::function<bool(TOscSnapshot& s)> Snapshot;
        std::function<std::optional<TOscView>()> OscView;
        std::function<std::optional<TOscRulerState>()> OscRuler;
        std::function<bool()> RulerPointDR;
        std::function<int()> RulerValveCount;
        // Both unit and top are references the hook writes its answer into; there is no result to
        // signal that it did.
        std::function<void(int channel, std::string& unit, double& top)> ChannelSensor;
        std::function<std::string()> OscMarkerHint;
        std::function<void(std::uint8_t first, std::uint8_t second, double t1, double t2,
                           std::uint8_t flags)>
            SetOscMarkers;
        std::function<void(double start, double end)> SetOscSelection;
        std::function<void(double start, double end)> SetOscView;
        std::function<bool()> RegRunning;
        std::function<void()> StartRegistration, StopRegistration, NewRecording;
        std::function<std::optional<TAdcPrm>()> OwnHeader;
        std::function<void(std::uint32_t bit, bool on)> SetDrawLock;
        std::function<void(std::uint8_t channel, const std::string& text, bool visible,
                           std::int32_t key, std::uint8_t corner, std::int32_t colour, double value,
                           double time)>
            AddDbgPoint;
        std::function<void(std::int32_t key)> ClearDbgPoints;
        std::function<void(std::int32_t key, bool visible)> SetDbgPointsVisible;
        // Returns nothing, since the override reports whether the hook is set and not what it did.
        std::function<void(TMenuItem& item, TCustomGridBoxToolEx* box)> SetupBoxMenuItem;
        std::function<TCarPrm()> Car;
        std::function<TCarBar*()> CarBar;
        std::function<QObject*()> CarBarChanged;
        std::function<void(std::uint8_t code)> Broadcast;
        std::function<void(const std::string& text)> ShowStatus;
        std::function<void(const std::string& caption, const std::string& text)> ShowError;
        std::function<void()> FocusPanel;
        // There are two layers of "no answer": the hook may be unset, or set and return nullopt.
        // The caller gets the same nullopt from both, so a hook can answer some requests and pass
        // on the rest.
        std::function<std::optional<std::string>(const std::string& folder,
                                                 const std::string& name)>
            SaveDialog;
        std::function<std::optional<std::string>(bool save, const std::string& folder)> ChooseFile;
        std::function<bool(bool error, const std::string& text)> ShowMessage;
        // Three outcomes: true and false are answers given in the box's place, nullopt is no
        // answer. A hook that means "no" must return false, not nullopt.
        std::function<std::optional<bool>(bool error, const std::string& text)> AskQuestion;
        std::function<std::optional<bool>(QPrinter& printer)> PrinterSetup;
        std::function<std::optional<int>(QDialog& dialog)> ExecDialog;
        std::function<bool()> Beep;
    };
    THooks Hooks;
    // The plain answers.
    bool Hints = true;
    bool Focus = true;
    bool BtBgDark = false;
    bool MarkerBox = false;
    std::string Folder;
    // The host only passes on this pointer and the two below and deletes none of them; the test
    // owns the objects and keeps them alive while the host is in use.
    const TCarListUnit* Cars = nullptr;
    TWaveOutSystem* SoundOut = nullptr;
    TTimerService* TimerService = nullptr;
    std::function<std::int64_t()> Clock;
    // One range serves every channel.
    std::pair<double, double> NegAxis{-20, 20};

    // Without a hook the result is false and s is left untouched, so a caller must check the
    // result before reading it.
    bool Snapshot(TOscSnapshot& s) override { return Hooks.Snapshot && Hooks.Snapshot(s); }
    std::optional<TOscView> OscView() const override {
        return Hooks.OscView ? Hooks.OscView() : std::nullopt;
    }
    std::optional<TOscRulerState> OscRuler() const override {
        return Hooks.OscRuler ? Hooks.OscRuler() : std::nullopt;
    }
    bool RulerPointDR() const override { return Hooks.RulerPointDR && Hooks.RulerPointDR(); }
    int RulerValveCount() const override {
        // Unset, the count is 2 and not 0, unlike the empty answers around it; a test about
        // another number of valves has to set the hook.
        return Hooks.RulerValveCount ? Hooks.RulerValveCount() : 2;
    }
    void ChannelSensor(int channel, std::string& unit, double& top) const override {
        // Without a hook, unit and top keep what the caller put in them, so the caller's own
        // starting values are what it then sees.
        if (Hooks.ChannelSensor) Hooks.ChannelSensor(channel, unit, top);
    }
    std::string OscMarkerHint() const override {
        return Hooks.OscMarkerHint ? Hooks.OscMarkerHint() : std::string();
    }
    void SetOscMarkers(std::uint8_t first, std::uint8_t second, double t1, double t2,
                       std::uint8_t flags) override {
        if (Hooks.SetOscMarkers) Hooks.SetOscMarkers(first, second, t1, t2, flags);
    }
    void SetOscSelection(double start, double end) override {
        if (Hooks.SetOscSelection) Hooks.SetOscSelection(start, end);
    }
    void SetOscView(double start, double end) override {
        if (Hooks.SetOscView) Hooks.SetOscView(start, end);
    }
    // The channel number is ignored; a test that needs different ranges has to change NegAxis
    // between calls.
    std::pair<double, double> ChannelAxis(int) const override { return NegAxis; }
    bool RegRunning() const override { return Hooks.RegRunning && Hooks.RegRunning(); }
    void StartRegistration() override {
        if (Hooks.StartRegistration) Hooks.StartRegistration();
    }
    void StopRegistration() override {
        if (Hooks.StopRegistration) Hooks.StopRegistration();
    }
    void NewRecording() override {
        if (Hooks.NewRecording) Hooks.NewRecording();
    }
    std::optional<TAdcPrm> OwnHeader() override {
        return Hooks.OwnHeader ? Hooks.OwnHeader() : std::nullopt;
    }
    void SetDrawLock(std::uint32_t bit, bool on) override {
        if (Hooks.SetDrawLock) Hooks.SetDrawLock(bit, on);
    }
    void AddDbgPoint(std::uint8_t channel, const std::string& text, bool visible, std::int32_t key,
                     std::uint8_t corner, std::int32_t colour, double value, double time) override {
        if (Hooks.AddDbgPoint)
            Hooks.AddDbgPoint(channel, text, visible, key, corner, colour, value, time);
    }
    void ClearDbgPoints(std::int32_t key) override {
        if (Hooks.ClearDbgPoints) Hooks.ClearDbgPoints(key);
    }
    void SetDbgPointsVisible(std::int32_t key, bool visible) override {
        if (Hooks.SetDbgPointsVisible) Hooks.SetDbgPointsVisible(key, visible);
    }
    bool SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) override {
        if (Hooks.SetupBoxMenuItem) Hooks.SetupBoxMenuItem(item, box);
        // True means a hook was there to call, even one that did nothing to the item. Setting an
        // empty lambda is thus enough to change the answer from false to true.
        return bool(Hooks.SetupBoxMenuItem);
    }

    bool ShowHints() const override { return Hints; }
    bool ShowFocus() const override { return Focus; }
    bool CtrlBtBgDark() const override { return BtBgDark; }
    bool MarkerBoxOption() const override { return MarkerBox; }
    std::string ProgramFolder() const override { return Folder; }
    // The hook runs anew on each call and the result is a value, so changing one returned object
    // does not affect the next answer. Unset, it is a value-initialised TCarPrm.
    TCarPrm Car() const override { return Hooks.Car ? Hooks.Car() : TCarPrm{}; }
    const TCarListUnit* CarList() const override { return Cars; }
    TCarBar* CarBar() override { return Hooks.CarBar ? Hooks.CarBar() : nullptr; }
    QObject* CarBarChanged() override {
        return Hooks.CarBarChanged ? Hooks.CarBarChanged() : nullptr;
    }
    void Broadcast(std::uint8_t code) override {
        if (Hooks.Broadcast) Hooks.Broadcast(code);
    }
    TWaveOutSystem* Sound() override { return SoundOut; }
    void ShowStatus(const std::string& text) override {
        if (Hooks.ShowStatus) Hooks.ShowStatus(text);
    }
    void ShowError(const std::string& caption, const std::string& text) override {
        if (Hooks.ShowError) Hooks.ShowError(caption, text);
    }
    void FocusPanel() override {
        if (Hooks.FocusPanel) Hooks.FocusPanel();
    }

    std::optional<std::string> SaveDialog(const std::string& folder,
                                          const std::string& name) override {
        return Hooks.SaveDialog ? Hooks.SaveDialog(folder, name) : std::nullopt;
    }
    std::optional<std::string> ChooseFile(bool save, const std::string& folder) override {
        return Hooks.ChooseFile ? Hooks.ChooseFile(save, folder) : std::nullopt;
    }
    bool ShowMessage(bool error, const std::string& text) override {
        // A missing hook and a hook that returns false look the same to the caller. A hook that
        // only records the text and should also stand in for the box must return true.
        return Hooks.ShowMessage && Hooks.ShowMessage(error, text);
    }
    std::optional<bool> AskQuestion(bool error, const std::string& text) override {
        return Hooks.AskQuestion ? Hooks.AskQuestion(error, text) : std::nullopt;
    }
    std::optional<bool> PrinterSetup(QPrinter& printer) override {
        return Hooks.PrinterSetup ? Hooks.PrinterSetup(printer) : std::nullopt;
    }
    std::optional<int> ExecDialog(QDialog& dialog) override {
        // The hook gets the dialog itself, so it can read or fill in its widgets before giving the
        // result code. Any number counts as an answer, 0 included; only nullopt does not.
        return Hooks.ExecDialog ? Hooks.ExecDialog(dialog) : std::nullopt;
    }
    bool Beep() override { return Hooks.Beep && Hooks.Beep(); }
    TTimerService* Timers() override { return TimerService; }
    // Hands out a copy: a function already taken keeps the old clock when a test assigns Clock
    // later. Time that should move under running code has to change in what the clock reads, not
    // by replacing it. Unset, the copy is empty and must be tested before it is called.
    std::function<std::int64_t()> WorkerClock() const override { return Clock; }
};

}  // namespace vx::test
