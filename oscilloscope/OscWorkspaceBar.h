// The oscilloscope's workspace controls: the workspace selector, the save-workspace button,
// the history button with its list of earlier set-ups, and the car button with its car
// list. The history rules are TWorkspaceHistory's; this strip shows them and carries the
// clicks, and reaches the window and the main window through hooks.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/Workspace.h"
#include "catalogue/Records.h"
#include "oscilloscope/WorkspaceHistory.h"
#include "toolkit/Menus.h"

namespace vx {

class TCarListUnit;
class TOptionBox;

// A tool button with a drop-down arrow at its right side: a press on the arrow opens the
// list (OnDropDown), a release elsewhere reports the button and the modifiers.
class TDropDownButton final : public QToolButton {
    Q_OBJECT
public:
    explicit TDropDownButton(QWidget* parent = nullptr);
    static constexpr int kArrowWidth = 13;
    std::function<void()> OnDropDown;
    std::function<void(TMouseButton button, TShiftState shift)> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool onArrow_ = false;
};

struct TOscWorkspaceBarHooks {
    // The program folder (ends with '/'): the default workspace file lies under it.
    std::string ProgramDir;
    // The main window's "save workspace" (choosing the windows with Ctrl).
    std::function<void()> SaveWorkSpace;
    // What the history needs of the oscilloscope window.
    TWorkspaceHistoryHooks History;
    // The sensor catalogue the channels choose from (the selector's packs).
    std::function<const TCategorys&()> Sensors;
    // The car list (nullptr: the car button does nothing).
    TCarListUnit* Cars = nullptr;
    // Shows the car-list window modally.
    std::function<void()> ShowSelectCar;
    // Shows a menu under a button; empty: the menu's own non-modal popup.
    std::function<void(TPopupMenu& menu, QWidget* under)> PopupMenu;
};

inline constexpr const char* kWorkSpaceUntitledName = "Рабочее окружение";
inline constexpr const char* kWorkSpaceUntitledHint =
    "Щелкните по кнопке (F12) и выберете из выпадающего меню, требуемое рабочее окружение "
    "(типовые настройки приложения)";
inline constexpr const char* kSaveOptionsHint =
    "Сохранить в файле рабочее окружение открытых окон. Открыть диалог выбора окон - щелчок "
    "+ Ctrl";
inline constexpr const char* kHistoryButtonHint =
    "Восстановить предыдущее РО (Ctrl+Z). Открыть список доступных для восстановления РО "
    "(Ctrl+F12). Добавить текущее РО в список (Shift+F12)";
inline constexpr const char* kSelectCarHint =
    "Открыть окно выбора автомобиля (Ctrl+F1). Открыть список доступных автомобилей (F1)";

class TOscWorkspaceBar final : public QWidget {
    Q_OBJECT
public:
    TOscWorkspaceBar(TOscWorkspaceBarHooks hooks, QWidget* parent = nullptr);
    ~TOscWorkspaceBar() override;

    // Takes the program's workspace selector into the strip and gives it the
    // oscilloscope's texts, clicks and pack events (its OnChange stays the owner's).
    void SetOptionBox(TOptionBox* box);

    TOptionBox* obLoadWorkSpace = nullptr;
    QToolButton* btSaveOptions = nullptr;
    TDropDownButton* btWorkSpaceHistory = nullptr;
    TDropDownButton* btSelectCar = nullptr;
    TPopupMenu& pmWorkSpaceHistory() { return *history_menu_; }
    TPopupMenu& pmSelectCar() { return *car_menu_; }
    TWorkspaceHistory& History() { return *history_; }

    // The selector's body: a chosen workspace is applied again, else its menu opens.
    void obLoadWorkSpaceClick();
    // A right click loads the default workspace, telling the user when it is missing.
    void obLoadWorkSpaceMouseUp(TMouseButton button);
    // Selects the selector's default entry; without force only when its file exists.
    void LoadDefaultWorkSpace(bool force);
    // The selector is disabled during a registration; the history button follows it.
    void SetSelectorEnabled(bool enabled);

    void DropDownWorkSpaceHistory();
    void SelectWorkSpaceHistory(int index);
    void OpenSelectCar();
    void DropDownSelectCar();
    void ShowSaveOptions(bool visible);

private:
    void ShowHistoryButton(const THistoryButtonState& state);
    void Popup(TPopupMenu& menu, QWidget* under);

    TOscWorkspaceBarHooks hooks_;
    std::unique_ptr<TWorkspaceHistory> history_;
    std::unique_ptr<TPopupMenu> history_menu_;
    std::unique_ptr<TPopupMenu> car_menu_;
    std::array<TMenuItem*, kHistoryCapacity> history_items_{};
};

}  // namespace vx
