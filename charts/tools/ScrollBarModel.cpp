/*
 * Keeps the visible range of a chart's bottom axis consistent with the data range, the length
 * limits and the pre-trigger, and passes the result to the chart. Callers change the range fields
 * through setters that end in ApplyView, which forces the view into its limits in axis units and
 * converts it to normalised positions. ApplyNormView then derives exponent, grid step, label
 * format and title, and SetAxisRange converts the positions back, updates the chart and raises the
 * events. Scrolling and temporary ranges enter at ApplyNormView and so skip the limits. One-shot
 * flags such as ForceApply, ForceAxisEvent and ScrollBarPending carry a request from a setter to
 * the later step that consumes it.
 */
#include "charts/tools/ScrollBarModel.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

namespace {

// 10^(round(log10 length) - 3): the shortest view length that fits a range; 0 for an
// empty or reversed range, where no logarithm exists.
double ShortestLenFor(double length) {
    // Written as a negated comparison so that NaN is caught too. A length of 5000 has a logarithm
    // of about 3.7, which rounds to 4, so the result is 10^1 = 10.
    if (!(length > 0) || !std::isfinite(length)) return 0;
    return std::pow(10.0, static_cast<double>(RoundHalfEven(std::log10(length)) - 3));
}

}  // namespace

TScrollBarModel::TScrollBarModel() {
    UpdateZoomHint();
}

void TScrollBarModel::AttachChart(IScrollBarChart* chart) {
    if (chart == chart_) return;
    chart_ = chart;
    if (!chart_) return;
    // The view was left out of date by a format setter that ran without a chart, so it is derived
    // again from the normalised positions.
    if (PendingRefresh) {
        PendingRefresh = false;
        RefreshView(true);
        return;
    }
    chart_->SetAxisMinMax(ViewMin, ViewMax);
    // The title starts as "\r", which no computation has replaced yet; in that state the chart
    // keeps its own title.
    if (axisTitle_ != "\r") chart_->SetAxisTitle(axisTitle_);
    chart_->SetAxisGridStatic(gridStatic_);
    // A manual step has priority. In automatic mode a GridStep of -1 is not a real step, so the
    // axis increment is left alone.
    if (!gridIncAuto_)
        chart_->SetAxisIncrement(gridInc_);
    else if (GridStep != -1)
        chart_->SetAxisIncrement(GridStep);
    chart_->SetAxisGridIncVisible(gridIncVisible_);
    chart_->SetAxisMinorGridVisible(mGridVisible_ && chart_->AxisGridVisible());
    chart_->SetAxisMinorTickCount(mGridInc_);
    chart_->SetAxisAutomaticMinorTickCount(mGridIncAuto_);
    chart_->SetAxisMinorGridIncVisible(mGridIncVisible_);
}

// ---- Normalised positions ----

double TScrollBarModel::PosToValue(double x) const {
    // In data mode 0 is DataMin and 1 lies at least MaxLen further on: data from 0 to 400 with
    // MaxLen 1000 puts 0.5 at 500. In a live view 0 is the start of the pre-trigger, so with a
    // pre-trigger of 100 position 0 is -100.
    if (DataMode) return DataMin + x * std::max(DataMax - DataMin, MaxLen);
    return x * MaxLen - (PreTrigOn ? GetPreTrigger() : 0);
}

// Inverse of PosToValue; both must use the same length and offset, because ApplyView converts one
// way and SetAxisRange converts back.
double TScrollBarModel::ValueToPos(double v) const {
    // An empty range with no length maps everything to 0 instead of dividing by zero.
    if (DataMode) {
        const double len = std::max(DataMax - DataMin, MaxLen);
        return len != 0 ? (v - DataMin) / len : 0;
    }
    return MaxLen != 0 ? (v + (PreTrigOn ? GetPreTrigger() : 0)) / MaxLen : 0;
}

// ---- Pre-trigger ----

double TScrollBarModel::GetPreTrigMax() const {
    // The view must leave PostTrigMin free after the trigger. With ViewLen 300, PostTrigMin 50 and
    // PreTrigMax 500 the limit is 250, so it shrinks and grows with the view.
    if (PostTrigMin > 0) return std::min(ViewLen - PostTrigMin, PreTrigMax);
    return PreTrigMax;
}

