// The chart panel: four standard axes and any number of custom axes, a list of series,
// the layout of the plot rectangle, and the drawing of the whole chart onto any canvas and
// rectangle (the widget's buffered image, a bitmap, a printer page, a recording for SVG
// and EMF). The chart has no zoom or panning of its own: scroll bars and axis tools move
// the axes, so every press reaches the chart's tools.
//
// Tools live in a list the chart owns (ChartToolList.h). The chart routes its mouse, wheel,
// enter/leave, key and colour input to that list, takes its hint from the tools, and
// paints them on an overlay copy of the chart image, so that a change of a tool repaints
// only the tool layer: the unchanged chart image is copied into the overlay, the tools are
// painted on it and the overlay is shown, without drawing series or axes again.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartPen.h"
#include "charts/pack/ChartSeries.h"
#include "charts/pack/ChartToolList.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/Timers.h"

namespace vx {

class TChart : public QWidget {
    Q_OBJECT

public:
    explicit TChart(QWidget* parent = nullptr);
    ~TChart() override;

    // ---- Axes ----
    TChartAxis* LeftAxis() const { return axes_[0].get(); }
    TChartAxis* TopAxis() const { return axes_[1].get(); }
    TChartAxis* RightAxis() const { return axes_[2].get(); }
    TChartAxis* BottomAxis() const { return axes_[3].get(); }
    // A new custom axis (vertical unless asked), drawn last.
    TChartAxis* AddCustomAxis(bool horizontal = false);
    // Frees a custom axis; series drawn against it go back to the standard axes. Standard
    // axes and foreign axes are ignored.
    void RemoveCustomAxis(TChartAxis* axis);
    int CustomAxisCount() const { return static_cast<int>(axes_.size()) - kStandardAxes; }
    TChartAxis* CustomAxis(int index) const;
    // All axes: left, top, right, bottom, then the custom axes in creation order.
    int AxisCount() const { return static_cast<int>(axes_.size()); }
    TChartAxis* Axis(int index) const;
    // The order the axes are painted in (creation order until MoveAxisLast).
    const std::vector<TChartAxis*>& AxesDrawOrder() const { return drawOrder_; }
    // Paints the axis over the others; redraws only when the order changes.
    void MoveAxisLast(TChartAxis* axis);
    // Axes are drawn (and take room) unless switched off or every active series is a pie or
    // polar series.
    bool AxisVisible = true;

    // ---- Series, painted in list order ----
    TChartSeries* AddSeries(std::unique_ptr<TChartSeries> series);
    template <class T>
    T* AddSeries() {
        return static_cast<T*>(AddSeries(std::make_unique<T>()));
    }
    // Removes the series and frees it.
    void RemoveSeries(TChartSeries* series);
    void RemoveAllSeries();
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    TChartSeries* Series(int index) const;
    int SeriesIndex(const TChartSeries* series) const;

    // ---- Look (plain options: call Invalidate after changing them) ----
    TColor Color() const { return color_; }
    // A change tells the tools (chart event 4) before the chart is drawn again.
    void SetColor(TColor value);
    TColor BackColor = clNone;  // plot area; clNone = the chart colour
    TChartPen Frame;            // outline of the plot rectangle
    // Pixels between the drawing rectangle and the axes' room.
    int MarginLeft = 3;
    int MarginTop = 4;
    int MarginRight = 3;
    int MarginBottom = 4;
    // Smallest distance between the plot rectangle and the drawing rectangle on a side
    // (0 = none); the axes' room counts towards it. Setters redraw when the value changes.
    int MarginLeftMin() const { return marginMin_[0]; }
    int MarginTopMin() const { return marginMin_[1]; }
    int MarginRightMin() const { return marginMin_[2]; }
    int MarginBottomMin() const { return marginMin_[3]; }
    void SetMarginLeftMin(int value) { SetMarginMin(0, value); }
    void SetMarginTopMin(int value) { SetMarginMin(1, value); }
    void SetMarginRightMin(int value) { SetMarginMin(2, value); }
    void SetMarginBottomMin(int value) { SetMarginMin(3, value); }
    // Side 0 left, 1 top, 2 right, 3 bottom; other sides are ignored (read as 0).
    void SetMarginMin(int side, int pixels);
    int GetMarginMin(int side) const;
    // Drawing onto another canvas (DrawToCanvas) leaves out the panel bevels. The pack
    // draws no bevel, so the flag only travels to Exporting().
    bool ExportWithoutBevel = false;

