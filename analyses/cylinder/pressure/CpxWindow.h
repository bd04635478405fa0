// The cylinder-pressure window: a toolbar, six chart tabs ("P", "M", "Фазы" and the load
// maps "Впуск", "Выпуск", "УОЗ"), the result list and the control panel with the firing
// order, the extender, the displacement, the channel lists and "Анализ". The options live
// in the unit's model (CpxSettings), the charts' data in the plain view functions
// (CpxView); this class joins them to widgets. The analysis runs on the worker pool; the
// GUI thread never waits for it.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/common/widgets/AnalysisHost.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/cylinder/pressure/CpxUnit.h"
#include "analyses/cylinder/pressure/CpxView.h"
#include "analyses/cylinder/pressure/engine/CpxTypes.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/Keys.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace vx {

class TAxisControlToolEx;
class TAxisMarkerBox;
class TChannelCombo;
class TChart;
class TChartAxis;
class TChartScrollControlBar;
class TEventToolEx;
class TFastLineSeries;
class TFramedComboBox;
class TMarkerToolEx;
class TPointSeries;
class TPolarSeries;
class TAnalysisRunner;
class TProgressDialog;
class TResultListView;
class TSpeedButton;
class TSpinEdit;

enum TActxProperty : std::uint8_t;

// The tabs in order.
enum TCpxTab { ctPs, ctMA, ctPh, ctIn, ctEx, ctSA, kCpxTabs };

class TfmCpx final : public QWidget, public TAnalysisWindowPort {
    Q_OBJECT
public:
    // No keys of its own, no data-file block, no copy of a selection, no postponed run.
    static constexpr TWindowFeatures kFeatures{};
    TfmCpx(TCylinderPxUnit& unit, TAnalysisHost& host, QWidget* parent = nullptr);
    ~TfmCpx() override;

    // ---- The unit's port ----
    void ShowSettings() override;
    void CollectSettings() override;
    void ApplyHint() override;
    // The window keeps no block: the hint option only.
    void ApplyFileBlock() override { ApplyHint(); }
    void SetEnabled(bool enabled) override;
    void UpdateLanguageTexts() override;
    void ChannelsChanged(std::uint8_t code) override { channelLists_.Changed(code); }

    // ---- Analysis ----
    void ClearResults();
    // The Calc button: starts the analysis on the worker pool; its end clears the results
    // and shows the new ones. A run that takes longer than the runner's delay shows the
    // progress dialog, whose Cancel stops it and leaves the window as it was before Calc.
    void Calc();
    bool Calculating() const;
    TAnalysisRunner& Runner() const { return *runner_; }
    TProgressDialog* Progress() const;
    std::function<void()> OnCalcDone;
    const TCpxResults& Results() const { return res_; }
    // Shows a results model on the charts (the end of an analysis), from the first cycle.
    void ShowResults(TCpxResults results);
    const TResultList& Lines() const { return lines_; }
    bool HasResults() const override { return res_.ResultsValid && res_.CycleCount > 0; }

    // ---- Controls ----
    // Re-checks the firing order and the channel lists (skipped while already checking).
    void ValidateControls();
    int CylinderCount() const { return cylinderCount_; }
    // The cylinders of the order as typed; 0 when it is no valid firing order.
    int OrderCylinders() const;
    void ExtenderAdd();
    void ExtenderDelete();
    void SetResultPanelVisible(bool visible);
    bool ResultPanelVisible() const;
    void SaveResultList();

    // ---- Charts ----
    // Shows the pressure bar's current frame (1-based) on the three cycle tabs.
    void ShowCycle();
    int ShownCycle() const { return view_.Cycle; }
    const TCpxCycleView& CycleView() const { return view_; }
    void ChangeFrame(TChartScrollControlBar* bar);
    // Every bar to the frame (1-based) and its cycle shown.
    void GoToFrame(int frame);
    void SetEmptyChartRanges();
    void FitCycleAxes();
    void FitPhaseAxis();
    void RecolourLoadMap(int tab);
    void ChangeViewMode(bool view2);
    bool View2() const { return view2_; }
    // A click on a current or average button of tab 0..2 that left it `down`.
    void ChangeSrCurAvr(int tab, bool cur, bool down);
    TCpxPair Pair(int tab) const { return pairs_[static_cast<std::size_t>(tab)]; }
    void ChangeMarkerPos();
    // A double click on marker 1 or 2 of tab 0..2 (the phase boxes on tab 2).
    void DblClickMarker(int tab, int marker, bool ctrl);
    void btSynchroMarkerClick();
    // The phase boxes' angles, radians.
    double PhaseAngle(int i) const { return phase_[static_cast<std::size_t>(i)]; }
    void SetPhaseAngle(int i, double radians);
    // The phase box's centre on the polar chart (after a drawing).
    TPoint PhaseBoxCentre(int i) const;
    // A load map's point under the pixel; -1 when none.
    int MapPointAt(int tab, int x, int y) const;
    std::string MapHint(int tab, int index) const;
    void MapPointClick(int tab, int index);
    void ClassClick(int tab, int loadClass, bool checked);
    void LayoutStrokePanels();
    void LayoutLoadPanels();
    // One cell of a read-out box: a positive value is indented by the width of "-".
    struct TReadoutCell {
        std::string Text;
        TColor Colour = clBlack;
        bool Indent = false;
    };
    // The read-out of tab 0..2 in its axis tool's marker box: per column (P one, M one per
    // stroke, Фазы one per revolution) the rows marker 1, marker 2 and their difference.
    std::vector<std::array<TReadoutCell, 3>> ReadoutColumns(int tab) const;
    // The marker box's width at a box scale (its row height / 10).
    static int ReadoutBoxWidth(int tab, double scale);
    // The axis tools' changes: the series width of P and M, the grid and label switches
    // and the range of Фазы.
    void ChangeActxProp(int tab, TActxProperty prop);
    void actxPhChange(TActxProperty prop);
    // The valve-event labels last drawn on tab 0..2.
    struct TEventLabel {
        std::string Text;
        TCpxRect Box;
    };
    const std::vector<TEventLabel>& EventLabels(int tab) const {
        return eventLabels_[static_cast<std::size_t>(tab)];
    }

