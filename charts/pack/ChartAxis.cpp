/*
 * Keeps the range, placement and options of one chart axis and turns them into tick lists, pixel
 * positions and the room the axis needs around the plot. Setters store a value and invalidate the
 * chart; nothing is recomputed until the drawing steps run. Those steps build on each other:
 * AdjustMinMax settles the range, SetPositions supplies the pixel span, CalcTicks fills the tick
 * lists from both, and CalcRoom and DrawGrids then read those lists. Conversions between values
 * and pixels go through Map, which is built from the current range and span on each call.
 */
#include "charts/pack/ChartAxis.h"

#include <algorithm>
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/ChartSeries.h"

namespace vx {

namespace {

constexpr int kLabelGap = 1;  // between labels and title
constexpr int kMaxMinorTicks = 20000;

// Expects an angle already reduced by NormalAngle; -90 or 450 would not be recognised here.
bool Across(int angle) {
    return angle == 90 || angle == 270;
}

bool gMinorTickStandard = false;

}  // namespace

bool MinorTickStandard() {
    return gMinorTickStandard;
}

// Invalidates no chart: an axis picks up the new value the next time its CalcTicks runs.
void SetMinorTickStandard(bool value) {
    gMinorTickStandard = value;
}

TChartAxis::TChartAxis(TChart* chart, bool horizontal, bool otherSide, bool custom)
    : chart_(chart), custom_(custom), horizontal_(horizontal), otherSide_(otherSide) {
    Grid.Color = clGray;
    Grid.Style = psDot;
    // Copied once the colour and style are set, so the minor grid starts with the same gray dotted
    // look; only its visibility differs.
    MinorGrid = Grid;
    MinorGrid.Visible = false;
    Ticks.Color = clGray;
    TicksInner = Ticks;
    TicksInner.Visible = false;
    MinorTicks = Ticks;
    LabelsFont.Name = "Arial";
    LabelsFont.Color = clBlack;
    Title.Font = LabelsFont;
    // Angles run counter-clockwise, so a title on the left reads upwards (90) and one on the right
    // reads downwards (270).
    Title.Angle = horizontal ? 0 : (otherSide ? 270 : 90);
}

TChartAxis::~TChartAxis() = default;

int TChartAxis::NormalAngle(int angle) {
    angle %= 360;
    // The remainder keeps the sign of the dividend in C++, so -90 stays -90 after the line above
    // and becomes 270 here.
    if (angle < 0) angle += 360;
    // Only the four right angles are laid out; anything else is drawn level.
    return angle == 90 || angle == 180 || angle == 270 ? angle : 0;
}

void TChartAxis::BringToFront() {
    if (chart_) chart_->MoveAxisLast(this);
}

// Only asks for a redraw. Tick lists and positions keep their old contents until the chart's
// drawing steps run again, and an axis without a chart does nothing.
void TChartAxis::Changed() {
    if (chart_) chart_->Invalidate();
}

void TChartAxis::SetMinMax(double min, double max) {
    if (min > max) std::swap(min, max);
    // Taken before the switches are cleared: fixing an automatic axis at the very numbers it
    // already shows still counts as a change.
    const bool same = min == min_ && max == max_ && !autoMin_ && !autoMax_;
    min_ = min;
    max_ = max;
    autoMin_ = autoMax_ = false;
    if (!same) Changed();
}

void TChartAxis::SetMinimum(double value) {
    if (value == min_ && !autoMin_) return;
    min_ = value;
    autoMin_ = false;
    Changed();
}

void TChartAxis::SetMaximum(double value) {
    if (value == max_ && !autoMax_) return;
    max_ = value;
    autoMax_ = false;
    Changed();
}

// Returns early only when both ends already agree with the value, so a half-automatic axis is
// brought to one state. The ends keep their present numbers until AdjustMinMax next runs.
void TChartAxis::SetAutomatic(bool value) {
    if (autoMin_ == value && autoMax_ == value) return;
    autoMin_ = autoMax_ = value;
    Changed();
}

void TChartAxis::SetAutomaticMinimum(bool value) {
    if (autoMin_ == value) return;
    autoMin_ = value;
    Changed();
}

void TChartAxis::SetAutomaticMaximum(bool value) {
    if (autoMax_ == value) return;
    autoMax_ = value;
    Changed();
}

void TChartAxis::SetHorizontal(bool value) {
    if (horizontal_ == value) return;
    horizontal_ = value;
    Changed();
}

void TChartAxis::SetInverted(bool value) {
    if (inverted_ == value) return;
    inverted_ = value;
    Changed();
}

void TChartAxis::SetOtherSide(bool value) {
    if (otherSide_ == value) return;
    otherSide_ = value;
    Changed();
}

void TChartAxis::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    Changed();
}

