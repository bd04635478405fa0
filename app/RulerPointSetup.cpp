/*
 * Builds the point dialog's controls and moves values between them and the caller's records. The
 * constructor creates the controls and then fills them from the point, or from the defaults when
 * there is no point. Form and SetForm translate between widgets and TRulerPointForm, and the
 * model's ApplyForm and CopyAllButRemark write the records. Those are changed through the pointers
 * in context_, directly from the button handlers, so they must live as long as the dialog.
 */
#include "app/RulerPointSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "app/PointDialogFlags.h"
#include "app/PointDialogParts.h"
#include "toolkit/ColorEdit.h"

namespace vx {

namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

TRulerPointSetupDialog::TRulerPointSetupDialog(const TRulerPointSetupContext& context,
                                               QWidget* owner)
    : QDialog(owner, kPointDialogFlags), context_(context) {
    setObjectName(QStringLiteral("RulerPointSetupDialog"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    BuildControls();
    FormShow();
}

void TRulerPointSetupDialog::BuildControls() {
    setWindowTitle(QStringLiteral("Настройка параметров точки"));
    // Only the base part is assigned: the shared control pointers are filled in and this class's
    // own members stay as they are.
    static_cast<TPointDialogParts&>(*this) = MakePointDialogParts(this, "Цвет оси");
    ceColor->SetDefaultColor(clNone);
    btDefault->setMinimumWidth(160);  // wider when the font needs it
    btAll->setMinimumWidth(120);

    cbShowAbsValue =
        HintCheck(this, "Абсолютный угол", "Показать / скрыть значение абсолютного угла точки");
    cbShowRelValue = HintCheck(this, "Относительный угол",
                               "Показать / скрыть значение относительного угла точки");
    cbShowRemark = HintCheck(this, "Комментарий", "Показать / скрыть комментарий точки");
    cbShowAxisValue =
        HintCheck(this, "Значение вертикальной оси",
                  "Показать / скрыть позицию точки в координатах заданной вертикальной оси");

    cbAxis = new TNumberedComboBox(this);
    cbAxis->setMaxVisibleItems(9);
    // Row 0 means no axis, so channel n stands in row n + 1; with eight channels that makes the
    // nine rows shown without scrolling.
    cbAxis->AddNumberedItem(QStringLiteral("Не использовать"), 0, clGray);
    for (int i = 1; i <= kRulerPointAxes; ++i)
        cbAxis->AddNumberedItem(Q(context_.Axes[std::size_t(i - 1)].Caption), i,
                                AxisItemColor(i, context_.Axes));
    lbAxis = HintLabel(
        this, "Вертикальная ось:",
        "Выберете вертикальную ось, используемую для расчета позиции точки в координатах оси",
        cbAxis);

    auto* grid = new QGridLayout;
    grid->addWidget(lbCorner, 0, 0);
    grid->addWidget(cbCorner, 0, 1);
    grid->addWidget(lbAxis, 0, 2);
    grid->addWidget(cbAxis, 0, 3);
    grid->addWidget(lbRemark, 1, 0);
    grid->addWidget(edRemark, 1, 1);
    grid->addWidget(lbColor, 1, 2);
    grid->addWidget(ceColor, 1, 3);
    grid->addWidget(cbBgDraw, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    LayOutPointDialog(this, *this, {cbShowAbsValue, cbShowRelValue, cbShowRemark, cbShowAxisValue},
                      grid);
    SetTabChain({cbShowAbsValue, cbShowRelValue, cbShowRemark, cbShowAxisValue, cbCorner, edRemark,
                 cbAxis, ceColor, cbBgDraw, btDefault, btAll, btOk, btCancel});

    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btAll, &QPushButton::clicked, this, [this] { btAllClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// With no point to edit, the defaults fill the form and the remark, btAll and btOk are disabled,
// which leaves btDefault as the button that saves.
void TRulerPointSetupDialog::FormShow() {
    ApplyShowHint(*this, context_.ShowHint);
    const TRulerPointFields defaults = context_.Defaults ? *context_.Defaults : TRulerPointFields{};
    const bool withPoint = context_.Point != nullptr;
    SetForm(FormFromFields(withPoint ? *context_.Point : defaults, defaults));
    lbRemark->setEnabled(withPoint);
    edRemark->setEnabled(withPoint);
    btAll->setEnabled(withPoint);
    btOk->setEnabled(withPoint);
    // The size is a minimum that a larger font can push up: a hint of 500 x 120 gives 500 x 131.
    const QSize hint = sizeHint();
    setFixedSize(std::max(476, hint.width()), std::max(131, hint.height()));
}

TRulerPointForm TRulerPointSetupDialog::Form() const {
    TRulerPointForm f;
    f.ShowAbsValue = cbShowAbsValue->isChecked();
    f.ShowRelValue = cbShowRelValue->isChecked();
    f.ShowRemark = cbShowRemark->isChecked();
    f.ShowAxisValue = cbShowAxisValue->isChecked();
    // Qt reports -1 when no row is current; that is read as row 0.
    f.Corner = std::max(0, cbCorner->currentIndex());
    f.Remark = edRemark->text().toStdString();
    f.AxisItem = std::max(0, cbAxis->currentIndex());
    f.Color = ceColor->SelectedColor();
    f.DefaultColor = ceColor->DefaultColor();
    f.BgDraw = cbBgDraw->isChecked();
    return f;
}

void TRulerPointSetupDialog::SetForm(const TRulerPointForm& f) {
    cbShowAbsValue->setChecked(f.ShowAbsValue);
    cbShowRelValue->setChecked(f.ShowRelValue);
    cbShowRemark->setChecked(f.ShowRemark);
    cbShowAxisValue->setChecked(f.ShowAxisValue);
    cbCorner->setCurrentIndex(f.Corner);
    edRemark->setText(Q(f.Remark));
    cbAxis->setCurrentIndex(f.AxisItem);
    ceColor->SetDefaultColor(f.DefaultColor);
    ceColor->SetSelectedColor(f.Color);
    cbBgDraw->setChecked(f.BgDraw);
}

void TRulerPointSetupDialog::ApplyToPoint() {
    if (context_.Point) ApplyForm(Form(), *context_.Point, true);
}

// The handler is public and can be called without a click, so it checks the button's state itself.
void TRulerPointSetupDialog::btOkClick() {
    if (!btOk->isEnabled()) return;
    ApplyToPoint();
    accept();
}

// Works with or without a point, and leaves the dialog open.
void TRulerPointSetupDialog::btDefaultClick() {
    if (!context_.Defaults) return;
    ApplyForm(Form(), *context_.Defaults, false);
    // ApplyForm was told to leave the remark alone, so one already in the record has to be cleared
    // here.
    context_.Defaults->Remark.clear();
}

// The point takes the form first, then serves as the source for the rest. Its own record is
// skipped in the loop, and the others keep their remarks.
void TRulerPointSetupDialog::btAllClick() {
    if (!btAll->isEnabled() || !context_.Point) return;
    ApplyToPoint();
    for (TRulerPointFields* p : context_.AllPoints)
        if (p && p != context_.Point) CopyAllButRemark(*context_.Point, *p);
}

}  // namespace vx
