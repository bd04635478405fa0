// The comparison window's two statistics panels: each a title bar with icon, caption, close
// and maximise buttons, a bar chart (one bar per cylinder, its mean over the cycles) and a
// line chart over the cycles (one line per cylinder, the speed on the right axis) with its
// scroll bar. The panels stand on the shared panel layout (fractions of the whole, 0.5
// each, a relayout deferred by 50 ms); what they show comes from the result's statistics
// model, never from the charts. The lines are drawn by pixel columns over long histories;
// their points get marks where the model asks for them (the misfires). The ranges, texts and
// colours are the plain CmpStatModel.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "analyses/cylinder/compare/CmpSettings.h"
#include "toolkit/Timers.h"

class QLabel;
class QToolButton;

namespace vx {

struct CmpResult;
class TBarSeries;
class TCanvas;
class TChart;
class TChartScrollControlBar;
class TFastLineSeries;
class TStatPanel;

class TCmpStatSide final : public QWidget {
public:
    static constexpr int kDeferMs = 50;
    static constexpr double kShare = 0.5;
    static constexpr int kLiveLength = 50;

    // The toolbar buttons the panels follow.
    struct TButtons {
        bool BarChart = true, LineChart = false, AutoScale = true, SynchroScroll = true,
             AxisLabel = false, BarValue = true, Rpm = true;
    };

    // One panel's record: its controls and what it shows.
    struct TPanel {
        QWidget* Panel = nullptr;
        QWidget* Caption = nullptr;
        QLabel* Icon = nullptr;
        QLabel* CaptionLabel = nullptr;
        QToolButton* Close = nullptr;
        QToolButton* Maximize = nullptr;
        QWidget* Splitter = nullptr;  // under the first panel only
        TChart* Bar = nullptr;
        TBarSeries* Bars = nullptr;
        TChart* Line = nullptr;
        std::array<TFastLineSeries*, kCmpCylinders> Lines{};
        TFastLineSeries* Rpm = nullptr;
        TChartScrollControlBar* Scroll = nullptr;
        int Kind = 2;  // 0 bars only, 1 lines only, 2 as the buttons say
        std::string CaptionText;
        int IconNumber = 0;
    };

    explicit TCmpStatSide(QWidget* parent, TTimerService& timers = DefaultTimers());
    ~TCmpStatSide() override;

    // The result the panels show (owned by the window; may be invalid).
    void SetResult(const CmpResult* result) { result_ = result; }
    void SetButtons(const TButtons& buttons);
    const TButtons& Buttons() const { return buttons_; }

    // N bars at 0 labelled and coloured by the order, the lines' colours; unless the
    // result is being reset the line charts get a live range of 50 cycles.
    void ResetStatisticsCharts(std::span<const std::uint8_t> order, int n, bool resetting);
    // Kinds 2, the designed captions and icons.
    void ResetStatisticsPanels();
    void ShowStatisticsKinds();
    void ChangeViewStatPanel() { ShowStatisticsKinds(); }
    void SetStatisticsRanges();
    void btAutoScaleClick() { SetStatisticsRanges(); }
    void btAxisLabelClick();
    void btBarValueClick();
    void btStatPanelAlignClick();
    void LayoutStatisticsPanels();
    void pnStatisticsResize();
    // Both panels from the result's statistics model: captions, icons, kinds, bars, lines,
    // the speed, the line charts' range and the Y ranges.
    void ShowResult();

    // The shares, closed and maximised states through the window's settings model.
    void LoadKeys(const TCmpWindowSettings& s);
    void SaveKeys(TCmpWindowSettings& s) const;

    // A double click on a line chart: the main chart shows that cycle (1..count).
    std::function<void(int cycle)> ShowFrame;

    TPanel& Panel(int i) { return panels_[static_cast<std::size_t>(i)]; }
    const TPanel& Panel(int i) const { return panels_[static_cast<std::size_t>(i)]; }
    TStatPanel& Layout() { return *layout_; }
    QWidget* Area() const { return area_; }

    // The line charts' handlers (public for the window's tests and the benchmark).
    void ChangeLineChart(TChartScrollControlBar* source);
    void ClickLineChart(int panel, bool shift);
    void DblClickLineChart(int panel, int x);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPanel(int i);
    void FillPanel(int i);
    void BarAfterDraw(int panel, TChart& chart, TCanvas& canvas);
    void ShowIcon(TPanel& p);
    int CycleCount() const;
    bool Valid() const;

    const CmpResult* result_ = nullptr;
    TButtons buttons_;
    QWidget* area_ = nullptr;  // pnStatistics
    std::unique_ptr<TStatPanel> layout_;
    std::array<TPanel, kCmpStatPanels> panels_{};
    std::array<std::uint8_t, kCmpCylinders> order_{};
    int n_ = 0;
    TChartScrollControlBar* syncSource_ = nullptr;
};

}  // namespace vx
