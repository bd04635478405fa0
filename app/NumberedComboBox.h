// The channel lists of the chart dialogs: every row reads "N. text" in its channel's colour,
// one line, vertically centred, 2 pixels in; the selected row and the closed box use the
// control's own text colour. A row without a number shows its plain text.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

#include "toolkit/Color.h"

namespace vx {

// "N. text", or the plain text when number is 0.
QString NumberedItemText(int number, const QString& text);

class TNumberedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TNumberedComboBox(QWidget* parent = nullptr);

    // Adds a row with its number (0: none) and its colour in the open list.
    void AddNumberedItem(const QString& text, int number, TColor color, const QVariant& data = {});
    int ItemNumber(int index) const;
    // The colour a row is drawn in.
    QColor ItemColor(int index) const;
    // The text a row shows.
    QString ShownText(int index) const;

    // The box's own measure counts the item texts; the numbers before them take room too
    // (in its least width only when that is its whole text).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vx
