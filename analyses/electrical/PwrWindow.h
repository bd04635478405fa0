// The electrical-equipment window: a toolbar, four chart panels stacked in the series area
// (cranking, starting ability, charging, glow plugs), the results grid beside them, and at
// the bottom the result list and the control bar with the analysis inputs and "Анализ".
// The logic lives in the plain models (PwrGrid, PwrPanelLayout, PwrSettings, PwrCharts);
// this class only joins them to widgets. The analysis runs on the worker pool; the GUI
// thread never waits for it.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/electrical/PowerUnit.h"
#include "analyses/electrical/PwrCharts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/PwrPanelLayout.h"
#include "analyses/electrical/PwrPrint.h"
#include "analyses/electrical/PwrSettings.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "analyses/electrical/engine/PwrResult.h"
#include "core/samples/AdcPrm.h"
#include "toolkit/Canvas.h"
#include "toolkit/Keys.h"

class QLabel;
class QPrinter;
class QPushButton;
class QSplitter;
class QTimer;

namespace vx {

class TAnalysisRunner;
class TChannelCombo;
class TChart;
class TChartScrollControlBar;
class TFastLineSeries;
class TMarkerToolEx;
class TFramedComboBox;
class TResultListView;
class TSpeedButton;
class TSpinEdit;
class TStringGrid;
class TPwrSeriesArea;

// The panels' captions, on screen and on the printed page.
inline constexpr const char* kPwrPanelCaptions[kPwrPanels] = {"Прокрутка", "Пусковые качества",
                                                              "Зарядка", "Свечи накала"};

class TfmPwr final : public QWidget, public TAnalysisWindowPort {
    Q_OBJECT
public:
    static constexpr TWindowFeatures kFeatures{
        .Keys = true, .FileBlock = true, .AnalysedHeader = true};
    TfmPwr(TPowerUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmPwr() override;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void ApplyHint() override;
    void ApplyCar() override;
    void ApplyFileBlock() override;
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void ChannelsChanged(std::uint8_t code) override { channelLists_.Changed(code); }

    // The window's keys; true when it took the key (key set to 0).
    bool KeyDown(int& key, TShiftState shift) override;

    // ---- Analysis ----
    // The Calc button: resets the shown analysis and starts a new one on the worker pool.
    void Calc();
    bool Calculating() const;
    // Runs when an analysis has ended (tests wait for it).
    std::function<void()> OnCalcDone;
    void ClearAnalysis();
    void BuildResultTable();
    // Widens the grid's pane to show its columns, the charts keeping their minimum.
    void FitGridPane();
    int ResultHeightLimit() const;
    const TPwrState& State() const { return state_; }
    const TResultList& Lines() const { return lines_; }
    bool HasResults() const override { return state_.Valid; }
    // The header of the analysed signal, for the data file's block.
    std::optional<TAdcPrm> AnalysedHeader() const override;
    // The data file's block (89 bytes) from the controls.
    std::vector<std::uint8_t> BlockRecord();

    // ---- The result panel ----
    void ShowResultPanel();
    // Saves the result list as text through the save dialog.
    void SaveResultList();
    void SetResultPanelVisible(bool visible);
    bool ResultPanelVisible() const;

    // ---- Chart panels ----
    void Relayout();
    // The least height of the chart area: each open panel's chart readable.
    int SeriesLeastHeight() const;
    TPwrPanelLayout& PanelLayout() { return layout_; }
    TPwrLayoutMetrics Metrics() const;
    QWidget* Panel(int i) const { return panels_[static_cast<std::size_t>(i)]; }
    TSpeedButton* PanelCloseButton(int i) const {
        return closeButtons_[static_cast<std::size_t>(i)];
    }
    TSpeedButton* PanelMaxButton(int i) const { return maxButtons_[static_cast<std::size_t>(i)]; }

    // ---- Printing (P) ----
    void PrintClick();
    // Prints the grid and the shown charts on an set-up printer; false with the reason.
    bool PrintTo(QPrinter& printer, std::string& error);
    // The page as it is printed, for any canvas.
    TPwrPage PrintPage();

    // Zoom of the cranking chart: F1 relay, F2 inrush, F3 whole cranking.
    bool ZoomCranking(int which);

    // ---- Controls (named as the window names them) ----
    TSpeedButton *btResultPanel = nullptr, *btResultAutoHeight = nullptr, *btAxisLabel = nullptr,
                 *btSerPanelAlign = nullptr, *btPrint = nullptr, *btControlView = nullptr;
    QPushButton* btCalc = nullptr;
    TFramedComboBox *cbEngine = nullptr, *cbStandardAmps = nullptr;
    TSpinEdit *seCylinderCount = nullptr, *seVh = nullptr, *seCrankingAmps = nullptr,
              *seTe = nullptr;
    TChannelCombo *cbChA = nullptr, *cbChV = nullptr, *cbChSm = nullptr, *cbChSp = nullptr,
                  *cbChGm = nullptr, *cbChGp = nullptr;
    TStringGrid* sgResult = nullptr;
    TResultListView* lbResult = nullptr;
    TResultGroup* gbResult = nullptr;
    QWidget* pnSize = nullptr;
    QWidget* pnControl = nullptr;
    QSplitter* spMain = nullptr;
    TChart *chStr = nullptr, *chAcc = nullptr, *chChr = nullptr, *chGlw = nullptr;
    TFastLineSeries *srStrA = nullptr, *srStrV = nullptr, *srChrIdle = nullptr,
                    *srChrWork = nullptr, *srChrLoad = nullptr, *srGlw = nullptr;
    TChartScrollControlBar *cscbStr = nullptr, *cscbChr = nullptr, *cscbGlw = nullptr;
    TMarkerToolEx *mrtxM1 = nullptr, *mrtxM2 = nullptr;
    QLabel *lbT1 = nullptr, *lbT2 = nullptr, *lbInterval = nullptr;

    // The markers moved: the time labels and their interval.
    void ChangeMarkerPos();
    // A double click on a marker: the oscilloscope's markers to the same span.
    void DblClickMarker(TMarkerToolEx* marker);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TCalcJob;
    void BuildToolbar(QWidget* bar);
    void BuildSeriesArea();
    QWidget* BuildPanel(int index, const char* caption, TChart*& chart,
                        TChartScrollControlBar** bar);
    void BuildControlBar(QWidget* bar);
    void BuildResultGroup();
    void ResetCharts();
    void ApplyChart(TPwrStep step, const TPwrOutcome& out);
    void FinishCalc(TPwrRun& run);
    void UpdateCalcButton();
    void UpdatePanelButtons();
    void ApplyAxisLabels();
    void ApplyControlView();
    void UpdateResultHeight();
    void PaintMap(TCanvas& canvas);
    void DrawChargeReadout(TCanvas& canvas);
    void GridMouseUp(int x, int y, TShiftState shift);
    void ShowError(const std::string& caption, const std::string& text) {
        host_.ShowError(caption, text);
    }
    void DrawGridCell(TCanvas& canvas, int col, int row, const TRect& rect);
    TPwrControls ControlsNow() const;
    void SetControls(const TPwrControls& c);
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }
    TChannelListUpkeep channelLists_;
    // The oscilloscope's time axis' dimension ("с" without one).
    std::string OscAxisDimension() const;