void TChartAxis::SetStartPosition(double value) {
    // NaN is replaced before the clamp, which is not meant for it, and which would otherwise leave
    // a field that never compares equal to itself. An input of 120 is stored as 100. Start and end
    // are not checked against each other.
    value = std::isnan(value) ? 0 : std::clamp(value, 0.0, 100.0);
    if (startPos_ == value) return;
    startPos_ = value;
    Changed();
}

void TChartAxis::SetEndPosition(double value) {
    value = std::isnan(value) ? 100 : std::clamp(value, 0.0, 100.0);
    if (endPos_ == value) return;
    endPos_ = value;
    Changed();
}

void TChartAxis::SetPositionPercent(double value) {
    // NaN is ignored and the old value stays. Unlike the start and end positions, the value is not
    // limited to 0..100.
    if (std::isnan(value) || positionPercent_ == value) return;
    positionPercent_ = value;
    Changed();
}

void TChartAxis::SetIncrement(double value) {
    // The negated comparison catches NaN as well as negative numbers. These and infinity all
    // become 0, which means an automatic step.
    if (!(value >= 0) || !std::isfinite(value)) value = 0;
    if (increment_ == value) return;
    increment_ = value;
    Changed();
}

// Reads the range and span afresh on each call, so conversions follow a changed range at once,
// while the pixels stored in the tick lists stay as CalcTicks left them.
TAxisMap TChartAxis::Map() const {
    if (IsLogarithmic()) return MakeLogAxisMap(min_, max_, iStart_, iEnd_, horizontal_, inverted_);
    return MakeAxisMap(min_, max_, iStart_, iEnd_, horizontal_, inverted_);
}

int TChartAxis::CalcPosValue(double value) const {
    return Map().ToPixel(value);
}

double TChartAxis::CalcPosPoint(int pixel) const {
    return Map().ToValue(pixel);
}

int TChartAxis::CalcSizeValue(double span) const {
    const double range = max_ - min_;
    // Also true for a NaN range, so the division below never sees a zero, negative or NaN divisor.
    if (!(range > 0)) return 0;
    if (IsLogarithmic()) {
        // Equal spans differ in length along a logarithmic scale, so the span is measured from the
        // minimum. On 1..1000 over 300 pixels, a span of 9 reaches from 1 to 10, one decade, and
        // gives 100.
        const TAxisMap m = Map();
        return std::abs(RoundPixel(m.ToPixelF(min_ + std::fabs(span)) - m.ToPixelF(min_)));
    }
    // On a linear range of 0..200 over 400 pixels, a span of 50 gives 50 * 400 / 200 = 100 pixels.
    return RoundPixel(std::fabs(span) * IAxisSize() / range);
}

void TChartAxis::SetPositions(int startPos, int endPos, int posAxis) {
    iStart_ = startPos;
    iEnd_ = endPos;
    posAxis_ = posAxis;
}

bool TChartAxis::HasSeries(bool activeOnly) const {
    if (!chart_) return false;
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (activeOnly && !s->Active()) continue;
        if ((horizontal_ ? s->GetHorizAxis() : s->GetVertAxis()) == this) return true;
    }
    return false;
}

TAxisLabelStyle TChartAxis::EffectiveLabelStyle() const {
    if (LabelStyle != talAuto) return LabelStyle;
    // Decided before the series are looked at, so a forced axis shows values even when a series on
    // it has point labels.
    if (!chart_ || visibleForce_) return talValue;
    bool any = false;
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (!s->Active() || !s->DrawsOnAxes()) continue;
        if ((horizontal_ ? s->GetHorizAxis() : s->GetVertAxis()) != this) continue;
        // One labelled series is enough, even after others without labels. A vertical axis gets
        // text labels only when LabelStyle asks for them.
        if (horizontal_ && s->HasLabels()) return talText;
        any = true;
    }
    return any ? talValue : talNone;
}

