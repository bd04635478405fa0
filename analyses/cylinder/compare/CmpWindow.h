// The cylinder-comparison window: a toolbar with the view and display buttons and the speed
// read-out, the main chart (one line per cylinder slot and the averaged signal) with the
// cylinder panel above it, the two statistics panels beside it ("Максимум", "Минимум"),
// and the control panel with the analysis inputs and Calc. The logic lives in the plain
// models (CmpSettings, the engine's CmpResult); the analysis runs on the worker pool and the
// GUI thread never waits for it.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/cylinder/compare/CmpSettings.h"
#include "analyses/cylinder/compare/CmpUnit.h"
#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "app/CarPrm.h"
#include "core/samples/AdcPrm.h"
#include "toolkit/Keys.h"

class QCheckBox;
class QWidget;
class QLabel;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vx {

class TAxisControlToolEx;
class TChannelCombo;
class TChart;
class TMarkerToolEx;
class TCanvas;
class TGridBoxToolEx;
class TCarListUnit;
class TCustomGridBoxToolEx;
class TMenuItem;
class TRulerPoint;
class TChartScrollControlBar;
class TFastLineSeries;
class TFramedComboBox;
class TAnalysisRunner;
class TProgressDialog;
class TRulerVtToolEx;
class TStatPanel;
class TCmpStatSide;
class TSpeedButton;
class TSpinEdit;

class TfmCmp final : public QWidget, public TCmpWindowPort {
    Q_OBJECT
public:
    static constexpr TWindowFeatures kFeatures{
        .Keys = true, .FileBlock = true, .AnalysedHeader = true};
    TfmCmp(TCylinderCompareUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmCmp() override;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void BeforeRead() override;
    void ReadRulerSettings(const IniFile& ini) override;
    void ApplyFileBlock() override;
    void ApplyCar() override;
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void ChannelsChanged(std::uint8_t code) override { channelLists_.Changed(code); }

    // The window's keys; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift) override;

    // ---- Analysis ----
    // The Calc button (and F9): resets the shown analysis and starts a new one on the
    // worker pool.
    void CalcClick();
    bool Calculating() const;
    TAnalysisRunner& Runner() const { return *runner_; }
    TProgressDialog* Progress() const;
    // How often the Calc path ran (the button, F9).
    int CalcRuns() const { return calcRuns_; }
    // Runs when an analysis has ended (tests wait for it).
    std::function<void()> OnCalcDone;
    void ResetCalc();
    const CmpResult& Result() const { return result_; }
    bool HasResults() const override { return result_.Valid; }
    // The header of the analysed signal, for the data file's block.
    std::optional<TAdcPrm> AnalysedHeader() const override;
    // The data file's block (179 bytes) from the controls and the result.
    std::vector<std::uint8_t> BlockRecord();

    // The axis on top of the main chart: 0..11 a cylinder's, 12 the common one.
    int TopAxis() const { return topAxis_; }
    void BringAxisToTop(int axis);
    bool ControlPanelOpen() const;
    bool StatisticsOpen() const;
    bool MarkerPosBoxVisible() const;

    // ---- The main chart's views (CmpMainChart.cpp) ----
    // Draws the cycle of cscbMain's current frame from the shown record.
    void ShowCycleFrame();
    void UpdateXRange();
    void UpdateYRange();
    // Empties chMain's series from that index on (0 srCx, 1..12 the positions, 13 srAvr).
    void ClearMainSeries(int first);
    void ChangeViewMode(int mode);
    double TimeAtAngle(double x) const;
    void ChangeMarkerPos();
    // A double click on marker 0 or 1: the oscilloscope's markers at their times.
    void DblClickMarker(int marker);
    void CylinderPanelClick(int position);
    void CylinderPanelDblClick(int position);
    // The cursor read-out of cscbMain at chart pixel x, y.
    std::string CursorText(int x, int y) const;
    // The valve-timing ruler: its view, the button, the autotune (source -1 as the ruler
    // text says, 0 the cycle, 1 the average) and the continuous scale.
    void AdjustRuler();
    // The ruler's keys onto the ruler.
    void ShowRuler();
    void RulerButtonClick();
    bool CallRulerAutotune();
    void RulerAutotuneDR(int source);
    void RulerScaleContinuous();
    void SelectRulerCar(const TCarPrm& car);
    // The window's entries of the shared ruler menu, before it opens; the point dialog.
    void RulerPopupMenu();
    void RulerPointSetup(TRulerPoint* point);
    int CycleDraws() const { return cycleDraws_; }
    // 0 actxCx, i + 1 the axis of firing position i.
    std::array<TAxisControlToolEx*, kCmpCylinders + 1> actx{};
    TFastLineSeries* srCx = nullptr;
    std::array<TFastLineSeries*, kCmpCylinders> srC{};
    std::array<TMarkerToolEx*, 2> mrtx{};  // mrtxM1, mrtxM2
    TSpeedButton* btRulerVt = nullptr;

    // ---- Controls (named as the window names them) ----
    TSpeedButton *btParade = nullptr, *btRaster = nullptr, *btOverlay = nullptr,
                 *btSeriesZeroLine = nullptr, *btSeriesBold = nullptr, *btCylinderPanel = nullptr,
                 *btSeriesAvr = nullptr, *btRPM = nullptr, *btBarChart = nullptr,
                 *btLineChart = nullptr, *btAutoScale = nullptr, *btSeriesSynchro = nullptr,
                 *btSynchroScroll = nullptr, *btAxisLabel = nullptr, *btBarValue = nullptr,
                 *btCalcSelect = nullptr, *btMarkerCycle = nullptr, *btStatPanelAlign = nullptr,
                 *btAxisAlignOriginal = nullptr, *btInjectorTrigger = nullptr;
    QPushButton* btCalc = nullptr;
    TFramedComboBox *cbCylinderOrder = nullptr, *cbSigType = nullptr;
    QLabel *lbCylinderOrder = nullptr, *lbSparkAngle = nullptr, *lbChSig = nullptr,
           *lbChTrigger = nullptr, *lbSigShift = nullptr, *lbSigLen = nullptr;
    TChannelCombo *cbChSig = nullptr, *cbChTrigger = nullptr;
    TSpinEdit *seSparkAngle = nullptr, *seCylinderTrigger = nullptr, *seSigShift = nullptr,
              *seSigLen = nullptr;
    QLabel *lbRPMValue = nullptr, *lbRPMUnit = nullptr;
    QLabel *lbM1Angle = nullptr, *lbM2Angle = nullptr, *lbM21 = nullptr;
    TGridBoxToolEx* CmpMarkerPosBox = nullptr;  // the marker table
    std::array<QWidget*, kCmpCylinders> pnCylinder{};
    std::array<QCheckBox*, kCmpCylinders> cbCylinder{};
    TChart* chMain = nullptr;
    TRulerVtToolEx* rvtxMain = nullptr;
    TChartScrollControlBar* cscbMain = nullptr;
    // The statistics side and, for the tests, its panels' parts.
    TCmpStatSide* StatSide = nullptr;
    std::array<TChart*, kCmpStatPanels> chBar{}, chLine{};
    std::array<QWidget*, kCmpStatPanels> pnStat{};
    // Each statistics panel's title bar, icon, close and maximise buttons and the height
    // splitter under it (the first panel only).
    struct TStatControls {
        QWidget* Caption = nullptr;
        QWidget* Icon = nullptr;
        QToolButton *Close = nullptr, *Maximize = nullptr;
        QWidget* Splitter = nullptr;
    };
    std::array<TStatControls, kCmpStatPanels> StatControls{};
    TStatPanel& StatPanels();
    QSplitter* spMain = nullptr;
    // The control panel's strip, the panel centred in it and the marker read-out's box.
    QWidget *spControl = nullptr, *pnControl = nullptr, *pnMarker = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool layoutTime_ = false;  // the read-out mode the control panel was laid out for
    struct TCalcJob;
    void BuildToolbar(QWidget* bar);
    void BuildMainArea(QWidget* area);
    void BuildMainChart(QWidget* area);
    void LayoutCylinderPanel();
    void SyncAxesBeforePaint();
    void DrawZeroLines(TCanvas& canvas);
    bool ShownRecord(TOscSnapshot& s) const;
    // The 13 axis tools to and from their keys (key 12 is actxCx, key i < 12 actxC(i + 1)).
    void AxesToKeys();
    void KeysToAxes();
    // The marker table to and from its keys (fractions of the chart; -1, -1 hidden).
    void MarkerTableToKeys();
    void KeysToMarkerTable();
    void StatButtonsChanged();
    void ResetStatistics();
    void BuildControlPanel(QWidget* panel);
    void ApplyButtons(const TCmpButtons& b);
    TCmpButtons ButtonsNow() const;
    void ApplyViewMode();
    void SetControls(const TCmpControls& c);
    TCmpControls ControlsNow() const;
    void ApplyControlPrm();
    void spControlResize();
    TCmpSettings RunSettings();
    void ViewStep(TCmpViewStep step);
    void StartRun(const std::shared_ptr<TCalcJob>& job);
    void FinishCalc(const std::shared_ptr<TCalcJob>& job);
    void ShowResult();
    void UpdateCalcButton();
    void ShowMessage(TCmpIcon icon, const std::string& text);
    bool AskQuestion(TCmpIcon icon, const std::string& text);
    void SetSplitClosed(bool closed);
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }
    TChannelListUpkeep channelLists_;

    TCylinderCompareUnit& unit_;
    TAnalysisHost& host_;
    TCmpWindowSettings& settings_;
    CmpResult result_;
    int topAxis_ = kCmpCommonAxis;
    int calcRuns_ = 0;
    bool applying_ = false;
    bool orderRed_ = false;
    bool rulerPlaced_ = false;  // the ruler has stood somewhere in this window
    TAnalysisRunner* runner_ = nullptr;
    TFastLineSeries* srAvr = nullptr;
    bool viewReset_ = true;
    bool markerPending_ = false;
    int boldPosition_ = -1;
    int cycleDraws_ = 0;
    int avrWidth_ = 0;  // the parade axis' width before the average widened it
};

}  // namespace vx
