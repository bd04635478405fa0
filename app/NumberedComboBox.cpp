/*
 * Shows a number before each row's text while the stored item text stays plain. AddNumberedItem
 * keeps the number and colour as extra item data; the delegate reads them for the open list, and
 * paintEvent builds the closed box's text from the number. Both go through NumberedItemText, so
 * the two views agree. The size hints measure the same shown text to make room for the numbers.
 */
#include "app/NumberedComboBox.h"

#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace vx {

namespace {

// QComboBox keeps the data given to addItem under Qt::UserRole itself, so these roles start one
// above it and leave the caller's data alone.
constexpr int kNumberRole = Qt::UserRole + 1;
constexpr int kColorRole = Qt::UserRole + 2;

QColor QtColor(TColor color) {
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

class TNumberedItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const bool enabled = option.state & QStyle::State_Enabled;
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        QColor pen = selected ? option.palette.color(QPalette::HighlightedText)
                              : option.palette.color(QPalette::Text);
        // Disabled wins over selected for the pen, and the row's own colour is used only when
        // neither applies.
        if (!enabled) {
            pen = option.palette.color(QPalette::Disabled, QPalette::Text);
        } else if (!selected) {
            const QVariant c = index.data(kColorRole);
            // A row added without a colour has no such data and keeps the palette's text colour.
            if (c.isValid()) pen = c.value<QColor>();
        }
        // The view paints its rows with one painter, so the pen is restored to keep this row's
        // colour out of the next.
        painter->save();
        painter->setPen(pen);
        const QRect r = option.rect.adjusted(2, 0, 0, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          NumberedItemText(index.data(kNumberRole).toInt(),
                                           index.data(Qt::DisplayRole).toString()));
        painter->restore();
    }
};

}  // namespace

QString NumberedItemText(int number, const QString& text) {
    // Number 3 with "Coil" gives "3. Coil"; zero and negative numbers give "Coil".
    return number > 0 ? QString::number(number) + QStringLiteral(". ") + text : text;
}

TNumberedComboBox::TNumberedComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new TNumberedItemDelegate(this));
}

namespace {

// What the widest "N. " takes beyond its item's own text.
int NumberRoom(const TNumberedComboBox& box) {
    // The widest prefix may belong to a different row than the widest text, so the sum can exceed
    // the need but does not cut a row. Texts of 60 and 40 pixels with prefixes of 12 and 18 get 60
    // + 18 = 78, while the longest row takes 72. An empty list needs no room.
    const QFontMetrics fm = box.fontMetrics();
    int room = 0;
    for (int i = 0; i < box.count(); ++i)
        room = std::max(
            room, fm.horizontalAdvance(box.ShownText(i)) - fm.horizontalAdvance(box.itemText(i)));
    return room;
}

}  // namespace

QSize TNumberedComboBox::sizeHint() const {
    return QComboBox::sizeHint() + QSize(NumberRoom(*this), 0);
}

QSize TNumberedComboBox::minimumSizeHint() const {
    // A box held to a few characters at least (where room is short) keeps that least.
    const bool whole = sizeAdjustPolicy() == QComboBox::AdjustToContents ||
                       sizeAdjustPolicy() == QComboBox::AdjustToContentsOnFirstShow;
    return QComboBox::minimumSizeHint() + QSize(whole ? NumberRoom(*this) : 0, 0);
}

void TNumberedComboBox::AddNumberedItem(const QString& text, int number, TColor color,
                                        const QVariant& data) {
    addItem(text, data);
    const int i = count() - 1;
    setItemData(i, number, kNumberRole);
    setItemData(i, QtColor(color), kColorRole);
}

QColor TNumberedComboBox::ItemColor(int index) const {
    // A row without a colour gives an invalid QColor; likewise, ItemNumber gives 0 for a row
    // without a number.
    return itemData(index, kColorRole).value<QColor>();
}

int TNumberedComboBox::ItemNumber(int index) const {
    return itemData(index, kNumberRole).toInt();
}

QString TNumberedComboBox::ShownText(int index) const {
    return NumberedItemText(ItemNumber(index), itemText(index));
}

void TNumberedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Only the style option's copy is changed, so currentText() still returns the plain text. With
    // no current row the option keeps its own text.
    if (currentIndex() >= 0) opt.currentText = ShownText(currentIndex());
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace vx
