/*
 * Edits one phase point through a form: the constructor builds the controls and fills them from
 * the point's record, and the button handlers read them back with Form() and store them through
 * ApplyPhaseForm. The context is copied, but its pointers still lead to the opener's records,
 * which must outlive the dialog. OK writes the point and closes; the other two writing buttons
 * leave the dialog open. Form() and SetForm() must list the check boxes in the same order as the
 * model's Show flags.
 */
#include "analyses/efficacy/PhasePointSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/IniRoutines.h"
#include "app/PointDialogFlags.h"
#include "app/PointDialogParts.h"
#include "toolkit/ColorEdit.h"

namespace vx {

TPhasePointSetupDialog::TPhasePointSetupDialog(const TPhasePointSetupContext& context,
                                               QWidget* owner)
    : QDialog(owner, kPointDialogFlags), context_(context) {
    setObjectName(QStringLiteral("PhasePointSetupDialog"));
    // The controls must exist before the hints are applied and the form is filled, since both work
    // on them.
    BuildControls();
    // FormShow: hints by the program option, the controls from the point.
    ApplyShowHint(*this, context_.ShowHint);
    // With no defaults record a freshly constructed one stands in, and with no point the dialog
    // shows the defaults.
    const TPhasePointFields defaults = context_.Defaults ? *context_.Defaults : TPhasePointFields{};
    SetForm(PhaseFormFromFields(context_.Point ? *context_.Point : defaults, defaults));
    const QSize hint = sizeHint();
    // The size is fixed but never below 476 x 131; a hint of 520 x 120, for example, gives 520 x
    // 131.
    setFixedSize(std::max(476, hint.width()), std::max(131, hint.height()));
}

void TPhasePointSetupDialog::BuildControls() {
    setWindowTitle(QString::fromUtf8("Настройка параметров точки"));
    // Assigns the shared controls into the base part of this object. The layout, tab chain and
    // connections below use those pointers, so this comes first.
    static_cast<TPointDialogParts&>(*this) = MakePointDialogParts(this, "Цвет оси Z");
    const std::string axisHint = "Показать / скрыть позицию точки в координатах оси ";
    cbShowAxisValueT = HintCheck(this, "Значение оси времени (T)", axisHint + "T");
    cbShowAxisValueA = HintCheck(this, "Значение оси угла поворота (A)", axisHint + "A");
    cbShowAxisValueZ = HintCheck(this, "Значение оси амплитуды (Z)", axisHint + "Z");
    cbShowAxisValueR = HintCheck(this, "Значение оборотов (Rpm)",
                                 "Показать / скрыть значение оборотов (Rpm) под точкой");
    cbShowRemark = HintCheck(this, "Комментарий", "Показать / скрыть комментарий точки");

    auto* grid = new QGridLayout;
    grid->addWidget(lbRemark, 0, 0);
    grid->addWidget(edRemark, 0, 1, 1, 4);
    grid->addWidget(lbCorner, 1, 0);
    grid->addWidget(cbCorner, 1, 1);
    grid->addWidget(lbColor, 1, 2);
    grid->addWidget(ceColor, 1, 3);
    grid->addWidget(cbBgDraw, 1, 4);
    LayOutPointDialog(
        this, *this,
        {cbShowAxisValueT, cbShowAxisValueA, cbShowAxisValueZ, cbShowAxisValueR, cbShowRemark},
        grid);
    // The keyboard order differs from the grid: the corner is reached before the remark, although
    // the remark stands in the row above.
    SetTabChain({cbShowAxisValueT, cbShowAxisValueA, cbShowAxisValueZ, cbShowAxisValueR,
                 cbShowRemark, cbCorner, edRemark, ceColor, cbBgDraw, btDefault, btAll, btOk,
                 btCancel});

    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btAll, &QPushButton::clicked, this, [this] { btAllClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TPointForm TPhasePointSetupDialog::Form() const {
    return ReadPointForm(*this, {cbShowAxisValueT, cbShowAxisValueA, cbShowAxisValueZ,
                                 cbShowAxisValueR, cbShowRemark});
}

void TPhasePointSetupDialog::SetForm(const TPointForm& f) {
    ShowPointForm(
        *this,
        {cbShowAxisValueT, cbShowAxisValueA, cbShowAxisValueZ, cbShowAxisValueR, cbShowRemark}, f);
}

void TPhasePointSetupDialog::btOkClick() {
    // Without a point nothing is written, yet the dialog still closes as accepted.
    if (context_.Point) ApplyPhaseForm(Form(), *context_.Point, true);
    accept();
}

void TPhasePointSetupDialog::btAllClick() {
    if (!context_.Point) return;
    // The edited point is updated first because it is the source of the copies below.
    ApplyPhaseForm(Form(), *context_.Point, true);
    // Everything but the remark goes to the window's other points.
    for (TPhasePointFields* p : context_.AllPoints)
        if (p != nullptr && p != context_.Point) {
            // The whole record is assigned, so a field added to it later is copied too; the remark
            // is set aside before that and put back after.
            std::string remark = std::move(p->Remark);
            *p = *context_.Point;
            p->Remark = std::move(remark);
        }
}

void TPhasePointSetupDialog::btDefaultClick() {
    if (!context_.Defaults) return;
    // Only the defaults change here, not the edited point. Their remark is emptied, so new points
    // do not inherit one.
    ApplyPhaseForm(Form(), *context_.Defaults, false);
    context_.Defaults->Remark.clear();
}

}  // namespace vx
