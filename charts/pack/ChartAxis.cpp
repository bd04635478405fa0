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

int NormalAngle(int angle) {
    angle %= 360;
    if (angle < 0) angle += 360;
    // Only the four right angles are laid out; anything else is drawn level.
    return angle == 90 || angle == 180 || angle == 270 ? angle : 0;
}

bool Across(int angle) {
    return angle == 90 || angle == 270;
}

}  // namespace

TChartAxis::TChartAxis(TChart* chart, bool horizontal, bool otherSide, bool custom)
    : chart_(chart), custom_(custom), horizontal_(horizontal), otherSide_(otherSide) {
    Grid.Color = clGray;
    Grid.Style = psDot;
    MinorGrid = Grid;
    MinorGrid.Visible = false;
    Ticks.Color = clGray;
    TicksInner = Ticks;
    TicksInner.Visible = false;
    MinorTicks = Ticks;
    LabelsFont.Name = "Arial";
    LabelsFont.Color = clBlack;
    Title.Font = LabelsFont;
    Title.Angle = horizontal ? 0 : (otherSide ? 270 : 90);
}

TChartAxis::~TChartAxis() = default;

void TChartAxis::Changed() {
    if (chart_) chart_->Invalidate();
}

void TChartAxis::SetMinMax(double min, double max) {
    if (min > max) std::swap(min, max);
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
    if (std::isnan(value) || positionPercent_ == value) return;
    positionPercent_ = value;
    Changed();
}

void TChartAxis::SetIncrement(double value) {
    if (!(value >= 0) || !std::isfinite(value)) value = 0;
    if (increment_ == value) return;
    increment_ = value;
    Changed();
}

TAxisMap TChartAxis::Map() const {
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
    if (!(range > 0)) return 0;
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
    if (!chart_) return talValue;
    bool any = false;
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (!s->Active() || !s->DrawsOnAxes()) continue;
        if ((horizontal_ ? s->GetHorizAxis() : s->GetVertAxis()) != this) continue;
        if (horizontal_ && s->HasLabels()) return talText;
        any = true;
    }
    return any ? talValue : talNone;
}

std::string TChartAxis::LabelText(double value) const {
    std::string text = FormatFloatPicture(
        AxisValuesFormat.empty() ? kDefaultAxisValuesFormat : std::string_view(AxisValuesFormat),
        value);
    if (chart_ && chart_->OnGetAxisLabel) {
        chart_->OnGetAxisLabel(const_cast<TChartAxis&>(*this), nullptr, -1, text);
    }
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
        if (!std::isfinite(a) || !std::isfinite(b)) continue;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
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
    canvas.Font = LabelsFont;
    const int angle = NormalAngle(LabelsAngle);
    // Along a vertical axis level labels take their line height; along a horizontal one
    // their width (turned labels the other way round).
    const bool byWidth = horizontal_ != Across(angle);
    const int height = canvas.TextHeight("0");
    TLabelStepInput in;
    in.Minimum = min_;
    in.Maximum = max_;
    in.AxisPixels = std::abs(IAxisSize());
    in.Increment = increment_;
    in.SeparationPercent = LabelsSeparation;
    const auto extent = [&](double v) { return byWidth ? canvas.TextWidth(LabelText(v)) : height; };
    return CalcLabelStep(in, extent);
}