std::string TChartAxis::LabelText(double value) const {
    std::string text = FormatFloatPicture(
        AxisValuesFormat.empty() ? kDefaultAxisValuesFormat : std::string_view(AxisValuesFormat),
        value);
    if (!chart_) return text;
    // The handlers take a non-const axis, while this method is const so that measuring and drawing
    // code can share it. The handlers therefore also run for values that are only being measured.
    auto& self = const_cast<TChartAxis&>(*this);
    // A value label belongs to no single point, hence no series and index -1; the text labels in
    // CalcTicks pass the real ones.
    if (chart_->OnGetAxisLabel) chart_->OnGetAxisLabel(self, nullptr, -1, text);
    if (chart_->OnGetAxisLabelVal) chart_->OnGetAxisLabelVal(self, value, text);
    if (chart_->OnGetAxisLabelValue) chart_->OnGetAxisLabelValue(self, value, text);
    return text;
}

void TChartAxis::AdjustMinMax() {
    if (!autoMin_ && !autoMax_) return;
    if (!chart_) return;
    bool any = false;
    double lo = 0, hi = 0;
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (!s->Active() || s->Count() == 0) continue;
        if ((horizontal_ ? s->GetHorizAxis() : s->GetVertAxis()) != this) continue;
        const double a = horizontal_ ? s->MinXValue() : s->MinYValue();
        const double b = horizontal_ ? s->MaxXValue() : s->MaxYValue();
        // One non-finite bound would spoil the range of the whole axis, so such a series is left
        // out entirely.
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        // The first usable series replaces the initial zeros instead of being merged with them;
        // otherwise data in 50..80 would give 0..80.
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    // With no usable series the previous range stays in place.
    if (!any) return;
    if (lo == hi) {
        // A flat series still gets a range to stand in.
        lo -= 1;
        hi += 1;
    }
    if (autoMin_) min_ = lo;
    if (autoMax_) max_ = hi;
    if (min_ > max_) std::swap(min_, max_);
}

double TChartAxis::CalcLabelIncrement(TCanvas& canvas) {
    // The font must be set before the step search, because the extent callback measures with
    // whatever font the canvas holds.
    canvas.Font = LabelsFont;
    const int angle = NormalAngle(LabelsAngle);
    // Along a vertical axis level labels take their line height; along a horizontal one
    // their width (turned labels the other way round).
    const bool byWidth = horizontal_ != Across(angle);
    TLabelStepInput in;
    in.Minimum = min_;
    in.Maximum = max_;
    in.AxisPixels = std::abs(IAxisSize());
    in.Increment = increment_;
    in.SeparationPercent = LabelsSeparation;
    in.UtmostLabels = utmostLabels_;
    const auto extent = [&](double v) {
        const TSize e = LabelExtent(canvas, LabelText(v));
        return byWidth ? e.cx : e.cy;
    };
    return CalcLabelStep(in, extent, LabelNextStep(increment_, nextStepMul2_));
}

