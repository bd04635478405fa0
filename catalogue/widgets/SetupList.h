// The owner-drawn lists of the catalogue editors and the drag between them. An entry is a
// picture square and a word-wrapped caption up to the text width (so names break as on the
// sensor button); a drag starts when the mouse moves a few pixels with the button held and
// shows a focus rectangle around the entry that would take the drop.
#pragma once

#include <QListWidget>
#include <QRect>
#include <functional>
#include <string>

#include "catalogue/Picture.h"

class QPainter;

namespace vx {

class TSetupDrag;

struct TSetupListEntry {
    std::string Caption;
    bool Visible = true;
    const TPicture* Picture = nullptr;
};

// Draws one entry into an off-screen picture of the entry's size and copies it to painter.
void DrawSetupListEntry(QPainter& painter, const QRect& rect, const TSetupListEntry& entry,
                        bool selected, int textWidth, const QFont& font);
// The picture centred in box over background, its bottom-left colour see-through.
void DrawSetupPicture(QPainter& painter, const QRect& box, const TPicture& picture,
                      const QColor& background);

class TSetupList : public QListWidget {
    Q_OBJECT
public:
    explicit TSetupList(QWidget* parent = nullptr);

    void SetEntrySource(std::function<TSetupListEntry(int row)> source);
    void SetItemHeight(int height);
    int ItemHeight() const { return itemHeight_; }
    void SetTextWidth(int width) { textWidth_ = width; }
    int TextWidth() const { return textWidth_; }
    // Rebuilds the rows (count entries) and selects row (-1 for none).
    void Fill(int count, int row);
    void SetSelectedRow(int row);
    TSetupListEntry EntryAt(int row) const;

    void SetDrag(TSetupDrag* drag) { drag_ = drag; }
    // The focus rectangle of the drag feedback, empty for none.
    QRect Feedback() const { return feedback_; }
    void SetFeedback(const QRect& rect);

signals:
    // A click or cursor key chose row (-1: no entry under the mouse).
    void EntryClicked(int row);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<TSetupListEntry(int)> source_;
    int itemHeight_ = 28;
    int textWidth_ = 100;
    TSetupDrag* drag_ = nullptr;
    QRect feedback_;
};

// One drag at a time between the lists that share it. The owner says which drops are
// accepted and carries them out.
class TSetupDrag {
public:
    std::function<bool(TSetupList* source, TSetupList* target, int row)> CanDrop;
    std::function<void(TSetupList* source, TSetupList* target, int row)> Drop;

    void AddList(TSetupList* list);
    void Press(TSetupList* list, const QPoint& globalPos);
    void Move(const QPoint& globalPos);
    void Release(const QPoint& globalPos);
    bool Dragging() const { return dragging_; }
    void Cancel();

private:
    // The list and row under a screen point whose drop is accepted; row -1 for none.
    std::pair<TSetupList*, int> Target(const QPoint& globalPos) const;

    std::vector<TSetupList*> lists_;
    TSetupList* source_ = nullptr;
    QPoint start_;
    bool dragging_ = false;
    TSetupList* shownIn_ = nullptr;
};

}  // namespace vx
