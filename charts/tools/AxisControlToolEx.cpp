/*
 * Holds the state of an axis tool and pushes it onto the bound chart axis, the series and three
 * parameter boxes. Range setters write the reference range or the shift, drift and scale, derive
 * the shown range from them and then update the axis; band setters do the same for the start and
 * end positions. BindAxis is where a new axis receives the stored state, so setters also work with
 * no axis bound. Draw turns that state into handle rectangles, and the after-draw event derives
 * the mouse areas. Binding an axis drops the series, so the series has to be set afterwards.
 */
#include "charts/tools/AxisControlToolEx.h"

#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartSeries.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace axisctl {

// An entry is known by its position, because AxisShortCutRefs points at the slots by index.
// Inserting in the middle moves the keys behind it to other indexes. The list has to fill
// kShortCutCount slots, since the language sets slots left out to zero.
TShortCut AxisShortCuts[kShortCutCount] = {
    scAlt | 'M',
    scAlt | 'G',
    scAlt | 'T',
    scAlt | 'F',
    scAlt | scShift | 'W',
    scAlt | scShift | 'I',
    scAlt | scShift | 'N',
    scAlt | 'L',
    scAlt | 'R',
    scAlt | scShift | 'S',
    scAlt | scShift | 'M',
    scAlt | VK_PRIOR,
    VK_UP,
    VK_DOWN,
    scShift | VK_UP,
    scShift | VK_DOWN,
    scCtrl | VK_UP,
    scCtrl | VK_DOWN,
    scCtrl | scAlt | '1',
    scCtrl | scAlt | '2',
    scCtrl | scAlt | '3',
    scCtrl | scAlt | '4',
    scCtrl | scAlt | '5',
    scCtrl | scAlt | '6',
    scAlt | VK_UP,
    scAlt | VK_DOWN,
    scAlt | 'Z',
    scAlt | scShift | VK_UP,
    scAlt | scShift | VK_DOWN,
    scAlt | scShift | 'Z',
    scAlt | VK_SUBTRACT,
    scAlt | VK_OEM_MINUS,
    scAlt | VK_DIVIDE,
    scAlt | VK_OEM_5,
    scAlt | VK_ADD,
    scAlt | VK_OEM_PLUS,
    scCtrl | scAlt | 'Z',
};

namespace {
// Shared by the tools; it points at one of the two size tables and is switched by
// UpdateAxisMarkerSize.
const THandleSize* currentSizes = HandleSizeTable(false);
}  // namespace

// Holds addresses, not values, so a tool that registered these references reads an edited
// AxisShortCuts entry without registering again. The list of R(i) has to grow together with
// kShortCutCount.
const TShortCut* const AxisShortCutRefs[kShortCutCount] = {
#define R(i) &AxisShortCuts[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12),
    R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25),
    R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35), R(36),
#undef R
};

TShortCut ZoomModifier = scAlt;
bool AxisBoxAutoPrefix = true;
bool AxisMarkerSizeBig = false;

// Switches the table only. Tools that already have bitmaps keep them at the old size until a
// colour, layout or axis change marks them stale, which is why Draw measures the bitmaps instead
// of reading this table.
void UpdateAxisMarkerSize() {
    currentSizes = HandleSizeTable(AxisMarkerSizeBig);
}

const THandleSize* HandleSizes() {
    return currentSizes;
}

}  // namespace axisctl

using namespace axisctl;

// Computes the shown range first, so AxisMinimum and AxisMaximum are valid before an axis is
// bound. The boxes are created next, because the loop below hooks up only boxes that exist.
TAxisControlToolEx::TAxisControlToolEx(QObject* owner) : TChartCustomToolEx(owner) {
    RegisterAxisCursors();
    shown_ = MapRange(minimum_, maximum_, sds_);
    SetShortCutRefs(AxisShortCutRefs, kShortCutCount);
    captionBox_ = new TAxisCaptionBox(this);
    signalBox_ = new TAxisSignalBox(this);
    markerBox_ = new TAxisMarkerBox(this);
    for (TCustomBoxToolEx* b : Boxes()) {
        // The callbacks capture this tool, so a box must not call them after the tool is gone; the
        // destructor deletes the boxes first.
        b->OnGetSnapPoint = [this](TCustomBoxToolEx* box, TSnapPoint& p) {
            GetBoxSnapPoint(box, p);
        };
        b->OnGetMoveSnapPoint = [this](TCustomBoxToolEx* box, TSnapPoint& p) {
            GetBoxMoveSnapPoint(box, p);
        };
    }
}

TAxisControlToolEx::~TAxisControlToolEx() {
    // The boxes go before the tool, so none paints with a half-gone owner.
    delete captionBox_.data();
    // The QPointer is null if the box was already deleted elsewhere, and deleting null does
    // nothing.
    delete signalBox_.data();
    delete markerBox_.data();
}

