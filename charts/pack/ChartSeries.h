// The base of every series: X and Y value lists kept sorted by X (X evenly spaced kept as
// a rule, without a list), optional per-point colours and labels, the axes the series is drawn
// against and the visible index range.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charts/pack/ChartValueList.h"
#include "toolkit/Canvas.h"
#include "toolkit/Color.h"

namespace vx {

class TChart;
class TChartAxis;

// The signal behind a series that shows a summary of it (per pixel column its least and
// greatest value, ColumnSummary.h) instead of its samples: whoever reads the signal's
// values reads them here, a stretch at a time.
class TSeriesDetail {
public:
    virtual ~TSeriesDetail() = default;
    // The samples: x = Rule()[i] for i in [0, Count()).
    virtual TUniformX Rule() const = 0;
    virtual int Count() const = 0;
    // The values of samples [first, end) into ys (end - first of them). False when they
    // cannot be read.
    virtual bool Read(int first, int end, double* ys) const = 0;
};

class TChartSeries {
public:
    TChartSeries();
    virtual ~TChartSeries();
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    std::string Name;   // component name
    std::string Title;  // shown name; the label of exports falls back to Name
    TPen Pen;           // line of the series; colour clDefault = the series colour

    TChart* ParentChart() const { return chart_; }

    bool Active() const { return active_; }
    void SetActive(bool value);
    TColor SeriesColor() const { return color_; }
    void SetColor(TColor value);

    // The axes the series is drawn against: the chart's bottom and left axes unless set.
    // Any axis of the same chart may be given, custom ones included; nullptr restores the
    // default.
    TChartAxis* GetHorizAxis() const;
    TChartAxis* GetVertAxis() const;
    void SetHorizAxis(TChartAxis* axis);
    void SetVertAxis(TChartAxis* axis);

    // ---- Values ----
    TChartValueList XValues;
    TChartValueList YValues;
    // Points: as many as both lists hold (a shared array may have been made longer).
    int Count() const { return std::min(XValues.Count(), YValues.Count()); }
    // x = the current count. Returns the index of the new point.
    int Add(double y, std::string_view label = {}, TColor color = clDefault);
    // Inserted after the points with x not above the new x, so X stays sorted. A NaN x is
    // not added (result -1).
    int AddXY(double x, double y, std::string_view label = {}, TColor color = clDefault);
    // Appends the pairs (the shorter length counts); the X list is sorted again (stably)
    // when the new points are not in order.
    void AddArrays(std::span<const double> xs, std::span<const double> ys);
    // Replaces all values at once, taking the vectors over (moved in, their storage is kept
    // as it is when X is sorted and has no NaN); unsorted X are sorted.
    void SetValues(std::vector<double> xs, std::vector<double> ys);
    // Replaces all values with evenly spaced points: x = firstX + i * stepX, kept as that
    // rule without an X list; ys is taken over as it is. A negative or infinite step, or a
    // first x that is not finite, is listed and sorted as above.
    void SetValues(double firstX, double stepX, std::vector<double> ys);
    // Replaces all values with evenly spaced points whose y values are the unit's codes read
    // through their line (y = line(code), two bytes a point instead of eight); read back and
    // drawn as the values listed would be. A line that is not finite, or x values that
    // cannot be kept as a rule, are written out as values (SetValues).
    void SetCodes(double firstX, double stepX, std::vector<std::uint16_t> codes, TValueLine line);
    // Replaces all values, reading the x values (and the y values) from arrays that other
    // series may read too, without a copy (nullptr reads as an empty array). X values that
    // are not sorted or hold NaN cannot be shared: the series then keeps a sorted copy of
    // both, as SetValues of vectors does.
    void SetValues(std::shared_ptr<TChartSharedValues> xs, std::vector<double> ys);
    void SetValues(std::shared_ptr<TChartSharedValues> xs, std::shared_ptr<TChartSharedValues> ys);
    void SetYValue(int index, double y);
    void Delete(int index);
    void Clear();
    // Clear, handing the y list over with its storage, so a caller refilling the series with
    // as many values again needs no fresh memory.
    std::vector<double> TakeYValues();
    // The signal the points summarise (nullptr: the points are the signal). Kept until
    // Clear or the next SetDetail; readers of values go through SeriesSignal.h.
    const TSeriesDetail* Detail() const { return detail_.get(); }
    void SetDetail(std::shared_ptr<const TSeriesDetail> detail) { detail_ = std::move(detail); }

