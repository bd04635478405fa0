/*
 * Ties a stack of titled panels, made of ordinary widgets, to the layout object that computes
 * their positions. SetPanels and SetSplitters measure the widgets and hand the boxes to layout_,
 * then Setup styles the widgets and hooks clicks and mouse events. User actions go to layout_, and
 * ApplyBounds carries its boxes back to the widgets. Panels are known by index throughout, so
 * controls_, objects_ and layout_.Panels must stay parallel. SetPanels and SetSplitters have to
 * come before Setup and UpdateHints, which walk the lists they fill.
 */
#include "app/StatPanel.h"

#include "app/MainImages.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidget>

#include "toolkit/Color.h"

namespace vx {
namespace {

// The fixed slots of a group, in order: panel, caption panel, icon, caption label, close button,
// maximize button, splitter. Extra objects follow them.
constexpr int kPanelsPerGroup = 7;
constexpr TColor kFrameColor = 6316128;
constexpr TColor kCaptionColor = 15659506;
constexpr TColor kLabelColor = 2105376;

const char* const kCaptionHint =
    "Развернуть / восстановить панель - двойной щелчок по заголовку панели";
const char* const kSplitterHint = "Для изменения высоты панели перемещайте разделитель вверх-вниз";
const char* const kColumnHint = "Для изменения ширины панелей перемещайте разделитель влево-вправо";

// The colour has red in its lowest byte, the reverse of the usual hex notation: 15659506 is
// 0xEEF1F2 and gives red 242, green 241, blue 238.
QColor ToQ(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TStatBox BoxOf(const QWidget* w) {
    if (w == nullptr) return {};
    // Visibility is asked relative to the parent, so a panel counts as visible even while the
    // window around it is not shown yet.
    return {w->x(), w->y(), w->width(), w->height(), w->isVisibleTo(w->parentWidget())};
}

void Place(QWidget* w, const TStatBox& box) {
    if (w == nullptr) return;
    // A computed size can drop below zero when space runs out; it is cut to 0 here.
    w->setGeometry(box.Left, box.Top, std::max(box.Width, 0), std::max(box.Height, 0));
    w->setVisible(box.Visible);
}

}  // namespace

// The object has no Qt parent, so owner does not delete it; whoever creates it must. The layout
// receives this object to ask for the container size and to apply results.
TStatPanel::TStatPanel(QWidget* owner, TTimerService& timers)
    : QObject(nullptr), owner_(owner), layout_(*this, timers) {}

TStatPanel::~TStatPanel() = default;

void TStatPanel::SetPanels(int extraCount, std::span<QObject* const> controls) {
    const std::size_t group = kPanelsPerGroup + static_cast<std::size_t>(std::max(extraCount, 0));
    // Whole groups only: with one extra object a group is 8, so 17 entries give two panels and the
    // last entry is ignored.
    const std::size_t count = controls.size() / group;
    controls_.assign(count, {});
    objects_.assign(count, {});
    std::vector<TStatPanelItem> items(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = [&](int k) { return controls[i * group + static_cast<std::size_t>(k)]; };
        TControls& c = controls_[i];
        // The cast gives null for an empty slot or a widget of another type. That makes every slot
        // optional, and later code tests each pointer before use.
        c.Panel = qobject_cast<QWidget*>(at(0));
        c.CaptionPanel = qobject_cast<QWidget*>(at(1));
        c.Icon = qobject_cast<QWidget*>(at(2));
        c.CaptionLabel = qobject_cast<QLabel*>(at(3));
        c.CloseButton = qobject_cast<QAbstractButton*>(at(4));
        c.MaximizeButton = qobject_cast<QAbstractButton*>(at(5));
        c.Splitter = qobject_cast<QWidget*>(at(6));
        for (std::size_t k = kPanelsPerGroup; k < group; ++k)
            objects_[i].push_back(at(static_cast<int>(k)));

        TStatPanelItem& item = items[i];
        item.Panel = BoxOf(c.Panel);
        item.CaptionHeight = c.CaptionPanel != nullptr ? c.CaptionPanel->height() : 0;
        const int captionWidth = c.CaptionPanel != nullptr ? c.CaptionPanel->width() : 0;
        item.CaptionLabelLeft = c.CaptionLabel != nullptr ? c.CaptionLabel->x() : 0;
        // Buttons are remembered by their distance from the right edge of the caption. A button at
        // 160 in a caption 200 wide has a gap of 40, so ApplyBounds puts it at 260 when the width
        // grows to 300. The widgets must therefore still have their designed geometry when
        // SetPanels runs.
        item.MaximizeButtonGap =
            c.MaximizeButton != nullptr ? captionWidth - c.MaximizeButton->x() : 0;
        item.CloseButtonGap = c.CloseButton != nullptr ? captionWidth - c.CloseButton->x() : 0;
        item.HasSplitter = c.Splitter != nullptr;
        item.Splitter = BoxOf(c.Splitter);
    }
    layout_.SetPanels(std::move(items));
}

void TStatPanel::SetSplitters(std::span<QWidget* const> splitters) {
    columnSplitters_.assign(splitters.begin(), splitters.end());
    std::vector<TStatBox> boxes;
    for (QWidget* w : splitters) boxes.push_back(BoxOf(w));
    layout_.SetSplitters(std::move(boxes));
}

void TStatPanel::Setup() {
    // Rebuilt from scratch, so widgets of an earlier set lose their role and eventFilter ignores
    // them.
    roles_.clear();
    for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
        const TControls& c = controls_[i];
        if (auto* frame = qobject_cast<QFrame*>(c.Panel)) {
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setLineWidth(1);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::WindowText, ToQ(kFrameColor));
            frame->setPalette(palette);
        }
        if (c.CaptionPanel != nullptr) {
            // The style sheet below selects by object name, which keeps the gradient and border
            // off the child widgets. A nameless caption therefore needs a name, made distinct by
            // the panel index.
            if (c.CaptionPanel->objectName().isEmpty())
                c.CaptionPanel->setObjectName(QStringLiteral("statCaption%1").arg(i));
            // A plain QWidget does not paint a style sheet background without this attribute.
            c.CaptionPanel->setAttribute(Qt::WA_StyledBackground);
            c.CaptionPanel->setStyleSheet(
                QStringLiteral("#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                               "stop:0 %2, stop:1 white); border-bottom: 1px solid %3; }")
                    .arg(c.CaptionPanel->objectName(), ToQ(kCaptionColor).name(),
                         ToQ(kFrameColor).name()));
        }
        if (c.CaptionLabel != nullptr) {
            QFont font = c.CaptionLabel->font();
            font.setBold(true);
            c.CaptionLabel->setFont(font);
            QPalette palette = c.CaptionLabel->palette();
            palette.setColor(QPalette::WindowText, ToQ(kLabelColor));
            c.CaptionLabel->setPalette(palette);
            c.CaptionLabel->setAutoFillBackground(false);
        }
        // The icon and label cover parts of the caption, so they get the same role and a double
        // click on them works too.
        for (QWidget* w : {c.CaptionPanel, c.Icon, static_cast<QWidget*>(c.CaptionLabel)}) {
            if (w == nullptr) continue;
            roles_[w] = {TRole::Caption, i};
            w->installEventFilter(this);
        }
        for (QAbstractButton* b : {c.CloseButton, c.MaximizeButton}) {
            if (b == nullptr) continue;
            if (auto* tool = qobject_cast<QToolButton*>(b)) tool->setAutoRaise(true);
            // Drops the connections of an earlier Setup; otherwise one click would run the handler
            // twice. The event filters need no such step, as Qt does not install the same filter
            // twice.
            b->disconnect(this);
        }
        if (c.CloseButton != nullptr)
            connect(c.CloseButton, &QAbstractButton::clicked, this,
                    [this, i] { layout_.CloseClick(i); });
        if (c.MaximizeButton != nullptr)
            connect(c.MaximizeButton, &QAbstractButton::clicked, this,
                    [this, i] { layout_.MaximizeClick(i); });
        if (c.Splitter != nullptr) {
            c.Splitter->setCursor(Qt::SplitVCursor);
            roles_[c.Splitter] = {TRole::Splitter, i};
            c.Splitter->installEventFilter(this);
        }
    }
    for (int k = 0; k < static_cast<int>(columnSplitters_.size()); ++k) {
        QWidget* w = columnSplitters_[k];
        if (w == nullptr) continue;
        w->setCursor(Qt::SplitHCursor);
        // Here the index counts column splitters, not panels.
        roles_[w] = {TRole::ColumnSplitter, k};
        w->installEventFilter(this);
    }
}