TAxisCaptionBox* TAxisControlToolEx::CaptionBox() const {
    return captionBox_;
}
TAxisSignalBox* TAxisControlToolEx::SignalBox() const {
    return signalBox_;
}
TAxisMarkerBox* TAxisControlToolEx::MarkerBox() const {
    return markerBox_;
}

// Built anew at each call from the QPointers, so a box destroyed in the meantime drops out and
// callers need no null check.
std::vector<TCustomAxisPrmBox*> TAxisControlToolEx::Boxes() const {
    std::vector<TCustomAxisPrmBox*> out;
    for (TCustomAxisPrmBox* b : {static_cast<TCustomAxisPrmBox*>(captionBox_.data()),
                                 static_cast<TCustomAxisPrmBox*>(signalBox_.data()),
                                 static_cast<TCustomAxisPrmBox*>(markerBox_.data())})
        if (b) out.push_back(b);
    return out;
}

// The caption box snaps to the start of the axis, the other two to its middle: for an axis from
// row 100 to row 300 that is row 100 against row 200. With no axis the point is only disabled and
// its coordinates stay as they were.
void TAxisControlToolEx::GetBoxSnapPoint(TCustomBoxToolEx* box, TSnapPoint& point) const {
    point.Enabled = axis_ != nullptr;
    if (!axis_) return;
    point.X = axis_->PosAxis();
    point.Y = box == captionBox_.data() ? axis_->IStartPos()
                                        : (axis_->IStartPos() + axis_->IEndPos()) / 2;
    point.Side = axis_->OtherSide() ? esRight : esLeft;
}

// The coordinates change only when the box can give a default place; otherwise the caller's values
// in point stay, even though Enabled follows the axis.
void TAxisControlToolEx::GetBoxMoveSnapPoint(TCustomBoxToolEx* box, TSnapPoint& point) const {
    point.Enabled = axis_ != nullptr;
    TPoint p;
    if (auto* b = dynamic_cast<TCustomAxisPrmBox*>(box); b && b->DefaultPos(p)) {
        point.X = p.X;
        point.Y = p.Y;
    }
}

// ---- Binding ----

void TAxisControlToolEx::SetParentChart(TChart* value) {
    // The axis belongs to the chart being left, so the pointer is dropped before anything else
    // runs. The name survives and is looked up in the new chart below.
    axis_ = nullptr;
    {
        TChartToolsEx* list = Tools();
        const bool autoRepaint = list && list->AutoRepaint;
        // Written straight to the field to hold repaints back while the boxes change charts. The
        // setter switches it on again, and only if it was on before, so a hold by the caller stays
        // in force.
        if (list) list->AutoRepaint = false;
        for (TCustomAxisPrmBox* b : Boxes()) b->SetParentChart(value);
        if (list && autoRepaint) list->SetAutoRepaint(true);
    }
    TChartCustomToolEx::SetParentChart(value);
    // Leaving a chart for none forgets the name too. To bind by name later, call SetAxisVName
    // after this; with no chart it just stores the name for the next SetParentChart.
    if (!value) {
        axisVName_.clear();
        return;
    }
    TChartAxis* a = GetAxisByName(*value, axisVName_);
    // A missing or horizontal axis leaves the tool unbound but keeps the stored name.
    if (a && !a->Horizontal()) SetAxis(a);
}

void TAxisControlToolEx::SetAxis(TChartAxis* axis) {
    if (axis == axis_) return;
    BindAxis(axis);
    // Reads axis_ and not the argument, because BindAxis turns a horizontal axis into null; the
    // name is then empty.
    axisVName_ = ParentChart() && axis_ ? GetAxisName(*ParentChart(), axis_) : std::string();
}

// With no chart the name is stored unresolved. With a chart it must name a vertical axis: asking
// for an unknown name while the current one resolves changes nothing, but if neither resolves, the
// tool is unbound and the new name is kept.
void TAxisControlToolEx::SetAxisVName(const std::string& name) {
    if (name == axisVName_) return;
    TChart* chart = ParentChart();
    if (!chart) {
        axisVName_ = name;
        return;
    }
    const auto vertical = [&](const std::string& n) -> TChartAxis* {
        TChartAxis* a = GetAxisByName(*chart, n);
        return a && !a->Horizontal() ? a : nullptr;
    };
    TChartAxis* found = vertical(name);
    std::string stored = name;
    if (!found) {
        if (TChartAxis* current = vertical(axisVName_)) {
            // An unknown name keeps the axis of the current one.
            found = current;
            stored = axisVName_;
        }
    }
    if (found != axis_) BindAxis(found);
    axisVName_ = stored;
}

