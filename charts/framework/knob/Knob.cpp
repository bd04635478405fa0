/*
 * Holds the state of a round knob that picks one item from a series of values, and turns mouse,
 * wheel and key input into a choice. Setters store a changed property, mark the background, ticks
 * or cursor as stale and request a repaint; with forceCalc_ on, the layers are rebuilt at once.
 * Pointer and key input meets in SelectIndex, which keeps to the enabled items and sets itemIndex_
 * and seriesValue_ together. Between BeginLoading and Loaded, values are stored without limits and
 * forced rebuilds wait. Hints are formatted late, when something asks for them.
 */
#include "charts/framework/knob/Knob.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "charts/framework/knob/KnobSeriesData.h"

namespace vx {

namespace {

// The lower bound wins where the bounds cross (a control smaller than its ring).
int Clamped(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}
double Clamped(double v, double lo, double hi) {
    return std::max(lo, std::min(v, hi));
}

// True means that the field really changed; the setters rely on it to skip needless rebuilds.
template <class T>
bool Change(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

TFont KnobFont() {
    TFont f;
    f.Name = "Arial";
    f.Size = 7;
    return f;
}

}  // namespace

TKnob::TKnob(QWidget* parent) : QWidget(parent), labelsFont_(KnobFont()), captionFont_(KnobFont()) {
    // Focus by click and by Tab is what lets the arrow keys reach the knob.
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so the paint code must cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(90, 65);
}

TKnob::~TKnob() = default;

// While loading, setters skip their limits because these depend on other properties that may not
// be set yet, such as one diameter on the other.
void TKnob::BeginLoading() {
    loading_ = true;
}

void TKnob::Loaded() {
    // Cleared before the rebuild; a forced rebuild held back during loading is made up for here.
    loading_ = false;
    if (forceCalc_) RebuildLayers();
}

int TKnob::MinSide() const {
    return std::min(width(), height());
}

// ---- Change routines ----

void TKnob::InvalidateKnob() {
    // update() merely schedules a paint, so several changes in a row can share one; forceCalc_
    // trades that for layers that are current when the setter returns.
    update();
    if (forceCalc_ && !loading_) RebuildLayers();
}

void TKnob::BackgroundChanged(bool geometry) {
    // Set but never cleared here, so a colour change after a size change doesn't lose the pending
    // geometry work.
    if (geometry) geometryChanged_ = true;
    bgStale_ = true;
    InvalidateKnob();
}

void TKnob::TicksChanged(bool regenerate) {
    ticksStale_ = true;
    if (regenerate) {
        // An automatic series has to be generated anew, while a given one just needs its labels
        // placed again. With regenerate false both flags keep what an earlier change asked for.
        seriesPending_ = automatic_;
        labelsNeedPlacing_ = !automatic_;
    }
    InvalidateKnob();
}

void TKnob::CursorChanged() {
    cursorStale_ = true;
    InvalidateKnob();
    // The tooltip is read by whoever shows hints (the status bar on Enter), without a hint
    // event reaching the knob first: it follows the chosen item at once.
    Hint();
}

void TKnob::HintsChanged() {
    // Hints that came with a given series are kept unless hintAutomatic_ asks for generated ones.
    if (automatic_ || hintAutomatic_) hintsStale_ = true;
    Hint();
}

void TKnob::LimitsChanged() {
    // New limits alter which items are enabled, not the values, so no new series is requested.
    limitsChanged_ = true;
    TicksChanged(false);
}

// ---- Disc ----

void TKnob::SetBgKnobCenterX(int value) {
    if (Change(centerX_, value)) BackgroundChanged(true);
}

void TKnob::SetBgKnobCenterY(int value) {
    if (Change(centerY_, value)) BackgroundChanged(true);
}

void TKnob::SetBgColor(TColor value) {
    if (Change(bgColor_, value)) BackgroundChanged(false);
}

void TKnob::SetBgBCStartColor(TColor value) {
    if (Change(bcStartColor_, value)) BackgroundChanged(false);
}

void TKnob::SetBgBCEndColor(TColor value) {
    if (Change(bcEndColor_, value)) BackgroundChanged(false);
}

void TKnob::SetBgTCColor(TColor value) {
    if (Change(tcColor_, value)) BackgroundChanged(false);
}

void TKnob::SetBgBCDiameter(int value) {
    // The outer diameter stays between the inner one and the shorter side. With a 90 by 65 control
    // and an inner diameter of 40, a request for 80 gives 65 and one for 30 gives 40.
    if (!loading_) value = Clamped(value, tcDiameter_, MinSide());
    if (Change(bcDiameter_, value)) BackgroundChanged(true);
}

void TKnob::SetBgTCDiameter(int value) {
    if (!loading_) value = Clamped(value, 5, bcDiameter_);
    if (Change(tcDiameter_, value)) BackgroundChanged(true);
}

void TKnob::SetShowFocusRect(bool value) {
    if (Change(showFocusRect_, value)) BackgroundChanged(false);
}

// ---- Ticks and labels ----

void TKnob::SetTicksColor(TColor value) {
    if (Change(ticksColor_, value)) TicksChanged(false);
}

void TKnob::SetTicksMinorColor(TColor value) {
    if (Change(ticksMinorColor_, value)) TicksChanged(false);
}

void TKnob::SetTicksDisableColor(TColor value) {
    if (Change(ticksDisableColor_, value)) TicksChanged(false);
}

void TKnob::SetLabelsFont(const TFont& value) {
    // The font changes the room the labels take, so they have to be placed again.
    if (Change(labelsFont_, value)) TicksChanged(true);
}

void TKnob::SetLabelsDimension(TLabelDimension value) {
    // With a series given from outside the new value is just stored; the same holds for the other
    // setters that test automatic_.
    if (Change(labelsDimension_, value) && automatic_) TicksChanged(true);
}

void TKnob::SetTicksSpace(int value) {
    if (!loading_) value = Clamped(value, 0, 10);
    if (Change(ticksSpace_, value)) TicksChanged(true);
}

void TKnob::SetTicksLength(int value) {
    if (!loading_) value = Clamped(value, 1, 10);
    if (Change(ticksLength_, value)) TicksChanged(true);
}

void TKnob::SetTicksMinorLength(int value) {
    if (!loading_) value = Clamped(value, 1, 10);
    if (Change(ticksMinorLength_, value)) TicksChanged(true);
}

void TKnob::SetTicksStartAngle(double value) {
    // Start is limited to 0..180 and end to 180..360, so outside loading the start never passes
    // the end.
    if (!loading_) value = Clamped(value, 0.0, 180.0);
    if (Change(startAngle_, value)) TicksChanged(true);
}

void TKnob::SetTicksEndAngle(double value) {
    if (!loading_) value = Clamped(value, 180.0, 360.0);
    if (Change(endAngle_, value)) TicksChanged(true);
}

// ---- Series ----

void TKnob::SetSeriesAutomatic(bool value) {
    // Switching off rebuilds nothing: the generated series stays and serves as the given one.
    if (Change(automatic_, value) && value) TicksChanged(true);
}

void TKnob::SetSeriesForceCalc(bool value) {
    // Takes effect with the next change; nothing is rebuilt here.
    forceCalc_ = value;
}

const TSeriesValues& TKnob::SeriesValues() {
    // Brings late hints up to date first, so that the caller doesn't read old texts.
    RefreshHints();
    return series_;
}

void TKnob::SetSeriesValues(const TSeriesValues& value) {
    // An automatic knob makes its own series and ignores this one, except while loading.
    if (automatic_ && !loading_) return;
    series_ = value;
    // Until the next ticks rebuild re-selects, keys and pointer must stay within the new
    // series.
    range_ = EnabledRange(series_, enableMin_, enableMax_);
    // An index past the end of a shorter series would read outside it, so the choice is dropped
    // until the reselection.
    if (itemIndex_ >= Count()) itemIndex_ = -1;
    if (hintAutomatic_) hintsStale_ = true;
    reselectPending_ = true;
    TicksChanged(true);
}

void TKnob::SetSeriesValue(double value) {
    if (value == seriesValue_) return;
    seriesValue_ = value;
    if (loading_) {
        // A loaded value counts as already reported, so OnValueChange doesn't fire for it.
        lastReported_ = value;
        return;
    }
    // With a series the value is moved to one of its items and not reported from here; without one
    // it is kept as given and reported at once.
    if (Count() > 0) {
        const int old = itemIndex_;
        Snap();
        if (itemIndex_ != old) CursorChanged();
    } else {
        ReportValue();
    }
}

// Reports in either case. Without a series SetSeriesValue may have reported already, and then the
// second call finds nothing new.
void TKnob::ChangeSeriesValue(double value) {
    SetSeriesValue(value);
    ReportValue();
}

void TKnob::SetSeriesEnableMin(double value) {
    if (Change(enableMin_, value)) LimitsChanged();
}

void TKnob::SetSeriesEnableMax(double value) {
    if (Change(enableMax_, value)) LimitsChanged();
}

void TKnob::SetSeriesValueDown(double value) {
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(value > 0)) return;
    if (Change(valueDown_, value) && automatic_) TicksChanged(true);
}

void TKnob::SetSeriesValueUp(double value) {
    if (!(value > 0)) return;
    if (Change(valueUp_, value) && automatic_) TicksChanged(true);
}

void TKnob::SetSeriesValueClip(bool value) {
    if (Change(valueClip_, value) && automatic_) TicksChanged(true);
}

void TKnob::SetSeriesStep(TSeriesStep value) {
    if (Change(seriesStep_, value) && automatic_) TicksChanged(true);
}

void TKnob::SetSeriesSign(TSeriesSign value) {
    if (!Change(seriesSign_, value)) return;
    if (automatic_) TicksChanged(true);
    // The sign is part of the hint text, so generated hints go stale even for a given series.
    if (hintAutomatic_) hintsStale_ = true;
}

void TKnob::SetSeriesDimension(const std::string& value) {
    if (!Change(dimension_, value)) return;
    if (automatic_) TicksChanged(true);
    if (hintAutomatic_ && hintMain_.empty()) hintsStale_ = true;
}

void TKnob::SetBaseExp(std::int8_t value) {
    if (Change(baseExp_, value)) TicksChanged(true);
}

// ---- Cursor and caption ----

void TKnob::SetCursorColor(TColor value) {
    if (Change(cursorColor_, value)) CursorChanged();
}

void TKnob::SetCursorPosition(int value) {
    // Lengths are limited by the control's size at the time of the call; a later resize does not
    // limit them again.
    if (!loading_) value = Clamped(value, 1, MinSide());
    if (Change(cursorPosition_, value)) CursorChanged();
}

void TKnob::SetCursorHeight(int value) {
    if (!loading_) value = Clamped(value, 1, MinSide() / 2);
    if (Change(cursorHeight_, value)) CursorChanged();
}

void TKnob::SetCursorWidth(int value) {
    if (!loading_) value = Clamped(value, 1, MinSide() / 2);
    if (Change(cursorWidth_, value)) CursorChanged();
}

void TKnob::SetCaptionFont(const TFont& value) {
    if (Change(captionFont_, value)) CursorChanged();
}

void TKnob::SetCaptionVisible(bool value) {
    if (Change(captionVisible_, value)) CursorChanged();
}

// ---- Hints ----

void TKnob::SetHintAutomatic(bool value) {
    // An automatic series gets generated hints whatever this flag says, so the change matters for
    // a given series alone.
    if (Change(hintAutomatic_, value) && !automatic_) HintsChanged();
}

void TKnob::SetHintMain(const std::string& value) {
    if (Change(hintMain_, value)) HintsChanged();
}

void TKnob::SetHintInvert(const std::string& value) {
    if (Change(hintInvert_, value)) HintsChanged();
}

TValueTextFormat TKnob::TextFormat() const {
    return {baseExp_, seriesSign_, labelsDimension_, dimension_, hintMain_, hintInvert_};
}

void TKnob::RefreshHints() {
    // Overwrites the hint of each item, and does so once per change however often hints are read.
    if (hintsStale_ && (automatic_ || hintAutomatic_)) {
        const TValueTextFormat format = TextFormat();
        for (TSeriesValue& item : series_) item.Hint = FormatValueText(format, true, item.Value);
    }
    hintsStale_ = false;
}

std::string TKnob::Hint() {
    RefreshHints();
    std::string hint;
    if (itemIndex_ >= 0 && itemIndex_ < Count())
        hint = series_[static_cast<std::size_t>(itemIndex_)].Hint;
    const QString tip = QString::fromStdString(hint);
    // Setting a tooltip makes Qt send a change event, so an equal text is not set again. With no
    // item chosen the tooltip becomes empty.
    if (toolTip() != tip) setToolTip(tip);
    return hint;
}

// ---- State ----

void TKnob::GetSeriesItem(int index, TSeriesValue& item) {
    RefreshHints();
    if (index < 0 || index >= Count()) throw std::out_of_range("knob item index out of range");
    item = series_[static_cast<std::size_t>(index)];
}

bool TKnob::WriteSeriesData(std::vector<std::uint8_t>& out) {
    // An automatic series is not written out; false tells the caller that the buffer was left
    // untouched.
    if (automatic_) return false;
    // The vx:: prefix is needed because the member of the same name hides the free function.
    out = vx::WriteSeriesData(SeriesValues());
    return true;
}

void TKnob::ReadSeriesData(std::span<const std::uint8_t> bytes) {
    std::optional<TSeriesValues> read = vx::ReadSeriesData(bytes);
    if (!read) itemIndex_ = -1;
    // Bytes that can't be read count as an empty series.
    SetSeriesValues(read.value_or(TSeriesValues{}));
}

// ---- Selection ----

void TKnob::ReportValue() {
    if (seriesValue_ == lastReported_) return;
    // Stored before the handler runs, so a handler that causes another report of the same value
    // doesn't call itself again.
    lastReported_ = seriesValue_;
    if (OnValueChange) OnValueChange(*this, seriesValue_);
}

void TKnob::Snap() {
    // Index and value change together, so that the value is that of the chosen item, or 0 when
    // there is none.
    itemIndex_ = SnapIndex(series_, range_, seriesValue_);
    seriesValue_ = itemIndex_ >= 0 ? series_[static_cast<std::size_t>(itemIndex_)].Value : 0;
}

void TKnob::Reselect() {
    reselectPending_ = false;
    if (Count() == 0) {
        itemIndex_ = -1;
        seriesValue_ = 0;
    } else if (seriesValue_ != 0) {
        // A value of 0 counts as no choice made yet; other values are matched to the new series.
        Snap();
    } else if (range_.NoneEnabled()) {
        itemIndex_ = -1;
    } else {
        // Without an earlier choice the highest enabled item is taken: HighDisabled is the first
        // disabled index above, so 8 gives item 7.
        itemIndex_ = range_.HighDisabled - 1;
        seriesValue_ = series_[static_cast<std::size_t>(itemIndex_)].Value;
    }
    if (!OnSeriesChange) return;
    const double offered = seriesValue_;
    double value = offered;
    // The handler gets the value by reference and may replace it; comparing with the offered one
    // shows whether it did.
    OnSeriesChange(*this, value);
    if (value == offered) return;
    // The handler's value: kept as it is with no series, else snapped.
    seriesValue_ = value;
    if (Count() > 0) Snap();
}

void TKnob::SelectIndex(int index, bool clearOnMinusOne) {
    if (index == itemIndex_) return;
    // With clearOnMinusOne, -1 removes the choice. Keys and wheel pass false, so their -1 is
    // limited to the lowest enabled item instead.
    if ((index == -1 && clearOnMinusOne) || Count() == 0 || range_.NoneEnabled()) {
        if (itemIndex_ == -1) return;
        seriesValue_ = 0;
        itemIndex_ = -1;
    } else {
        // With LowDisabled 1 and HighDisabled 6 the items 2 to 5 can be chosen: Home asks for 0
        // and gets 2, and End asks for the last and gets 5. An empty range has returned above, so
        // these bounds don't cross.
        const int i = Clamped(index, range_.LowDisabled + 1, range_.HighDisabled - 1);
        if (i == itemIndex_) return;
        seriesValue_ = series_[static_cast<std::size_t>(i)].Value;
        itemIndex_ = i;
    }
    CursorChanged();
}

void TKnob::TrackPoint(int x, int y) {
    if (Count() == 0 || range_.NoneEnabled()) {
        SelectIndex(-1, true);
        return;
    }
    const int dx = x - centerX_;
    const int dy = y - centerY_;
    // The centre has no direction, so the choice stays.
    if (dx == 0 && dy == 0) return;
    SelectIndex(IndexAtAngle(series_, range_, PointAngle(dx, dy)), false);
}

// ---- Input ----

bool TKnob::event(QEvent* event) {
    // Updates the text before the base class shows the tooltip.
    if (event->type() == QEvent::ToolTip) Hint();
    return QWidget::event(event);
}

void TKnob::resizeEvent(QResizeEvent* event) {
    // The background is marked stale just when its size no longer fits the widget.
    if (bg_.Empty() || bg_.Width() != width() || bg_.Height() != height()) {
        geometryChanged_ = true;
        bgStale_ = true;
    }
    QWidget::resizeEvent(event);
}

void TKnob::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const int dx = p.x() - centerX_;
        const int dy = p.y() - centerY_;
        const int r = tcDiameter_ / 2;
        // Pressing the inner disc only takes the focus.
        if (dx * dx + dy * dy > r * r) {
            dragging_ = true;
            TrackPoint(p.x(), p.y());
        }
    }
    event->accept();
}

