/*
 * Shows a QScrollBar child but keeps range, position and steps in the control itself. A user
 * action on the child becomes a scroll code for Scroll, which computes the new position, lets
 * OnScroll change it and applies it through SetPosition. SyncWindow then writes the kept state
 * back to the child, with syncing_ set so that this is not taken for another action.
 */
#include "toolkit/ScrollBarPro.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

namespace vx {
namespace {

int CodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return scLineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return scLineDown;
        case QAbstractSlider::SliderPageStepSub:
            return scPageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return scPageDown;
        case QAbstractSlider::SliderToMinimum:
            return scTop;
        case QAbstractSlider::SliderToMaximum:
            return scBottom;
        case QAbstractSlider::SliderMove:
            return scTrack;
        default:
            // Actions without a scroll code; the caller skips them.
            return -1;
    }
}

}  // namespace

TScrollBarPro::TScrollBarPro(QWidget* parent)
    : QWidget(parent), bar_(new QScrollBar(Qt::Horizontal, this)) {
    setFocusPolicy(Qt::StrongFocus);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setLayoutDirection(Qt::LeftToRight);  // mirroring is ours
    resize(121, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    SyncWindow();
    // Qt emits this after the slider position has moved but before the value follows, so
    // sliderPosition() is the new place.
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (syncing_) return;
        const int code = CodeOf(action);
        if (code >= 0) Scroll(static_cast<TScrollCode>(code), bar_->sliderPosition());
        SyncWindow();  // the window shows what the control kept
    });
    connect(bar_, &QAbstractSlider::sliderReleased, this, [this] {
        if (syncing_) return;
        Scroll(scPosition, bar_->sliderPosition());
        Scroll(scEndScroll);
        SyncWindow();
    });
}

void TScrollBarPro::SetKind(TScrollBarKind value) {
    if (value == kind_) return;
    kind_ = value;
    bar_->setOrientation(value == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    SyncWindow();
}

void TScrollBarPro::SetPageSize(int value) {
    // Keeps max_ at or above pageSize_, the condition SetParams throws on.
    if (value == pageSize_ || value > max_) return;
    pageSize_ = value;
    SyncWindow();
}

void TScrollBarPro::SetParams(int position, int min, int max) {
    // Checked before any field changes, so a throw leaves the control as it was.
    if (max < min || max < pageSize_) throw std::logic_error("Scrollbar property out of range");
    position = std::clamp(position, min, max);
    const bool rangeChanged = min != min_ || max != max_;
    min_ = min;
    max_ = max;
    if (rangeChanged) SyncWindow();
    if (position != position_) {
        position_ = position;
        SyncWindow();
        setEnabled(true);
        // Called last, so a handler reads the new state.
        if (OnChange) OnChange();
    }
}

void TScrollBarPro::SetRightToLeft(bool value) {
    if (value == rightToLeft_) return;
    rightToLeft_ = value;
    SyncWindow();
}

void TScrollBarPro::Scroll(TScrollCode code, int trackPos) {
    // 64-bit arithmetic lets a step near the integer limit go past it and be clamped below instead
    // of overflowing.
    const long long f = Factor();
    long long p = position_;
    switch (code) {
        case scLineUp:
            p -= smallChange_ * f;
            break;
        case scLineDown:
            p += smallChange_ * f;
            break;
        case scPageUp:
            p -= largeChange_ * f;
            break;
        case scPageDown:
            p += largeChange_ * f;
            break;
        case scTop:
            p = min_;
            break;
        case scBottom:
            p = max_;
            break;
        case scPosition:
        case scTrack:
            // Undoes the mirroring of SyncWindow: with a maximum of 100, a thumb at 30 means
            // position 70.
            p = Factor() < 0 ? static_cast<long long>(max_) - trackPos : trackPos;
            break;
        default:
            break;
    }
    int pos = static_cast<int>(std::clamp<long long>(p, min_, max_));
    if (OnScroll) OnScroll(code, pos);
    // Clamps again, since OnScroll may have set pos to anything.
    SetPosition(pos);
    Scrolled();
}

void TScrollBarPro::resizeEvent(QResizeEvent*) {
    bar_->setGeometry(rect());
}

void TScrollBarPro::SyncWindow() {
    // setSliderPosition can itself trigger a SliderMove action, which would lead back into Scroll.
    syncing_ = true;
    // The window's range leaves room for the page, as the system's scroll bars do.
    const int page = std::max(pageSize_, 0);
    // For 0 to 100 with a page of 10 the top is 91, so the last page covers 91 to 100. A page of 0
    // or 1 leaves the maximum as it is.
    const int top = std::max(min_, max_ - std::max(page - 1, 0));
    bar_->setRange(min_, top);
    bar_->setPageStep(std::max(page, 1));
    bar_->setSingleStep(std::max(smallChange_, 1));
    const int thumb = Factor() < 0 ? max_ - position_ : position_;
    // A position beyond top shows the thumb at the end, while position_ keeps its value.
    bar_->setSliderPosition(std::clamp(thumb, min_, top));
    bar_->setValue(std::clamp(thumb, min_, top));
    syncing_ = false;
}

}  // namespace vx
