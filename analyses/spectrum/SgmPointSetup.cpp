/*
 * Builds the point dialog's controls, fills them from the context and writes the choices back. The
 * constructor creates the controls and then loads the point through SgmFormFromPoint; the buttons
 * read the controls back through Form. OK writes the point and closes, while the buttons for
 * defaults, all points and copying act at once and leave the dialog open. Copying hands a step to
 * the context's callback, with the state of Ctrl choosing numbered copies in degree format.
 */
#include "analyses/spectrum/SgmPointSetup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "analyses/spectrum/engine/SgmPoints.h"
#include "app/IniRoutines.h"
#include "app/PointDialogFlags.h"
#include "app/PointDialogParts.h"
#include "toolkit/ColorEdit.h"

namespace vx {

namespace {

QString U(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The context is copied, but its Point and Defaults are bare pointers, so both records must stay
// alive as long as the dialog. BuildControls has to run before FormShow, which writes into the
// controls.
TSgmPointSetupDialog::TSgmPointSetupDialog(const TSgmPointSetupContext& context, QWidget* owner)
    : QDialog(owner, kPointDialogFlags), context_(context) {
    setObjectName(QStringLiteral("SgmPointSetupDialog"));
    BuildControls();
    FormShow();
}

void TSgmPointSetupDialog::BuildControls() {
    setWindowTitle(QString::fromUtf8("Настройка параметров точки"));
    // Fills the inherited part of the dialog with the shared controls. It has to come before the
    // grid, the tab chain and the connections, which use those pointers.
    static_cast<TPointDialogParts&>(*this) = MakePointDialogParts(this, "Цвет оси Z");
    const auto axisCheck = [this](const char* letter) {
        return HintCheck(
            this, std::string("Значение оси ") + letter,
            std::string("Показать / скрыть позицию точки в координатах оси ") + letter);
    };
    cbShowX = axisCheck("X");
    cbShowY = axisCheck("Y");
    cbShowZ = axisCheck("Z");
    cbShowRem = HintCheck(this, "Комментарий", "Показать / скрыть комментарий точки");

    const std::string degreeStep =
        context_.Degrees ? " (оставьте поле пустым для автоматического расчета шага равного одному "
                           "периоду повторения общих процессов в ДВС)"
                         : "";
    const std::string degreeCopy =
        context_.Degrees ? " (автоматически добавить номер цилиндра в комментарий - нажмите на "
                           "кнопку удерживая Ctrl)"
                         : "";
    seStep = new QLineEdit(this);
    seStep->setObjectName(QStringLiteral("seStep"));
    seStep->setMaxLength(5);
    lbStep = HintLabel(this, "Копировать с шагом:",
                       "Задайте шаг копирования точки в единицах оси X" + degreeStep, seStep);
    btCopy = HintButton(
        this, "Копировать",
        "Копировать текущую точку в пределах границ оси X с заданным шагом" + degreeCopy);
    // The filter lets eventFilter see the mouse release before the button turns it into a click.
    btCopy->installEventFilter(this);

    auto* grid = new QGridLayout;
    grid->addWidget(lbCorner, 0, 0);
    grid->addWidget(cbCorner, 0, 1);
    grid->addWidget(lbColor, 0, 2);
    grid->addWidget(ceColor, 0, 3);
    grid->addWidget(cbBgDraw, 0, 4);
    grid->addWidget(lbRemark, 1, 0);
    grid->addWidget(edRemark, 1, 1, 1, 4);
    grid->addWidget(lbStep, 2, 0);
    grid->addWidget(seStep, 2, 1);
    grid->addWidget(btCopy, 2, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    LayOutPointDialog(this, *this, {cbShowX, cbShowY, cbShowZ, cbShowRem}, grid);
    SetTabChain({cbShowX, cbShowY, cbShowZ, cbShowRem, cbCorner, edRemark, ceColor, cbBgDraw,
                 seStep, btCopy, btDefault, btAll, btOk, btCancel});

    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btAll, &QPushButton::clicked, this, [this] { btAllClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The clicked signal carries no modifiers. After a mouse click releaseCtrl_ holds those of the
    // release itself; for a click from the keyboard the current state of Ctrl decides. The flag is
    // cleared after use, so that a later keyboard click does not inherit it.
    connect(btCopy, &QPushButton::clicked, this, [this] {
        const bool ctrl =
            releaseCtrl_ || (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
        releaseCtrl_ = false;
        btCopyClick(ctrl);
    });
}

// Only takes note of Ctrl and passes the event on; swallowing it would keep the button from ever
// reporting a click.
bool TSgmPointSetupDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btCopy && event->type() == QEvent::MouseButtonRelease)
        releaseCtrl_ = (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) != 0;
    return QDialog::eventFilter(watched, event);
}

void TSgmPointSetupDialog::FormShow() {
    ApplyShowHint(*this, context_.ShowHint);
    // Without defaults in the context, default-constructed ones set the colour control's default
    // entry.
    const TSpaPointDefaults defaults = context_.Defaults ? *context_.Defaults : TSpaPointDefaults{};
    if (context_.Point) SetForm(SgmFormFromPoint(*context_.Point, defaults));
    // In degrees the field starts with the step worked out from the number of cylinders, or blank
    // when that number is not known; in time format it starts at 1.
    if (context_.Degrees)
        seStep->setText(context_.Cylinders > 0 ? QString::number(SgmBlankStep(context_.Cylinders))
                                               : QString());
    else
        seStep->setText(QStringLiteral("1"));
}

TPointForm TSgmPointSetupDialog::Form() const {
    return ReadPointForm(*this, {cbShowX, cbShowY, cbShowZ, cbShowRem});
}

void TSgmPointSetupDialog::SetForm(const TPointForm& f) {
    ShowPointForm(*this, {cbShowX, cbShowY, cbShowZ, cbShowRem}, f);
}

// Cancel only calls reject, so changes made in the controls alone reach the point here or through
// btAllClick.
void TSgmPointSetupDialog::btOkClick() {
    if (context_.Point) SgmFormToPoint(Form(), *context_.Point);
    accept();
}

// Takes effect at once: a later Cancel does not bring the former defaults back.
void TSgmPointSetupDialog::btDefaultClick() {
    if (context_.Defaults) SgmFormToDefaults(Form(), *context_.Defaults);
}

// The dialog's own point gets the whole form, remark included, and then serves as the pattern for
// the others, which keep their remarks. All of this stays when the dialog is cancelled afterwards.
void TSgmPointSetupDialog::btAllClick() {
    if (!context_.Point) return;
    SgmFormToPoint(Form(), *context_.Point);
    // The list is asked for at each click, so no pointers to points are kept between clicks.
    if (context_.AllPoints)
        for (TSpaPointRecord* p : context_.AllPoints())
            if (p && p != context_.Point) SgmCopyLook(*context_.Point, *p);
    if (context_.Repaint) context_.Repaint();
}

void TSgmPointSetupDialog::btCopyClick(bool ctrl) {
    // A text that gives no step only beeps; the dialog stays open for another try and nothing is
    // copied.
    const std::optional<double> step = SgmCopyStep(seStep->text().toStdString(), context_.Degrees,
                                                   context_.Cylinders, context_.Exponent);
    if (!step) {
        if (context_.Beep) context_.Beep();
        return;
    }
    if (!context_.Copy || !context_.Point) return;
    // Ctrl counts only in degree format; in time format the copies are never numbered.
    context_.Copy(*step, ctrl && context_.Degrees);
    // A numbered copy changed the point's remark: the field shows it.
    edRemark->setText(U(context_.Point->Remark));
}

}  // namespace vx
