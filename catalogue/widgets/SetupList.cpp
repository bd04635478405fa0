#include "catalogue/widgets/SetupList.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>

namespace vx {

namespace {

constexpr QRgb kSelectedBack = qRgb(176, 210, 249);
constexpr QRgb kHiddenText = qRgb(128, 128, 128);
constexpr int kDragThreshold = 5;

// Words wrapped into the lines that fit width; the last line that fits the height ends
// in an ellipsis when text is left over.
QStringList WrapText(const QString& text, const QFontMetrics& fm, int width, int maxLines) {
    QStringList lines;
    if (width <= 0 || maxLines <= 0) return lines;
    QString line;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString next = line.isEmpty() ? word : line + ' ' + word;
        if (line.isEmpty() || fm.horizontalAdvance(next) <= width) {
            line = next;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty()) lines << line;
    if (lines.size() > maxLines) {
        const QString rest = lines.mid(maxLines - 1).join(' ');
        lines = lines.mid(0, maxLines - 1);
        lines << rest;
    }
    for (QString& l : lines) l = fm.elidedText(l, Qt::ElideRight, width);
    return lines;
}

class TSetupListDelegate : public QStyledItemDelegate {
public:
    explicit TSetupListDelegate(TSetupList* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = list_->currentRow() == index.row();
        DrawSetupListEntry(*painter, option.rect, list_->EntryAt(index.row()), selected,
                           list_->TextWidth(), list_->font());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {list_->viewport()->width(), list_->ItemHeight()};
    }

private:
    TSetupList* list_;
};

}  // namespace

QImage PictureToImage(const TPicture& picture) {
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint32_t c = picture.Pixel(x, y);  // 0x00BBGGRR
            image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    return image;
}

TPicture ImageToPicture(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TPicture picture(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            picture.SetPixel(x, y,
                             static_cast<std::uint32_t>(qRed(c)) |
                                 static_cast<std::uint32_t>(qGreen(c)) << 8 |
                                 static_cast<std::uint32_t>(qBlue(c)) << 16);
        }
    }
    return picture;
}

void DrawSetupPicture(QPainter& painter, const QRect& box, const TPicture& picture) {
    if (picture.Empty()) return;
    QImage image = PictureToImage(picture).convertToFormat(QImage::Format_ARGB32);
    const QRgb see = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == see) line[x] = 0;
    }
    const QPoint at(box.left() + (box.width() - image.width()) / 2,
                    box.top() + (box.height() - image.height()) / 2);
    painter.save();
    painter.setClipRect(box);
    painter.drawImage(at, image);
    painter.restore();
}

void DrawSetupListEntry(QPainter& painter, const QRect& rect, const TSetupListEntry& entry,
                        bool selected, int textWidth, const QFont& font) {
    if (rect.isEmpty()) return;
    QImage off(rect.size(), QImage::Format_RGB32);
    off.fill(selected ? kSelectedBack : QApplication::palette().color(QPalette::Base).rgb());
    const int h = rect.height();
    {
        QPainter p(&off);
        if (entry.Picture)
            DrawSetupPicture(p, QRect(QPoint(2, 2), QPoint(h - 3, h - 3)), *entry.Picture);
        p.setFont(font);
        p.setPen(entry.Visible ? QApplication::palette().color(QPalette::WindowText)
                               : QColor(kHiddenText));
        const QRect textRect(QPoint(h, 2), QPoint(textWidth - 1, h - 3));
        const QFontMetrics fm(font);
        const int maxLines = std::max(1, textRect.height() / std::max(1, fm.height()));
        const QStringList lines =
            WrapText(QString::fromStdString(entry.Caption), fm, textRect.width(), maxLines);
        const int total = static_cast<int>(lines.size()) * fm.height();
        int y = textRect.top() + (textRect.height() - total) / 2;
        for (const QString& line : lines) {
            p.drawText(QRect(textRect.left(), y, textRect.width(), fm.height()),
                       Qt::AlignHCenter | Qt::AlignVCenter, line);
            y += fm.height();
        }
    }
    painter.drawImage(rect.topLeft(), off);
}

// ---- TSetupList ----

TSetupList::TSetupList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TSetupListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TSetupList::SetEntrySource(std::function<TSetupListEntry(int)> source) {
    source_ = std::move(source);
}

