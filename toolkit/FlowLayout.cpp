/*
 * Arranges items from left to right and starts a new line when the next one does not fit, like
 * words in a paragraph. Arrange does all the placing: heightForWidth runs it only to measure and
 * setGeometry runs it to move the items, so both break lines at the same places. Optionally each
 * line is widened to the full width, shared out by the stretch factors. Changes to the items or
 * settings end in invalidate, which makes the owner's layout ask for sizes again.
 */
#include "toolkit/FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <utility>
#include <vector>

namespace vx {

TFlowLayout::TFlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), hSpacing_(hSpacing), vSpacing_(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

TFlowLayout::~TFlowLayout() {
    // Without takeAt: its invalidation would reach an owner already being taken down.
    for (QLayoutItem* item : std::as_const(items_)) delete item;
    items_.clear();
}

// The height of 0 keeps a spacer from adding to a line; only its width is used, and only between
// two items.
void TFlowLayout::addSpacing(int width) {
    addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void TFlowLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // An index below 0 inserts at the front and one past the end appends.
    items_.insert(std::clamp<qsizetype>(index, 0, items_.size()), new QWidgetItem(widget));
    invalidate();
}

void TFlowLayout::SetFillLines(bool on) {
    fill_ = on;
    invalidate();
}

// Keeps one entry per widget, replacing an earlier factor. The widget need not be in the layout
// yet.
void TFlowLayout::SetStretch(QWidget* widget, int stretch) {
    for (auto& [w, s] : stretch_)
        if (w == widget) {
            s = stretch;
            invalidate();
            return;
        }
    stretch_.append({widget, stretch});
    invalidate();
}

int TFlowLayout::StretchOf(const QLayoutItem* item) const {
    const QWidget* widget = const_cast<QLayoutItem*>(item)->widget();
    for (const auto& [w, s] : stretch_)
        if (w == widget && widget != nullptr) return s;
    return 0;
}

void TFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int TFlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* TFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// The caller becomes the owner of the item, which the destructor no longer deletes.
QLayoutItem* TFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations TFlowLayout::expandingDirections() const {
    return {};
}

bool TFlowLayout::hasHeightForWidth() const {
    return true;
}

int TFlowLayout::heightForWidth(int width) const {
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const {
    // The widest item: anything narrower goes to a line of its own.
    QSize size;
    for (QLayoutItem* item : items_)
        if (item->spacerItem() == nullptr && !item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0, shown = 0, gap = 0;
    for (QLayoutItem* item : items_) {
        if (item->spacerItem() != nullptr) {
            if (shown > 0) gap += item->sizeHint().width();
            continue;
        }
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // Spacer widths wait in gap until another visible item follows, so trailing ones do not
        // count. Example: 50, a spacer of 10, then 60 with spacing 4 give 50 + 4 + 10 + 60 = 124.
        width += s.width() + (shown++ > 0 ? hSpacing_ + gap : 0);
        gap = 0;
        height = std::max(height, s.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

void TFlowLayout::invalidate() {
    QLayout::invalidate();
    // The layout holding the owner caches its height for each width, also while hidden:
    // an item added or shown changes it.
    if (QWidget* owner = parentWidget()) owner->updateGeometry();
}

// Returns the height used, margins included, and moves items only if apply is set.
int TFlowLayout::Arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int width = std::max(area.width(), 1);
    struct Placed {
        QLayoutItem* Item;
        int X, Width, Height;
    };
    std::vector<Placed> line;
    int y = area.top();
    // Finishes the collected line: shares out spare width, places the items if asked, and moves y
    // below it.
    auto flush = [&] {
        int height = 0;
        for (const Placed& p : line) height = std::max(height, p.Height);
        if (fill_ && !line.empty()) {
            // The spare width to the stretched items (or to all of a line of several; one
            // item alone keeps its width), each item moved on by what the ones before it took.
            const int spare =
                std::max(0, area.left() + width - (line.back().X + line.back().Width));
            int stretched = 0;
            for (const Placed& p : line) stretched += StretchOf(p.Item);
            const auto weight = [&](const Placed& p) {
                return stretched > 0 ? StretchOf(p.Item) : 1;
            };
            int weights = 0;
            for (const Placed& p : line) weights += weight(p);
            if (stretched == 0 && line.size() == 1) weights = 0;
            int upTo = 0, given = 0;
            for (Placed& p : line) {
                if (weights == 0) break;
                upTo += weight(p);
                // Computed from the running total, so rounding loses no pixel: a spare 10 over
                // three equal items gives totals 3, 6, 10 and shares 3, 3, 4.
                const int now = spare * upTo / weights;
                p.X += given;
                p.Width += now - given;
                given = now;
            }
        }
        if (apply)
            for (const Placed& p : line) {
                // Filled lines give each item the full line height; otherwise lower items are
                // centred in it.
                const int h = fill_ ? height : p.Height;
                p.Item->setGeometry(QRect(p.X, y + (height - h) / 2, p.Width, h));
            }
        if (!line.empty()) y += height + vSpacing_;
        line.clear();
    };
    int x = area.left();
    int gap = 0;
    for (QLayoutItem* item : items_) {
        if (item->spacerItem() != nullptr) {
            // A gap only between two items of one line.
            if (!line.empty()) gap += item->sizeHint().width();
            continue;
        }
        if (item->isEmpty()) continue;
        // Filled lines start from minimum widths, as the spare width is handed out in flush.
        const QSize hint = fill_ ? item->minimumSize() : item->sizeHint();
        const int w = std::min(hint.width(), width);
        int next = line.empty() ? area.left() : x + hSpacing_ + gap;
        // An empty line accepts any item, so a wide one, cut to the available width, gets a line
        // of its own.
        if (!line.empty() && next + w > area.left() + width) {
            flush();
            next = area.left();
        }
        // A gap is used up by the item after it, or dropped when that item wraps.
        gap = 0;
        const int h = !fill_ && item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
        line.push_back({item, next, w, h});
        x = next + w;
    }
    flush();
    const QMargins m = contentsMargins();
    // Takes off the spacing after the last line: two lines of 20 with spacing 5 move y by 50 and
    // use 45.
    const int used = y - area.top() - (y > area.top() ? vSpacing_ : 0);
    return std::max(used, 0) + m.top() + m.bottom();
}

}  // namespace vx
