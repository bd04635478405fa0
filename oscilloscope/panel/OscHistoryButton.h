// The history button of the oscilloscope's tool bar: the button that restores, pushes or
// clears by its mouse table, the arrow beside it that opens the list of earlier set-ups,
// and the ten owner-drawn list items (bold base entries, grey restored ones). The rules
// are TWorkspaceHistory's; this class gives it widgets.
#pragma once

#include <QObject>
#include <memory>

#include "charts/framework/MenuEx.h"
#include "oscilloscope/settings/WorkspaceHistory.h"
#include "toolkit/Menus.h"

class QToolButton;
class QWidget;

namespace vx {

class TOscHistoryButton final : public QObject {
public:
    // Makes btWorkSpaceHistory and its arrow as children of parent.
    explicit TOscHistoryButton(QWidget* parent);
    ~TOscHistoryButton() override;

    QToolButton* Button() const { return button_; }
    QToolButton* Arrow() const { return arrow_; }
    TPopupMenu& Menu() { return menu_; }

    // The history, made once the window's hooks are known.
    void SetHooks(TWorkspaceHistoryHooks hooks);
    TWorkspaceHistory* History() const { return history_.get(); }

    // Refreshes the ten items and opens the list under the button (returns at once).
    void DropDownWorkSpaceHistory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowState(const THistoryButtonState& state);

    QToolButton* button_ = nullptr;
    QToolButton* arrow_ = nullptr;
    TPopupMenu menu_;
    TMenuPainterEx painter_;
    std::unique_ptr<TWorkspaceHistory> history_;
};

}  // namespace vx
