// The window list of the option page: a tick per window the preset opens, the active
// window in bold, a right click on a ticked window making it the active one.
#pragma once

#include <QListWidget>
#include <functional>

#include "catalogue/widgets/OptionSetupModel.h"

namespace vx {

class TWindowListBox : public QListWidget {
public:
    explicit TWindowListBox(QWidget* parent = nullptr);

    // Shows the list: entries, ticks, the current entry and the active one (the tag).
    void Show(const TWindowList& list);
    const TWindowList& Shown() const { return list_; }
    // The tick square's right edge in a row.
    int CheckWidth() const;

    std::function<void(int row, bool checked)> OnTick;
    std::function<void(int row)> OnRightClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Toggle(int row);
    TWindowList list_;
};

}  // namespace vx