void TStatPanel::UpdateHints() {
    for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
        const TControls& c = controls_[i];
        UpdateButtons(i);
        for (QWidget* w : {c.CaptionPanel, c.Icon, static_cast<QWidget*>(c.CaptionLabel)})
            if (w != nullptr) w->setToolTip(QString::fromUtf8(kCaptionHint));
        if (c.Splitter != nullptr) c.Splitter->setToolTip(QString::fromUtf8(kSplitterHint));
    }
    for (QWidget* w : columnSplitters_)
        if (w != nullptr) w->setToolTip(QString::fromUtf8(kColumnHint));
}

void TStatPanel::FitTitles(int least) {
    if (owner_ == nullptr) return;
    int widest = least;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const QLabel* label = controls_[i].CaptionLabel;
        if (label == nullptr) continue;
        const TStatPanelItem& item = layout_.Panels[i];
        // Room for the left offset, the full text and the button standing furthest from the right
        // edge. With offset 24, text 110 and gaps 40 and 20 the title needs 174. The widest title
        // wins, but the result does not go below least.
        widest = std::max(widest, item.CaptionLabelLeft + label->sizeHint().width() +
                                      std::max(item.MaximizeButtonGap, item.CloseButtonGap));
    }
    owner_->setMinimumWidth(widest);
}

