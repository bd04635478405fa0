// The efficacy window's views on the shell's host widgets: the acceleration chart chMain
// with its 22 graph entries, the average line, the legend strip pnCs and the scroll bar;
// the three bar graphs of the statistics area; the spark-advance-by-load chart of its tab.
// The rules come from CyfChartModel.h; the main chart is CyfChart.cpp, the bars
// CyfBarView.cpp, the spark advance by load CyfSaLoad.cpp.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/efficacy/CyfChartModel.h"
#include "analyses/efficacy/CyfLegendPanel.h"
#include "analyses/efficacy/CyfSettings.h"
#include "toolkit/Canvas.h"

class QCheckBox;
class QWidget;

namespace vx {

class TAxisControlToolEx;
class TBarSeries;
class TChart;
class TChartScrollControlBar;
class TChartSeries;
class TFastLineSeries;
class TCustomGridBoxToolEx;
class TGridBoxToolEx;
class TMenuPainterEx;
class TPopupMenu;
class TSelectedToolEx;
class TLineSeries;
class TMarkerToolEx;
class TMenuItem;
class TPointSeries;
class TfmCyf;
class TCyfEngine;

class TCyfViews final : public QObject {
public:
    explicit TCyfViews(TfmCyf& window);
    ~TCyfViews() override;

    // ---- The window's operations ----
    void UpdateCylinderView();
    void LayoutCylinderPanels();
    void FitCheckBox(int entry);
    void UpdateExtraVisibility();
    void UpdateExtraColors();
    void UpdateChannelTexts();
    void SelectSa(int entry);
    void SelectAxisAlign(int layout);
    void AutoScaleAxes();
    void ClearMainSeries();
    // The results of the engine into the series and bars (after a pass, at the end of Calc).
    void ShowResults();
    void ResetBars();
    void ScaleBars();
    // The idle bars of the engine's result into their chart (after averaging them again).
    void ShowIdleBars();
    void ClearOverlay();  // code 4
    void SensorChanged();
    void InversionChanged();
    // Puts the axis of the entry on top (Ctrl+digit, the legend's click).
    void BringToTop(int entry);
    int TopEntry() const { return topEntry_; }
    int Emphasised() const { return emphasised_; }
    void PanelDblClick(int entry);
    void UpdateSaLoadColors();
    void SaLoadDblClick(int x, int y, bool shift);
    std::string SaLoadHint(int x, int y) const;
    // The cursor read-outs of the two scroll bars.
    std::string MainCursorText(int x, int y) const;
    std::string SaLoadCursorText(int x, int y) const;
    // The view state into the settings and back.
    void CollectState(TCyfWindowSettings& s) const;
    void ApplyState();

    // ---- State for tests ----
    int MarkerSize() const { return markerSize_; }
    const TCyfOverlay& Overlay() const { return overlay_; }
    // The record summary the overlay reads (null until made), whether one is being made,
    // and records summarised from this length on (tests lower it).
    const TCyfRecordSummary* Summary() const;
    bool SummaryBuilding() const { return summaryJob_ != nullptr; }
    void SetSummaryFrom(std::int64_t samples) { summaryFrom_ = samples; }
    std::vector<bool> LastZeroContrast() const { return zeroContrast_; }

    // ---- Components (named as the window names them) ----
    TChart* chMain = nullptr;
    TChartScrollControlBar* cscbMain = nullptr;
    QWidget* pnCs = nullptr;
    std::array<QWidget*, kCyfEntries> pnEntry{};
    std::array<QCheckBox*, kCyfEntries> cbEntry{};
    std::array<TChartSeries*, kCyfEntries> series{};  // srC1..srC12, srSA, srRpm, srCh0..srCh7
    std::array<TAxisControlToolEx*, kCyfEntries> axes{};
    TFastLineSeries* srCmpAvr = nullptr;
    TMarkerToolEx *mrtxM1 = nullptr, *mrtxM2 = nullptr;
    TSelectedToolEx* stxMain = nullptr;
    // One column of three rows: T1, T2 and their interval.
    TGridBoxToolEx* MarkerPosBox = nullptr;
    // Owner-drawn: pmSa's items carry the entry (0 spark advance, 1 rpm, 2..9 channels)
    // with the check-frame bit, and the grey-text bit while the channel is off.
    TPopupMenu* pmSa = nullptr;
    TPopupMenu* pmAxisAlign = nullptr;
    // Before pmSa drops down: the shown graphs checked, the channels off marked.
    void SaDropDown();
    // pmSa's item of entry e (kCyfSaEntry..), null when none.
    TMenuItem* SaItem(int entry) const;
    std::array<TChart*, 3> chBars{};  // chIdle, chWork, chCmps
    std::array<TBarSeries*, 3> srBars{};
    TChart* chSaLoad = nullptr;
    TChartScrollControlBar* cscbSaLoad = nullptr;
    TPointSeries* srSaLoad = nullptr;
    TAxisControlToolEx* actxSaLoad = nullptr;
    QWidget* pnSaLoad = nullptr;
    std::array<QWidget*, kCyfSaLoadChecks> pnSaLoads{};
    std::array<QCheckBox*, kCyfSaLoadChecks> cbSaLoads{};