// Returns the stored pre-trigger forced into its current limits without changing the field. The
// upper limit is tested last and wins when the limits cross: PreTrigMin 5 with an upper limit of 2
// gives 2.
double TScrollBarModel::GetPreTrigger() const {
    double v = PreTrigger;
    if (v < PreTrigMin) v = PreTrigMin;
    const double hi = GetPreTrigMax();
    if (v > hi) v = hi;
    return v;
}

void TScrollBarModel::SetPreTrigger(double value) {
    double v = value;
    if (v < PreTrigMin) v = PreTrigMin;
    const double hi = GetPreTrigMax();
    if (v > hi) v = hi;
    if (v == PreTrigger) return;
    PreTrigger = v;
    if (PreTrigOn) ApplyView();
    // The pre-trigger marker moved.
    if (DataMode && chart_) chart_->RepaintToolLayer(true);
}

// ---- Live mode ----

void TScrollBarModel::SetLiveParams(bool preTrig, bool reset, double preTrigMin, double preTrigMax,
                                    double postTrigMin, double minLen, double maxLen, double step) {
    // Must be worked out before LiveMinLen and LiveMaxLen are overwritten below. It marks the case
    // where the data view stays as it is and just the zoom list may depend on the new live limits.
    const bool onlyList =
        DataMode && !reset && AxisLenViewEnable && (minLen != LiveMinLen || maxLen != LiveMaxLen);
    LiveMinLen = minLen;
    LiveMaxLen = maxLen;
    Step = step;
    // A reset means leaving data mode, so in a live view it has no meaning.
    if (!DataMode) reset = false;
    // While data mode goes on, its own limits stay in force; the live limits were stored above and
    // do not touch the current view.
    if (DataMode && !reset) {
        minLen = MinLen;
        maxLen = MaxLen;
    }
    if (ForceApply || reset || preTrig != PreTrigOn || preTrigMin != PreTrigMin ||
        preTrigMax != PreTrigMax || postTrigMin != PostTrigMin || minLen != MinLen ||
        maxLen != MaxLen) {
        PreTrigMin = preTrigMin;
        PreTrigMax = preTrigMax;
        PostTrigMin = postTrigMin;
        // The length is limited before GetPreTrigger is called, because the upper pre-trigger
        // limit depends on ViewLen.
        if (ViewLen < minLen) ViewLen = minLen;
        if (ViewLen > maxLen) ViewLen = maxLen;
        // Compares with the old PreTrigOn and PreTrigger, so it has to come before both are
        // updated.
        const bool repaint = DataMode && !reset &&
                             (preTrig != PreTrigOn || (preTrig && GetPreTrigger() != PreTrigger));
        if (preTrig && !PreTrigOn) PreTrigger = GetPreTrigger();
        PreTrigOn = preTrig;
        MinLen = minLen;
        MaxLen = maxLen;
        // SetDataMode applies the view itself. Reset is true here only when data mode was on, so
        // that call does not return early.
        if (reset)
            SetDataMode(false);
        else
            ApplyView();
        if (repaint && chart_) chart_->RepaintToolLayer(true);
    } else if (onlyList) {
        UpdateZoomList();
    }
}

// On a reset InitViewLen sets ForceApply, so SetLiveParams applies the new view even if no limit
// differs. The NaN step switches rounding off.
void TScrollBarModel::SetLiveLength(bool reset, double minLen, double len) {
    if (reset) InitViewLen(len);
    SetLiveParams(false, reset, 0, 0, 0, minLen, len, kBarNaN);
}

void TScrollBarModel::InitViewLen(double len) {
    ViewMin = 0;
    ViewMax = len;
    ViewLen = len;
    ForceApply = true;
}

void TScrollBarModel::SetMaxViewLen(double len) {
    if (MaxLen == len) return;
    MaxLen = len;
    ApplyView();
}

// ---- Data mode ----

void TScrollBarModel::SetDataMode(bool value) {
    if (value == DataMode) return;
    DataMode = value;
    // The history holds views of the data being left, which have no use in a live view.
    if (!value) ZoomHistory.clear();
    // Taken before ApplyView can change the length, so the default is the length the view had on
    // entering data mode.
    if (value && AxisLenDefAuto) AxisLenDef = ViewLen;
    if (selection_) selection_->SetSelected(value);
    // The meaning of the normalised positions changes with the mode, so the axis event is raised
    // even if the axis range comes out the same.
    ForceAxisEvent = true;
    ApplyView();
    UpdateScrollBar();
}

