// The statistics side of the secondary window: five stacked panels (breakdown voltage,
// burn voltage, burn time, storage time, misfires), each a bar chart of min / average /
// max per cylinder or a history chart over the frames with its scroll bar, and the extra
// page with the cycle-time chart and the unevenness pie. It shows what the analysis'
// statistics hold; the shell hands it the analysis, the state and the keys.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyses/secondary/SecStatModel.h"
#include "analyses/secondary/SecViewState.h"
#include "toolkit/Timers.h"

class QKeyEvent;
class QLabel;
class QSplitter;
class QStackedLayout;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vx {

class IniFile;
class TAxisControlToolEx;
class TChart;
class TChartScrollControlBar;
class TChartAxis;
class TChartSeries;
class TCanvas;
class TMarkerToolEx;
class TSecAnalysis;
class TStatPanel;

// Captions of the five panels and their history charts' hint.
extern const std::array<const char*, kSecStatPanels> kSecStatCaptions;
// The cycle-time page's axis tools, by their workspace names.
inline constexpr std::array<const char*, 4> kStatToolNames = {"actxStatTime", "actxStatDevi",
                                                              "actxStatFail", "actxStatRpm"};

class TSecStatSide : public QWidget {
public:
    explicit TSecStatSide(QWidget* parent, TTimerService& timers = DefaultTimers());
    ~TSecStatSide() override;

    void SetAnalysis(const TSecAnalysis* analysis);
    // The control panel's settings, for the empty charts while no result exists (a result
    // brings its own).
    void SetSettings(const TSecSettings& settings);
    void ApplyState(const TSecStatState& state);
    TSecStatState State() const;
    // New frames in the statistics (a live step, the end of a run): the charts take what
    // they do not show yet.
    void ResultsChanged();
    // No result: the empty charts for the present settings.
    void ResultsCleared();
    void SetCurrentFrame(int frame);
    // The toolbar letters and F12; true when handled.
    bool HandleKey(QKeyEvent* event);

    // A double click on a history chart or the cycle-time page: the main chart shows frame.
    std::function<void(int frame)> ShowFrame;
    // The oscilloscope marks the two cycles' times (s), the clicked marker's first.
    std::function<void(double first, double second)> ShowInOscilloscope;
    // The storage unit changed while a result exists: the analysis refills the storage
    // lines (its fill reads the unit from State()); the storage panel follows.
    std::function<void()> StorageUnitChanged;
    // F12: the statistics side closed or reopened.
    std::function<void(bool closed)> SideClosed;

    // The toolbar's handlers.
    void SetLineChart(bool on);
    void SetAutoScale(bool on);
    void SetSynchroScroll(bool on);
    void SetRpm(bool on);
    void SetAxisLabel(bool on);
    void SetBarAvrValue(bool on);
    void SetBarPaintMode(bool on);
    void SetStorageUnit(int unit);
    void AlignPanels();
    void NullIgnitionFailure();
    // The extra page: shown (Q), beside the chart or as tabs, the rpm chart or the pie.
    void SetStatistics(bool shown);
    void ToggleStatViewMode();
    void ShowStatRpmPie(bool rpm);
    void ShowStatGroup(int group, bool shown);  // 0 time, 1 deviation, 2 misfires
    void AlignStatAxes();
    void SetStatRpmAvr(bool on);
    void SetPieFrame(bool currentFrame);
    // Places the extra page beside mainChart in host (a splitter or two tabs) or takes
    // it away, as the Q button and the view mode say.
    void PlaceStatistics(QWidget* mainChart, QWidget* host);

    void FitStatAxes();