    // A double click on a point jumps to the main tab; the hint's second part goes to the
    // main window's status pane.
    std::function<void()> ShowMainTab;
    std::function<void(const std::string&)> ShowStatus;
    // A marker's double click: the oscilloscope's markers to the two times, the clicked
    // one first, and that part shown.
    std::function<void(double first, double second)> ShowInOscilloscope;
    // A selection for the oscilloscope's main scroll bar and for the phase windows' bars.
    std::function<void(double start, double end)> SetOscSelection;
    std::function<void(double start, double end)> SetPhaseSelections;
    // The selection to every scroll bar in recorded-data mode, clamped to its data range.
    void SetSelectionEverywhere(double start, double end);
    void SetMarkerBoxVisible(bool visible);
    // The marker position box's visibility changed (its button follows).
    std::function<void(bool visible)> MarkerBoxVisibleChanged;
    // The third item of the scroll bar's popup shows or hides the box, as the oscilloscope
    // binds it.
    std::function<void(TMenuItem& item, TCustomGridBoxToolEx* box)> SetupBoxMenuItem;
    void ChangeMarkerPos();
    void DblClickMarker(TMarkerToolEx* marker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMain(QWidget* host);
    void BuildLegend(QWidget* host);
    void BuildMenus();
    void BuildBars();
    void BuildSaLoad(QWidget* host);
    std::array<TCyfAxisPlace, kCyfEntries> AxisPlaces() const;
    void ApplyAxisSides();
    void CylinderCheckClick(int s);
    void BeforeDrawChart();
    void BeforeDrawSeries(TCanvas& canvas);
    void DrawOverlay();
    // A summarised view: the summary to read, or null after starting it (or while it is
    // made), when the picture goes on without unpacking; fallback: it could not be made,
    // so the view is unpacked.
    const TCyfRecordSummary* SummaryFor(const TSignalSource& source,
                                        const std::array<bool, 8>& wanted,
                                        const std::array<TCyfSensorCopy, 8>& sensors,
                                        bool& fallback);
    void DropSummary();
    void BarAfterDraw(int c, TCanvas& canvas);
    void LayoutSaLoad();
    bool HasResult() const;
    bool Live() const;
    const TCyfEngine& Engine() const;
    int Cylinders() const;

    TfmCyf& w_;
    TCyfWindowSettings& s_;
    int topEntry_ = -1;
    int emphasised_ = -1;
    int markerSize_ = 0;
    bool updating_ = false;
    TLegendPanelActions legendMouse_;  // the legend panels' mouse
    TCyfOverlay overlay_;
    struct TSummaryJob;
    std::shared_ptr<TSummaryJob> summaryMade_;    // its summary is made
    std::shared_ptr<TSummaryJob> summaryJob_;     // being made
    std::shared_ptr<TSummaryJob> summaryFailed_;  // the last request that could not be made
    std::int64_t summaryFrom_ = TCyfRecordSummary::kMinSamples;
    std::vector<bool> zeroContrast_;
    std::vector<int> saIndex_;  // point of srSaLoad -> result index
    std::unique_ptr<TPopupMenu> saMenu_, alignMenu_;
    std::unique_ptr<TMenuPainterEx> menuPainter_;
};

}  // namespace vx