// Forgets what belonged to the old axis (series, box placement, align flags) and then writes the
// tool's state onto the new one. In design mode the direction is reversed first: the tool takes
// over the axis's settings and then writes them back.
void TAxisControlToolEx::BindAxis(TChartAxis* axis) {
    if (axis && axis->Horizontal()) axis = nullptr;
    axis_ = axis;
    series_ = nullptr;
    for (TCustomAxisPrmBox* b : Boxes()) b->Placed = false;
    ClearAlignFlags();
    if (!axis) {
        Repaint();
        return;
    }
    if (DesignTime) {
        // The full band 0 to 100 is not taken over, so a tool with its own band keeps it when
        // bound to an axis that fills the plot.
        if (axis->StartPosition() != 0 || axis->EndPosition() != 100)
            band_ = {axis->StartPosition(), axis->EndPosition()};
        // The range is taken over only when both ends are fixed and in order; an automatic end
        // would leave the reference range dependent on the data.
        if (!axis->AutomaticMinimum() && !axis->AutomaticMaximum() &&
            axis->Minimum() < axis->Maximum()) {
            minimum_ = axis->Minimum();
            maximum_ = axis->Maximum();
        }
        color_ = axis->AxisPen.Color;
        layout_ = axis->OtherSide() ? alRight : alLeft;
        visibleGrid_ = axis->Grid.Visible;
        visibleLabel_ = axis->Labels;
        // The shown range must follow the range just taken over, because SetMinMax below passes
        // shown_ to the axis.
        UpdateAxisRange();
    }
    axis->TickOnLabelsOnly = false;
    axis->AxisPen.Width = 1;
    axis->LabelsSeparation = 100;
    axis->InflateChartRect = true;
    axis->SetSizeLabelsDownStep(10);
    axis->SetTickIndent(HandleSizes()[hBody].W == 6 ? 1 : 3);
    axis->SetVisible(Visible());
    axis->SetStartPosition(band_.Start);
    axis->SetEndPosition(band_.End);
    axis->SetMinMax(shown_.Min, shown_.Max);
    axis->SetOtherSide(layout_ == alRight);
    axis->Labels = visibleLabel_;
    ApplyGrid();
    // Colour and layout may have been taken over above without their setters, so the bitmaps are
    // marked stale here.
    bitmapsStale_ = true;
    ApplyColors();
    if (DesignTime) Repaint();
}

// Clearing Loading ends the leniency of SetMinMax and SetPosition towards ends that are out of
// order. The designed copies are taken at run time only.
void TAxisControlToolEx::Loaded() {
    Loading = false;
    if (!DesignTime) StoreDesignedState();
}

void TAxisControlToolEx::StoreDesignedState() {
    // Filled by position, so the order must match the fields of TDesigned; note that the maximum
    // comes before the minimum. Swapping two values of the same type would compile without
    // complaint.
    Designed = {band_.Start,
                band_.End,
                maximum_,
                minimum_,
                sds_.Shift,
                sds_.Drift,
                sds_.Scale,
                color_,
                seriesWidth_,
                layout_,
                gridTransparency_,
                visibleGrid_,
                visibleGridMinor_,
                visibleLabel_,
                visibleFrame_,
                visibleMarker_,
                VisibleZoomViewfinder,
                visibleCaptionBox_,
                visibleSignalBox_,
                visibleMarkerBox_};
}

// Each box gets the tool's visibility combined with its own flag, so hiding and showing the tool
// brings back just the boxes that were switched on. The new value is passed directly, because the
// base class is told last.
void TAxisControlToolEx::SetVisible(bool value) {
    if (axis_) axis_->SetVisible(value);
    if (series_) series_->SetActive(value);
    if (captionBox_) captionBox_->SetVisible(value && visibleCaptionBox_);
    if (signalBox_) signalBox_->SetVisible(value && visibleSignalBox_);
    if (markerBox_) markerBox_->SetVisible(value && visibleMarkerBox_);
    ClearAlignFlags();
    TChartCustomToolEx::SetVisible(value);
}

// ---- Caption and series ----

void TAxisControlToolEx::SetCaption(const std::string& value) {
    caption_ = value;
    if (series_) series_->Title = value;
    // While loading, a box that already has a caption of its own keeps it; later on the box
    // follows the tool's caption.
    if (captionBox_ && !(Loading && !captionBox_->Caption().empty()))
        captionBox_->SetCaption(value);
}

// In design mode the tool first learns title, width and colour from the series; after that its
// values are written to the series in both modes. A series that is replaced keeps what it was
// given.
void TAxisControlToolEx::SetSeries(TChartSeries* value) {
    if (value == series_) return;
    series_ = value;
    if (value) {
        if (DesignTime) {
            caption_ = value->Title;
            // Clamped to fit the 8-bit field: a pen width of 300 becomes 255, and 0 becomes 1.
            seriesWidth_ = static_cast<std::uint8_t>(std::clamp(value->Pen.Width, 1, 255));
            // A bound axis has already set the colour, and it takes precedence over that of the
            // series.
            if (!axis_) color_ = value->SeriesColor();
        }
        value->SetActive(Visible());
        value->SetColor(color_);
        value->Title = caption_;
        value->Pen.Width = seriesWidth_;
    }
    if ((Visible() && (visibleSignalBox_ || visibleMarkerBox_)) || DesignTime) Repaint();
}