// Takes over a new data range and its length limits and enters data mode if needed. With atEnd the
// view keeps its length and moves to the end of the data: a view of 0 to 1000 with dataMax 1500
// becomes 500 to 1500. A view that already reaches beyond the data is not pulled back.
void TScrollBarModel::SetDataRange(bool atEnd, double dataMin, double dataMax, double minLen,
                                   double maxLen) {
    double vMin = ViewMin, vMax = ViewMax;
    if (atEnd) {
        const double t = std::max(ViewMax, dataMax);
        vMin = t - ViewLen;
        vMax = t;
    }
    if (selection_) selection_->SetDataRange(dataMin, dataMax);
    // Repeated calls with the same numbers stop here unless an apply was forced.
    if (!ForceApply && DataMode && dataMin == DataMin && dataMax == DataMax && minLen == MinLen &&
        maxLen == MaxLen && vMin == ViewMin && vMax == ViewMax)
        return;
    // Thumb size and position depend on the data range, so they can change while the axis range
    // does not.
    if (dataMin != DataMin || dataMax != DataMax) ScrollBarPending = true;
    DataMin = dataMin;
    DataMax = dataMax;
    MinLen = minLen;
    MaxLen = maxLen;
    ViewMin = vMin;
    ViewMax = vMax;
    ForceAxisEvent = true;
    // Holds back OnChangeView while the data range is updated; the axis event is still raised.
    NoChangeView = true;
    if (!DataMode)
        SetDataMode(true);
    else
        ApplyView();
    NoChangeView = false;
}

void TScrollBarModel::SetDataRangeAuto(bool atEnd, bool show, double dataMin, double dataMax,
                                       double minLen) {
    const double len = dataMax - dataMin;
    if (show) {
        // SetDataRange compares against ViewMin and ViewMax, which are overwritten here first, so
        // it could not see this change without the flag.
        if (ViewMin != dataMin || ViewMax != dataMax) ForceApply = true;
        ViewMin = dataMin;
        ViewMax = dataMax;
        ViewLen = len;
    }
    // NaN keeps the current shortest length, while zero or less derives one from the range: a
    // range of 1000 gives 1.
    if (std::isnan(minLen))
        minLen = MinLen;
    else if (minLen <= 0)
        minLen = ShortestLenFor(len);
    SetDataRange(atEnd, dataMin, dataMax, minLen, len);
}

// Sets a data range that limits the view even outside data mode, through FixedRange in ApplyView.
// Unlike in SetDataRangeAuto, a NaN minLen here derives the shortest length from the range. The
// show flag doubles as the reset of SetLiveParams, so showing the range also leaves data mode.
void TScrollBarModel::SetFixedRange(bool show, double dataMin, double dataMax, double minLen) {
    if (dataMin != DataMin || dataMax != DataMax) ScrollBarPending = true;
    DataMin = dataMin;
    DataMax = dataMax;
    if (std::isnan(minLen)) minLen = ShortestLenFor(dataMax - dataMin);
    FixedRange = true;
    ForceApply = true;
    if (show) {
        ViewMin = dataMin;
        ViewMax = dataMax;
        ViewLen = dataMax - dataMin;
    }
    SetLiveParams(false, show, 0, 0, 0, minLen, dataMax - dataMin, kBarNaN);
}

// Moves the start of the data without applying the view; the new start takes effect at the next
// conversion or ApplyView.
void TScrollBarModel::SetDataStart(double value) {
    DataMin = value;
    if (selection_) selection_->SetDataRange(value, DataMax);
}

// ---- The view ----

void TScrollBarModel::SetView(double aMin, double aMax) {
    if (ViewMin == aMin && ViewMax == aMax) return;
    ViewMin = aMin;
    ViewMax = aMax;
    ApplyView();
}

// Zooms about the centre: 200 to 600 with a new length of 100 becomes 350 to 450. In a live view
// without a fixed range ApplyView then moves the start back to the trigger offset.
void TScrollBarModel::SetViewLen(double len) {
    if (ViewLen == len) return;
    const double c = (ViewMin + ViewMax) / 2;
    ViewMin = c - len / 2;
    ViewMax = c + len / 2;
    ApplyView();
}

