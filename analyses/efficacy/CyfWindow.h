// The cylinder-efficacy window's shell: the toolbar, the page control with its tabs (the
// acceleration chart with the bar panels, the empty compression tab, spark advance by load,
// ring gear, phases and the six phase tabs), the result list and the control panel with
// Calc. The chart, the legend and the bars, the ring-gear tab and the phase windows are
// built on the host widgets left here for them. The logic lives in the plain models
// (CyfPanel, CyfSettings) and the engine; an offline analysis runs on the worker pool, the
// online steps follow the registration in the GUI thread as it grows.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/efficacy/CyfPanel.h"
#include "analyses/efficacy/CyfSettings.h"
#include "analyses/efficacy/CyfUnit.h"
#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/efficacy/engine/CyfGear.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "app/CarPrm.h"
#include "core/samples/AdcPrm.h"
#include "toolkit/Keys.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;

namespace vx {

class TCustomGridBoxToolEx;
class TMenuItem;
class TMenuPainterEx;
class TPopupMenu;

class TCarBar;
class TCyfViews;
class TChannelCombo;
class TCyfGearTab;
class TfmCyfPhase;
class TFramedComboBox;
class TProgressDialog;
class TResultListView;
class TSpeedButton;
class TSpinEdit;
class TStatPanel;

// This window's bit of the oscilloscope's draw lock, and the key of its debug points there.
inline constexpr std::uint32_t kCyfDrawLockBit = 2;
inline constexpr std::int32_t kCyfDbgPointsKey = 3;

class TfmCyf final : public QWidget, public TCyfWindowPort {
    Q_OBJECT
public:
    static constexpr TWindowFeatures kFeatures{
        .Keys = true, .FileBlock = true, .AnalysedHeader = true};
    TfmCyf(TCyfUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmCyf() override;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void ApplyFileBlock() override;
    void ApplyCar() override;
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void UpdateCalcButton() override;
    void StopLive() override;
    bool LiveRunning() const override;
    void SignalGrown() override;
    void ClearCharts() override;
    void ApplyCarBar() override;
    void ChannelsChanged(std::uint8_t code) override;
    void ChannelCaptionChanged();
    void ChannelOnOffChanged();
    void ChannelColorChanged();
    void ReadLayouts(const IniFile& ini) override;
    void WriteLayouts(IniFile& ini) const override;
    void SensorChanged();
    void InversionChanged();

    // The window's keys; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift) override;

    // ---- The control panel ----
    // The panel's block from the controls (every control's change event).
    void ReadCalcPrm();
    const TCyfPanelPrm& PanelPrm() const { return panelPrm_; }
    const TCyfPanelPrm& RunPrm() const { return runPrm_; }
    bool OrderValid() const { return orderValid_; }
    void UpdateControlHeight();
    // The control panel (F8); closed, the marker position box shows when the main window's
    // option asks for it.
    void SetControlPanelOpen(bool open);
    bool ControlPanelOpen() const;
    // The entry whose axis is on top of the main chart (-1 none yet).
    int TopEntry() const;

    // ---- Analysis ----
    void CalcClick(bool ctrl);
    bool Calculating() const { return calculating_; }
    TProgressDialog* Progress() const;
    std::function<void()> OnCalcDone;  // an offline analysis ended or was refused (tests wait)
    void ClearResults();
    // The engine is the worker's while an offline analysis runs.
    bool HasResults() const override;
    const TResultList& Lines() const { return lines_; }
    const TCyfEngine& Engine() const;
    // The idle bars of "screen" averaged again over the efficacy chart's visible part.
    void AverageVisibleIdleBars(double min, double max);
    std::optional<TAdcPrm> AnalysedHeader() const override;
    // The ring-gear tab's data, built in the analysis' passes; read while none runs.
    const TCyfGear& Gear() const { return Engine().Gear(); }
    // The phase windows: their channels from the panel, captions, layout, conversions, and
    // the analysis' phase data handed to them (in this thread, while no analysis runs).
    void UpdatePhaseChannels();
    void UpdatePhaseCaptions();
    void LayoutPhaseWindows();
    // A step that lays the phase panels out; it closes none of them for want of room (they
    // keep their closed state, or the one wanted).
    void LayPhasePanels(const std::function<void()>& step,
                        const std::vector<bool>* wanted = nullptr);
    void SetPhaseConversions();
    void UpdatePhaseWindows();
    void ClearPhaseWindows();
    int PhaseWindowCount() const;
    const TCyfPhaseData& PhaseData() const { return *phaseData_; }
    // ---- The phase windows' markers and synchronisation (CyfWindowPhaseSync.cpp) ----
    // Every other phase window takes the source's markers, view, bar settings and grid box
    // visibility; with Shift its points go first, with Ctrl or Shift it takes copies of the
    // source's points.
    void PhaseSynchronize(const TfmCyfPhase& source, TShiftState shift);
    // The phase axis' range, the four markers and the view only.
    void PhaseMarkerViewSynchronize(const TfmCyfPhase& source);
    // A double click on a phase panel's title bar or on a phase tab.
    void DblClickPhasePanel(int window, TShiftState shift);
    void DblClickPhaseTab(int window, TShiftState shift);
    // The window of the shown phase tab, on the phases' tab the last active one; null on
    // the other tabs or without phase windows.
    TfmCyfPhase* CurrentPhaseWindow() const;
    // The control panel's read-outs of the current phase window's markers.
    void ChangePhaseMarkerPos();
    // A selection for every phase window's bar (not while the online analysis runs).
    void SetPhaseSelections(double start, double end);
    // The data file's block (123 bytes) from the controls.
    std::vector<std::uint8_t> BlockRecord() const;

    // ---- Controls (named as the window names them) ----
    TSpeedButton *btSeriesPoint = nullptr, *btSeriesZeroLine = nullptr, *btSeriesBold = nullptr,
                 *btCsPanel = nullptr, *btAutoScale = nullptr, *btSeriesSynchro = nullptr,
                 *btAxisLabel = nullptr, *btBarValue = nullptr, *btResultPanel = nullptr,
                 *btResultAutoHeight = nullptr, *btPhTab = nullptr, *btPhColumn1 = nullptr,
                 *btPhColumn2 = nullptr, *btCalcSelect = nullptr, *btMarkerCycle = nullptr,
                 *btGearMarkerSynchro = nullptr, *btDebug = nullptr, *btStatPanelAlign = nullptr,
                 *btAxisAlignOriginal = nullptr, *btPhAlign = nullptr, *btBarAcc = nullptr,
                 *btClearResult = nullptr, *btControlView = nullptr, *btMarkerPosBox = nullptr,
                 *btSa = nullptr, *btAxisAlignDrop = nullptr;
    QPushButton* btCalc = nullptr;
    TFramedComboBox *cbEngine = nullptr, *cbCylinderOrder = nullptr;
    TSpinEdit *seSparkAngle = nullptr, *seCylinderTrigger = nullptr;
    TChannelCombo *cbChCps = nullptr, *cbChTrigger = nullptr;
    std::array<TChannelCombo*, kCyfPhaseWindows> cbChPhase{};
    QLabel *lbM1Time = nullptr, *lbM2Time = nullptr, *lbM21Time = nullptr;
    QTabWidget* pcMain = nullptr;
    // The tabs' host widgets (the later pieces build on them).
    QWidget *tsMain = nullptr, *tsCompression = nullptr, *tsSaLoad = nullptr, *tsGear = nullptr,
            *tsPhase = nullptr;
    std::array<QWidget*, kCyfPhaseWindows> tsPh{};
    QSplitter* spMain = nullptr;
    QWidget* chMainHost = nullptr;  // the acceleration chart's place
    QWidget* pnStatistics = nullptr;
    QScrollArea* scStatistics = nullptr;    // pnStatistics, scrolled up and down on a short page
    std::array<QWidget*, 3> pnBarBodies{};  // the bar charts' places in pnIdle, pnWork, pnCmps
    std::array<QWidget*, 3> pnBarTitles{};
    TResultGroup* gbResult = nullptr;
    TResultListView* lbResult = nullptr;
    TCyfGearTab* gearTab = nullptr;                        // on tsGear
    std::array<TfmCyfPhase*, kCyfPhaseWindows> fmPhase{};  // in the phase panels or on tsPh1..6
    QWidget* spControl = nullptr;
    QWidget* pnControl = nullptr;
    QWidget* pnPhaseRow = nullptr;  // the additional settings
    // Owner-drawn: the idle ranges, a line, the load ranges.
    TPopupMenu* pmBarAcc = nullptr;
    TStatPanel* StatPanel() const { return statPanel_.get(); }
    TStatPanel* PhasePanel() const { return phasePanel_.get(); }
    TSpeedButton* ButtonNamed(const std::string& name) const;
    // The chart, the legend, the bars and the spark advance by load.
    TCyfViews* Views() const { return views_; }
    TCyfWindowSettings& Settings() { return settings_; }
    bool OscSnapshot(TOscSnapshot& s) const { return Snapshot(s); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The engine with the lines it writes, shared with a running offline analysis, which
    // outlives the window when it is closed meanwhile.
    struct TEngineBox {
        TEngineBox() : Engine(Lines) {}
        TResultList Lines;
        TCyfEngine Engine;
    };
    void BuildToolbar(QWidget* bar);
    void BuildResultGroup();
    // The Clear button of the result list.
    void ClearLines();
    void BuildPages();
    void BuildStatistics();
    // The bar manager's panel resize: the first bar chart under its title bar.
    void StatResizePanel();
    // The margins of spMain's splitter on the resize of pnStatistics.
    void SetStatisticsMargins();
    void BuildPhasePanels();
    void BuildGearTab();
    void BuildPhaseWindows(const std::array<QWidget*, kCyfPhaseWindows>& panels);
    void BuildPhaseSync();
    void PhaseMarkerDblClick(TfmCyfPhase& source, int marker, TShiftState shift);
    bool PhaseTabShown() const;
    // The gear tab shows the gear of the analysis as it stands.
    void ShowGearTab();
    void BuildControlPanel(QWidget* panel);
    void FillChannelCombos();
    // The channel lists refilled from a fresh snapshot, which they return.
    TOscSnapshot RefreshChannelCombos();
    void CopyCarBar(bool fuel, bool order, bool spark, bool trigger);
    TCyfPanelControls PanelControls() const;
    void MakeEngine();
    // The engine's input from the controls, the settings and the oscilloscope.
    TCyfCalcInput CalcInput();
    // What the engine left for the window, in its order.
    void ApplySteps(const TCyfSteps& steps);
    struct TCalcJob;
    void RunOffline();
    void FinishCalc(const TCalcJob& job);
    // A run that started on the panel's block: its parameters become the ones the views,
    // the phase windows and their tabs show.
    void TakeRunPrm(const TCyfPanelPrm& prm);
    // The phase windows' channels, order, captions and layout from the run's parameters.
    void ApplyPhaseChannels();
    // The online analysis (CyfWindowLive.cpp): set up and started with the registration
    // (false: refused or no registration runs); ended by the engine or the user.
    bool StartLive();
    void EndLive(const TCyfLiveOut& out);
    void ShowLines();
    void SelectBarAcc(int idle, int work);
    void DebugClick();
    void SetBusy(bool busy);
    bool FocusInEdit() const;
    // The marker position box's keys to the box and back, through the oscilloscope.
    void ApplyMarkerBox();
    void CollectMarkerBox();
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }

    TCyfUnit& unit_;
    TAnalysisHost& host_;
    TCyfWindowSettings& settings_;
    std::shared_ptr<TEngineBox> engine_;
    TResultList lines_;
    TCyfPanelPrm panelPrm_, runPrm_;
    bool orderValid_ = true;
    bool panelUpdating_ = false;
    bool calculating_ = false;
    std::optional<TAdcPrm> analysedHeader_;
    // The phase data the phase windows show: an offline run's, handed back when it ended,
    // or the online analysis' as its steps build it in this thread.
    std::shared_ptr<const TCyfPhaseData> phaseData_;
    TAnalysisRunner* runner_ = nullptr;
    // The online analysis started the registration (and stops it at its end).
    bool startedRegistration_ = false;
    std::map<std::string, TSpeedButton*> buttons_;
    std::unique_ptr<TStatPanel> statPanel_, phasePanel_;
    std::unique_ptr<TPopupMenu> barAccMenu_;
    std::unique_ptr<TMenuPainterEx> menuPainter_;
    std::array<QLabel*, 6> phaseLabels_{};
    std::array<QWidget*, kCyfPhaseWindows> phasePanelHosts_{};
    int lastPhase_ = 0;          // the last active phase window
    bool phaseSyncing_ = false;  // the windows' marker changes are the synchronisation's
    TCyfViews* views_ = nullptr;
};

}  // namespace vx
