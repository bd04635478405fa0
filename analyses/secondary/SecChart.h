// The secondary-ignition window's main chart: its toolbar (views, waste and all-cylinder
// sparks, cylinder panel, value boxes, align, the frame's rpm), the chart of one frame's
// pulses with 26 axis tools and 24 value boxes, the cylinder panel and the frame bar. The
// layout and the drawing plan come from SecChartModel.h; this widget applies them and
// fetches the samples of a frame from the analysis (its live buffers or its record).
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "analyses/secondary/SecChartModel.h"
#include "analyses/secondary/SecViewState.h"
#include "toolkit/Canvas.h"

class QCheckBox;
class QKeyEvent;
class QLabel;

namespace vx {

class TAxisControlToolEx;
class TBoxToolEx;
class TChart;
class TChartAxis;
class TChartScrollControlBar;
class TCustomBoxToolEx;
class TFastLineSeries;
class TGridBoxToolEx;
class TMarkerToolEx;
class TSecAnalysis;
struct TContiguousPanel;
class TSelectedToolEx;
class TSpeedButton;

class TSecMainChart final : public QWidget {
    Q_OBJECT
public:
    explicit TSecMainChart(QWidget* parent = nullptr);
    ~TSecMainChart() override;

    // The analysis whose frames are shown (nullptr: none); its settings drive the layout.
    void SetAnalysis(const TSecAnalysis* analysis);
    // Workspace state of the chart.
    void ApplyState(const TSecChartState& state);
    TSecChartState State() const;
    // New frames (a live step or the end of Calc); no result any more.
    void ResultsChanged();
    void ResultsCleared();
    // F1..F4, C, I, W and the frame keys (Home, End, Ctrl+Home, Ctrl+End); true = handled.
    bool HandleKey(QKeyEvent* event);

    // The markers moved, or a new frame was painted for the first time: their positions on
    // the bottom axis (degrees).
    std::function<void(double x1, double x2)> MarkersChanged;
    // A double click on marker 1 or 2, with both markers' positions.
    std::function<void(int marker, double x1, double x2)> MarkerDblClick;
    // The marker read-out box was shown or hidden.
    std::function<void(bool visible)> MarkerBoxVisibleChanged;
    // The shown frame changed (1-based; 0 when none).
    std::function<void(int frame)> FrameChanged;
    // Whether the recorded signal still matches the analysed one (empty: it does).
    std::function<bool()> SignalMatches;
    // The storage time's unit in the large boxes (the statistics side's buttons): 0 ms,
    // 1 degrees, 2 percent.
    int StorageUnit = 0;
    // The selected slot follows the shown one (sequential and single-cylinder modes).
    std::function<void(int slot, int cylinder)> SlotFollowed;

    // ---- Operations of the window ----
    void ApplyView();
    void ShowFrame();
    void FitAxes(bool reset);
    // Every series draws a column's points within v of its mean at the mean.
    void SetDrawTolerance(double v);
    void ClearMainSeries();
    void ClearBoxValues() { values_.Clear(); }
    double MapChartX(double& x) const;
    void ChangeViewMode(int mode);
    void ShowFrameNumber(int frame);  // sets the bar's current frame and draws it

    // ---- The sequential mode's panel (SecChartSequential.cpp) ----
    // Lays out the firing order of the settings in the panel's label (the marker positions).
    void LayoutContiguous(TContiguousPanel& panel, const TSecSettings& settings) const;
    // Shows the panel as the model has it (hidden when not Visible).
    void ShowContiguous(const TContiguousPanel& panel);
    // The sequential probe moved on: the layout follows the analysis' selected slot.
    void ProbeAdvanced();
    QLabel *lbContiguousCylinderOrder = nullptr, *lbContiguousCylinderMarker = nullptr,
           *lbContiguousTime = nullptr, *lbContiguousTimer = nullptr;

    // ---- Markers, selection, read-out box (SecChartMarkers.cpp) ----
    // The signal time of a bottom-axis position as the markers read it: raster and overlay
    // by the first drawn slot, the parade views by the slot nearest to it; NaN before a draw.
    double MarkerTime(double x) const;
    // A position or a difference in the frame bar's degrees.
    std::string FormatDegrees(double x, bool difference) const;
    // The six read-out texts (angles of marker 1, 2, the difference; then the times).
    void SetMarkerCells(const std::array<std::string, 6>& texts);
    void SetMarkerCellHints(const std::array<std::string, 6>& hints);
    // The selection tool holds a selection (the copy items of the Edit menu).
    bool HasSelection() const;
    // Copies the selection: 0 bitmap, 1 metafile, 2 text.
    void CopySelection(int kind);
    void SetMarkerBoxVisible(bool visible);
    bool MarkerBoxVisible() const;

