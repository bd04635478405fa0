// The secondary-ignition window: the main chart and the statistics side (two hosts the
// chart's and the statistics' widgets fill), the control panel at the bottom with the
// ignition system, the connection, the marker read-outs, the mode buttons with Calc, and
// the result list. The rules live in the plain models (SecSettings, SecPanel); this class
// joins them to widgets and to the analysis (engine/SecDrivers.h), applying what each call
// of the analysis lists for it. A record is analysed on the worker pool behind the progress
// dialog: meanwhile the views let go of the analysis and the GUI thread only moves the
// dialog; the results are shown when the run has ended. A live diagnosis is fed the signal
// as the oscilloscope announces it; the window starts and stops its registration.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/secondary/SecPanel.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "app/CarPrm.h"
#include "core/samples/AdcPrm.h"
#include "toolkit/Keys.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QSplitter;

namespace vx {

// This window's bit of the oscilloscope's draw lock.
inline constexpr std::uint32_t kSecDrawLockBit = 1;

class IniFile;
class TChannelCombo;
class TCustomBoxToolEx;
class TSecMainChart;
class TSecStatSide;
class TFramedComboBox;
class TAnalysisRunner;
class TProgressDialog;
class TResultListView;
class TSpeedButton;
class TSpinEdit;

class TfmSec final : public QWidget, public TSecWindowPort {
    Q_OBJECT
public:
    static constexpr TWindowFeatures kFeatures{
        .Keys = true, .FileBlock = true, .AnalysedHeader = true, .CopySelection = true};
    TfmSec(TSecondaryUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmSec() override;

    // ---- The hosts of the main chart and of the statistics side, and their hooks ----
    QWidget* ChartHost() const { return chartHost_; }
    QWidget* StatHost() const { return statHost_; }
    // The main chart and the statistics side in their hosts.
    TSecMainChart* MainChart() const { return chart_; }
    TSecStatSide* StatSide() const { return stat_; }
    std::function<bool(QKeyEvent*)> ChartKeys, StatKeys;
    std::function<void()> ResultsChanged, ResultsCleared;
    // Their states for the workspace: taken before a save, given after a load.
    std::function<TSecChartState()> ChartState;
    std::function<void(const TSecChartState&)> ApplyChartState;
    std::function<TSecStatState()> StatState;
    std::function<void(const TSecStatState&)> ApplyStatState;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void ApplyFileBlock() override;
    void ApplyCar() override;
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void UpdateCalcButton() override;
    void RegistrationStopped() override;
    void SignalChanged() override;
    void ChannelsChanged(std::uint8_t code) override { channelLists_.Changed(code); }

    // The window's keys; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift) override;
    // The main window's copy items: enabled while the main chart holds a selection; the copy
    // as a bitmap (0), a metafile (1) or text (2).
    TCopySelectItems UpdateCopySelectMenu() const override;
    void CopySelection(int kind) override;

    // ---- Analysis ----
    // The Calc button's click (Ctrl held: a new recording first).
    void CalcClick(bool ctrl);
    TSecAnalysis& Analysis() { return *analysis_; }
    const TSecAnalysis& Analysis() const { return *analysis_; }
    // No results while a record is being analysed.
    bool HasResults() const override {
        return !calculating_ && analysis_->Engine().HasResults != 0;
    }
    // A record is being analysed on the worker pool.
    bool Calculating() const { return calculating_; }
    // The progress dialog of that run (null when none shows).
    TProgressDialog* Progress() const;
    // The header of the analysed signal, for the data file's block.
    std::optional<TAdcPrm> AnalysedHeader() const override;
    // The data file's block (177 bytes) from the controls.
    std::vector<std::uint8_t> BlockRecord();
    const TResultList& Lines() const;

    // ---- The control panel ----
    void ApplyControlPanel(TSecPanelChange change = TSecPanelChange::Other);
    void ChangeCylinderPolar(int position);
    void UpdateTriggerCaption();
    const TSecSettings& PanelSettings() const { return panelSettings_; }
    const TSecSettings& ViewSettings() const { return viewSettings_; }
    void SetControlPanelOpen(bool open);
    bool ControlPanelOpen() const;
    void SetStatSideOpen(bool open);
    bool StatSideOpen() const;
    // The marker read-outs (degrees on the main chart's bottom axis); with a result the
    // chart maps a position to its signal time (NaN: not mapped).
    std::function<double(double x)> MapMarkerTime;
    void ChangeMarkerPos(double x1, double x2);
    // A double click on marker 1 or 2: the oscilloscope shows the stretch between the two
    // markers' times, when the result still belongs to the shown signal.
    void DblClickMarker(int marker, double x1, double x2);

    TSpeedButton *btGeneral = nullptr, *btSingleCylinder = nullptr, *btContiguous = nullptr,
                 *btCalc = nullptr, *btMarkerPosBox = nullptr;
    TFramedComboBox *cbIgnitionType = nullptr, *cbCylinderOrder = nullptr;
    TSpinEdit *seSparkAngle = nullptr, *seCylinderTrigger = nullptr;
    TChannelCombo *cbChNegative = nullptr, *cbChPositive = nullptr, *cbChTrigger = nullptr;
    std::array<QLabel*, 12> lbSparkPolarity{};
    QLabel *lbIgnitionType = nullptr, *lbSparkAngle = nullptr, *lbCylinderOrder = nullptr,
           *lbChNegative = nullptr, *lbChPositive = nullptr, *lbChTrigger = nullptr,
           *lbCylinderTrigger = nullptr;
    QLabel *lbM1Angle = nullptr, *lbM2Angle = nullptr, *lbM21Angle = nullptr, *lbM1Time = nullptr,
           *lbM2Time = nullptr, *lbM21Time = nullptr;
    QGroupBox *gbMarker = nullptr, *gbControl = nullptr;
    TResultGroup* gbResult = nullptr;
    TResultListView* lbResult = nullptr;
    QWidget* spControl = nullptr;
    QSplitter* spMain = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControlPanel(QWidget* panel);
    void BuildAnalysis();
    TSecPanelControls ControlsNow() const;
    void SetControls(const TSecPanelControls& c);
    // The lists' designed items where a refresh left them without one.
    void DesignedChannelItems();
    void SetPolarityLabel(int position, bool plus);
    void ShowResultPanel();
    void ClearResults();
    // The Clear button of the result list.
    void ClearLines();
    // The marker read-out box from the settings' keys and back.
    void ApplyMarkerBox();
    void CollectMarkerBox();
    void FillInput(TSecCalcInput& in, const TOscSnapshot& s) const;
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }
    TChannelListUpkeep channelLists_;
    // The oscilloscope's own header as its controls build it now (what a live diagnosis
    // records); without an oscilloscope the shown signal's, none without a signal.
    TAdcPrm OwnHeader() const;
    void ModeClick(TSpeedButton* button);
    // What follows a Calc: the button, the lines, the panel and the views.
    void AfterCalc(bool down);
    // What the analysis listed for the window, applied in order (gui: the call ran in the
    // GUI thread, not a record's run on the worker pool).
    void ApplySteps(const std::vector<TSecStep>& steps, bool gui);
    void ShowProbedCylinder(int cylinder);
    // The current signal as a live diagnosis takes it (orAnalysed: the analysed one when
    // none is shown).
    TSecChunk Chunk(bool orAnalysed) const;
    // The statistics side's storage unit into the analysis.
    void TakeStorageUnit();
    // The record's run: checked and prepared here, its chunks on the worker pool, its end
    // back in the GUI thread.
    void RunRecord();
    void RecordEnded(const TSecRun& run);
    // Live diagnosis: its start with the registration (false: it did not start), its end,
    // and what an end leaves (the registration it started stops).
    bool StartLive();
    void EndLive(const TSecChunk& current);
    void LiveEnded(const TSecRun& run);
    bool ForwardKey(int key, TShiftState shift);
    double MarkerTime(double x) const;

    TSecondaryUnit& unit_;
    TAnalysisHost& host_;
    TSecWindowSettings& settings_;
    struct TShared;
    std::shared_ptr<TShared> shared_;
    TSecAnalysis* analysis_ = nullptr;
    TSecSettings panelSettings_, viewSettings_;
    QWidget* chartHost_ = nullptr;
    QWidget* statHost_ = nullptr;
    TSecMainChart* chart_ = nullptr;
    TSecStatSide* stat_ = nullptr;
    void AttachViews();
    TAnalysisRunner* runner_ = nullptr;
    bool dialog_ = false;               // the record's run shows the progress dialog
    QWidget* pnControlHost_ = nullptr;  // the control panel at the height its lines need
    bool panelUpdating_ = false;
    bool calculating_ = false;
    bool calcStartedRun_ = false;  // the live diagnosis started the registration
};

}  // namespace vx