void TChartAxis::CalcTicks(TCanvas& canvas) {
    ticks_.clear();
    minorTicks_.clear();
    tickTexts_.clear();
    labelStep_ = 0;
    // Starts from the fixed count on each run, so an automatic count from an earlier run does not
    // linger.
    minorCount_ = MinorTickCount;
    const TAxisLabelStyle style = EffectiveLabelStyle();
    if (style == talNone) return;
    const TAxisMap map = Map();
    // Setting one end alone can leave the minimum above the maximum, so the bounds are put in
    // order here.
    const double lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (style == talText) {
        const TChartSeries* src = nullptr;
        for (int i = 0; chart_ && i < chart_->SeriesCount() && !src; ++i) {
            const TChartSeries* s = chart_->Series(i);
            if (s->Active() && s->HasLabels() &&
                (horizontal_ ? s->GetHorizAxis() : s->GetVertAxis()) == this) {
                src = s;
            }
        }
        // A source found here also implies a chart, which is why the loop below uses chart_
        // without testing it.
        if (!src) return;
        const auto& values = horizontal_ ? src->XValues : src->YValues;
        canvas.Font = LabelsFont;
        int lastPos = 0, lastHalf = 0;
        bool anyKept = false;
        for (int i = 0; i < src->Count(); ++i) {
            const double v = values[i];
            // Written as a negation so that a NaN value is skipped too.
            if (!(v >= lo && v <= hi)) continue;
            std::string text(src->XLabel(i));
            if (chart_->OnGetAxisLabel) {
                chart_->OnGetAxisLabel(*this, const_cast<TChartSeries*>(src), i, text);
            }
            const int pos = map.ToPixel(v);
            // A label that would overlap the one before is left out.
            const int half = (horizontal_ ? canvas.TextWidth(text) : canvas.TextHeight(text)) / 2;
            // Compares with the last label kept, not with the previous point. Two labels 40 pixels
            // wide have halves of 20: at 100 and 130 they are 30 apart and the second is dropped,
            // at 140 it stays.
            if (anyKept && std::abs(pos - lastPos) < lastHalf + half) {
                if (TickOnLabelsOnly) continue;
                // The point keeps its tick and grid line and loses only its text.
                text.clear();
            } else if (!text.empty()) {
                lastPos = pos;
                lastHalf = half;
                anyKept = true;
            }
            // ticks_ and tickTexts_ run in parallel: every tick pushes exactly one text, empty if
            // it has no label.
            ticks_.push_back({v, pos});
            tickTexts_.push_back(std::move(text));
        }
        return;
    }
    if (IsLogarithmic()) {
        CalcLogTicks(canvas, map);
        return;
    }
    labelStep_ = CalcLabelIncrement(canvas);
    if (gridStatic_) {
        // Anchored to the minimum, so the grid moves with it; no value labels.
        for (double v : StaticGridValues(lo, hi, labelStep_)) {
            ticks_.push_back({v, map.ToPixel(v)});
            tickTexts_.emplace_back();
        }
    } else {
        for (double v : TickValues(lo, hi, labelStep_)) {
            ticks_.push_back({v, map.ToPixel(v)});
            tickTexts_.push_back(LabelText(v));
        }
    }
    // The spacing can only be judged from two ticks or more. A negative result leaves the fixed
    // count in place, while 0 turns minor ticks off.
    if (autoMinorCount_ && !MinorTickStandard() && ticks_.size() >= 2) {
        const int n = AutoMinorTickCount(ticks_.front().Pos, ticks_.back().Pos,
                                         static_cast<int>(ticks_.size()), minMinorDistance_,
                                         roundMinorCount_);
        if (n >= 0) minorCount_ = n;
    }
    if (minorCount_ > 0 && labelStep_ > 0 && !ticks_.empty()) {
        const int count = minorCount_;
        const double sub = labelStep_ / (count + 1);
        // Begins one step before the first tick and ends one step after the last, so the partial
        // intervals at both ends are filled. With ticks 10, 20, 30, a step of 10, a count of 3 and
        // a range of 5..35, the bases are 0, 10, 20, 30 and the minor ticks start at 5 and 7.5 and
        // end at 32.5 and 35.
        const double first = ticks_.front().Value - labelStep_;
        const int intervals = static_cast<int>(ticks_.size()) + 1;
        for (int k = 0; k < intervals; ++k) {
            const double base = first + k * labelStep_;
            for (int j = 1; j <= count; ++j) {
                const double m = base + j * sub;
                if (m < lo || m > hi) continue;
                minorTicks_.push_back({m, map.ToPixel(m)});
                // Caps the list for very dense settings; the ticks gathered so far are kept.
                if (static_cast<int>(minorTicks_.size()) >= kMaxMinorTicks) return;
            }
        }
    }
}

int TChartAxis::TickRoom() const {
    // Pens that are not drawn take no room. With an axis pen 1 pixel wide, the default tick
    // lengths and no indent, the result is 2 + 4 = 6, the minor ticks lying within the same span.
    int room = AxisPen.Drawn() ? AxisPen.Width + 1 : 0;
    if (Ticks.Drawn()) room += TickLength;
    if (MinorTicks.Drawn()) room = std::max(room, MinorTickLength) + tickIndent_;
    if (tickIndent_ > 0) room += tickIndent_ + (!horizontal_ && otherSide_ ? 2 : 0);
    return room;
}

int TChartAxis::LabelRoom(TCanvas& canvas) const {
    if (LabelsSize > 0) return LabelsSize;
    canvas.Font = LabelsFont;
    const int angle = NormalAngle(LabelsAngle);
    // The opposite test to the one in CalcLabelIncrement: here the size across the axis counts,
    // which is the height of level labels on a horizontal axis and their width on a vertical one.
    const bool byWidth = horizontal_ == Across(angle);
    // When heights count, the row is at least one text line high even if all the texts are empty.
    int room = byWidth ? 0 : canvas.TextHeight("0");
    for (const std::string& t : tickTexts_) {
        if (t.empty()) continue;
        const TSize e = LabelExtent(canvas, t);
        room = std::max(room, byWidth ? e.cx : e.cy);
    }
    return room;
}