void TKnob::mouseMoveEvent(QMouseEvent* event) {
    // Once begun, a drag may cross the inner disc; the radius is tested on the press alone.
    if (dragging_) {
        const QPoint p = event->position().toPoint();
        TrackPoint(p.x(), p.y());
    }
    event->accept();
}

void TKnob::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        TrackPoint(p.x(), p.y());
        dragging_ = false;
    }
    event->accept();
}

// Qt reports 120 units for a usual notch, so 240 moves two items up and 60 moves none.
void TKnob::wheelEvent(QWheelEvent* event) {
    // Whole notches only; the division truncates toward zero.
    SelectIndex(itemIndex_ + event->angleDelta().y() / 120, false);
    event->accept();
}

void TKnob::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_Up:
        case Qt::Key_Right:
            // From no choice (-1) this asks for item 0 and so lands on the lowest enabled one.
            SelectIndex(itemIndex_ + 1, false);
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Down:
        case Qt::Key_Left:
            SelectIndex(itemIndex_ - 1, false);
            break;
        case Qt::Key_Home:
            SelectIndex(0, false);
            break;
        case Qt::Key_End:
            SelectIndex(Count() - 1, false);
            break;
        default:
            // Returns before accept(), so that the base class decides about keys the knob doesn't
            // use, such as passing them to the parent.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TKnob::focusInEvent(QFocusEvent* event) {
    // The focus frame is drawn with the background, so that layer has to be made again.
    if (showFocusRect_) BackgroundChanged(false);
    QWidget::focusInEvent(event);
}

void TKnob::focusOutEvent(QFocusEvent* event) {
    // The release may go elsewhere once the focus is lost, so the drag ends here; otherwise later
    // moves would go on turning the knob.
    dragging_ = false;
    if (showFocusRect_) BackgroundChanged(false);
    QWidget::focusOutEvent(event);
}

void TKnob::enterEvent(QEnterEvent* event) {
    if (OnMouseEnter) OnMouseEnter(*this);
    QWidget::enterEvent(event);
}

void TKnob::leaveEvent(QEvent* event) {
    if (OnMouseLeave) OnMouseLeave(*this);
    QWidget::leaveEvent(event);
}

void TKnob::changeEvent(QEvent* event) {
    // Switching the widget on or off makes the cursor layer stale.
    if (event->type() == QEvent::EnabledChange) CursorChanged();
    QWidget::changeEvent(event);
}

}  // namespace vx
