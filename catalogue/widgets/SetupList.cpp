/*
 * Draws list rows from data the owner supplies and turns mouse and key input into requests to the
 * owner. The rows themselves are empty items; the delegate asks the entry source for the contents
 * at each paint. A click or cursor key does not move the selection but emits EntryClicked, and the
 * highlight follows when SetSelectedRow or Fill is called. Left-button events also go to the
 * shared TSetupDrag, which finds the target among its lists, asks CanDrop, shows the frame there
 * and calls Drop on release.
 */
#include "catalogue/widgets/SetupList.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QStyledItemDelegate>

#include "catalogue/widgets/ButtonLook.h"

namespace vx {

namespace {

constexpr TColor kSelectedBack = RGB(176, 210, 249);
constexpr int kDragThreshold = 5;

class TSetupListDelegate : public QStyledItemDelegate {
public:
    explicit TSetupListDelegate(TSetupList* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The highlight comes from the current row, since the list runs in NoSelection mode and
        // the style option never reports a selected item.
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

// The font of a widget as the canvas takes it.
TFont CanvasFont(const QFont& font) {
    TFont f;
    f.Name = font.family().toStdString();
    // Qt reports a point size of -1 for a font set in pixels; the canvas font then keeps its
    // default size.
    if (font.pointSize() > 0) f.Size = font.pointSize();
    if (font.bold()) f.Style |= fsBold;
    return f;
}

void DrawSetupPicture(QPainter& painter, const QRect& box, const TPicture& picture,
                      const QColor& background) {
    if (picture.Empty() || box.isEmpty()) return;
    TBitmap off(box.width(), box.height());
    off.Fill(static_cast<TColor>(RGB(static_cast<std::uint8_t>(background.red()),
                                     static_cast<std::uint8_t>(background.green()),
                                     static_cast<std::uint8_t>(background.blue()))));
    DrawPicture(off, PictureToBitmap(picture), {0, 0, box.width(), box.height()}, true);
    painter.drawImage(box.topLeft(), off.Image());
}

void DrawSetupListEntry(QPainter& painter, const QRect& rect, const TSetupListEntry& entry,
                        bool selected, int textWidth, const QFont& font) {
    if (rect.isEmpty()) return;
    const int h = rect.height();
    TBitmap off(rect.width(), h);
    off.Fill(selected ? kSelectedBack : clWindow);
    // The picture takes a square at the left as wide as the row is high, inset by 2 pixels, and
    // the caption starts right after it. At a height of 28 the picture spans 2 to 26 and the text
    // begins at 28.
    if (entry.Picture)
        DrawPicture(off, PictureToBitmap(*entry.Picture), {2, 2, h - 2, h - 2}, true);
    TCanvas& c = off.Canvas();
    c.Font = CanvasFont(font);
    c.Font.Color = entry.Visible ? clWindowText : clGray;
    DrawCenteredText(c, entry.Caption, {h, 2, textWidth, h - 2});
    painter.drawImage(rect.topLeft(), off.Image());
}

// ---- TSetupList ----

TSetupList::TSetupList(QWidget* parent) : QListWidget(parent) {
    // setItemDelegate does not take ownership; the delegate is freed with the list because the
    // list is its parent.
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
    // The delegate's size hint depends on itemHeight_, so the rows have to be laid out again for
    // the new height to show.
    doItemsLayout();
}

TSetupListEntry TSetupList::EntryAt(int row) const {
    return source_ ? source_(row) : TSetupListEntry{};
}

void TSetupList::Fill(int count, int row) {
    // Clearing and selecting would otherwise emit the list's own signals while the rows are half
    // built.
    const QSignalBlocker block(this);
    clear();
    for (int i = 0; i < count; ++i) addItem(QString());
    SetSelectedRow(row);
}

// A row outside the list clears the selection. EntryClicked is not emitted, so a handler of that
// signal can call this without starting a loop.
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
    // The row is reported before the drag is armed, so whatever the handler does to the selection
    // or the rows is finished when Press records the start point. The base class is not called for
    // the left button, as it would change the current row by itself.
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
    // The second press of a quick pair counts as an ordinary click, so rapid clicking loses none
    // and can still begin a drag.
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
    // Without a current row (-1) both Up and Down lead to row 0. The count test keeps an empty
    // list from reporting that row, and a key at either end of the list emits nothing.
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
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence the
    // shrinking; otherwise they would fall outside the entry.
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

// Returns to the idle state, in which Move and Release do nothing until the next Press. It runs at
// the start of each Press too, so a frame or cursor left by an earlier drag is removed.
void TSetupDrag::Cancel() {
    if (shownIn_) shownIn_->SetFeedback({});
    shownIn_ = nullptr;
    if (source_) source_->unsetCursor();
    source_ = nullptr;
    dragging_ = false;
}

std::pair<TSetupList*, int> TSetupDrag::Target(const QPoint& globalPos) const {
    for (TSetupList* list : lists_) {
        // Positions travel in screen coordinates because the pressed list keeps receiving the
        // mouse events while the pointer is over another one. Each list maps them to its own
        // viewport.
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
        // The distance is the sum of both axes: a shift of 3 and 2 pixels starts the drag, one of
        // 2 and 2 is still a click.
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
    // The frame is taken off the old list before the new one gets it, so at most one list shows a
    // frame.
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
    // Target needs source_ for CanDrop, so it is asked before Cancel clears it. Drop comes last,
    // with the frame and cursor already reset, because it may rebuild the lists. A release without
    // a drag has row -1 and drops nothing.
    Cancel();
    if (row >= 0 && Drop) Drop(source, list, row);
}

}  // namespace vx