// ---- Range and mapping ----

bool TAxisControlToolEx::Inverted() const {
    return axis_ && axis_->Inverted();
}

void TAxisControlToolEx::UpdateAxisRange() {
    shown_ = MapRange(minimum_, maximum_, sds_);
}

// The axis is touched only when an end differs, so repeated calls with the same range cost it
// nothing.
void TAxisControlToolEx::PushRangeToAxis() {
    if (axis_ && (axis_->Minimum() != shown_.Min || axis_->Maximum() != shown_.Max))
        axis_->SetMinMax(shown_.Min, shown_.Max);
}

void TAxisControlToolEx::SetMinMax(double aMin, double aMax) {
    // Values come from files too: what is not a finite number keeps the present range.
    if (!std::isfinite(aMin) || !std::isfinite(aMax)) return;
    if (!(aMin < aMax)) {
        // Streaming may set the ends one at a time, so an interim state out of order has to be
        // kept. From -100..100, SetMinimum(200) stores 200..100 and SetMaximum(300) then completes
        // 200..300. Outside loading the first call would be ignored, so use SetMinMax to move both
        // ends. The shown range is not updated until the ends are in order.
        if (Loading) {
            minimum_ = aMin;
            maximum_ = aMax;
        }
        return;
    }
    if (aMin == minimum_ && aMax == maximum_) return;
    minimum_ = aMin;
    maximum_ = aMax;
    UpdateAxisRange();
    PushRangeToAxis();
    Changed(apMinMax);
}

void TAxisControlToolEx::StoreSDS(const TSDS& sds) {
    sds_ = sds;
    UpdateAxisRange();
    PushRangeToAxis();
}

// Each value is checked on its own, so one that is not finite does not block the others. The
// comparison uses the clamped values: a request beyond a limit that is already reached counts as
// no change.
void TAxisControlToolEx::SetSDS(double aShift, double aDrift, double aScale) {
    // A value that is not a finite number keeps the present one.
    const TSDS v{std::isfinite(aShift) ? ClampShift(aShift) : sds_.Shift,
                 std::isfinite(aDrift) ? aDrift : sds_.Drift,
                 std::isfinite(aScale) ? ClampScale(aScale) : sds_.Scale};
    if (v.Shift == sds_.Shift && v.Drift == sds_.Drift && v.Scale == sds_.Scale) return;
    StoreSDS(v);
}

// Goes the other way from SetSDS: the wanted view is given and ViewRange finds the shift, drift
// and scale for it. If it returns false, nothing changes. Its shown range is stored as delivered
// instead of being computed again through MapRange.
void TAxisControlToolEx::SetViewRange(double aMin, double aMax, double aZero, bool repaint) {
    TSDS v;
    TAxisRange shown;
    if (!ViewRange(minimum_, maximum_, sds_.Shift, aMin, aMax, aZero, v, shown)) return;
    sds_ = v;
    shown_ = shown;
    PushRangeToAxis();
    // No repaint is requested when the chart's image is already dirty.
    if (repaint && ParentChart() && !ParentChart()->ImageDirty()) Repaint();
}

// ---- Band ----

void TAxisControlToolEx::SetPosition(double aStart, double aEnd) {
    // Only NaN is refused, since the clamp deals with infinities: plus infinity becomes 100. The
    // order is tested after clamping, so 120..150 becomes 100..100 and is rejected.
    if (std::isnan(aStart) || std::isnan(aEnd)) return;
    aStart = std::clamp(aStart, 0.0, 100.0);
    aEnd = std::clamp(aEnd, 0.0, 100.0);
    if (!(aStart < aEnd)) {
        // As in SetMinMax, an interim state is kept while loading. It goes to band_ only and not
        // to the axis.
        if (Loading) band_ = {aStart, aEnd};
        return;
    }
    if (aStart != band_.Start || aEnd != band_.End) StorePosition(aStart, aEnd);
}

// Clearing the align flags makes a band set this way count as a fresh position. AlignAxis calls
// ApplyBand directly where its flags must survive.
void TAxisControlToolEx::StorePosition(double aStart, double aEnd) {
    ClearAlignFlags();
    ApplyBand({aStart, aEnd});
}

void TAxisControlToolEx::ApplyBand(const TBand& band) {
    band_ = band;
    if (axis_) {
        axis_->SetStartPosition(band.Start);
        axis_->SetEndPosition(band.End);
    }
}