    // The parts, for the shell and the tests.
    TStatPanel& Panels() { return *panels_; }
    QWidget* PanelArea() const { return area_; }
    TChart* BarChart(int panel) const { return parts_[static_cast<std::size_t>(panel)].Bar; }
    TChart* LineChart(int panel) const { return parts_[static_cast<std::size_t>(panel)].Line; }
    TChartScrollControlBar* LineBar(int panel) const {
        return parts_[static_cast<std::size_t>(panel)].Scroll;
    }
    QWidget* Page() const { return page_; }
    QToolButton* PageButton(int index) const {
        return pageButtons_[static_cast<std::size_t>(index)];
    }
    TChart* StatRpmChart() const { return chStatRpm_; }
    TChart* PieChart() const { return chStatPie_; }
    TChartScrollControlBar* StatBar() const { return cscbStatRpm_; }
    // The page's value axes: 0 time, 1 deviation, 2 misfires, 3 speed.
    TAxisControlToolEx* StatTool(int index) const {
        return statTools_[static_cast<std::size_t>(index & 3)];
    }
    const std::array<double, kSecSlots>& FramePie() const { return framePie_; }
    TMarkerToolEx* StatMarker(int index) const {
        return statMarkers_[static_cast<std::size_t>(index & 1)];
    }
    // The speed at the page's markers for its marker box: M1, M2, M2 - M1.
    const std::array<std::string, 3>& StatMarkerTexts() const { return statMarkerTexts_; }
    void ChangeStatMarkerPos();
    void DblClickStatMarker(int index);
    bool StatisticsShown() const { return statShown_; }
    bool StatViewMode() const { return statViewMode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TPanelParts {
        QWidget* Panel = nullptr;
        QLabel* Caption = nullptr;
        QStackedLayout* Stack = nullptr;
        QVBoxLayout* Body = nullptr;
        TChart* Bar = nullptr;
        TChart* Line = nullptr;
        TChartScrollControlBar* Scroll = nullptr;
        std::array<TChartSeries*, 3> Bars{};
        std::array<TChartSeries*, kSecSlots> Lines{};
        TChartSeries* Rpm = nullptr;
    };

    void BuildPanels();
    void BuildPage();
    void BuildStatTools();
    void ResetStatCharts();
    // The captions of the voltage panels name the unit of the result's probe.
    void UpdateCaptions();
    void ChangeViewStatPanel();
    void FillPanel(int panel, bool refill);
    void FillBars(int panel);
    void FillPage();
    void RecolourBars();
    void ChangeLineChart(TChartScrollControlBar* source);
    void SyncLineCharts(TChartScrollControlBar* source);
    void LineChartDblClick(int panel, int x);
    void StatBarAfterDraw(int panel, TChart& chart, TCanvas& canvas);
    void StatRpmAfterDraw(TChart& chart, TCanvas& canvas);
    void PieAfterDraw(TChart& chart, TCanvas& canvas);
    void UpdatePie();
    void ComputeFramePie();
    void SetDataRange(std::int64_t first, std::int64_t last);
    void ApplyKeys(const std::map<std::string, std::string>& keys);
    // The page's axis tools and the bars' cursor options in the workspace.
    void LoadToolKeys(const IniFile& ini);
    void SaveToolKeys(IniFile& ini) const;
    int Cylinders() const;
    bool Single() const;             // one bar: the selected cylinder
    bool Classic() const;            // all cylinders at once: the page's colours and the pie
    int SlotOf(int position) const;  // the firing-order slot a bar or series position shows
    TColor SlotColour(int slot) const;
    std::string CylinderLabel(int slot) const;
    const TSecStatistics* Stats() const;

    TTimerService& timers_;
    const TSecAnalysis* analysis_ = nullptr;
    QWidget* area_ = nullptr;  // pnStatistics
    std::unique_ptr<TStatPanel> panels_;
    std::array<TPanelParts, kSecStatPanels> parts_{};
    QPointer<QWidget> page_;  // pnStat; may stand in the shell's host
    QStackedLayout* pageStack_ = nullptr;
    TChart* chStatRpm_ = nullptr;
    TChart* chStatPie_ = nullptr;
    TChartScrollControlBar* cscbStatRpm_ = nullptr;
    std::array<std::array<TChartSeries*, kSecSlots>, 3> statSeries_{};  // T, D, F
    std::array<TChartAxis*, 4> statAxes_{};                             // time, devi, fail, rpm
    std::array<TAxisControlToolEx*, 4> statTools_{};
    TChartSeries* srStatRpm_ = nullptr;
    TChartSeries* srStatRpmAvr_ = nullptr;
    TChartSeries* srStatPie_ = nullptr;
    // tbStat: rpm, pie, time, deviation, misfires, synchronous, average rpm, align.
    enum TPageButton {
        pbRpm,
        pbPie,
        pbTime,
        pbDevi,
        pbFail,
        pbSynchro,
        pbRpmAvr,
        pbAlign,
        kPageButtons
    };
    std::array<QToolButton*, kPageButtons> pageButtons_{};
    void SyncPageButtons();
    std::array<TMarkerToolEx*, 2> statMarkers_{};
    std::array<std::string, 3> statMarkerTexts_{"-", "-", "-"};
    QSplitter* spStat_ = nullptr;
    QTabWidget* pcStat_ = nullptr;
    QPointer<QWidget> mainChart_;
    QPointer<QWidget> host_;

    TSecSettings settings_;
    TSecStatState state_;
    bool statShown_ = false, statViewMode_ = false, statRpm_ = true, pieFrame_ = false;
    std::array<bool, 3> statGroups_{true, true, false};
    bool synchroStat_ = false, statRpmAvr_ = false, sideClosed_ = false;
    TChartScrollControlBar* syncSource_ = nullptr;
    int currentFrame_ = 0;
    std::array<double, kSecSlots> framePie_{};
    // What the misfire panel hid at the last Z: points per series and the counts per class.
    std::array<std::size_t, kSecSlots> misfireBase_{};
    std::array<std::array<std::int64_t, kSecSlots>, 3> misfireBarBase_{};
    // Frames the page's series took so far (the model's series only grow until a reset).
    std::array<std::array<std::size_t, kSecSlots>, 3> pageShown_{};
};

}  // namespace vx
