/*
 * Paints a list of windows with check boxes and turns mouse and keyboard input into callbacks. The
 * box keeps its own copy of the list; its Qt items are empty and only supply rows, while the
 * delegate draws from the list. A tick or right click changes no entry here: it is reported
 * through OnTick or OnRightClick, and a changed list appears once Show is called with it.
 */
#include "catalogue/widgets/OptionSetupWindows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

namespace vx {

namespace {

constexpr int kRowHeight = 18;

class TWindowDelegate : public QStyledItemDelegate {
public:
    explicit TWindowDelegate(TWindowListBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TWindowList& list = box_->Shown();
        const int row = index.row();
        if (row < 0 || row >= static_cast<int>(list.Entries.size())) return;
        const TWindowEntry& e = list.Entries[static_cast<std::size_t>(row)];
        const QRect r = option.rect;
        p->fillRect(r, row == box_->currentRow() ? QColor(176, 210, 249)
                                                 : QApplication::palette().color(QPalette::Base));
        QStyleOptionButton check;
        // In an 18 pixel row the 13 pixel box starts 2 pixels down.
        check.rect = QRect(r.left() + 2, r.top() + (r.height() - 13) / 2, 13, 13);
        check.state = (e.Checked ? QStyle::State_On : QStyle::State_Off) |
                      (e.Enabled ? QStyle::State_Enabled : QStyle::State_None);
        box_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, p, box_);
        QFont f = box_->font();
        // Bold marks the active window; the caption is shortened with this same font, as bold text
        // runs wider.
        f.setBold(row == list.Tag);
        p->setFont(f);
        p->setPen(QApplication::palette().color(QPalette::WindowText));
        const QRect text = r.adjusted(box_->CheckWidth() + 2, 0, -2, 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(QString::fromStdString(WindowListCaption(e)),
                                               Qt::ElideRight, text.width()));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {box_->viewport()->width(), kRowHeight};
    }

private:
    TWindowListBox* box_;
};

}  // namespace

TWindowListBox::TWindowListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TWindowDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
}

// The 13 pixel box with 2 pixels on either side; both the caption's indent and the click test use
// it.
int TWindowListBox::CheckWidth() const {
    return 17;
}

void TWindowListBox::Show(const TWindowList& list) {
    list_ = list;
    // Keeps the refill from emitting row change signals.
    const QSignalBlocker block(this);
    if (count() != static_cast<int>(list.Entries.size())) {
        clear();
        for (std::size_t i = 0; i < list.Entries.size(); ++i) addItem(QString());
    }
    setCurrentRow(list.Current);
    // When only ticks changed, no item did, so the repaint must be asked for.
    viewport()->update();
}

void TWindowListBox::Toggle(int row) {
    if (row < 0 || row >= static_cast<int>(list_.Entries.size())) return;
    const TWindowEntry& e = list_.Entries[static_cast<std::size_t>(row)];
    if (!e.Enabled) return;
    // Passes the wanted state. The receiver may call Show and replace the list, so e must not be
    // used after this.
    if (OnTick) OnTick(row, !e.Checked);
}

// The base class is not called, so focus and current row are set here.
void TWindowListBox::mousePressEvent(QMouseEvent* e) {
    const int row = indexAt(e->position().toPoint()).row();
    if (row < 0) return;
    setFocus(Qt::MouseFocusReason);
    list_.Current = row;
    setCurrentRow(row);
    viewport()->update();
    if (e->button() == Qt::LeftButton && e->position().x() < CheckWidth()) Toggle(row);
}

void TWindowListBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) return;
    const int row = indexAt(e->position().toPoint()).row();
    if (row >= 0 && OnRightClick) OnRightClick(row);
}

// Qt sends the second of two quick presses as a double click; forwarding it lets both toggle.
void TWindowListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
}

void TWindowListBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        Toggle(currentRow());
        return;
    }
    QListWidget::keyPressEvent(e);
    // Arrow keys move the row in the base class, so the copy is updated afterwards.
    list_.Current = currentRow();
}

}  // namespace vx