    // Per-point colour; clDefault (also for points without one) = the series colour.
    TColor ValueColor(int index) const;
    void SetValueColor(int index, TColor color);
    // All per-point colours at once, one per point (points past the end: the series colour).
    void SetValueColors(std::vector<TColor> colors);
    bool HasColors() const { return !colors_.empty(); }
    std::span<const TColor> Colors() const { return colors_; }
    // Per-point text label; empty when none.
    std::string_view XLabel(int index) const;
    bool HasLabels() const { return !labels_.empty(); }

    // ---- Visible range ----
    // First point with x at or after the horizontal axis minimum and last point with x at
    // or before its maximum (found by bisection, or worked out for evenly spaced X); set by
    // CalcFirstLastVisibleIndex, which the chart calls before drawing. With no point in view First
    // > Last.
    int FirstValueIndex() const { return first_; }
    int LastValueIndex() const { return last_; }
    void CalcFirstLastVisibleIndex();

    // ---- Extents for automatic axes ----
    virtual double MinXValue() const { return XValues.MinValue(); }
    virtual double MaxXValue() const { return XValues.MaxValue(); }
    virtual double MinYValue() const { return YValues.MinValue(); }
    virtual double MaxYValue() const { return YValues.MaxValue(); }
    // The series is drawn in the rectangle of axes (false: pie and polar series, which use
    // the chart rectangle their own way and hide the axes).
    virtual bool DrawsOnAxes() const { return true; }

    // Draws the visible points; the chart has set the clip to the plot and the axes are laid
    // out.
    virtual void DrawValues(TCanvas& canvas) = 0;
    // Just before DrawValues, with the clip on the plot and the visible range found: what
    // it draws lies under this series' values and over the series drawn before it.
    std::function<void(TChartSeries& sender, TCanvas& canvas)> OnBeforeDrawValues;

    // Marks the chart for drawing again.
    void Repaint();

    // The colour a point is drawn in, before any blending.
    TColor PointColor(int index) const;
    // The series line colour (Pen.Color, or the series colour when that is clDefault).
    TColor LineColor() const { return Pen.Color == clDefault ? color_ : Pen.Color; }

protected:
    // Called after every change of the values: the points from fromIndex on may differ,
    // those before it are as they were (appending gives the old count).
    virtual void ValuesChanged(int fromIndex) {}

private:
    friend class TChart;
    void InsertAt(int index, double x, double y, std::string_view label, TColor color);
    // Before the series edits its values: shared arrays are copied (cut to Count()).
    void OwnValues();
    void SortByX();
    static bool SortedWithoutNaN(std::span<const double> xs);
    void AfterChange(int fromIndex);

    TChart* chart_ = nullptr;
    TChartAxis* horizAxis_ = nullptr;
    TChartAxis* vertAxis_ = nullptr;
    bool active_ = true;
    TColor color_ = clRed;
    bool colorSet_ = false;            // else the chart gives a colour of its palette
    std::vector<TColor> colors_;       // empty, or one per point
    std::vector<std::string> labels_;  // empty, or one per point
    int first_ = 0;
    int last_ = -1;
    std::shared_ptr<const TSeriesDetail> detail_;
};

// Index of the first x not below value (xs sorted), and of the last x not above it.
int FirstIndexAtOrAfter(std::span<const double> xs, double value);
int LastIndexAtOrBefore(std::span<const double> xs, double value);

}  // namespace vx
