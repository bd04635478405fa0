// Everything an analysis window asks of the program, in one place: the oscilloscope
// through its face (the snapshot, the markers, the selection and the view, the ruler, the
// registration, the own header, the draw lock, the debug points, the box places), the
// program's options, the car and its list, the broadcast, the program folder and the
// sound. main/ implements it once; each window takes it by reference. While there is no
// oscilloscope every question answers "nothing" and every command does nothing.
//
// The last group are the modal dialogs and boxes a window opens: their defaults say "not
// here", and the window opens the system's own. A test's host answers them instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "analyses/common/OscSnapshot.h"
#include "app/CarPrm.h"
#include "core/samples/AdcPrm.h"
#include "oscilloscope/face/OscFace.h"

class QDialog;
class QObject;
class QPrinter;

namespace vx {

class TCarBar;
class TCarListUnit;
class TCustomGridBoxToolEx;
class TMenuItem;
class TTimerService;
class TWaveOutSystem;

class TAnalysisHost {
public:
    virtual ~TAnalysisHost() = default;

    // ---- The oscilloscope ----
    // Its state at this moment copied into s; false while there is no oscilloscope.
    virtual bool Snapshot(TOscSnapshot& s) = 0;
    // The scroll bar and the bottom axis, and the crank-angle ruler; none without an
    // oscilloscope.
    virtual std::optional<TOscView> OscView() const = 0;
    virtual std::optional<TOscRulerState> OscRuler() const = 0;
    // The ruler's options: reference points of the vacuum autotune, valves per cylinder (2
    // without an oscilloscope).
    virtual bool RulerPointDR() const = 0;
    virtual int RulerValveCount() const = 0;
    // A channel's unit text and its linear sensor's top (empty and NaN without one).
    virtual void ChannelSensor(int channel, std::string& unit, double& top) const = 0;
    // Marker 1's hint; the markers first and second to t1 and t2 (NaN: that one stays).
    virtual std::string OscMarkerHint() const = 0;
    virtual void SetOscMarkers(std::uint8_t first, std::uint8_t second, double t1, double t2,
                               std::uint8_t flags) = 0;
    // Selects start..end (s) and makes the selection active.
    virtual void SetOscSelection(double start, double end) = 0;
    // The view to start..end (s); the face offers no such command, so nothing by default.
    virtual void SetOscView(double start, double end) {}
    // The negative channel's axis span on the oscilloscope (the secondary's detector scale).
    virtual std::pair<double, double> ChannelAxis(int channel) const { return {-20, 20}; }

    // A registration: running, started in the recorder mode, stopped; New.
    virtual bool RegRunning() const = 0;
    virtual void StartRegistration() = 0;
    virtual void StopRegistration() = 0;
    virtual void NewRecording() = 0;
    // The header the oscilloscope's controls build now (what a live analysis records);
    // none without an oscilloscope.
    virtual std::optional<TAdcPrm> OwnHeader() = 0;
    // A bit of the draw lock per analysis computing live.
    virtual void SetDrawLock(std::uint32_t bit, bool on) = 0;
    virtual void AddDbgPoint(std::uint8_t channel, const std::string& text, bool visible,
                             std::int32_t key, std::uint8_t corner, std::int32_t colour,
                             double value, double time) = 0;
    virtual void ClearDbgPoints(std::int32_t key) = 0;
    virtual void SetDbgPointsVisible(std::int32_t key, bool visible) = 0;

    // The popup-menu item bound to a marker table (false: not bound, there is no
    // oscilloscope). Box places are kept by the windows themselves (app/BoxPlace.h).
    virtual bool SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) = 0;

    // ---- The program ----
    virtual bool ShowHints() const = 0;
    virtual bool ShowFocus() const = 0;     // the focus rectangle on buttons and knobs
    virtual bool CtrlBtBgDark() const = 0;  // the mode buttons' pressed colour
    // The marker position box shows when a control panel folds (the option MarkerPosBox).
    virtual bool MarkerBoxOption() const = 0;
    virtual std::string ProgramFolder() const = 0;  // ends with '/'
    virtual TCarPrm Car() const = 0;
    virtual const TCarListUnit* CarList() const = 0;  // nullptr: none
    // The main window's car-parameter bar and the control of it that changed (nullptr: none).
    virtual TCarBar* CarBar() = 0;
    virtual QObject* CarBarChanged() = 0;
    // The broadcast to every window unit.
    virtual void Broadcast(std::uint8_t code) = 0;
    virtual TWaveOutSystem* Sound() = 0;  // nullptr: none
    // The main window's status pane and its error box.
    virtual void ShowStatus(const std::string& text) = 0;
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
    // The focus to the window's docking panel.
    virtual void FocusPanel() {}
    // What the docking control gives for a window; empty: nothing.
    virtual std::string DockText() const { return {}; }

    // ---- Dialogs, boxes, timers and clocks: none here, the window's system ones ----
    // A save dialog from a folder with an offered name: the chosen path, empty when cancelled.
    virtual std::optional<std::string> SaveDialog(const std::string& folder,
                                                  const std::string& name) {
        return std::nullopt;
    }
    // An open or save dialog of a settings file from a folder.
    virtual std::optional<std::string> ChooseFile(bool save, const std::string& folder) {
        return std::nullopt;
    }
    // A message box, and a Yes / No question (true: Yes), with the window's caption.
    virtual bool ShowMessage(bool error, const std::string& text) { return false; }
    virtual std::optional<bool> AskQuestion(bool error, const std::string& text) {
        return std::nullopt;
    }
    // The printer set-up (false: cancelled) and a modal dialog's run.
    virtual std::optional<bool> PrinterSetup(QPrinter& printer) { return std::nullopt; }
    virtual std::optional<int> ExecDialog(QDialog& dialog) { return std::nullopt; }
    virtual bool Beep() { return false; }
    virtual TTimerService* Timers() { return nullptr; }
    // A monotonic millisecond tick read on the worker pool; empty: the steady clock.
    virtual std::function<std::int64_t()> WorkerClock() const { return {}; }
};

}  // namespace vx
