// The car button of the oscilloscope's tool bar: a click opens the car-list window, the
// arrow beside it the car menu (standard firing orders and the listed cars), rebuilt when
// the list changed; a chosen item makes its car current and tells every window.
#pragma once

#include <QObject>

#include "app/CarList.h"
#include "charts/framework/MenuEx.h"
#include "toolkit/Menus.h"

class QToolButton;
class QWidget;

namespace vx {

class TOscCarButton final : public QObject {
public:
    explicit TOscCarButton(QWidget* parent);

    QToolButton* Button() const { return button_; }
    QToolButton* Arrow() const { return arrow_; }
    TPopupMenu& Menu() { return menu_; }

    // The program's car list (nullptr: the buttons do nothing).
    void SetCarList(TCarListUnit* cars) { cars_ = cars; }

    // OpenSelectCar: the car-list window, modal.
    void OpenSelectCar();
    // DropDownSelectCar: the menu rebuilt when needed and opened under the button.
    void DropDownSelectCar();

private:
    QToolButton* button_ = nullptr;
    QToolButton* arrow_ = nullptr;
    TPopupMenu menu_;
    TCarListUnit* cars_ = nullptr;
    bool built_ = false;
};

}  // namespace vx
