// One axis of a chart: its range (automatic or fixed), its place (side, band of the plot
// in percent, inverted), the label step of the 1-2-5 search, the tick list, the
// value<->pixel conversion and the drawing of its line, ticks, grids, labels and title.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/pack/AxisMath.h"
#include "charts/pack/ChartPen.h"
#include "toolkit/Canvas.h"

namespace vx {

class TChart;
class TChartSeries;
class TChartAxis;

// Last chance to move, change or suppress a label: (x, y) is the text's reference point,
// z is 0 (no depth); a changed text is split into lines again.
using TAxisDrawLabelEvent = std::function<void(TChartAxis& sender, int& x, int& y, int& z,
                                               std::string& text, bool& drawLabel)>;
// The text of a grid-increment indicator for its value.
using TAxisOnGetGridInc = std::function<void(TChartAxis& sender, double value, std::string& text)>;

// Program-wide: when on, axes keep their fixed MinorTickCount even when
// AutomaticMinorTickCount is on (the main window reads and writes it). Off by default.
bool MinorTickStandard();
void SetMinorTickStandard(bool value);

enum TAxisLabelStyle : std::uint8_t {
    talAuto,   // values, or the series' point labels on a horizontal axis; none without series
    talNone,   // no labels and no ticks or grid
    talValue,  // values at multiples of the label step
    talText,   // the point labels of the first series on the axis that has them
};

struct TAxisTitle {
    std::string Caption;
    TFont Font;
    int Angle = 0;  // degrees, counter-clockwise
    bool Visible = true;
};

struct TAxisTick {
    double Value = 0;
    int Pos = 0;  // pixel along the axis
    friend bool operator==(const TAxisTick&, const TAxisTick&) = default;
};

class TChartAxis {
public:
    TChartAxis(TChart* chart, bool horizontal, bool otherSide, bool custom);
    virtual ~TChartAxis();
    TChartAxis(const TChartAxis&) = delete;
    TChartAxis& operator=(const TChartAxis&) = delete;

    TChart* ParentChart() const { return chart_; }
    bool IsCustom() const { return custom_; }