// Needs the lists from CalcTicks, since the labels are measured from their texts. A hidden axis
// returns 0 and leaves the label and title positions as they were.
int TChartAxis::CalcRoom(TCanvas& canvas) {
    labelRoom_ = 0;
    titleRoom_ = 0;
    if (!visible_) return 0;
    const int tickRoom = TickRoom();
    const bool titled = Title.Visible && !Title.Caption.empty();
    // A horizontal axis keeps a row for its indicators even with its labels hidden.
    const bool indicatorRow = horizontal_ && !titled && (ShowsGridInc() || ShowsMinorGridInc());
    int size = 0;
    // A static grid has only empty texts on a linear scale, so labels are not measured and a row
    // is kept just for the indicators.
    if (gridStatic_) {
        if (indicatorRow) {
            canvas.Font = LabelsFont;
            size = canvas.TextHeight("0");
        }
    } else if (Labels && !ticks_.empty()) {
        size = LabelRoom(canvas);
    } else if (indicatorRow) {
        canvas.Font = LabelsFont;
        size = canvas.TextHeight("0");
    }
    if (size > 0) {
        // The previous room is passed in so that small changes in label width need not shift the
        // plot on each redraw. A layout with no label row leaves the remembered room untouched.
        labelRoom_ = KeepLabelRoom(lastLabelRoom_, size, sizeLabelsDownStep_);
        lastLabelRoom_ = labelRoom_;
    }
    if (titled) {
        canvas.Font = Title.Font;
        titleRoom_ = canvas.TextHeight(Title.Caption) + kLabelGap;
    }
    // Outward from the axis line: labels, then the title beyond them.
    const int sign = horizontal_ == otherSide_ ? -1 : 1;  // left and top grow negative
    posLabels_ = posAxis_ + sign * tickRoom;
    const int labelsEnd = posLabels_ + sign * (labelRoom_ + (labelRoom_ ? kLabelGap : 0));
    // The title position is its top or left edge, so on the negative side the title's height is
    // taken off as well. For a left axis at 100 with tick room 6, label room 30 and a title 12
    // high, labels start at 94, labelsEnd is 63, the title lands at 51 and the method returns 6 +
    // 30 + 1 + 13 = 50.
    posTitle_ = sign < 0 ? labelsEnd - (titleRoom_ - kLabelGap) : labelsEnd;
    return tickRoom + labelRoom_ + (labelRoom_ ? kLabelGap : 0) + titleRoom_;
}

void TChartAxis::DrawGrids(TCanvas& canvas) const {
    if (!visible_ || !chart_) return;
    const TRect r = chart_->ChartRect();
    const auto draw = [&](const TChartPen& pen, const std::vector<TAxisTick>& list) {
        if (!pen.Drawn()) return;
        for (const TAxisTick& t : list) {
            if (horizontal_) {
                DrawChartLine(canvas, pen, t.Pos, r.Top + 1, t.Pos, r.Bottom);
            } else {
                DrawChartLine(canvas, pen, r.Left + 1, t.Pos, r.Right, t.Pos);
            }
        }
    };
    // Minor lines go first so that the major grid paints over them where they share a pixel.
    draw(MinorGrid, minorTicks_);
    draw(Grid, ticks_);
}

// Appends to lists that CalcTicks has just cleared and uses the minorCount_ it has set, so it must
// run from there. The automatic minor count is not applied on this path.
void TChartAxis::CalcLogTicks(TCanvas& canvas, const TAxisMap& map) {
    canvas.Font = LabelsFont;
    const bool byWidth = horizontal_ != Across(NormalAngle(LabelsAngle));
    const auto extent = [&](double v) {
        const TSize e = LabelExtent(canvas, LabelText(v));
        return byWidth ? e.cx : e.cy;
    };
    const TLogTicks t = LogTickValues(std::min(min_, max_), std::max(min_, max_),
                                      std::abs(IAxisSize()), extent, LabelsSeparation, minorCount_);
    // The step of the linear labels, if any; decades have none (no grid-increment indicator).
    labelStep_ = t.LinearStep;
    for (double v : t.Major) {
        ticks_.push_back({v, map.ToPixel(v)});
        tickTexts_.push_back(LabelText(v));
    }
    for (double v : t.Minor) minorTicks_.push_back({v, map.ToPixel(v)});
}

}  // namespace vx
