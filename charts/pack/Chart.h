// The chart panel: four standard axes and any number of custom axes, a list of series,
// the layout of the plot rectangle, and the drawing of the whole chart onto any canvas and
// rectangle (the widget's buffered image, a bitmap, a printer page, a recording for SVG
// and EMF). The chart has no zoom or panning of its own: scroll bars and axis tools move
// the axes.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartPen.h"
#include "charts/pack/ChartSeries.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"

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
    void SetColor(TColor value);
    TColor BackColor = clNone;  // plot area; clNone = the chart colour
    TChartPen Frame;            // outline of the plot rectangle
    // Pixels between the drawing rectangle and the axes' room.
    int MarginLeft = 3;
    int MarginTop = 4;
    int MarginRight = 3;
    int MarginBottom = 4;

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
    // After the whole chart is drawn, on the canvas it was drawn on.
    std::function<void(TChart& chart, TCanvas& canvas)> OnAfterDraw;
    // The text of an axis label; series is nullptr and index -1 for value labels.
    std::function<void(TChartAxis& axis, TChartSeries* series, int index, std::string& text)>
        OnGetAxisLabel;

    // The whole chart onto a canvas within rect (the canvas's clip is kept and restored).
    void Draw(TCanvas& canvas, const TRect& rect);
    // The canvas being drawn on; nullptr outside Draw.
    TCanvas* Canvas() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Puts the chart image on the window; the chart tools' overlay comes in here.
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

    std::vector<std::unique_ptr<TChartAxis>> axes_;
    std::vector<TChartAxis*> drawOrder_;
    std::vector<std::unique_ptr<TChartSeries>> series_;
    TColor color_ = clWhite;
    TRect chartRect_;
    TRect bounds_;
    bool autoRepaint_ = true;
    bool dirty_ = true;
    TCanvas* canvas_ = nullptr;
    TBitmap image_;
};

}  // namespace vx
