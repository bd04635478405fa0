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

// A panel of groups: the least widths decide the lines, every item of a line is as tall as
// the line and the line's spare width goes to the stretched item, or evenly to all.
TEST(FlowLayout, FilledLinesTakeTheirWholeWidthAndHeight) {
    QWidget panel;
    auto* flow = new TFlowLayout(&panel, 4, 2);
    flow->SetFillLines(true);
    std::vector<QWidget*> groups;
    for (const QSize least : {QSize(100, 40), QSize(120, 60), QSize(80, 30)}) {
        auto* g = new QWidget(&panel);
        g->setMinimumSize(least);
        flow->addWidget(g);
        groups.push_back(g);
    }
    struct Case {
        int Width;
        bool Stretch;                 // the last group stretched
        std::vector<QRect> Expected;  // of the three groups
    };
    const std::vector<Case> cases = {
        // One line of 100 + 4 + 120 + 4 + 80 = 308: 92 to spare, 30 + 31 + 31 by turns.
        {400, false, {{0, 0, 130, 60}, {134, 0, 151, 60}, {289, 0, 111, 60}}},
        {400, true, {{0, 0, 100, 60}, {104, 0, 120, 60}, {228, 0, 172, 60}}},
        // The third on a line of its own keeps its width, or stretched takes the line.
        {300, false, {{0, 0, 138, 60}, {142, 0, 158, 60}, {0, 62, 80, 30}}},
        {300, true, {{0, 0, 138, 60}, {142, 0, 158, 60}, {0, 62, 300, 30}}},
        // One a line; the widest keeps its least width past the edge.
        {110, true, {{0, 0, 100, 40}, {0, 42, 120, 60}, {0, 104, 110, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        flow->SetStretch(groups[2], c.Stretch ? 1 : 0);
        const int height = flow->heightForWidth(c.Width);
        EXPECT_EQ(height, c.Expected.back().bottom() + 1);
        flow->setGeometry(QRect(0, 0, c.Width, height));
        for (std::size_t i = 0; i < groups.size(); ++i)
            EXPECT_EQ(groups[i]->geometry(), c.Expected[i]) << i;
    }
}

}  // namespace
}  // namespace vx
