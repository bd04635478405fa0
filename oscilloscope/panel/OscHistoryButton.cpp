/*
 * Puts the workspace history on the tool bar as a button, an arrow and a drop-down list, and
 * leaves the decisions to TWorkspaceHistory. Mouse releases on the button go through eventFilter
 * to the history, and clicks on list items go there with the item's index. The way back is the
 * ButtonChanged hook, which ends in ShowState. SetHooks has to be called before any of this works;
 * until then clicks and the arrow do nothing.
 */
#include "oscilloscope/panel/OscHistoryButton.h"

#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>

#include "toolkit/Keys.h"

namespace vx {

namespace {
constexpr const char* kHistoryButtonHint =
    "Восстановить предыдущее РО (Ctrl+Z). Открыть список доступных для восстановления РО "
    "(Ctrl+F12). Добавить текущее РО в список (Shift+F12)";
}  // namespace

// Both buttons belong to parent, while this object gets no Qt parent, so whoever creates it also
// deletes it.
TOscHistoryButton::TOscHistoryButton(QWidget* parent) : menu_(parent) {
    button_ = new QToolButton(parent);
    button_->setObjectName("btWorkSpaceHistory");
    button_->setText("РО");
    button_->setToolTip(QString::fromUtf8(kHistoryButtonHint));
    button_->installEventFilter(this);
    arrow_ = new QToolButton(parent);
    arrow_->setObjectName("btWorkSpaceHistoryList");
    arrow_->setArrowType(Qt::DownArrow);
    arrow_->setToolTip(button_->toolTip());
    connect(arrow_, &QToolButton::clicked, this, [this] { DropDownWorkSpaceHistory(); });
    menu_.SetOwnerDraw(true);
    for (int i = 0; i < kHistoryCapacity; ++i) {
        // The items are made once and reused, so a handler needs only its index. Ctrl and Shift
        // are read when the item is clicked, not when the list opens.
        TMenuItem& item = menu_.Items().Add("", [this, i](TMenuItem&) {
            const TShiftState shift = KeyboardShiftState();
            if (history_) history_->SelectItem(i, (shift & ssCtrl) != 0, (shift & ssShift) != 0);
        });
        item.Hint = kHistoryItemHint;
        item.Painter = &painter_;
        item.SetVisible(false);
    }
    ShowState({});
}

TOscHistoryButton::~TOscHistoryButton() = default;

void TOscHistoryButton::SetHooks(TWorkspaceHistoryHooks hooks) {
    // The caller's ButtonChanged is kept and called after ShowState, so it finds the button
    // already in its new state.
    auto shown = std::move(hooks.ButtonChanged);
    hooks.ButtonChanged = [this, shown](const THistoryButtonState& state) {
        ShowState(state);
        if (shown) shown(state);
    };
    history_ = std::make_unique<TWorkspaceHistory>(std::move(hooks));
    // Asks the new history for its state at once, because the constructor could only show the
    // default one.
    history_->UpdateHistoryButton();
}

void TOscHistoryButton::ShowState(const THistoryButtonState& state) {
    button_->setEnabled(state.Enabled);
    arrow_->setEnabled(state.Enabled);
    // Picture 118 while something is left to restore, 119 when not.
    button_->setProperty("picture", state.Picture);
    // Clears the pressed look, which a state change arriving in the middle of a click could leave
    // behind.
    button_->setDown(false);
    QFont f = button_->font();
    f.setBold(state.Picture == kHistoryPictureAvailable);
    button_->setFont(f);
}

void TOscHistoryButton::DropDownWorkSpaceHistory() {
    if (!history_) return;
    THistoryMenu items;
    // The history works on plain THistoryMenuItem records, so the tags go out before DropDown and
    // the results come back after it. An item that stays hidden keeps its old tag and caption.
    for (int i = 0; i < kHistoryCapacity; ++i)
        items[static_cast<std::size_t>(i)].Tag = menu_.Items().Items(i)->Tag;
    history_->DropDown(items);
    for (int i = 0; i < kHistoryCapacity; ++i) {
        TMenuItem& item = *menu_.Items().Items(i);
        const THistoryMenuItem& h = items[static_cast<std::size_t>(i)];
        item.SetVisible(h.Visible);
        if (!h.Visible) continue;
        item.Tag = h.Tag;
        item.SetCaption(h.Caption);
    }
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
    menu_.PopupNonModal({below.x(), below.y()}, TPM_LEFTALIGN, {});
}

// Runs before the button handles the release itself and returns false throughout, so the normal
// button behaviour still follows.
bool TOscHistoryButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ && event->type() == QEvent::MouseButtonRelease && history_ &&
        button_->isEnabled()) {
        auto* e = static_cast<QMouseEvent*>(event);
        // A release outside the button counts as a click taken back, as with ordinary buttons.
        if (!button_->rect().contains(e->position().toPoint())) return false;
        // A button that is neither right nor middle is reported as left.
        const TMouseButton button = e->button() == Qt::RightButton    ? mbRight
                                    : e->button() == Qt::MiddleButton ? mbMiddle
                                                                      : mbLeft;
        history_->ButtonMouseUp(button, ShiftStateOf(static_cast<int>(e->modifiers())));
    }
    return false;
}

}  // namespace vx