// With check the positions go through the limits of ApplyView; without it they are taken as given.
void TScrollBarModel::SetViewPos(bool check, double start, double len) {
    if (check) {
        ViewMin = PosToValue(start);
        ViewMax = PosToValue(start + len);
        ApplyView();
    } else if (NormStart != start || NormLen != len) {
        NormStart = start;
        NormLen = len;
        ApplyNormView(start + len, start);
    }
}

void TScrollBarModel::ShowRange(double aMin, double aMax) {
    if (DataMin == DataMax) return;
    // Normalised like ValueToPos: a data range shorter than MaxLen fills only part of the
    // scroll range.
    const double len = std::max(DataMax - DataMin, MaxLen);
    ShowRangeNorm((aMax - DataMin) / len, (aMin - DataMin) / len);
}

// Shows a range temporarily. A single view is remembered, and SuspendInvalidate is matched by the
// resume in RestoreRange, so the two calls must come in pairs and not nested.
void TScrollBarModel::ShowRangeNorm(double end, double start) {
    if (!chart_) return;
    savedNormStart_ = NormStart;
    savedNormLen_ = NormLen;
    chart_->SuspendInvalidate();
    ApplyNormView(end, start);
}

void TScrollBarModel::RestoreRange() {
    if (!chart_) return;
    // The old view is put back before invalidation resumes, and one explicit repaint follows.
    NormStart = savedNormStart_;
    NormLen = savedNormLen_;
    ApplyNormView(NormStart + NormLen, NormStart);
    chart_->ResumeInvalidate();
    chart_->Invalidate();
}

void TScrollBarModel::RefreshView(bool invalidate) {
    ApplyNormView(NormStart + NormLen, NormStart);
    // ApplyNormView has already invalidated a chart it found dirty, so this covers just the case
    // where nothing changed.
    if (invalidate && !ChartDirty && chart_ && !NoChartInvalidate) chart_->Invalidate();
}

void TScrollBarModel::ChooseAxisLen(double len) {
    if (axisLenNextEnable_) AxisLenNext = len;
    // In deferred mode the view stays as it is; the texts are updated and OnChangeView tells the
    // owner that a length was chosen.
    if (DeferAxisLen) {
        UpdateZoomHint();
        UpdateZoomList();
        FireChangeView();
    } else {
        SetViewLen(len);
    }
}

void TScrollBarModel::SetAxisLenDef(double len) {
    if (BarSame(AxisLenDef, len)) return;
    AxisLenDef = len;
    UpdateZoomList();
}

// Forces ViewMin and ViewMax into the limits and hands them on as normalised positions. Callers
// set the two ends; ViewLen is recomputed from them here.
void TScrollBarModel::ApplyView() {
    ForceApply = false;
    if (DataMode || FixedRange) {
        const double len = ViewMax - ViewMin;
        // Length first, about the centre, then position. With data from 0 to 1000 and MinLen 10, a
        // view of 995 to 1003 grows to 994 to 1004 and is then shifted to 990 to 1000.
        if (len < MinLen) {
            const double d = (MinLen - len) / 2;
            ViewMin -= d;
            ViewMax += d;
        } else if (len > MaxLen) {
            const double d = (len - MaxLen) / 2;
            ViewMin += d;
            ViewMax -= d;
        }
        // The right limit lies at least MaxLen after DataMin, so a view of full length fits even
        // when there is less data.
        const double t = std::max(DataMin + MaxLen, DataMax);
        if (ViewMin < DataMin) {
            ViewMax = std::min(ViewMax + (DataMin - ViewMin), t);
            ViewMin = DataMin;
        }
        if (ViewMax > t) {
            ViewMin = std::max(ViewMin - (ViewMax - t), DataMin);
            ViewMax = t;
        }
    } else {
        // The length chosen for the next live view is used up once a live view is applied.
        AxisLenNext = kBarNaN;
        // Rounds both ends and the pre-trigger to whole steps: with a step of 10, 994 becomes 990.
        // A step of zero is excluded because it would divide by zero.
        if (!std::isnan(Step) && Step != 0) {
            ViewMin = std::nearbyint(ViewMin / Step) * Step;
            ViewMax = std::nearbyint(ViewMax / Step) * Step;
            PreTrigger = std::nearbyint(PreTrigger / Step) * Step;
        }
        const double len = ViewMax - ViewMin;
        // The length is corrected at the right end; the left end is replaced below anyway.
        if (len < MinLen)
            ViewMax += MinLen - len;
        else if (len > MaxLen)
            ViewMax -= len - MaxLen;
        // ViewLen must be current before GetPreTrigger, whose upper limit may depend on it.
        ViewLen = ViewMax - ViewMin;
        ViewMin = PreTrigOn ? -GetPreTrigger() : 0;
        ViewMax = ViewMin + ViewLen;
    }
    ViewLen = ViewMax - ViewMin;
    ApplyNormView(ValueToPos(ViewMax), ValueToPos(ViewMin));
}