void TChartAxis::CalcTicks(TCanvas& canvas) {
    ticks_.clear();
    minorTicks_.clear();
    tickTexts_.clear();
    labelStep_ = 0;
    const TAxisLabelStyle style = EffectiveLabelStyle();
    if (style == talNone) return;
    const TAxisMap map = Map();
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
        if (!src) return;
        const auto& values = horizontal_ ? src->XValues : src->YValues;
        canvas.Font = LabelsFont;
        int lastPos = 0, lastHalf = 0;
        bool anyKept = false;
        for (int i = 0; i < src->Count(); ++i) {
            const double v = values[i];
            if (!(v >= lo && v <= hi)) continue;
            std::string text(src->XLabel(i));
            if (chart_->OnGetAxisLabel) {
                chart_->OnGetAxisLabel(*this, const_cast<TChartSeries*>(src), i, text);
            }
            const int pos = map.ToPixel(v);
            // A label that would overlap the one before is left out.
            const int half = (horizontal_ ? canvas.TextWidth(text) : canvas.TextHeight(text)) / 2;
            if (anyKept && std::abs(pos - lastPos) < lastHalf + half) {
                if (TickOnLabelsOnly) continue;
                text.clear();
            } else if (!text.empty()) {
                lastPos = pos;
                lastHalf = half;
                anyKept = true;
            }
            ticks_.push_back({v, pos});
            tickTexts_.push_back(std::move(text));
        }
        return;
    }
    labelStep_ = CalcLabelIncrement(canvas);
    for (double v : TickValues(lo, hi, labelStep_)) {
        ticks_.push_back({v, map.ToPixel(v)});
        tickTexts_.push_back(LabelText(v));
    }
    if (MinorTickCount > 0 && labelStep_ > 0 && !ticks_.empty()) {
        const double sub = labelStep_ / (MinorTickCount + 1);
        const double first = ticks_.front().Value - labelStep_;
        const int intervals = static_cast<int>(ticks_.size()) + 1;
        for (int k = 0; k < intervals; ++k) {
            const double base = first + k * labelStep_;
            for (int j = 1; j <= MinorTickCount; ++j) {
                const double m = base + j * sub;
                if (m < lo || m > hi) continue;
                minorTicks_.push_back({m, map.ToPixel(m)});
                if (static_cast<int>(minorTicks_.size()) >= kMaxMinorTicks) return;
            }
        }
    }
}

int TChartAxis::TickRoom() const {
    int room = AxisPen.Drawn() ? AxisPen.Width + 1 : 0;
    if (Ticks.Drawn()) room += TickLength;
    if (MinorTicks.Drawn()) room = std::max(room, MinorTickLength);
    return room;
}

int TChartAxis::LabelRoom(TCanvas& canvas) const {
    if (LabelsSize > 0) return LabelsSize;
    canvas.Font = LabelsFont;
    const int angle = NormalAngle(LabelsAngle);
    const bool byWidth = horizontal_ == Across(angle);
    if (!byWidth) return canvas.TextHeight("0");
    int w = 0;
    for (const std::string& t : tickTexts_) w = std::max(w, canvas.TextWidth(t));
    return w;
}

int TChartAxis::CalcRoom(TCanvas& canvas) {
    labelRoom_ = 0;
    titleRoom_ = 0;
    if (!visible_) return 0;
    const int tickRoom = TickRoom();
    if (Labels && !ticks_.empty()) labelRoom_ = LabelRoom(canvas);
    if (Title.Visible && !Title.Caption.empty()) {
        canvas.Font = Title.Font;
        titleRoom_ = canvas.TextHeight(Title.Caption) + kLabelGap;
    }
    // Outward from the axis line: labels, then the title beyond them.
    const int sign = horizontal_ == otherSide_ ? -1 : 1;  // left and top grow negative
    posLabels_ = posAxis_ + sign * tickRoom;
    const int labelsEnd = posLabels_ + sign * (labelRoom_ + (labelRoom_ ? kLabelGap : 0));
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
    draw(MinorGrid, minorTicks_);
    draw(Grid, ticks_);
}

void TChartAxis::DrawLabel(TCanvas& canvas, int pos, const std::string& text) const {
    const int angle = NormalAngle(LabelsAngle);
    const TSize ext = canvas.TextExtent(text);
    const int w = ext.cx, h = ext.cy;
    int x = 0, y = 0;
    canvas.TextAlign = TA_LEFT | TA_TOP;
    // Reference points of the text cell turned by the angle (see DrawRotatedText): at 90
    // degrees the cell covers x..x+h, y-w..y; at 180 x-w..x, y-h..y; at 270 x-h..x, y..y+w.
    const int pl = posLabels_;
    if (horizontal_) {
        const bool top = otherSide_;
        switch (angle) {
            case 90:
                x = pos - h / 2;
                y = top ? pl : pl + w;
                break;
            case 180:
                x = pos + w / 2;
                y = top ? pl : pl + h;
                break;
            case 270:
                x = pos + h / 2;
                y = top ? pl - w : pl;
                break;
            default:
                x = pos - w / 2;
                y = top ? pl - h : pl;
                break;
        }
    } else {
        const bool right = otherSide_;
        switch (angle) {
            case 90:
                x = right ? pl : pl - h;
                y = pos + w / 2;
                break;
            case 180:
                x = right ? pl + w : pl;
                y = pos + h / 2;
                break;
            case 270:
                x = right ? pl + h : pl;
                y = pos - w / 2;
                break;
            default:
                x = right ? pl : pl - w;
                y = pos - h / 2;
                break;
        }
    }
    canvas.TextOut(x, y, text);
}