    // ---- State for tests ----
    const TSecLayout& Layout() const { return layout_; }
    const TSecBoxValues& BoxValues() const { return values_; }
    const std::array<TSecSlotScale, kSecSlots>& SlotScales() const { return scales_; }
    const std::array<double, kSecSlots>& SlotOffsets() const { return offsets_; }
    bool FrameDrawn() const { return frameDrawn_; }
    int DrawCount() const { return drawCount_; }  // frames drawn since creation
    // Fetches served straight from the live buffers.
    int BufferFetches() const { return bufferFetches_; }
    bool LargeBoxes() const { return largeBoxes_; }
    // The settings the layout last used (the analysis' or, without one, the defaults).
    TSecSettings& Settings() { return settings_; }
    // Pixel X of the box of that index as last placed (the chart's width when off-chart).
    int BoxLeft(int b) const;
    // The five lines a large value box of that index draws: the caption, the breakdown and
    // the burning voltage in the probe's unit, the burning time, the storage time.
    std::array<std::string, 5> LargeBoxLines(int b) const;

    // ---- Components (named as the window names them) ----
    TChart* chMain = nullptr;
    QWidget* tbMain = nullptr;
    TSpeedButton *btParade = nullptr, *btCompactParade = nullptr, *btRaster = nullptr,
                 *btOverlay = nullptr, *btWasteSpark = nullptr, *btContiSpark = nullptr,
                 *btCylinderPanel = nullptr, *btIgnitionParam = nullptr,
                 *btAxisAlignOriginal = nullptr;
    QWidget* pnRPM = nullptr;
    QLabel *lbRPM = nullptr, *lbRPMDim = nullptr;
    QWidget* pnCylinder = nullptr;
    std::array<QWidget*, kSecSlots> pnCylinders{};
    std::array<QLabel*, kSecSlots> lbCylinders{};
    std::array<QCheckBox*, kSecSlots> cbCylinders{};
    QWidget* pnContiguous = nullptr;
    TChartScrollControlBar* cscbMain = nullptr;
    TMarkerToolEx *mrtxM1 = nullptr, *mrtxM2 = nullptr;
    TSelectedToolEx* stxMain = nullptr;
    TGridBoxToolEx* MarkerPosBox = nullptr;
    std::array<TFastLineSeries*, kSecAxisTools> series{};  // srCpx, srCp1.., srCwx, srCw1..
    std::array<TAxisControlToolEx*, kSecAxisTools> axes{};
    std::array<TBoxToolEx*, kSecBoxCount> boxes{};

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TFetch;
    struct TFill;
    void BuildToolbar();
    void BuildChart();
    void BuildCylinderPanel();
    void BuildMarkers();
    void BuildContiguousPanel();
    void MarkersMoved();
    // The bar's frames set by the chart itself: the bar's frame change, which the user's
    // buttons raise, stays quiet; the caller draws.
    void SetBarFrames(int current, int count);
    // The workspace keys of the bar, the 26 axis tools and the 24 boxes (SecChartKeys.cpp).
    std::map<std::string, std::string> Keys() const;
    void ApplyKeys(const std::map<std::string, std::string>& keys);
    TSecViewInput Input() const;
    bool HasResults() const;
    void CylinderClick(int index);
    void WasteSparkClick();
    void ContiSparkClick();
    void IgnitionParamClick();
    void AlignAxisOriginal();
    void LayoutCylinderPanel();
    void UpdateBoxWidth();
    void BoxResize(TCustomBoxToolEx* box);
    void BoxBeforeDraw(int b, TRect& rect);
    void BoxAfterDrawRect(int b, TCanvas& canvas, const TRect& rect);
    void ToolbarResize();
    bool Fetch(std::int64_t first, std::int64_t end, TFetch& f) const;
    void DrawSlot(int slot, const TSecFrame& frame, const TSecFrame& ref, int refSlot, int channel,
                  TColor colour, bool waste, const TFetch& f,
                  std::array<TFill, kSecAxisTools>& fills);
    void UpdateRpm(double rpm);

    const TSecAnalysis* analysis_ = nullptr;
    TSecSettings settings_;
    TSecLayout layout_;
    TSecBoxValues values_;
    std::array<TSecSlotScale, kSecSlots> scales_{};
    std::array<double, kSecSlots> offsets_{};
    std::array<bool, kSecSlots> visible_{true, true, true, true, true, true,
                                         true, true, true, true, true, true};
    std::array<int, kSecBoxCount> boxLeft_{};
    int viewMode_ = svParade;
    bool frameDrawn_ = false;
    bool settingFrames_ = false;
    bool markerRefresh_ = false;
    bool largeBoxes_ = false;
    bool applying_ = false;
    bool raising_ = false;  // a box and its axis bring each other to top once
    int drawCount_ = 0;
    mutable int bufferFetches_ = 0;
    int voltExponent_ = 0;
};

}  // namespace vx