void TAxisControlToolEx::ClearAlignFlags() {
    Maximized = Minimized = StretchedCurrent = StretchedOther = false;
}

// One saved pair serves maximise, minimise and stretch, so a later action overwrites what an
// earlier one saved. HasSavedBand takes 0..0 to mean that nothing is saved.
void TAxisControlToolEx::SaveBand() {
    SavedStartPosition = band_.Start;
    SavedEndPosition = band_.End;
}

// Changes band_ only; the caller must follow with ApplyBand to reach the axis.
void TAxisControlToolEx::RestoreSavedBand() {
    if (HasSavedBand()) band_ = {SavedStartPosition, SavedEndPosition};
}

// ---- Layout and groups ----

std::vector<TAxisControlToolEx*> TAxisControlToolEx::CollectAxisTools(bool groupsOnly,
                                                                      bool positionOnly) const {
    std::vector<TAxisControlToolEx*> out;
    TChartToolsEx* list = Tools();
    if (!list) return out;
    for (int i = 0; i < list->Count(); ++i) {
        auto* t = dynamic_cast<TAxisControlToolEx*>(list->GetItem(i));
        if (!t || !t->Visible() || !t->axis_) continue;
        if (groupsOnly && !t->EnabledActionGroup) continue;
        if (positionOnly && !t->EnabledPosition) continue;
        out.push_back(t);
    }
    return out;
}

// Actions 0 and 1 toggle this tool between maximised or minimised and its saved band, 2 is left to
// OnAlignOriginal, and 3 to 6 arrange the visible, bound tools that have EnabledPosition. Larger
// numbers are ignored.
void TAxisControlToolEx::AlignAxis(std::uint8_t action) {
    switch (action) {
        case 0:
            Minimized = StretchedCurrent = StretchedOther = false;
            // The band is checked as well as the flag, so a tool flagged as maximised but no
            // longer filling the plot is maximised again. From 20..60, the first call saves that
            // band and sets 0..100, and the second returns to 20..60.
            if (!Maximized || band_ != TBand{0, 100}) {
                Maximized = true;
                SaveBand();
                band_ = {0, 100};
            } else {
                Maximized = false;
                RestoreSavedBand();
            }
            ApplyBand(band_);
            return;
        case 1:
            Maximized = StretchedCurrent = StretchedOther = false;
            // Works like action 0, with a band no wider than kMinBand counting as minimised.
            if (!Minimized || band_.End - band_.Start > kMinBand) {
                Minimized = true;
                SaveBand();
                band_ = MinimisedBand(band_);
            } else {
                Minimized = false;
                RestoreSavedBand();
            }
            ApplyBand(band_);
            return;
        case 2:
            if (OnAlignOriginal) OnAlignOriginal(this);
            return;
        default:
            break;
    }
    if (action > 6) return;
    const std::vector<TAxisControlToolEx*> l = CollectAxisTools(false, true);
    if (l.empty()) return;
    const int n = static_cast<int>(l.size());
    // Cannot be null here: CollectAxisTools returns an empty list when there is no tool list, and
    // that case has already returned.
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list->AutoRepaint;
    list->SetAutoRepaint(false);
    if (action == 3) {
        // A second stretch from the same tool undoes the first. Tools without a stretch flag, for
        // example because they were moved since, stay where they are.
        if (StretchedCurrent && HasSavedBand()) {
            for (auto* t : l)
                if ((t->StretchedCurrent || t->StretchedOther) && t->HasSavedBand())
                    t->StorePosition(t->SavedStartPosition, t->SavedEndPosition);
        } else {
            std::vector<TBand> bands;
            // Stays -1 when this tool is not among those collected, for example because its
            // EnabledPosition is off.
            int current = -1;
            for (int i = 0; i < n; ++i) {
                bands.push_back(l[static_cast<std::size_t>(i)]->band_);
                if (l[static_cast<std::size_t>(i)] == this) current = i;
            }
            const std::vector<TBand> out = StretchedBands(bands, current);
            for (int i = 0; i < n; ++i) {
                TAxisControlToolEx* t = l[static_cast<std::size_t>(i)];
                // The order matters: the old band is saved before StoreBand replaces it, and
                // StretchedOther is set after it, because StoreBand clears the align flags. The
                // same holds for StretchedCurrent after the loop.
                t->SaveBand();
                t->StoreBand(out[static_cast<std::size_t>(i)]);
                if (t != this) t->StretchedOther = true;
            }
            StretchedCurrent = true;
        }
    } else if (action == 4) {
        for (auto* t : l) t->StoreBand(CentredBand(t->band_));
    } else {
        std::vector<std::uint8_t> orders;
        for (auto* t : l) orders.push_back(t->InitOrder);
        // Entry i is the index in l of the tool that takes place i, so the places follow InitOrder
        // and not the order of the tool list.
        const std::vector<int> seq = InitOrderSequence(orders);
        for (int i = 0; i < n; ++i) {
            TAxisControlToolEx* t = l[static_cast<std::size_t>(seq[static_cast<std::size_t>(i)])];
            if (action == 5) {
                t->StoreBand(EvenBand(i, n));
            } else {
                t->StoreBand(PairBand(i, n));
                // Even places go left, odd places go right and lose their grid: with four tools,
                // places 0 and 2 are left, 1 and 3 right.
                if (i % 2 == 0) {
                    t->SetAxisLayout(alLeft);
                } else {
                    t->SetAxisLayout(alRight);
                    t->SetVisibleGrid(false);
                }
            }
        }
    }
    list->SetAutoRepaint(autoRepaint);
    Repaint();
}