void TStatPanel::LoadFromIni(const IniFile& ini, std::string_view section,
                             std::string_view prefix) {
    layout_.LoadFromIni(ini, section, prefix);
}

void TStatPanel::SaveToIni(IniFile& ini, std::string_view section, std::string_view prefix,
                           bool normalize) const {
    layout_.SaveToIni(ini, section, prefix, normalize);
}

bool TStatPanel::eventFilter(QObject* watched, QEvent* event) {
    const auto found = roles_.find(watched);
    // Objects without a role pass through untouched.
    if (found == roles_.end()) return false;
    const auto [role, index] = found->second;
    const QEvent::Type type = event->type();
    if (role == TRole::Caption) {
        // Only the double click is consumed; single presses go on to the widget.
        if (type == QEvent::MouseButtonDblClick) {
            layout_.MaximizeClick(index);
            return true;
        }
        return false;
    }
    // This check also makes the cast below valid, since these three types are delivered as
    // QMouseEvent.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The position is relative to the splitter itself, not to the container, and is handed to the
    // layout that way.
    const QPoint pos = mouse->position().toPoint();
    if (role == TRole::Splitter) {
        // Only the left button starts a drag, while the release of any button ends it.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            layout_.SplitterMouseDown(index, pos.y());
        else if (type == QEvent::MouseMove)
            layout_.SplitterMouseMove(pos.y());
        else if (type == QEvent::MouseButtonRelease)
            layout_.SplitterMouseUp();
    } else {
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            layout_.ColumnSplitterMouseDown(index, pos.x());
        else if (type == QEvent::MouseMove)
            layout_.ColumnSplitterMouseMove(pos.x());
        else if (type == QEvent::MouseButtonRelease)
            layout_.ColumnSplitterMouseUp();
    }
    // The press, move and release of a splitter stop here, whether or not the layout acted on
    // them.
    return true;
}

int TStatPanel::ContainerWidth() const {
    return owner_ != nullptr ? owner_->width() : 0;
}

int TStatPanel::ContainerHeight() const {
    return owner_ != nullptr ? owner_->height() : 0;
}

void TStatPanel::ApplyBounds() {
    for (int i = 0; i < static_cast<int>(controls_.size()); ++i) {
        const TControls& c = controls_[i];
        const TStatPanelItem& item = layout_.Panels[i];
        Place(c.Panel, item.Panel);
        // Uses the same lower limit as Place, so the caption matches the real panel width.
        const int width = std::max(item.Panel.Width, 0);
        if (c.CaptionPanel != nullptr) c.CaptionPanel->setGeometry(0, 0, width, item.CaptionHeight);
        // Only the horizontal position follows the width; the designed height inside the caption
        // is kept.
        if (c.MaximizeButton != nullptr)
            c.MaximizeButton->move(width - item.MaximizeButtonGap, c.MaximizeButton->y());
        if (c.CloseButton != nullptr)
            c.CloseButton->move(width - item.CloseButtonGap, c.CloseButton->y());
        if (c.CaptionLabel != nullptr)
            c.CaptionLabel->resize(item.CaptionLabelWidth, c.CaptionLabel->height());
        if (c.Splitter != nullptr) {
            Place(c.Splitter, item.Splitter);
            // Raised last, so neighbouring panels do not cover the strip and take its mouse
            // events.
            c.Splitter->raise();
        }
    }
    for (int k = 0; k < static_cast<int>(columnSplitters_.size()); ++k) {
        TStatBox box = layout_.Splitters[k];
        Place(columnSplitters_[k], box);
    }
}

void TStatPanel::UpdateButtons(int index) {
    // An index outside the list is ignored, so a caller need not check it.
    if (index < 0 || index >= static_cast<int>(controls_.size())) return;
    const TControls& c = controls_[index];
    if (c.CloseButton != nullptr) {
        // The picture, the stored number and the hint are set together, so the button shows one
        // consistent state. The property lets the number be read back, which an icon does not
        // allow.
        const int picture = layout_.CloseImageIndex(index);
        c.CloseButton->setIcon(Picture(picture));
        c.CloseButton->setProperty("ImageIndex", picture);
        c.CloseButton->setToolTip(QString::fromUtf8(layout_.CloseHint(index)));
    }
    if (c.MaximizeButton != nullptr) {
        const int picture = layout_.MaximizeImageIndex(index);
        c.MaximizeButton->setIcon(Picture(picture));
        c.MaximizeButton->setProperty("ImageIndex", picture);
        c.MaximizeButton->setToolTip(QString::fromUtf8(layout_.MaximizeHint(index)));
    }
}

void TStatPanel::PanelResized(int index) {
    // The callback is optional; without one the notice is dropped.
    if (OnPanelResize) OnPanelResize(*this, index);
}

QIcon TStatPanel::Picture(int index) const {
    // An image source supplied by the caller replaces the application's own pictures entirely,
    // with no fallback per index.
    if (Images) return Images(index);
    return QIcon(MainImagePixmap(index));
}

}  // namespace vx
