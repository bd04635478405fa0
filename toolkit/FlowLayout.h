// A layout that sets its items left to right at their preferred sizes and starts a new line
// where the next one does not fit, so a tool bar stays whole in a narrow window instead of
// squeezing its buttons. Its height follows its width (height-for-width).
#pragma once

#include <QLayout>
#include <QList>

namespace vx {

class TFlowLayout final : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr, int hSpacing = 2, int vSpacing = 2);
    ~TFlowLayout() override;

    // A gap of a fixed width between two items (dropped at the start of a line).
    void addSpacing(int width);
    void insertWidget(int index, QWidget* widget);
    // For a panel of group boxes: a line takes as many items as their least widths let it,
    // every item of a line is as tall as the line (its tallest least height), and the width
    // the line has to spare goes to its items with a stretch, or evenly to all of them when
    // none has one (an item alone on its line without a stretch keeps its least width).
    void SetFillLines(bool on);
    void SetStretch(QWidget* widget, int stretch);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    // Lays the items out in rect (only measures when apply is false); the height used.
    int Arrange(const QRect& rect, bool apply) const;

    int StretchOf(const QLayoutItem* item) const;

    QList<QLayoutItem*> items_;
    QList<QPair<const QWidget*, int>> stretch_;
    int hSpacing_, vSpacing_;
    bool fill_ = false;
};

}  // namespace vx
