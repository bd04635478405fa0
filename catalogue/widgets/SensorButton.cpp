/*
 * Paints a button from a cached bitmap and turns mouse events into clicks, arrow clicks and hover
 * changes. Two flags limit the redrawing: rebuildNeeded_ renews the whole face, arrowDirty_ only
 * the arrow on top of it. Setters and events mostly just raise a flag and ask for a repaint, and
 * PrepareFace does the drawing when the face is next needed. Colours come either from the parent's
 * palette or from SetColor, depending on parentColor_.
 */
#include "catalogue/widgets/SensorButton.h"

#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

namespace {

TColor FromQColor(const QColor& c) {
    return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
}

TFont FontOf(const QWidget& w) {
    TFont f;
    const QFont& q = w.font();
    // Qt reports -1 for a font sized in pixels; the default size of TFont then stays.
    if (q.pointSize() > 0) f.Size = q.pointSize();
    f.Color = clBtnText;
    return f;
}

}  // namespace

TSensorButton::TSensorButton(QWidget* parent) : QWidget(parent) {
    resize(100, 28);
    setMouseTracking(true);
    ApplyParentColor();
}

TSensorButton::~TSensorButton() = default;

void TSensorButton::SetParentColor(bool value) {
    if (parentColor_ == value) return;
    parentColor_ = value;
    // Switching to own colours keeps the last derived ones as the starting point.
    if (parentColor_) ApplyParentColor();
}

void TSensorButton::ApplyParentColor() {
    if (!parentColor_) return;
    const QWidget* p = parentWidget();
    const QColor c = (p ? p->palette() : palette()).color(QPalette::Window);
    colors_ = DeriveColors(FromQColor(c), steps_);
    rebuildNeeded_ = true;
    update();
}

// Single colours can be set only while the parent's colour is not followed. SetStep is the
// counterpart: steps matter only for derived colours, so it works only while the parent is
// followed.
void TSensorButton::SetColor(TColor& field, TColor value) {
    if (parentColor_ || field == value) return;
    field = value;
    rebuildNeeded_ = true;
    update();
}

void TSensorButton::SetStep(TBrightness& field, TBrightness value) {
    if (!parentColor_ || field == value) return;
    field = value;
    ApplyParentColor();
}

void TSensorButton::SetFrameRound(bool value) {
    if (frameRound_ == value) return;
    frameRound_ = value;
    update();
}

void TSensorButton::SetArrowColor(TColor c) {
    if (arrowColor_ == c) return;
    arrowColor_ = c;
    // A disabled button draws its arrow in the shadow colour, so the new value cannot show yet.
    // Enabling it later rebuilds the whole face and picks the colour up.
    if (isEnabled()) {
        arrowDirty_ = true;
        update();
    }
}

void TSensorButton::SetArrowHotColor(TColor c) {
    if (arrowHotColor_ == c) return;
    arrowHotColor_ = c;
    if (isEnabled()) {
        arrowDirty_ = true;
        update();
    }
}

void TSensorButton::SetArrowEnabled(bool value) {
    if (arrowEnabled_ == value) return;
    arrowEnabled_ = value;
    if (isEnabled()) {
        arrowDirty_ = true;
        update();
    }
}

void TSensorButton::SetPicture(const TBitmap* picture) {
    // Only the pointers are compared, so a bitmap altered in place needs a call to Rebuild. The
    // bitmap must outlive its use here.
    if (picture_ == picture) return;
    picture_ = picture;
    Rebuild();
}

void TSensorButton::SetCaption(const std::string& caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Rebuild();
}

std::string TSensorButton::Hint() const {
    return toolTip().toStdString();
}

void TSensorButton::SetHint(const std::string& hint) {
    setToolTip(QString::fromStdString(hint));
}

void TSensorButton::Rebuild() {
    rebuildNeeded_ = true;
    update();
}

void TSensorButton::PrepareFace() {
    if (rebuildNeeded_) {
        rebuildNeeded_ = false;
        // A new face wipes out the arrow, so the arrow has to be drawn again as well.
        arrowDirty_ = true;
        TButtonFace face{colors_, picture_, caption_, FontOf(*this), isEnabled()};
        BuildButtonCache(cache_, width(), height(), face);
    }
    if (arrowDirty_) {
        arrowDirty_ = false;
        const bool shadow = !isEnabled() || !arrowEnabled_;
        DrawButtonArrow(cache_, shadow ? clBtnShadow : hot_ ? arrowHotColor_ : arrowColor_);
    }
}

const TBitmap& TSensorButton::Face() {
    PrepareFace();
    return cache_;
}

void TSensorButton::paintEvent(QPaintEvent*) {
    PrepareFace();
    QPainter p(this);
    const QImage& img = cache_.Image();
    if (!frameRound_ || img.width() < 2 || img.height() < 2) {
        p.drawImage(0, 0, img);
        return;
    }
    // The corner pixels are left to the parent's own paint, so the corners look round.
    const int w = img.width(), h = img.height();
    // Three strips cover all but the four corner pixels. For 100 x 28 they are row 0 from x 1 to
    // 98, rows 1 to 26 in full width, and row 27 from x 1 to 98.
    p.drawImage(QPoint(1, 0), img, QRect(1, 0, w - 2, 1));
    p.drawImage(QPoint(0, 1), img, QRect(0, 1, w, h - 2));
    p.drawImage(QPoint(1, h - 1), img, QRect(1, h - 1, w - 2, 1));
}

void TSensorButton::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ParentChange:
            ApplyParentColor();
            break;
        case QEvent::EnabledChange:
            // The enabled state is part of the face, so redrawing the arrow alone would not be
            // enough.
            rebuildNeeded_ = true;
            repaint();
            break;
        case QEvent::FontChange:
            if (!caption_.empty()) Rebuild();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

// The state is changed and painted before the hook runs, so the hook finds the button already hot.
// MouseLeaveNotify keeps the same order.
void TSensorButton::MouseEnterNotify() {
    hot_ = true;
    arrowDirty_ = true;
    repaint();
    if (OnMouseEnter) OnMouseEnter();
}

void TSensorButton::MouseLeaveNotify() {
    hot_ = false;
    arrowDirty_ = true;
    repaint();
    if (OnMouseLeave) OnMouseLeave();
}

void TSensorButton::enterEvent(QEnterEvent* event) {
    MouseEnterNotify();
    QWidget::enterEvent(event);
}

void TSensorButton::leaveEvent(QEvent* event) {
    MouseLeaveNotify();
    QWidget::leaveEvent(event);
}

void TSensorButton::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    pressed_ = event->button() == Qt::LeftButton;
    if (arrowEnabled_ && event->button() == Qt::LeftButton &&
        InArrowSquare(pos.x(), pos.y(), width(), height())) {
        // A press on the arrow acts at once and must not count as a click on release. With the
        // arrow disabled, the same square behaves like the rest of the button.
        pressed_ = false;
        if (OnClickArrow) OnClickArrow();
        DropDown();
    }
    QWidget::mousePressEvent(event);
}

void TSensorButton::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs the left button pressed outside an active arrow and released within the
    // widget; dragging off before the release cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
    if (!click) return;
    if (OnClick) OnClick();
    // The hot state may have been ended by a MouseLeaveNotify call while the pointer stayed on the
    // button, so it is restored after the click.
    if (!hot_) MouseEnterNotify();
}

void TSensorButton::resizeEvent(QResizeEvent* event) {
    // The cache has the size of the widget and must be rebuilt; Qt itself repaints after a resize.
    rebuildNeeded_ = true;
    QWidget::resizeEvent(event);
}

}  // namespace vx