void TScrollBarModel::ApplyNormView(double end, double start) {
    // Cleared here and set by the steps below, so that several changes lead to one repaint at the
    // end.
    ChartDirty = false;
    NormLen = end - start;
    NormStart = start;
    // Comes first because it may switch the axis format, which selects the label format and, with
    // the exponent, the title.
    ChooseAxisExponent(end, start);
    CalcGridStep(end, start);
    if (axisFormat_ == afDateTime)
        TimeLabelFormat = ChooseTimeFormat(end, start);
    else if (axisFormat_ == afDegree)
        DegreeLabelFormat = ChooseDegreeFormat(end, start);
    UpdateAxisTitle();
    SetAxisRange(end, start);
    if (chart_ && ChartDirty && !NoChartInvalidate) chart_->Invalidate();
}

void TScrollBarModel::SetAxisRange(double end, double start) {
    ViewMin = PosToValue(start);
    ViewMax = PosToValue(end);
    ViewLen = ViewMax - ViewMin;
    if (!NoZoomListUpdate) UpdateZoomList();
    UpdateZoomHint();
    if (chart_) {
        // Converting to normalised positions and back leaves rounding errors, so differences up to
        // a billionth of the view length do not count: 0.000001 for a view of 1000.
        const double eps = std::fabs(ViewMax - ViewMin) / 1e9;
        // A lower end that leaves or reaches zero always counts: a logarithmic axis takes
        // a range only while it is positive, however small the step from 0 to it.
        const bool changed = std::fabs(chart_->AxisMinimum() - ViewMin) > eps ||
                             std::fabs(chart_->AxisMaximum() - ViewMax) > eps ||
                             (chart_->AxisMinimum() > 0) != (ViewMin > 0);
        // Raised before the chart gets the new range, so a handler still finds the old one on the
        // axis.
        if ((changed || ForceAxisEvent) && OnSetAxisMinMaxEvent) OnSetAxisMinMaxEvent(start, end);
        if (changed) {
            // The chart's repaint brings the scroll bar up to date.
            ScrollBarPending = false;
            chart_->SetAxisMinMax(ViewMin, ViewMax);
            ChartDirty = true;
        }
    }
    // Still pending when there is no chart or its range did not change, so no chart repaint can be
    // relied on.
    if (ScrollBarPending) UpdateScrollBar();
    if (!NoChangeView) FireChangeView();
    ForceAxisEvent = false;
}

void TScrollBarModel::ChooseAxisExponent(double end, double start) {
    const double m = std::max(std::fabs(PosToValue(start)), std::fabs(PosToValue(end)));
    const int oldExp = AxisExp;
    const TAxisFormat oldFormat = axisFormat_;
    // The switch looks at the larger absolute end of the view, not its length. A value exactly at
    // the limit keeps the current format, whichever it is.
    if (axisFormat_ == afDateTime && enableJmpTime_ && m < rangeJmpTime_) {
        axisFormat_ = afNorm;
    } else if (axisFormat_ == afNorm && enableJmpTime_ && m > rangeJmpTime_) {
        axisFormat_ = afDateTime;
        AxisExp = 0;
    }
    if (axisFormat_ == afNorm) {
        AxisExp = axisExpMin_;
        // Climbs in steps of 3 until the larger end reads between 1 and 1000: 5000 is still too
        // large at exponent 0 and stops at 3, where it reads 5. Values below the smallest unit,
        // zero included, stay at axisExpMin_, and very large ones end at axisExpMax_.
        while (AxisExp < axisExpMax_) {
            const double v = m * std::pow(10.0, -AxisExp);
            if ((AxisExp == axisExpMin_ && v < 1) || (v >= 1 && v <= 1000)) break;
            AxisExp += 3;
        }
    }
    // Another exponent or format changes the labels even when the axis range stays the same.
    if (AxisExp != oldExp || axisFormat_ != oldFormat) ChartDirty = true;
}