    // ---- Widgets (named as the window names them) ----
    QTabWidget* pcMain = nullptr;
    TSpeedButton *btResultPanel = nullptr, *btView1 = nullptr, *btView2 = nullptr,
                 *btCyclePanel = nullptr, *btLoadPanel = nullptr, *btSynchroMarker = nullptr;
    std::array<TSpeedButton*, 3> btCur{}, btAvr{};  // P, M, Фазы
    TFramedComboBox *cbCylinderOrder = nullptr, *cbExtender = nullptr;
    QPushButton *btExtenderAdd = nullptr, *btExtenderDel = nullptr, *btCalc = nullptr,
                *btCylinderAdd = nullptr;
    TSpinEdit *seVe = nullptr, *seCylinderAdd = nullptr, *seCylinderTrigger = nullptr;
    TChannelCombo *cbChPs = nullptr, *cbChCp = nullptr, *cbChTr = nullptr;
    QLabel *lbCpType = nullptr, *lbRpm = nullptr, *lbA1 = nullptr, *lbA2 = nullptr, *lbA = nullptr;
    TResultListView* lbResult = nullptr;
    TResultGroup* gbResult = nullptr;
    QWidget* pnControl = nullptr;
    std::array<TChart*, kCpxTabs> charts{};
    std::array<TChartScrollControlBar*, 3> bars{};
    std::array<QWidget*, 3> strokePanels{};  // the row of each cycle tab
    std::array<QWidget*, 3> loadPanels{};    // the row of each map tab
    std::array<std::array<QCheckBox*, 11>, 3> classBoxes{};
    TFastLineSeries *srPs = nullptr, *srPsAvr = nullptr;
    std::array<TFastLineSeries*, 4> srMA{}, srMaAvr{};  // one per stroke (folded x)
    TPolarSeries *srPh = nullptr, *srPhAvr = nullptr;
    std::array<TPointSeries*, 3> srMaps{};                   // srIn, srEx, srSA
    std::array<std::array<TMarkerToolEx*, 2>, 2> markers{};  // P and M
    std::array<TAxisControlToolEx*, 3> actx{};  // actxPs, actxMA, actxPh: the value axes

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TCalcJob;
    void BuildToolbar(QWidget* bar);
    void BuildTabs();
    QWidget* BuildCycleTab(int tab);
    QWidget* BuildMapTab(int tab);
    void BuildControlPanel(QWidget* panel);
    void BuildResultGroup();
    void BuildCharts();
    void FinishCalc(TCalcJob& job, bool cancelled);
    void UpdateCalcButton();
    void ClearCharts(bool all);
    // The averaged curves and the load maps of a new result.
    void FillMaps();
    const std::vector<TCpxMapPoint>& MapPoints(int tab) const;
    void ApplyPairs(int tab);
    void ApplyPanelButtons();
    void DrawReferenceMarks(int tab, TCanvas& canvas);
    void DrawReferenceMarksClipped(int tab, TChart& chart, TCanvas& canvas);
    void DrawValveEvents(int tab, TCanvas& canvas);
    void DrawEventMark(int tab, TCanvas& canvas, int x, int y, TColor colour,
                       const std::string& text, TCpxCorner corner);
    void BuildAxisTools();
    void DrawReadout(int tab, const TAxisMarkerBox& box, TCanvas& canvas, int x, const int* y);
    void DrawPhaseBoxes(TCanvas& canvas);
    void PhaseMouse(int kind, TShiftState shift, int x, int y, bool& handled);
    double MarkerAngle(int tab, int i) const;
    std::string Hint(const char* text) const;
    bool Snapshot(TOscSnapshot& s) const { return host_.Snapshot(s); }
    TChannelListUpkeep channelLists_;
    const TCpxAverageStats* CurStats(int tab) const;
    const TCpxAverageStats* AvrStats(int tab) const;

    TCylinderPxUnit& unit_;
    TAnalysisHost& host_;
    TCpxOptions& options_;
    TCpxResults res_;
    TCpxBuffers buffers_;  // the unpacking's memory, kept from one run to the next
    TAnalysisRunner* runner_ = nullptr;
    TResultList lines_;
    TCpxCycleView view_;
    std::array<TCpxPair, 3> pairs_{TCpxPair{true, false}, TCpxPair{false, true},
                                   TCpxPair{false, true}};
    std::array<std::array<bool, 11>, 3> ticked_{};
    std::array<double, 2> phase_{2.6179938779914944, 3.6651914291880923};
    std::array<std::vector<TEventLabel>, 3> eventLabels_{};
    std::array<TPoint, 2> phaseCentres_{};
    std::array<TBitmap, 2> symbols_;  // the boxes' numbers, recoloured once
    std::unique_ptr<TEventToolEx> phaseTool_;
    std::array<std::unique_ptr<TEventToolEx>, 3> mapTools_;
    // Per map tab: the model's index of each series point (the series keeps them by rpm).
    std::array<std::vector<int>, 3> mapOrder_;
    int draggedPhase_ = -1;
    double phaseDataMax_ = 0;
    int cylinderCount_ = 4;
    bool view2_ = false;
    bool validating_ = false;
    bool changingFrame_ = false;
    bool fittingPhase_ = false;
    bool applyingOptions_ = false;
};

}  // namespace vx
