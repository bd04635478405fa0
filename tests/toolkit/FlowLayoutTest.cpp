// The flow layout of the tool bars: items keep their preferred width, wrap to new lines
// where the width runs out, never overlap, and the height follows the width.
#include <gtest/gtest.h>

#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "toolkit/FlowLayout.h"

namespace vx {
namespace {

TEST(FlowLayout, ItemsWrapWholeAndNeverOverlap) {
    QWidget bar;
    auto* flow = new TFlowLayout(&bar, 4, 2);
    std::vector<QToolButton*> buttons;
    for (const char* text : {"Новый", "Открыть", "Сохранить", "Участок", "Авто"}) {
        auto* b = new QToolButton(&bar);
        b->setText(QString::fromUtf8(text));
        flow->addWidget(b);
        flow->addSpacing(8);
        buttons.push_back(b);
    }
    auto* hidden = new QToolButton(&bar);
    hidden->setText("hidden");
    flow->insertWidget(1, hidden);
    hidden->hide();
    const int lineHeight = buttons[0]->sizeHint().height();
    const int oneLine = flow->sizeHint().width();
    struct Case {
        int Width, Lines;
    };
    // One line; a little less gives two; the widest button alone gives one per line.
    for (const Case c : {Case{oneLine, 1}, Case{oneLine - 10, 2}, Case{10, 5}}) {
        SCOPED_TRACE(c.Width);
        const int height = flow->heightForWidth(c.Width);
        EXPECT_EQ(height, c.Lines * lineHeight + (c.Lines - 1) * 2);
        bar.resize(c.Width, height);
        flow->setGeometry(QRect(0, 0, c.Width, height));
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const QRect r = buttons[i]->geometry();
            // Whole where there is room; cut only where one item is wider than the bar.
            EXPECT_EQ(r.width(), std::min(buttons[i]->sizeHint().width(), c.Width));
            EXPECT_LE(r.right(), c.Width - 1);
            EXPECT_LE(r.bottom(), height - 1);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(buttons[j]->geometry())) << i << " over " << j;
        }
        // The first item of every line starts at the left edge: no gap leads a line.
        for (QToolButton* b : buttons) {
            const bool first = std::none_of(buttons.begin(), buttons.end(), [&](QToolButton* o) {
                return o != b && o->y() == b->y() && o->x() < b->x();
            });
            if (first) {
                EXPECT_EQ(b->x(), 0);
            }
        }
    }
}

}  // namespace
}  // namespace vx