void TScrollBarModel::UpdateAxisTitle() {
    if (!chart_) {
        axisTitle_.clear();
        return;
    }
    std::string text = axisName_;
    if (axisFormat_ == afNorm && !axisName_.empty()) {
        // Groups -4 to 4 map to entries 0 to 8 of the prefix table, so exponent 3 reads entry 5.
        // Outside that span the unit gets no prefix.
        const int group = AxisExp / 3;
        const std::string prefix =
            group >= -4 && group <= 4 ? std::string(SIPrefixTexts[group + 4]) : std::string();
        text += ", " + prefix + axisDimension_;
    }
    if (chart_->AxisTitle() != text) ChartDirty = true;
    chart_->SetAxisTitle(text);
    axisTitle_ = text;
}

// ---- Scroll bar ----

void TScrollBarModel::UpdateScrollBar() {
    ScrollBarPending = false;
    // A disabled scroll bar keeps its old numbers, so this has to run again when it is enabled.
    if (!EnabledControls.Has(ecScrollBar)) return;
    // A live view, or data shorter than the view, leaves nothing to scroll, so the thumb fills the
    // bar.
    if (!DataMode || DataMax - DataMin < ViewLen) {
        scroll_.PageSize = kBarScrollMax;
        scroll_.Position = 0;
    } else {
        // A view that starts at 0.25 and is 0.1 long gives position 250000000 and page size
        // 100000000.
        scroll_.PageSize = static_cast<int>(RoundHalfEven(NormLen * kBarScrollMax));
        scroll_.Position = static_cast<int>(RoundHalfEven(NormStart * kBarScrollMax));
    }
    scroll_.LargeChange = scroll_.PageSize;
    scroll_.SmallChange = scroll_.PageSize / 10;
    if (OnScrollBarChanged) OnScrollBarChanged();
}

// Shifts the view by a normalised distance and stops at either end with the length unchanged. From
// start 0.8 with length 0.1, a shift of 0.3 is cut to 0.1 and the view ends at 1.
void TScrollBarModel::ScrollBy(double d) {
    if (!DataMode || d == 0) return;
    if (NormStart + d < 0)
        d = -NormStart;
    else if (NormStart + NormLen + d > 1)
        d = 1 - NormStart - NormLen;
    ApplyNormView(NormStart + d + NormLen, NormStart + d);
}

int TScrollBarModel::ScrollBarScroll(int position) {
    if (DataMode && scroll_.PageSize < kBarScrollMax && NormLen <= 1) {
        const int from = scroll_.Position;
        // Stored before ScrollBy, which may reach UpdateScrollBar and replace it. The next move is
        // measured from the stored position.
        scroll_.Position = position;  // where the user left the thumb
        ScrollBy(static_cast<double>(position - from) / kBarScrollMax);
        return position;
    }
    // Nothing can be scrolled, so the old position is returned and the thumb goes back to it.
    return scroll_.Position;
}

// ---- Format and grid properties ----

void TScrollBarModel::SetAxisFormat(TAxisFormat value) {
    if (value == axisFormat_) return;
    axisFormat_ = value;
    if (!chart_) {
        // Without a chart the recalculation is put off until AttachChart.
        PendingRefresh = true;
        return;
    }
    // The caller's format must not be replaced by the automatic switch at once.
    const bool jmp = enableJmpTime_;
    enableJmpTime_ = false;
    RefreshView(true);
    enableJmpTime_ = jmp;
}

void TScrollBarModel::SetEnableJmpTime(bool value) {
    if (value == enableJmpTime_) return;
    enableJmpTime_ = value;
    if (!chart_)
        PendingRefresh = true;
    else if (axisFormat_ != afDegree)
        RefreshView(true);
}

void TScrollBarModel::SetRangeJmpTime(double value) {
    if (value == rangeJmpTime_) return;
    rangeJmpTime_ = value;
    if (!chart_)
        PendingRefresh = true;
    else if (axisFormat_ != afDegree)
        RefreshView(true);
}

void TScrollBarModel::SetAxisName(const std::string& value) {
    if (value == axisName_) return;
    axisName_ = value;
    if (chart_) UpdateAxisTitle();
}