void TSetupList::SetItemHeight(int height) {
    itemHeight_ = std::max(8, height);
    doItemsLayout();
}

TSetupListEntry TSetupList::EntryAt(int row) const {
    return source_ ? source_(row) : TSetupListEntry{};
}

void TSetupList::Fill(int count, int row) {
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < count; ++i) addItem(QString());
    SetSelectedRow(row);
}

void TSetupList::SetSelectedRow(int row) {
    const QSignalBlocker block(this);
    setCurrentRow(row >= 0 && row < count() ? row : -1);
    if (row >= 0 && row < count()) scrollToItem(item(row));
    viewport()->update();
}

void TSetupList::SetFeedback(const QRect& rect) {
    if (rect == feedback_) return;
    feedback_ = rect;
    viewport()->update();
}

void TSetupList::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QListWidget::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    emit EntryClicked(indexAt(e->position().toPoint()).row());
    if (drag_) drag_->Press(this, e->globalPosition().toPoint());
}

void TSetupList::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ && (e->buttons() & Qt::LeftButton)) drag_->Move(e->globalPosition().toPoint());
}

void TSetupList::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_ && e->button() == Qt::LeftButton) drag_->Release(e->globalPosition().toPoint());
}

void TSetupList::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
}

void TSetupList::keyPressEvent(QKeyEvent* e) {
    int row = currentRow();
    switch (e->key()) {
        case Qt::Key_Up:
            row = std::max(0, row - 1);
            break;
        case Qt::Key_Down:
            row = std::min(count() - 1, row + 1);
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = count() - 1;
            break;
        default:
            QListWidget::keyPressEvent(e);
            return;
    }
    if (count() > 0 && row != currentRow()) emit EntryClicked(row);
}

void TSetupList::paintEvent(QPaintEvent* e) {
    QListWidget::paintEvent(e);
    if (feedback_.isEmpty()) return;
    // The focus rectangle inverts what lies under it, as a dotted frame.
    QPainter p(viewport());
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    p.setPen(pen);
    p.drawRect(feedback_.adjusted(0, 0, -1, -1));
}

// ---- TSetupDrag ----

void TSetupDrag::AddList(TSetupList* list) {
    lists_.push_back(list);
    list->SetDrag(this);
}

void TSetupDrag::Press(TSetupList* list, const QPoint& globalPos) {
    Cancel();
    source_ = list;
    start_ = globalPos;
}

void TSetupDrag::Cancel() {
    if (shownIn_) shownIn_->SetFeedback({});
    shownIn_ = nullptr;
    if (source_) source_->unsetCursor();
    source_ = nullptr;
    dragging_ = false;
}

std::pair<TSetupList*, int> TSetupDrag::Target(const QPoint& globalPos) const {
    for (TSetupList* list : lists_) {
        const QPoint local = list->viewport()->mapFromGlobal(globalPos);
        if (!list->isVisible() || !list->viewport()->rect().contains(local)) continue;
        const int row = list->indexAt(local).row();
        if (row >= 0 && CanDrop && CanDrop(source_, list, row)) return {list, row};
        return {list, -1};
    }
    return {nullptr, -1};
}

void TSetupDrag::Move(const QPoint& globalPos) {
    if (!source_) return;
    if (!dragging_) {
        if ((globalPos - start_).manhattanLength() < kDragThreshold) return;
        // Nothing to carry from an empty list.
        if (source_->count() == 0) {
            Cancel();
            return;
        }
        dragging_ = true;
    }
    const auto [list, row] = Target(globalPos);
    const QRect rect = row >= 0 ? list->visualItemRect(list->item(row)) : QRect();
    if (shownIn_ && (shownIn_ != list || rect.isEmpty())) shownIn_->SetFeedback({});
    shownIn_ = rect.isEmpty() ? nullptr : list;
    if (shownIn_) shownIn_->SetFeedback(rect);
    source_->setCursor(row >= 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TSetupDrag::Release(const QPoint& globalPos) {
    if (!source_) return;
    TSetupList* source = source_;
    const bool dragging = dragging_;
    const auto [list, row] =
        dragging ? Target(globalPos) : std::pair<TSetupList*, int>{nullptr, -1};
    Cancel();
    if (row >= 0 && Drop) Drop(source, list, row);
}

}  // namespace vx
