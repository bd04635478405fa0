/*
 * Turns a combo box into an editable firing-order field: a key filter drops unsuitable characters
 * as they are typed, and a change of the text runs the check that colours the frame. Text pasted
 * from the menu bypasses the filter, so the check decides what is valid.
 */
#include "analyses/common/widgets/FiringOrderCombo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/CarBarModel.h"
#include "app/CarPrm.h"

namespace vx {

namespace {

// Drops every key that cannot be part of an order.
class TOrderKeyFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            // Backspace and Ctrl shortcuts carry no printable text, so they pass and editing keeps
            // working.
            if (!t.isEmpty() && t.at(0).isPrint() && !CylinderOrderKeyAllowed(t.at(0).unicode()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void SetupFiringOrderCombo(TFramedComboBox& combo) {
    combo.setEditable(true);
    combo.setInsertPolicy(QComboBox::NoInsert);
    combo.clear();
    for (const std::string_view order : StandardFiringOrders)
        combo.addItem(QString::fromUtf8(order.data(), static_cast<int>(order.size())));
    // lineEdit() is null until setEditable(true) has run. The combo, as parent, deletes the
    // filter.
    combo.lineEdit()->installEventFilter(new TOrderKeyFilter(&combo));
    QObject::connect(&combo, &QComboBox::currentTextChanged, &combo,
                     [&combo] { CheckFiringOrderCombo(combo); });
}

int CheckFiringOrderCombo(TFramedComboBox& combo) {
    const TFiringCheck check = CheckFiringOrder(combo.currentText().toStdString());
    combo.SetFrameColor(check.Valid ? clBtnShadow : clRed);
    return check.Valid ? check.Cylinders : 0;
}

void SetFiringOrderText(TFramedComboBox& combo, const QString& text) {
    // Completion runs on typing only: a text set here stays as it is.
    combo.setEditText(text);
    // Setting the same text again emits no change signal, so the check is called directly.
    CheckFiringOrderCombo(combo);
}

}  // namespace vx