void TAxisControlToolEx::ApplySDSToList(TActionGroups actions,
                                        const std::vector<TAxisControlToolEx*>* list) {
    // A null list means GroupList. This tool may be in the list and is skipped, as it is the
    // source of the values.
    const std::vector<TAxisControlToolEx*>& l = list ? *list : GroupList;
    for (auto* t : l) {
        if (t == this) continue;
        // With all three bits set (1 + 2 + 4 = 7) one call updates each axis once, with no mixed
        // state in between. A mask of 5 copies shift and scale and leaves the drift alone.
        if (actions == (agShift | agDrift | agScale)) {
            t->SetSDS(sds_.Shift, sds_.Drift, sds_.Scale);
            continue;
        }
        if (actions & agShift) t->SetShift(sds_.Shift);
        if (actions & agDrift) t->SetDrift(sds_.Drift);
        if (actions & agScale) t->SetScale(sds_.Scale);
    }
}

void TAxisControlToolEx::DoGroupEvent(TActionGroups action) {
    if (OnGroupEvent) OnGroupEvent(this, GroupList, action);
}

// ---- Look ----

void TAxisControlToolEx::RepaintIfShown() {
    if (ParentChart() && Visible()) Repaint();
}

// The minor grid shows only together with the main grid, but its own flag is kept and takes effect
// again when the main grid returns.
void TAxisControlToolEx::ApplyGrid() {
    if (!axis_) return;
    axis_->Grid.Visible = visibleGrid_;
    axis_->MinorGrid.Visible = visibleGrid_ && visibleGridMinor_;
    if (TChart* c = ParentChart()) c->Invalidate();
}

// Reports apColor itself, so SetColor does not. Listeners therefore also get apColor on binding,
// on a new grid transparency and when the chart's colour changes, even though color_ is the same.
void TAxisControlToolEx::ApplyColors() {
    if (axis_) {
        const TColor chartColor = ParentChart() ? ParentChart()->Color() : clWhite;
        axis_->AxisPen.Color = color_;
        // The grid colour is mixed with the chart's background, so it has to be computed again
        // whenever that background changes; see tceColorChanged. White stands in when there is no
        // chart.
        axis_->Grid.Color = BlendColors(color_, chartColor, gridTransparency_);
        axis_->MinorGrid.Color = axis_->Grid.Color;
        axis_->LabelsFont.Color = color_;
        axis_->Title.Font.Color = color_;
        axis_->Ticks.Color = color_;
        axis_->TicksInner.Color = color_;
        axis_->MinorTicks.Color = color_;
        if (TChart* c = ParentChart()) c->Invalidate();
    }
    if (series_) series_->SetColor(color_);
    Changed(apColor);
}

void TAxisControlToolEx::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    ApplyColors();
    // The colour is built into the handle bitmaps, so the next Draw has to build them again.
    bitmapsStale_ = true;
    RepaintIfShown();
}

void TAxisControlToolEx::SetSeriesWidth(std::uint8_t value) {
    if (value == seriesWidth_) return;
    seriesWidth_ = value;
    // Raised before the series gets the width: a handler sees the new value on the tool but still
    // the old one on the series.
    Changed(apSeriesWidth);
    if (series_) {
        series_->Pen.Width = value;
        if (TChart* c = ParentChart()) c->Invalidate();
    }
}

void TAxisControlToolEx::SetAxisLayout(TAxisVLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Changed(apLayout);
    if (axis_) axis_->SetOtherSide(value == alRight);
    // The bitmaps are built for one side of the plot, so a change of side makes them unusable.
    bitmapsStale_ = true;
    RepaintIfShown();
}

void TAxisControlToolEx::SetGridTransparency(TTransparency value) {
    if (value == gridTransparency_) return;
    gridTransparency_ = value;
    Changed(apGridTransparency);
    ApplyColors();
}

void TAxisControlToolEx::SetVisibleGrid(bool value) {
    if (value == visibleGrid_) return;
    visibleGrid_ = value;
    Changed(apGrid);
    ApplyGrid();
}