    TPowerUnit& unit_;
    TAnalysisHost& host_;
    TPwrSettings& settings_;
    TPwrState state_;
    TResultList lines_;
    TPwrGrid grid_;
    TPwrPanelLayout layout_;
    TReentryGuard layoutGuard_;
    QTimer* resizeTimer_ = nullptr;
    TPwrSeriesArea* seriesArea_ = nullptr;
    int seriesLeast_ = -1;  // the area's least height as last announced
    std::array<QWidget*, kPwrPanels> panels_{};
    std::array<TChart*, kPwrPanels> charts_{};
    std::array<TChartScrollControlBar*, kPwrPanels> bars_{};
    std::array<TSpeedButton*, kPwrPanels> closeButtons_{}, maxButtons_{};
    std::array<QWidget*, kPwrPanels - 1> splitters_{};
    TPwrChargeChart charge_;
    double currentAxisMax_ = 500;
    double analysisStartTime_ = 0;
    std::optional<TAdcPrm> analysedHeader_;
    // The samples' memory, kept for the next Calc; shared with the running one, which
    // outlives the window when it is closed meanwhile.
    std::shared_ptr<TPwrMemory> memory_ = std::make_shared<TPwrMemory>();
    TAnalysisRunner* runner_ = nullptr;
    bool applyingSettings_ = false;
    bool printing_ = false;
    int screenReadoutHeight_ = 0;
};

}  // namespace vx
