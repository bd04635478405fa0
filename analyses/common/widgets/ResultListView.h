// The owner-drawn result list of the analysis windows: each tagged line shows the tag's
// icon of the main image list in place of the tag, its text word-wrapped beside it, so
// lines have heights of their own; a width change measures every line again. Copy puts
// the lines on the clipboard, Save writes them through the model's safe save.
#pragma once

#include <QListWidget>
#include <string>

#include "analyses/common/ResultList.h"
#include "toolkit/Keys.h"

namespace vx {

// The main image list's icon of a tag, -1 for a plain line.
int ResultIconIndex(TResultTag tag);

// Layout of one line: the text is wrapped in the list width less this margin
// (22 pixels on the left for the icon, 24 on the right).
inline constexpr int kResultTextMargin = 46;
// An item's height for its wrapped text's height: at least 16 for a tagged line, and
// 6 more for every line.
int ResultItemHeight(int textHeight, bool tagged);
// The result panel's automatic height: the items' heights and 21, within [116, limit].
inline constexpr int kResultPanelHeight = 116;
int ResultPanelHeight(int itemHeightSum, int limit);

class TResultListView final : public QListWidget {
    Q_OBJECT
public:
    explicit TResultListView(QWidget* parent = nullptr);

    // Shows the model's lines (the model stays the caller's).
    void SetLines(const TResultList& model);
    const TResultList& Model() const { return model_; }
    void Clear();

    // The height of every item as measured for the current width.
    int ItemHeightSum() const;
    // The lines on the clipboard, joined by line breaks.
    void CopyToClipboard() const;
    // False when the file could not be written (the old file stays as it was).
    bool SaveToFile(const std::string& path) const { return model_.SaveToFile(path); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Ctrl+C copies every line, as the Copy button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TResultList model_;
};

// Ctrl+C (virtual-key code and shift state) while the list has the focus: the window's
// keys leave it to the list.
bool IsResultListCopy(const TResultListView* list, int key, TShiftState shift);

}  // namespace vx