void TAxisControlToolEx::SetVisibleGridMinor(bool value) {
    if (value == visibleGridMinor_) return;
    visibleGridMinor_ = value;
    Changed(apGridMinor);
    ApplyGrid();
}

void TAxisControlToolEx::SetVisibleLabel(bool value) {
    if (value == visibleLabel_) return;
    visibleLabel_ = value;
    Changed(apLabel);
    if (axis_) {
        axis_->Labels = value;
        if (TChart* c = ParentChart()) c->Invalidate();
    }
}

void TAxisControlToolEx::SetVisibleFrame(bool value) {
    if (value == visibleFrame_) return;
    visibleFrame_ = value;
    Changed(apFrame);
    // The frame is painted by Draw and is no setting of the axis, so a repaint is what makes the
    // change visible.
    RepaintIfShown();
}

void TAxisControlToolEx::SetVisibleMarker(bool value) {
    if (value == visibleMarker_) return;
    visibleMarker_ = value;
    Changed(apMarker);
    RepaintIfShown();
}

void TAxisControlToolEx::SetVisibleCaptionBox(bool value) {
    if (value == visibleCaptionBox_) return;
    visibleCaptionBox_ = value;
    // While the tool is hidden only the flag changes; SetVisible applies it when the tool is
    // shown.
    if (captionBox_) captionBox_->SetVisible(Visible() && value);
    Changed(apCaptionBox);
}

void TAxisControlToolEx::SetVisibleSignalBox(bool value) {
    if (value == visibleSignalBox_) return;
    visibleSignalBox_ = value;
    if (signalBox_) signalBox_->SetVisible(Visible() && value);
    Changed(apSignalBox);
}

void TAxisControlToolEx::SetVisibleMarkerBox(bool value) {
    if (value == visibleMarkerBox_) return;
    visibleMarkerBox_ = value;
    if (markerBox_) markerBox_->SetVisible(Visible() && value);
    Changed(apMarkerBox);
}

// ---- Painting ----

int TAxisControlToolEx::AxisS() const {
    return axis_ ? axis_->IStartPos() : 0;
}

int TAxisControlToolEx::AxisE() const {
    return axis_ ? axis_->IEndPos() : 0;
}

// The first bitmap stands for the whole set. If building gives an empty one, the result is false,
// Draw paints nothing, and the next Draw tries again.
bool TAxisControlToolEx::EnsureBitmaps() {
    if (!bitmapsStale_ && !bitmaps_[0].Empty()) return true;
    bitmaps_ = BuildHandleBitmaps(color_, layout_ == alRight, HandleSizes());
    bitmapsStale_ = false;
    return !bitmaps_[0].Empty();
}

void TAxisControlToolEx::Draw(TChart& chart, TCanvas& canvas) {
    TChartCustomToolEx::Draw(chart, canvas);
    if (!axis_ || axis_->Horizontal() || !EnsureBitmaps()) return;
    // The sizes the bitmaps were built with.
    THandleSize z[HandleCount];
    for (int i = 0; i < HandleCount; ++i)
        z[i] = {bitmaps_[static_cast<std::size_t>(i)].Width(),
                bitmaps_[static_cast<std::size_t>(i)].Height()};
    const int p = axis_->PosAxis(), s = AxisS(), e = AxisE();
    // The rectangles are stored even when the handles are not painted below, so they stay in step
    // with the axis.
    const THandleRects r =
        HandleGeometry(z, p, s, e, sds_.Shift, sds_.Scale, layout_ == alRight, Inverted());
    TopHandle = r.Top;
    BodyHandle = r.Body;
    BottomHandle = r.Bottom;
    ZeroHandle = r.Zero;
    ScaleHandle = r.Scale;
    if (visibleFrame_) {
        const TRect plot = chart.ChartRect();
        canvas.Pen = {BlendColors(color_, chart.Color(), gridTransparency_), 1, psSolid, pmCopy};
        for (int y : {s, e}) {
            canvas.MoveTo(plot.Left, y);
            canvas.LineTo(plot.Right, y);
        }
    }
    // The frame above does not depend on this test; only the handles do. HandlesDrawn records the
    // outcome, so that tceMouseTaken knows whether there is something to remove.
    if (!(visibleMarker_ || HandlesShown)) {
        HandlesDrawn = false;
        return;
    }
    HandlesDrawn = true;
    // The three position handles appear only while positioning is allowed; zero and scale are
    // painted in any case.
    if (EnabledPosition) {
        canvas.Draw(TopHandle.Left, TopHandle.Top, bitmaps_[hTop]);
        canvas.Draw(BodyHandle.Left, BodyHandle.Top, bitmaps_[hBody]);
        canvas.Draw(BottomHandle.Left, BottomHandle.Top, bitmaps_[hBottom]);
    }
    canvas.Draw(ZeroHandle.Left, ZeroHandle.Top, bitmaps_[hZero]);
    if (GestureMode == 5) canvas.Draw(ZeroHandle.Left, ZeroRow, bitmaps_[hDriftRing]);
    canvas.Draw(ScaleHandle.Left, ScaleHandle.Top, bitmaps_[hScale]);
}

void TAxisControlToolEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    TChartCustomToolEx::ChartEvent(kind, obj);
    TChart* chart = ParentChart();
    switch (kind) {
        case tceMouseTaken:
            // Each flag is cleared before Repaint, because painting reads it. Handles are hidden
            // only when the marker switch is off; otherwise they stay visible regardless of the
            // mouse.
            if (vfShown_) {
                vfShown_ = false;
                if (VisibleZoomViewfinder) Repaint();
            }
            if (!visibleMarker_ && HandlesDrawn) {
                HandlesShown = false;
                Repaint();
            }
            return;
        case tceColorChanged:
            // Only the grid colours depend on the chart's colour, so nothing is done while both
            // grids are hidden.
            if (axis_ && Visible() && (axis_->Grid.Visible || axis_->MinorGrid.Visible))
                ApplyColors();
            return;
        case tceAfterDraw: {
            if (!chart || !axis_ || axis_->Horizontal()) return;
            // AxisArea runs from the chart's edge to the axis line, and HotArea adds the width of
            // the zero handle on the plot side. With a left axis at x 60 and a handle 12 wide,
            // that is 0..60 and 0..72; a right axis mirrors this from the other edge.
            const int p = axis_->PosAxis(), s = AxisS(), e = AxisE();
            const int w3 = HandleSizes()[hZero].W;
            if (layout_ == alLeft) {
                AxisArea = {0, s, p, e};
                HotArea = {0, s, p + w3, e};
            } else {
                AxisArea = {p, s, chart->width() - 1, e};
                HotArea = {p - w3, s, chart->width() - 1, e};
            }
            if (obj.Canvas) {
                if (GestureMode == 10 || GestureMode == 11) {
                    // The fresh picture is grabbed before the zoom rectangle and the viewfinder
                    // are painted, so the saved image contains neither. Grabbing later would bake
                    // them into it.
                    if (savedImage_) obj.Canvas->GrabImage(savedImage_->BoundsRect(), *savedImage_);
                    DrawZoomRect(lastRow_);
                }
                PaintViewfinder(*obj.Canvas);
            }
            return;
        }
        default:
            return;
    }
}

void TAxisControlToolEx::PaintViewfinder(TCanvas& canvas) {
    if (!vfShown_ || !VisibleZoomViewfinder || !ParentChart()) return;
    const TRect plot = ParentChart()->ChartRect();
    // One pixel row across the plot, blended over the picture.
    canvas.FillRectAlpha({plot.Left, vfRow_, plot.Right, vfRow_ + 1}, color_, 50);
}

// InBringToTop is set for the whole operation, including OnBringToTop, so code called from here
// can tell that a raise is under way. Repaints are held until the end, and stay held if the caller
// had already switched them off.
void TAxisControlToolEx::BringToTop() {
    InBringToTop = true;
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list ? list->AutoRepaint : false;
    if (list) list->AutoRepaint = false;
    RaiseBoxes();
    TChartCustomToolEx::BringToTop();
    if (axis_ && ParentChart()) {
        const auto& order = ParentChart()->AxesDrawOrder();
        // The axis drawn last lies over the others. The order is changed, and a repaint noted as
        // pending, only if the axis is not last already.
        if (order.empty() || order.back() != axis_) {
            ParentChart()->MoveAxisLast(axis_);
            if (list) list->RepaintPending = true;
        }
    }
    if (OnBringToTop) OnBringToTop(this);
    if (list && autoRepaint) list->SetAutoRepaint(true);
    InBringToTop = false;
}

void TAxisControlToolEx::RaiseBoxes() {
    // The box being raised ends on top, the others keep their order below it.
    TChartToolsEx* list = Tools();
    // The positions are read before any box moves, because raising one box shifts the indexes of
    // the others.
    std::vector<std::pair<int, TCustomAxisPrmBox*>> order;
    for (TCustomAxisPrmBox* b : Boxes())
        order.emplace_back(b->Raising ? -1 : list ? list->IndexOf(b) : 0, b);
    // Sorted from the highest index down, with the raised box last at -1. For boxes at 2, 5 and 7
    // with the one at 5 being raised, the calls go 7, 2, 5, so box 5 ends on top with 2 and then 7
    // below it.
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    // The qualified name calls the base version directly and bypasses any override in the
    // parameter boxes.
    for (const auto& [index, box] : order) box->TCustomBoxToolEx::BringToTop();
}

}  // namespace vx