void TScrollBarModel::SetAxisDimension(const std::string& value) {
    if (value == axisDimension_) return;
    axisDimension_ = value;
    // The unit is part of the title in normal format only, but the zoom caption and menu are
    // renewed in either case.
    if (chart_ && axisFormat_ == afNorm) UpdateAxisTitle();
    UpdateZoomCaption();
    ZoomMenuDirty = true;
}

void TScrollBarModel::SetAxisNormAutoFormat(bool value) {
    if (value == axisNormAutoFormat_) return;
    axisNormAutoFormat_ = value;
    // No stored view number depends on this, so a repaint is enough.
    if (chart_ && axisFormat_ == afNorm) chart_->Invalidate();
}

void TScrollBarModel::SetAxisDegreePeriod(double value) {
    if (value == axisDegreePeriod_) return;
    axisDegreePeriod_ = value;
    if (chart_ && axisFormat_ == afDegree) chart_->Invalidate();
}

void TScrollBarModel::SetAxisExpMin(int value) {
    if (value == axisExpMin_) return;
    // ChooseAxisExponent and the prefix lookup work in steps of 3, so the limit is cut towards
    // zero to a multiple of 3: -10 becomes -9.
    axisExpMin_ = value / 3 * 3;
    if (!chart_)
        PendingRefresh = true;
    else if (axisFormat_ == afNorm)
        RefreshView(true);
}

void TScrollBarModel::SetAxisExpMax(int value) {
    if (value == axisExpMax_) return;
    // Cut to a multiple of 3 like the lower limit: 8 becomes 6.
    axisExpMax_ = value / 3 * 3;
    if (!chart_)
        PendingRefresh = true;
    else if (axisFormat_ == afNorm)
        RefreshView(true);
}

void TScrollBarModel::SetAxisLenNextEnable(bool value) {
    if (value == axisLenNextEnable_) return;
    axisLenNextEnable_ = value;
    UpdateZoomHint();
}

void TScrollBarModel::SetEnabledGridPopupMenu(bool value) {
    if (value == enabledGridPopupMenu_) return;
    enabledGridPopupMenu_ = value;
    UpdateZoomHint();
}

void TScrollBarModel::SetGridStatic(bool value) {
    if (value == gridStatic_) return;
    gridStatic_ = value;
    if (chart_) chart_->SetAxisGridStatic(value);
}

void TScrollBarModel::ApplyAxisIncrement() {
    if (!chart_) return;
    if (gridIncAuto_) {
        // No step has been computed yet, so one is derived from the current view instead of giving
        // -1 to the axis.
        if (GridStep == -1) {
            CalcGridStep(NormStart + NormLen, NormStart);
            return;
        }
        chart_->SetAxisIncrement(GridStep);
    } else {
        chart_->SetAxisIncrement(gridInc_);
    }
}

void TScrollBarModel::SetGridInc(double value) {
    if (value == gridInc_) return;
    gridInc_ = value;
    ApplyAxisIncrement();
}

void TScrollBarModel::SetGridIncAuto(bool value) {
    if (value == gridIncAuto_) return;
    gridIncAuto_ = value;
    ApplyAxisIncrement();
}

void TScrollBarModel::SetGridIncVisible(bool value) {
    if (value == gridIncVisible_) return;
    gridIncVisible_ = value;
    if (chart_) chart_->SetAxisGridIncVisible(value);
}

void TScrollBarModel::SetMGridVisible(bool value) {
    if (value == mGridVisible_) return;
    mGridVisible_ = value;
    // The minor grid depends on the main grid: it is shown only while that is visible too.
    if (chart_) chart_->SetAxisMinorGridVisible(value && chart_->AxisGridVisible());
}

void TScrollBarModel::SetMGridInc(int value) {
    if (value == mGridInc_) return;
    mGridInc_ = value;
    if (chart_) chart_->SetAxisMinorTickCount(value);
}

void TScrollBarModel::SetMGridIncAuto(bool value) {
    if (value == mGridIncAuto_) return;
    mGridIncAuto_ = value;
    if (!chart_) return;
    chart_->SetAxisAutomaticMinorTickCount(value);
    chart_->SetAxisMinorTickCount(mGridInc_);
}

void TScrollBarModel::SetMGridIncVisible(bool value) {
    if (value == mGridIncVisible_) return;
    mGridIncVisible_ = value;
    if (chart_) chart_->SetAxisMinorGridIncVisible(value);
}

}  // namespace vx