    // ---- Range; each setter redraws the chart when the value changes ----
    double Minimum() const { return min_; }
    double Maximum() const { return max_; }
    // Fixed ends: both automatic switches go off. Reversed ends are swapped.
    void SetMinMax(double min, double max);
    void SetMinimum(double value);  // switches AutomaticMinimum off
    void SetMaximum(double value);  // switches AutomaticMaximum off
    // Both ends follow the series drawn against the axis.
    bool Automatic() const { return autoMin_ && autoMax_; }
    void SetAutomatic(bool value);
    bool AutomaticMinimum() const { return autoMin_; }
    bool AutomaticMaximum() const { return autoMax_; }
    void SetAutomaticMinimum(bool value);
    void SetAutomaticMaximum(bool value);

    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool value);
    bool Inverted() const { return inverted_; }
    void SetInverted(bool value);
    // Right of the plot for a vertical axis, above it for a horizontal one.
    bool OtherSide() const { return otherSide_; }
    void SetOtherSide(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // The band of the plot the axis covers, percent of its height (vertical, from the top)
    // or width (horizontal, from the left); limited to 0..100.
    double StartPosition() const { return startPos_; }
    double EndPosition() const { return endPos_; }
    void SetStartPosition(double value);
    void SetEndPosition(double value);
    // Distance of the axis line from its plot edge, percent of the plot, towards the plot.
    double PositionPercent() const { return positionPercent_; }
    void SetPositionPercent(double value);
    // The first label step tried; 0 = automatic.
    double Increment() const { return increment_; }
    void SetIncrement(double value);
    // A logarithmic scale (base 10): labels per decade with minor ticks between them
    // (LogTickValues). The scale takes effect only while both ends of the range are positive:
    // a range that is not is refused by the scale, and the axis maps, ticks and labels it
    // linearly until it is given a positive range again. The axis' own settings, tools and
    // scroll bars keep working on its values as on a linear axis.
    bool Logarithmic() const { return logarithmic_; }
    void SetLogarithmic(bool value) { Store(logarithmic_, value); }
    // Logarithmic and the present range positive: the scale in effect.
    bool IsLogarithmic() const { return logarithmic_ && LogRangeValid(min_, max_); }

    // ---- Look: plain options, read at every drawing; after changing them call the
    // chart's Invalidate ----
    TChartPen AxisPen;     // the axis line
    TChartPen Grid;        // at the labelled ticks, across the plot
    TChartPen MinorGrid;   // at the minor ticks (off by default)
    TChartPen Ticks;       // outside the plot
    TChartPen TicksInner;  // inside the plot (off by default)
    TChartPen MinorTicks;
    int TickLength = 4;
    int TickInnerLength = 0;
    int MinorTickLength = 2;
    int MinorTickCount = 3;        // minor ticks between two labelled ticks
    bool TickOnLabelsOnly = true;  // text labels: ticks and grid only where a label stands

    bool Labels = true;
    TFont LabelsFont;
    int LabelsAngle = 0;        // degrees, counter-clockwise: 0, 90, 180 or 270
    int LabelsSize = 0;         // room of the labels across the axis; 0 = measured
    int LabelsSeparation = 10;  // room between labels, percent of their size
    TAxisLabelStyle LabelStyle = talAuto;
    std::string AxisValuesFormat;  // picture of value labels (ChartFormat.h)
    TAxisTitle Title;
    // A custom axis takes its room out of the plot like the standard ones, instead of
    // standing on the plot's edge.
    bool InflateChartRect = false;

    // ---- Options of the oscilloscope-style charts; each setter redraws the chart when the
    // value changes ----
    // With a fixed Increment, measure the labels of its outermost multiples in the range.
    bool UseUtmostLabelsByCalcIncrement() const { return utmostLabels_; }
    void SetUseUtmostLabelsByCalcIncrement(bool value) { Store(utmostLabels_, value); }
    // With a fixed Increment whose labels do not fit, double it instead of the 1-2-5 step.
    bool UseNextStepMul2ByCalcIncrement() const { return nextStepMul2_; }
    void SetUseNextStepMul2ByCalcIncrement(bool value) { Store(nextStepMul2_, value); }
    // The minor tick count follows the spacing of the major ticks (see AutoMinorTickCount).
    bool AutomaticMinorTickCount() const { return autoMinorCount_; }
    void SetAutomaticMinorTickCount(bool value) { Store(autoMinorCount_, value); }
    // Pixels aimed at between minor ticks; 0 and below are ignored.
    int MinimumMinorTickDistance() const { return minMinorDistance_; }
    void SetMinimumMinorTickDistance(int value) {
        if (value > 0) Store(minMinorDistance_, value);
    }
    bool UseRoundAutomaticMinorTickCount() const { return roundMinorCount_; }
    void SetUseRoundAutomaticMinorTickCount(bool value) { Store(roundMinorCount_, value); }
    // The label room shrinks only by at least this many pixels at once (0: always follows).
    int SizeLabelsDownStep() const { return sizeLabelsDownStep_; }
    void SetSizeLabelsDownStep(int value) { Store(sizeLabelsDownStep_, value); }
    // Extra gap between ticks and labels, pixels.
    int TickIndent() const { return tickIndent_; }
    void SetTickIndent(int value) { Store(tickIndent_, value); }
    // Automatic label style gives value labels even with no series on the axis.
    bool VisibleForce() const { return visibleForce_; }
    void SetVisibleForce(bool value) { Store(visibleForce_, value); }
    // Grid lines at min + k * step (they move with the minimum), no value labels.
    bool GridStatic() const { return gridStatic_; }
    void SetGridStatic(bool value) { Store(gridStatic_, value); }
    // Indicators of one grid step (major) and one minor step under a horizontal axis.
    bool GridIncVisible() const { return gridIncVisible_; }
    void SetGridIncVisible(bool value) { Store(gridIncVisible_, value); }
    bool MinorGridIncVisible() const { return minorGridIncVisible_; }
    void SetMinorGridIncVisible(bool value) { Store(minorGridIncVisible_, value); }
    TColor GridIncColor() const { return gridIncColor_; }
    void SetGridIncColor(TColor value) { Store(gridIncColor_, value); }
    TColor MinorGridIncColor() const { return minorGridIncColor_; }
    void SetMinorGridIncColor(TColor value) { Store(minorGridIncColor_, value); }
    TAxisDrawLabelEvent OnDrawLabel;
    TAxisOnGetGridInc OnGetGridInc;
    // Text rectangles of the indicators drawn last; empty when not drawn.
    TRect GridIncRect() const { return gridIncRect_; }
    TRect MinorGridIncRect() const { return minorGridIncRect_; }
    // Paints this axis over the others (the chart's MoveAxisLast).
    void BringToFront();
    // The minor tick count in effect at the last drawing (the automatic one when used).
    int EffectiveMinorTickCount() const { return minorCount_; }

    // ---- Positions, valid once the chart has been laid out ----
    int IStartPos() const { return iStart_; }
    int IEndPos() const { return iEnd_; }
    int IAxisSize() const { return iEnd_ - iStart_; }
    int PosAxis() const { return posAxis_; }      // pixel of the axis line across the axis
    int PosLabels() const { return posLabels_; }  // edge of the labels nearest the axis
    int PosTitle() const { return posTitle_; }
    // The mapping of the current range onto the pixels (logarithmic while IsLogarithmic).
    TAxisMap Map() const;
    // Value -> pixel (rounded, halves to even) and pixel -> value.
    int CalcPosValue(double value) const;
    int CalcXPosValue(double value) const { return CalcPosValue(value); }
    int CalcYPosValue(double value) const { return CalcPosValue(value); }
    double CalcPosPoint(int pixel) const;
    // Pixels of a span of values (absolute); on a logarithmic scale, of the span from the
    // minimum up.
    int CalcSizeValue(double span) const;
    // Where the axis is drawn: a vertical axis on its side (StartPosition..EndPosition of
    // the plot height), a horizontal one likewise. Called by the chart's layout.
    void SetPositions(int startPos, int endPos, int posAxis);

    // The label step last computed and the ticks drawn with it.
    double LabelStep() const { return labelStep_; }
    const std::vector<TAxisTick>& TickList() const { return ticks_; }
    const std::vector<TAxisTick>& MinorTickList() const { return minorTicks_; }
    // The style in effect (talAuto resolved by the series on the axis).
    TAxisLabelStyle EffectiveLabelStyle() const;
    // Series drawn against this axis (active ones only when asked).
    bool HasSeries(bool activeOnly) const;

    // The text of a value label: the picture format, then the chart's OnGetAxisLabel,
    // OnGetAxisLabelVal and OnGetAxisLabelValue, each seeing the text of the one before.
    // A label of several lines has them separated by '\n'.
    virtual std::string LabelText(double value) const;

    // ---- Steps of the chart's drawing ----
    // Automatic ends from the active series on the axis.
    virtual void AdjustMinMax();
    // The label step (CalcLabelStep with this axis's labels) for the current length.
    virtual double CalcLabelIncrement(TCanvas& canvas);
    // Label step and tick lists for the current positions.
    virtual void CalcTicks(TCanvas& canvas);
    // Room across the axis outside the plot: line, ticks, labels and title.
    virtual int CalcRoom(TCanvas& canvas);
    virtual void DrawGrids(TCanvas& canvas) const;
    // Line, ticks, labels and title.
    virtual void Draw(TCanvas& canvas) const;

protected:
    // Marks the chart for drawing again.
    void Changed();
    // Pixels from the axis line to the labels: line, ticks.
    int TickRoom() const;
    // Room of the labels across the axis (LabelsSize, or measured from the tick texts).
    int LabelRoom(TCanvas& canvas) const;
    // 90, 180 or 270 as given (any multiple of 360 apart), else 0.
    static int NormalAngle(int angle);
    // The block of a label's lines (widest line, line height times lines).
    static TSize LabelExtent(TCanvas& canvas, std::string_view text);
    // Draws a label centred on pos unless OnDrawLabel suppresses it.
    bool DrawLabel(TCanvas& canvas, int pos, std::string text) const;
    void DrawTitle(TCanvas& canvas) const;
    // The tick lists of a logarithmic scale (CalcTicks while IsLogarithmic).
    void CalcLogTicks(TCanvas& canvas, const TAxisMap& map);
    // The grid-increment indicators (horizontal axes), after ticks and grids.
    void DrawGridIncs(TCanvas& canvas) const;
    // Whether the axis shows an indicator (and so may keep a row for it).
    bool ShowsGridInc() const;
    bool ShowsMinorGridInc() const;
    // Labels shown, an indicator drawn and too little room below the labels: the
    // indicators stay in the label row.
    bool IndicatorsInLabelRow(TCanvas& canvas) const;
    template <class T>
    void Store(T& field, T value) {
        if (field == value) return;
        field = value;
        Changed();
    }

private:
    friend class TChart;

    TChart* chart_;
    bool custom_;
    double min_ = 0;
    double max_ = 0;
    bool autoMin_ = true;
    bool autoMax_ = true;
    bool horizontal_;
    bool inverted_ = false;
    bool otherSide_;
    bool visible_ = true;
    double startPos_ = 0;
    double endPos_ = 100;
    double positionPercent_ = 0;
    double increment_ = 0;
    bool logarithmic_ = false;

    int iStart_ = 0;
    int iEnd_ = 0;
    int posAxis_ = 0;
    int posLabels_ = 0;
    int posTitle_ = 0;
    double labelStep_ = 0;
    std::vector<TAxisTick> ticks_;
    std::vector<TAxisTick> minorTicks_;
    std::vector<std::string> tickTexts_;
    int labelRoom_ = 0;
    int titleRoom_ = 0;
    int lastLabelRoom_ = 0;  // the label room of the previous layout
    int minorCount_ = 3;

    bool utmostLabels_ = false;
    bool nextStepMul2_ = false;
    bool autoMinorCount_ = false;
    int minMinorDistance_ = 25;
    bool roundMinorCount_ = true;
    int sizeLabelsDownStep_ = 0;
    int tickIndent_ = 0;
    bool visibleForce_ = false;
    bool gridStatic_ = false;
    bool gridIncVisible_ = false;
    bool minorGridIncVisible_ = false;
    TColor gridIncColor_ = clMaroon;
    TColor minorGridIncColor_ = clNavy;
    // State of the last drawing, read by the scroll bar's hints.
    mutable TRect gridIncRect_;
    mutable TRect minorGridIncRect_;
};

}  // namespace vx