void TChartAxis::DrawTitle(TCanvas& canvas) const {
    if (!titleRoom_) return;
    canvas.Font = Title.Font;
    canvas.Font.Orientation = NormalAngle(Title.Angle) * 10;
    canvas.TextAlign = TA_LEFT | TA_TOP;
    const TSize ext = canvas.TextExtent(Title.Caption);
    const int w = ext.cx, h = ext.cy;
    const int mid = (iStart_ + iEnd_) / 2;
    const int angle = NormalAngle(Title.Angle);
    const int p = posTitle_;  // the title strip's left or top edge
    int x = 0, y = 0;
    if (horizontal_) {
        switch (angle) {
            case 90:
                x = mid - h / 2;
                y = p + w;
                break;
            case 180:
                x = mid + w / 2;
                y = p + h;
                break;
            case 270:
                x = mid + h / 2;
                y = p;
                break;
            default:
                x = mid - w / 2;
                y = p;
                break;
        }
    } else {
        switch (angle) {
            case 90:
                x = p;
                y = mid + w / 2;
                break;
            case 180:
                x = p + w;
                y = mid + h / 2;
                break;
            case 270:
                x = p + h;
                y = mid - w / 2;
                break;
            default:
                x = p;
                y = mid - h / 2;
                break;
        }
    }
    canvas.TextOut(x, y, Title.Caption);
}

void TChartAxis::Draw(TCanvas& canvas) const {
    if (!visible_) return;
    const int sign = horizontal_ == otherSide_ ? -1 : 1;  // outward
    const int lineRoom = AxisPen.Drawn() ? AxisPen.Width : 0;
    // The line, both end pixels included.
    if (horizontal_) {
        DrawChartLine(canvas, AxisPen, iStart_, posAxis_, iEnd_ + 1, posAxis_);
    } else {
        DrawChartLine(canvas, AxisPen, posAxis_, iStart_, posAxis_, iEnd_ + 1);
    }
    const auto tick = [&](const TChartPen& pen, int pos, int from, int length) {
        if (!pen.Drawn() || length == 0) return;
        const int a = posAxis_ + from, b = a + length;
        if (horizontal_) {
            DrawChartLine(canvas, pen, pos, a, pos, b);
        } else {
            DrawChartLine(canvas, pen, a, pos, b, pos);
        }
    };
    const int outFrom = sign * lineRoom;
    for (const TAxisTick& t : minorTicks_) tick(MinorTicks, t.Pos, outFrom, sign * MinorTickLength);
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        if (TickOnLabelsOnly && tickTexts_[i].empty()) continue;
        tick(Ticks, ticks_[i].Pos, outFrom, sign * TickLength);
        tick(TicksInner, ticks_[i].Pos, -sign, -sign * TickInnerLength);
    }
    if (Labels) {
        canvas.Font = LabelsFont;
        canvas.Font.Orientation = NormalAngle(LabelsAngle) * 10;
        canvas.Brush.Style = bsClear;
        for (std::size_t i = 0; i < ticks_.size(); ++i) {
            if (!tickTexts_[i].empty()) DrawLabel(canvas, ticks_[i].Pos, tickTexts_[i]);
        }
    }
    canvas.Brush.Style = bsClear;
    DrawTitle(canvas);
    canvas.Font.Orientation = 0;
    canvas.TextAlign = TA_LEFT | TA_TOP;
}

}  // namespace vx