    // ---- Layout of the last drawing ----
    // Plot rectangle: the left, top, right and bottom axis lines; the plot covers the pixels
    // Left..Right and Top..Bottom, both ends included.
    TRect ChartRect() const { return chartRect_; }
    int ChartWidth() const { return chartRect_.Right - chartRect_.Left; }
    int ChartHeight() const { return chartRect_.Bottom - chartRect_.Top; }
    int ChartXCenter() const { return (chartRect_.Left + chartRect_.Right) / 2; }
    int ChartYCenter() const { return (chartRect_.Top + chartRect_.Bottom) / 2; }
    // The rectangle the chart was last drawn into.
    TRect ChartBounds() const { return bounds_; }
    // The plot rectangle may be narrowed while series draw (polar labels).
    void SetChartRect(const TRect& r) { chartRect_ = r; }

    // ---- Repainting ----
    // Marks the chart image for drawing again and, with AutoRepaint, asks for a repaint.
    void Invalidate();
    // Off: changes only mark the image; a later Invalidate or Repaint shows them.
    bool AutoRepaint() const { return autoRepaint_; }
    void SetAutoRepaint(bool value) { autoRepaint_ = value; }
    bool ImageDirty() const { return dirty_; }
    // Paint through a chart image (the default) or straight onto the window.
    bool BufferedDisplay = true;
    // The chart image at the widget's size, drawn again when dirty or resized.
    const TBitmap& ChartImage();
    void UpdateImage();
    // True while Draw runs.
    bool Drawing() const { return canvas_ != nullptr; }

    // ---- Hooks ----
    // In drawing order, each on the canvas being drawn on. Before the chart: nothing drawn
    // yet and the automatic ranges not yet taken, so the hook may still change values and
    // ranges (ChartRect is that of the last drawing).
    std::function<void(TChart& chart, TCanvas& canvas)> OnBeforeDrawChart;
    // Before the axes: the chart and plot colours are laid, the layout is done; the grids,
    // series, axis lines and labels come after (what is drawn here lies under them).
    std::function<void(TChart& chart, TCanvas& canvas)> OnBeforeDrawAxes;
    // Before the series: over the grids, under every series (no clip set).
    std::function<void(TChart& chart, TCanvas& canvas)> OnBeforeDrawSeries;
    // After the whole chart is drawn, on the canvas it was drawn on.
    std::function<void(TChart& chart, TCanvas& canvas)> OnAfterDraw;
    // The text of an axis label; series is nullptr and index -1 for value labels.
    std::function<void(TChartAxis& axis, TChartSeries* series, int index, std::string& text)>
        OnGetAxisLabel;

    // Label text hooks after OnGetAxisLabel, in this order: windows', the scroll bar's.
    std::function<void(TChartAxis& axis, double value, std::string& text)> OnGetAxisLabelVal;
    std::function<void(TChartAxis& axis, double value, std::string& text)> OnGetAxisLabelValue;

    // The whole chart onto a canvas within rect (the canvas's clip is kept and restored).
    void Draw(TCanvas& canvas, const TRect& rect);
    // The export path (pictures, copies, printing): buffered display off and the chart
    // image released while drawing, Exporting() set from ExportWithoutBevel; both are
    // restored also when drawing fails.
    void DrawToCanvas(TCanvas& canvas, const TRect& rect);
    bool Exporting() const { return exporting_; }
    // The canvas being drawn on; nullptr outside Draw.
    TCanvas* Canvas() const { return canvas_; }

    // ---- Tools ----
    IChartToolList* ToolList() const { return tools_.get(); }
    // Installs the chart's tool list; a previous one is freed with its tools.
    void SetToolList(std::unique_ptr<IChartToolList> list);
    // True while the chart is being destroyed: tools that leave it then ask for nothing.
    bool Destroying() const { return destroying_; }

