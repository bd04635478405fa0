/*
 * Shows result lines of differing heights in a list whose delegate measures and paints them.
 * SetLines fills both model_ and the list items: painting reads the items, while copying and
 * saving read model_, so the two have to change together. The panel's automatic height comes from
 * ItemHeightSum, which asks the same delegate, and then ResultPanelHeight.
 */
#include "analyses/common/widgets/ResultListView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/MainImages.h"

namespace vx {

namespace {

constexpr int kIconLeft = 2, kIconTop = 2, kTextLeft = 22;
constexpr int kTextTop = 2, kTextRight = 2, kTextBottom = 4;
constexpr int kWrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

QString Body(const QModelIndex& index) {
    const std::string line = index.data(Qt::DisplayRole).toString().toStdString();
    return QString::fromStdString(std::string(ResultBody(line)));
}

TResultTag Tag(const QModelIndex& index) {
    return ResultTagOf(index.data(Qt::DisplayRole).toString().toStdString());
}

class TResultDelegate final : public QStyledItemDelegate {
public:
    explicit TResultDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The viewport can be narrower than the margin, for instance before the first layout; the
        // wrap width then stays at 1.
        const int width = std::max(1, list_->viewport()->width() - kResultTextMargin);
        // The huge height leaves the text free to wrap into as many lines as it needs.
        const QRect r =
            option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), kWrap, Body(index));
        return {list_->viewport()->width(),
                ResultItemHeight(r.height(), Tag(index) != TResultTag::Plain)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect r = option.rect;
        p->save();
        // Only the base colour is filled in, so an item has no selected or hovered look.
        p->fillRect(r, option.palette.base());
        const TResultTag tag = Tag(index);
        const int icon = ResultIconIndex(tag);
        if (icon >= 0)
            p->drawPixmap(r.left() + kIconLeft, r.top() + kIconTop, MainImagePixmap(icon));
        p->setPen(option.palette.color(QPalette::Text));
        p->setFont(option.font);
        // This is 24 pixels narrower than the item, while sizeHint wraps at 46 less, so the
        // painted text needs no more lines than were measured. The 2 pixels above and 4 below are
        // the 6 that ResultItemHeight adds.
        const QRect text(QPoint(r.left() + kTextLeft, r.top() + kTextTop),
                         QPoint(r.right() - kTextRight, r.bottom() - kTextBottom));
        p->drawText(text, kWrap, Body(index));
        p->restore();
    }

private:
    QListWidget* list_;
};

}  // namespace

int ResultIconIndex(TResultTag tag) {
    switch (tag) {
        case TResultTag::Error:
            return mi::ResultError;
        case TResultTag::Warning:
            return mi::ResultWarning;
        case TResultTag::Info:
            return mi::ResultInfo;
        case TResultTag::Red:
            return mi::ResultRed;
        case TResultTag::Yellow:
            return mi::ResultYellow;
        case TResultTag::Green:
            return mi::ResultGreen;
        case TResultTag::Unknown:
            return mi::ResultUnknown;
        case TResultTag::Plain:
            break;
    }
    return -1;
}

int ResultItemHeight(int textHeight, bool tagged) {
    // A text 13 high gives 22 on a tagged line, where the icon sets the height, and 19 on a plain
    // one.
    return std::max(tagged ? 16 : 0, textHeight) + 6;
}

int ResultPanelHeight(int itemHeightSum, int limit) {
    // The minimum wins over the limit. With a limit of 150, items of 200 give 150 and items of 50
    // give 116; a limit below 116 still gives 116.
    return std::max(kResultPanelHeight, std::min(itemHeightSum + 21, limit));
}

TResultListView::TResultListView(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TResultDelegate(this));
    // With uniform sizes the view would use one item's height for the whole list.
    setUniformItemSizes(false);
    setWordWrap(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TResultListView::SetLines(const TResultList& model) {
    model_ = model;
    clear();
    for (const std::string& line : model_.Lines()) addItem(QString::fromStdString(line));
    if (count() > 0) scrollToBottom();
}

void TResultListView::Clear() {
    model_.Clear();
    clear();
}

int TResultListView::ItemHeightSum() const {
    int sum = 0;
    // Outside painting there is no option to borrow, so one is filled with the list's own font;
    // the delegate measures with its metrics.
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    for (int i = 0; i < count(); ++i)
        sum += itemDelegate()->sizeHint(option, model()->index(i, 0)).height();
    return sum;
}

void TResultListView::CopyToClipboard() const {
    QApplication::clipboard()->setText(QString::fromStdString(model_.Text()));
}

void TResultListView::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    // Every line is measured again for the new width.
    if (event->size().width() != event->oldSize().width() && count() > 0) doItemsLayout();
}

void TResultListView::keyPressEvent(QKeyEvent* event) {
    // Handled before the base class, whose own copy takes just the current item.
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

bool IsResultListCopy(const TResultListView* list, int key, TShiftState shift) {
    // The mask ignores other state bits, such as mouse buttons, but Ctrl+Shift+C and Ctrl+Alt+C do
    // not match.
    return list != nullptr && list->hasFocus() && key == 'C' &&
           (shift & (ssCtrl | ssAlt | ssShift)) == ssCtrl;
}

}  // namespace vx
