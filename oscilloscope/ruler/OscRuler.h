// The oscilloscope's crank-angle ruler rvtxMain: showing it over the signal, keeping its
// signal range in step with the view, its popup menu (cars, point axis, autotunes,
// setup), the symmetry marks, the autotune strip with previous/next steps and timed play,
// and the frame every autotune runs in. The arithmetic of the autotunes lives Qt-free in
// oscilloscope/autotune; this class fills their context from the chart and applies what
// they give back to the ruler, its points and the channel's axis.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charts/pack/UniformX.h"
#include "charts/tools/RulerVtToolEx.h"
#include "oscilloscope/autotune/AutotuneContext.h"
#include "oscilloscope/autotune/CrankTeeth.h"

class QTimer;
class QToolButton;
class QWidget;

namespace vx {

class TOscRulerHost;
class TFastLineSeries;
class TCarListUnit;
class TMenuItem;
class TRulerPoint;

// Autotune types as the ruler remembers them.
enum TRulerAutotuneType : std::uint8_t {
    atPressure = 0,
    atVacuum = 2,
    atCrank = 3,
    atMeanMax = 4,
    atPeakMax = 5,
    atMarks = 6,
};

inline constexpr const char* kRulerVtHint =
    "Показать / скрыть линейку (плавающая ось с разметкой в градусах)";
inline constexpr const char* kRulerLockHint =
    "Разрешить / запретить фиксацию линейки на экране и непрерывную автоподстройку во время "
    "регистрации";
inline constexpr const char* kRulerScaleHint =
    "Разрешить / запретить автоматически подстраивать масштаб вертикальной оси для детализации "
    "области перетекания газов";

// The crank-wheel dialog, modal over owner; false on Cancel.
bool DefaultInputCps(QWidget* owner, int& count, int& skip, int& tdp);

class TOscRuler final : public QObject {
public:
    explicit TOscRuler(TOscRulerHost& host);
    ~TOscRuler() override;

    TRulerVtToolEx* rvtxMain = nullptr;
    QToolButton* btRulerVt = nullptr;
    QTimer* tmRulerPlay = nullptr;

    // ---- State of the ruler and its autotunes ----
    std::uint8_t RulerAutotuneType = atPressure;
    std::uint8_t RulerAutotuneChannel = 0;
    std::uint8_t RulerAutotuneParam = 0;  // from an opened data file, written back by a save
    bool AutotuneRunning = false;
    bool AutotuneFailed = false;
    bool RulerFollowView = false;
    bool RulerPlay = false;
    bool RulerPlayForward = false;
    bool FlexibleExtension = false;
    std::array<double, 4> AutotuneSignalSpan{};  // ruler start, end; axis Minimum, Maximum
    std::array<double, 3> FullCycleView{};       // low, high, zero
    std::array<double, 3> GasExchangeView{};
    std::array<double, 3> SavedAxisView{};  // Shift, Drift, Scale
    // Workspace values of the vacuum and crank-sensor autotunes.
    int RulerValveCount = 2;
    int RulerToothCount = 60;
    int RulerToothSkip = 2;
    int RulerToothTdp = 20;

    // ---- Hooks of the program around the window ----
    // The car list (nullptr: no cars to offer).
    std::function<TCarListUnit*()> CarList;
    // Opens the options dialog on its ruler page.
    std::function<void()> ShowRulerOptions;
    // Ctrl held now (tests set it; default: the keyboard).
    std::function<bool()> CtrlHeld;
    // The crank-wheel dialog over count, skip, tdp; false on Cancel (default: the modal
    // dialog owned by the window).
    std::function<bool(int& count, int& skip, int& tdp)> InputCps;
    // Whether the oscilloscope is the active panel for timed play (default: always).
    std::function<bool()> PlayAllowed;

    // ---- Showing and the signal range ----
    void btRulerVtClick();
    void UpdateRulerSignalRange();
    bool IsRulerLocked() const;
    // The chart's before-draw step for the ruler while data arrive.
    void BeforeDrawChart();
    // A registration starts: continuous scale, no points; a locked ruler keeps its strip
    // without prev/next, any other loses its caption.
    void RegistrationStarting();
    // The registration ended: the ruler no longer follows the view; a live autotune that
    // ran brings prev/next back.
    void RegistrationEnded(bool liveAutotuneDone);
    // The signal was cleared: play stops, the saved autotune span is gone and the ruler
    // no longer follows the view.
    void SignalCleared();
    // A new empty signal (File/New): continuous scale, no points; a locked ruler keeps its
    // strip without prev/next, any other loses its caption.
    void NewSignal();

    // ---- Menu ----
    void rvtxMainPopupMenu();
    void SelectRulerCar(TMenuItem& item);
    void SelectRulerRptAxis(TMenuItem& item);
    void RulerScaleContinuous();
    void rvtxMainRptSetup(TRulerPoint* point);
    void rvtxMainRulerSetup();

    // ---- Autotune strip ----
    void rvtxMainAutotuneBtClick(TAutotuneButton button);
    void tmRulerPlayTimer();
    void StopRulerPlay();
    void StepAutotune(bool forward);
    void ZoomToRuler();
    void UpdateRulerAutotuneHints();
    void UpdateRulerAutoScaleHint();

    // ---- Autotunes (channel: 0..7, 8 the synchronisation channel; -1: run again) ----
    void RunAutotune(double start, double end);
    void RulerAutotunePS(int channel);
    void RulerAutotuneDR(int channel);
    void RulerAutotuneCPS(int channel);
    void RulerAutotuneMav(int channel);
    void RulerAutotuneMpp(int channel);
    void RulerAutotuneLfc(int channel);

    // ---- The frame of an autotune ----
    bool BeginAutotune(int sender, int& channel, const std::string& hint,
                       const std::string& caption, std::uint8_t type);
    bool CheckRulerOnScreen();
    void AutotuneError(const std::string& text);
    void AutotuneDone(std::uint8_t type, const std::string& caption, const std::string& hint);
    void EndAutotune();
    // The context of a channel (values, ranges, ruler, sync); false when the series is empty.
    bool FillContext(int channel, TAutotuneContext& ctx) const;

    // Symmetry marks: the background colour of each mark from its angle.
    static TColor SymmetryColor(double value);

private:
    bool Registering() const;
    void Broadcast(std::uint8_t code);
    void ShowError(const std::string& text);
    bool RecorderMode() const;
    bool Ctrl() const;
    void SetButtons(TAutotuneButtons shown, TAutotuneButtons down);
    void ApplyFit(const TRulerFit& fit);
    void ApplyAxisView(int channel, const TAxisViewRange& v);
    TRulerPoint* AddRulerPoint(int channel, double index, double value, const std::string& remark,
                               TColor color, int corner);
    void RunMaxima(int channel, bool peak);
    void rvtxMainBeforeDraw();
    void rvtxMainAfterDrawRect(TCanvas& canvas);
    void ScaleButtonClicked();
    // The rule of a channel's samples: its detail's when the series shows a summary.
    static TUniformX SampleRule(const TFastLineSeries& series);

    TOscRulerHost& host_;
    // A context's values read from a summary's detail; reused from one autotune to the next.
    mutable std::vector<double> signal_, syncSignal_;
};

}  // namespace vx