    // ---- Tool layer ----
    // UseOverlay: the image reaches the window through an overlay copy that the tools are
    // painted on; off, the tools are painted into the chart image itself. FreeOverlay: the
    // overlay is freed while UseOverlay is off. Both are written by the tool list.
    bool UseOverlay() const { return useOverlay_; }
    bool FreeOverlay() const { return freeOverlay_; }
    void SetOverlaySwitches(bool useOverlay, bool freeOverlay);
    // The tools must be painted again at the next transfer of the image.
    bool OverlayDirty() const { return overlayDirty_; }
    // The image has reached the window at least once; never cleared.
    bool Shown() const { return shown_; }
    // True while the chart paints or repaints its tool layer.
    bool Painting() const { return painting_; }
    // The overlay, when one exists.
    const TBitmap* OverlayBitmap() const { return overlay_.get(); }
    // The same, for a tool that draws on it between repaints with an inverting pen and
    // erases by drawing again (the window takes it at its next paint).
    TBitmap* OverlayBitmap() { return overlay_.get(); }
    // The tools' request: with full the tools are painted again (without an overlay the
    // chart is drawn again too); without, the window is refreshed from the images there
    // are. Ignored while painting; before the first showing it only marks the layer.
    void RepaintToolLayer(bool full);
    // One tool-layer repaint ms from now (a running request starts over).
    void StartToolTimer(int ms);
    // The image the window shows now: the overlay with the tools, or the chart image.
    const TBitmap& ShownImage() const;
    // While set, the window shows this image instead (a tool's rubber band or viewfinder
    // drawn over a copy of ShownImage); nullptr returns to the chart.
    void SetTransientImage(std::shared_ptr<const TBitmap> image);

    // ---- Hints ----
    // The chart's own hint; the hint the window shows follows the tool under the cursor.
    const std::string& Hint() const { return designHint_; }
    const std::string& DesignHint() const { return designHint_; }
    void SetHint(std::string_view text) { designHint_ = text; }
    bool ShowHint = true;

    // ---- Input services ----
    // The timers of the tool layer and the tool list; tests set a manual clock before use.
    TTimerService& Timers() const { return timers_ ? *timers_ : DefaultTimers(); }
    void SetTimers(TTimerService* timers);
    // The cursor in client coordinates.
    TPoint CursorPos() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Puts the chart image on the window through the overlay with the tools.
    virtual void ShowImage(TCanvas& target);
    // Steps of Draw, in order, for charts that add their own.
    virtual void DrawBackground(TCanvas& canvas);
    virtual void DrawAllSeries(TCanvas& canvas);
    virtual void DrawAxes(TCanvas& canvas);

private:
    friend class TChartSeries;
    static constexpr int kStandardAxes = 4;
    void DetachSeries(TChartSeries* series);
    bool AxesShown() const;
    void Layout(TCanvas& canvas, const TRect& rect);
    void PlaceAxis(TChartAxis& axis, const TRect& rc) const;
    // The image to transfer, the tools painted where they must be.
    const TBitmap& ComposeImage();
    // A mouse event of the given kind at the cursor, with the keyboard's shift state.
    void ToolsEventAtCursor(TToolMouseEventKind kind);
    void ToolsMouseMove(TShiftState shift, int x, int y);

    std::vector<std::unique_ptr<TChartAxis>> axes_;
    std::vector<TChartAxis*> drawOrder_;
    std::vector<std::unique_ptr<TChartSeries>> series_;
    TColor color_ = clWhite;
    int marginMin_[4] = {0, 0, 0, 0};
    bool exporting_ = false;
    TRect chartRect_;
    TRect bounds_;
    bool autoRepaint_ = true;
    bool dirty_ = true;
    TCanvas* canvas_ = nullptr;
    TBitmap image_;
    bool imageChanged_ = false;  // drawn again since the last transfer
    bool toolsInImage_ = false;  // tools were painted into the chart image (no overlay)

    std::unique_ptr<IChartToolList> tools_;
    bool destroying_ = false;
    std::unique_ptr<TBitmap> overlay_;
    // As an empty tool list sets them: no overlay while no tool is visible.
    bool useOverlay_ = false;
    bool freeOverlay_ = false;
    bool overlayDirty_ = false;
    bool shown_ = false;
    bool painting_ = false;
    std::shared_ptr<const TBitmap> transient_;
    std::string designHint_;
    TTimerService* timers_ = nullptr;
    TTimerService::TTimerId toolTimer_ = 0;
    bool clickArmed_ = false;  // a left press that a release turns into a click
};

}  // namespace vx
