/*
 * Runs two tool buttons that share one car list: the first executes the car-list window, the arrow
 * fills and opens a popup menu that is kept between openings.
 */
#include "oscilloscope/panel/OscCarButton.h"

#include <QToolButton>
#include <QWidget>

#include "app/SelectCarForm.h"

namespace vx {

namespace {
constexpr const char* kCarButtonHint =
    "Открыть окно выбора автомобиля (Ctrl+F1). Открыть список доступных автомобилей (F1)";
}  // namespace

// The buttons get a parent but no layout; the owner places them through Button and Arrow.
TOscCarButton::TOscCarButton(QWidget* parent) : menu_(parent) {
    button_ = new QToolButton(parent);
    button_->setObjectName("btSelectCar");
    button_->setText("Авто");
    button_->setToolTip(QString::fromUtf8(kCarButtonHint));
    arrow_ = new QToolButton(parent);
    arrow_->setObjectName("btSelectCarList");
    arrow_->setArrowType(Qt::DownArrow);
    arrow_->setToolTip(button_->toolTip());
    connect(button_, &QToolButton::clicked, this, [this] { OpenSelectCar(); });
    connect(arrow_, &QToolButton::clicked, this, [this] { DropDownSelectCar(); });
}

void TOscCarButton::OpenSelectCar() {
    if (cars_ == nullptr || !cars_->CreateSelectCarForm()) return;
    if (TfmSelectCar* form = cars_->Form()) form->exec();
}

void TOscCarButton::DropDownSelectCar() {
    if (cars_ == nullptr) return;
    // built_ forces the first build even when the list reports no change.
    if (cars_->CarListChanged || !built_) {
        cars_->BuildCarMenu(menu_, [this](TMenuItem& item) {
            // Runs on a later choice, when SetCarList may have cleared the pointer, so it is
            // tested again.
            if (cars_ != nullptr) cars_->ApplyCarMenuItem(item);
        });
        built_ = true;
    }
    const QPoint below = button_->mapToGlobal(QPoint(0, button_->height()));
    menu_.PopupNonModal({below.x(), below.y()}, TPM_LEFTALIGN, {});
}

}  // namespace vx
