/*
 * Turns mouse input and group rules into a few flags and paints the button from them. The mouse
 * handlers keep captured_ and over_, SetDown keeps down_, and State() folds these with the enabled
 * flag into the one state that paintEvent draws. A left release over the button ends in Click(),
 * which settles the group before it runs OnClick. Groups have no object of their own: SetDown
 * finds the members among the direct children of the same parent widget.
 */
#include "toolkit/SpeedButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "toolkit/Canvas.h"

namespace vx {

TSpeedButton::TSpeedButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    resize(23, 22);
}

void TSpeedButton::SetGlyph(const TBitmap& strip, int numGlyphs) {
    glyph_ = strip;
    // Kept at 1 or more because paintEvent divides the strip width by it.
    numGlyphs_ = std::clamp(numGlyphs, 1, 4);
    update();
}

void TSpeedButton::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    update();
}

void TSpeedButton::SetDown(bool value) {
    // A button outside any group cannot stay down, so a request for down turns into up here.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    if (!value && !allowAllUp_) {
        // A group that allows no all-up state keeps one button down.
        bool other = false;
        if (parentWidget())
            for (auto* b : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly))
                other = other || (b != this && b->groupIndex_ == groupIndex_ && b->down_);
        // With this button the only one down in its group, the request to come up is dropped and
        // down_ stays true.
        if (!other) return;
    }
    down_ = value;
    if (value && parentWidget())
        for (auto* b : parentWidget()->findChildren<TSpeedButton*>(Qt::FindDirectChildrenOnly))
            if (b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                // The flag is set directly, so each sibling needs its own update() to be redrawn.
                b->down_ = false;
                b->update();
            }
    update();
}

// The order of the tests decides: disabled hides everything else, and a press under the cursor
// shows over the group's down state until the cursor leaves or the button is released.
TButtonState TSpeedButton::State() const {
    if (!isEnabled()) return bsDisabled;
    if (captured_ && over_) return bsDown;
    if (down_) return bsExclusive;
    return bsUp;
}

void TSpeedButton::Click() {
    // Without allowAllUp_ a button that is down asks for down again, which SetDown ignores;
    // OnClick still runs. With it, down_ flips.
    if (groupIndex_ != 0) SetDown(!down_ || !allowAllUp_);
    if (OnClick) OnClick();
}

void TSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas c(painter);
    const TRect r{0, 0, width(), height()};
    const TButtonState state = State();
    const bool sunk = state == bsDown || state == bsExclusive;
    c.Brush.Style = bsSolid;
    c.Brush.Color = state == bsExclusive && !(captured_ && over_) ? clBtnHighlight : clBtnFace;
    c.FillRect(r);
    c.Pen = TPen{};
    c.Pen.Color = sunk ? clBtnShadow : clBtnHighlight;
    // One path from the bottom left draws the left and top edges, then in the second colour the
    // right and bottom ones. Swapping the two colours makes the button look sunk.
    c.MoveTo(0, r.Bottom - 1);
    c.LineTo(0, 0);
    c.LineTo(r.Right - 1, 0);
    c.Pen.Color = sunk ? clBtnHighlight : clBtnShadow;
    c.LineTo(r.Right - 1, r.Bottom - 1);
    c.LineTo(0, r.Bottom - 1);
    const int shift = sunk ? 1 : 0;
    if (!glyph_.Empty()) {
        // A strip 64 pixels wide with 4 glyphs has cells of 16; the down state takes index 3,
        // source columns 48 to 64. A state whose cell the strip lacks falls back to index 0.
        const int cell = glyph_.Width() / numGlyphs_;
        int index = 0;
        if (state == bsDisabled && numGlyphs_ > 1) index = 1;
        if (state == bsDown && numGlyphs_ > 2) index = 2;
        if (state == bsExclusive && numGlyphs_ > 3) index = 3;
        const int x = (r.Right - cell) / 2 + shift, y = (r.Bottom - glyph_.Height()) / 2 + shift;
        c.DrawTransparent({x, y, x + cell, y + glyph_.Height()}, glyph_,
                          {index * cell, 0, (index + 1) * cell, glyph_.Height()},
                          glyph_.EffectiveTransparentColor());
    }
    if (!caption_.empty()) {
        c.Font.Color = state == bsDisabled ? clGrayText : clBtnText;
        c.Brush.Style = bsClear;
        TRect text{r.Left + shift, r.Top + shift, r.Right + shift, r.Bottom + shift};
        c.DrawText(caption_, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    const TMouseButton button = MouseButtonOf(event->button());
    if (button == mbLeft) {
        captured_ = true;
        over_ = true;
        update();
    }
    if (OnMouseDown)
        OnMouseDown(button, ShiftStateOf(event->modifiers(), event->buttons(), false),
                    event->position().toPoint().x(), event->position().toPoint().y());
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    if (!captured_) return;
    const bool over = rect().contains(event->position().toPoint());
    if (over != over_) {
        over_ = over;
        update();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    const TMouseButton button = MouseButtonOf(event->button());
    // Worked out before captured_ is cleared below, since a click counts only if the press began
    // on this button.
    const bool click =
        button == mbLeft && captured_ && rect().contains(event->position().toPoint());
    if (button == mbLeft) {
        captured_ = false;
        over_ = false;
        update();
    }
    // The press is already cleared here, so an OnClick handler sees MouseCaptured() false.
    // OnMouseUp follows after the click.
    if (click && isEnabled()) Click();
    if (OnMouseUp)
        OnMouseUp(button, ShiftStateOf(event->modifiers(), event->buttons(), false),
                  event->position().toPoint().x(), event->position().toPoint().y());
}

void TSpeedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // Disabling in the middle of a press drops it, so the button does not look pressed when it
        // is enabled again.
        if (!isEnabled()) captured_ = over_ = false;
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace vx
