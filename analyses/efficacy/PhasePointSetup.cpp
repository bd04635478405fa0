#include "analyses/efficacy/PhasePointSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniRoutines.h"
#include "app/RulerPointSetupModel.h"
#include "toolkit/ColorEdit.h"

namespace vx {

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

template <class T>
T* Hinted(T* w, const char* hint) {
    w->setToolTip(U(hint));
    return w;
}

}  // namespace

TPhasePointSetupDialog::TPhasePointSetupDialog(const TPhasePointSetupContext& context, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context) {
    setObjectName(QStringLiteral("PhasePointSetupDialog"));
    BuildControls();
    // FormShow: hints by the program option, the controls from the point.
    ApplyShowHint(*this, context_.ShowHint);
    const TPhasePointFields defaults = context_.Defaults ? *context_.Defaults : TPhasePointFields{};
    SetForm(PhaseFormFromFields(context_.Point ? *context_.Point : defaults, defaults));
    const QSize hint = sizeHint();
    setFixedSize(std::max(476, hint.width()), std::max(131, hint.height()));
}

void TPhasePointSetupDialog::BuildControls() {
    setWindowTitle(U("Настройка параметров точки"));
    lbShow = new QLabel(U("Показывать  "), this);
    QFont bold = lbShow->font();
    bold.setBold(true);
    lbShow->setFont(bold);
    lbShow->setStyleSheet(QStringLiteral("color: navy"));
    const char* axisHint = "Показать / скрыть позицию точки в координатах оси ";
    const auto axisCheck = [&](const char* text, const char* axis) {
        auto* c = new QCheckBox(U(text), this);
        c->setToolTip(U(axisHint) + U(axis));
        return c;
    };
    cbShowAxisValueT = axisCheck("Значение оси времени (T)", "T");
    cbShowAxisValueA = axisCheck("Значение оси угла поворота (A)", "A");
    cbShowAxisValueZ = axisCheck("Значение оси амплитуды (Z)", "Z");
    cbShowAxisValueR = Hinted(new QCheckBox(U("Значение оборотов (Rpm)"), this),
                              "Показать / скрыть значение оборотов (Rpm) под точкой");
    cbShowRemark = Hinted(new QCheckBox(U("Комментарий"), this), "Показать / скрыть комментарий точки");

    const char* remarkHint = "Задайте комментарий точки, например, кратко описывающий характерный участок сигнала";
    edRemark = Hinted(new QLineEdit(this), remarkHint);
    edRemark->setMaxLength(kRulerPointRemarkMax);
    lbRemark = Hinted(new QLabel(U("Комментарий:"), this), remarkHint);
    lbRemark->setBuddy(edRemark);

    const char* cornerHint = "Выберете местоположение блока значений относительного соответствующей точки";
    cbCorner = Hinted(new QComboBox(this), cornerHint);
    for (const char* s : {"Вверху слева", "Вверху справа", "Внизу справа", "Внизу слева"}) cbCorner->addItem(U(s));
    lbCorner = Hinted(new QLabel(U("Местоположение:"), this), cornerHint);
    lbCorner->setBuddy(cbCorner);

    ceColor = Hinted(new TColorEdit(this), "Выберите цвет фона точки");
    ceColor->SetShowNoColor(true);
    ceColor->SetShowCustomColor(true);
    ceColor->SetShowDefaultColor(true);
    ceColor->SetShowSystemColors(true);
    ceColor->SetCustomColorCaption(U("Другие цвета…"));
    ceColor->SetDefaultColorCaption(U("По умолчанию"));
    ceColor->SetNoColorCaption(U("Цвет оси Z"));
    lbColor = Hinted(new QLabel(U("Цвет фона точки:"), this), "Выберите цвет фона точки");
    lbColor->setBuddy(ceColor);
    cbBgDraw = Hinted(new QCheckBox(U("Фон"), this), "Разрешить / запретить прорисовывать фон точки");

    btDefault = Hinted(new QPushButton(U("Использовать по умолчанию"), this),
                       "Использовать текущие настройки по умолчанию для последующих добавляемых точек");
    btAll = Hinted(new QPushButton(U("Применить ко всем"), this),
                   "Применить текущие настройки для всех ранее добавленных точек");
    btOk = Hinted(new QPushButton(U("OK"), this), "Сохранить все внесенные изменения и закрыть окно настройки");
    btOk->setDefault(true);
    btCancel = Hinted(new QPushButton(U("Отмена"), this),
                      "Отменить все внесенные изменения и закрыть окно настройки");

    auto* checks = new QGridLayout;
    checks->addWidget(lbShow, 0, 0);
    checks->addWidget(cbShowAxisValueT, 0, 1);
    checks->addWidget(cbShowAxisValueA, 0, 2);
    checks->addWidget(cbShowAxisValueZ, 1, 1);
    checks->addWidget(cbShowAxisValueR, 1, 2);
    checks->addWidget(cbShowRemark, 1, 3);
    auto* grid = new QGridLayout;
    grid->addWidget(lbRemark, 0, 0);
    grid->addWidget(edRemark, 0, 1, 1, 4);
    grid->addWidget(lbCorner, 1, 0);
    grid->addWidget(cbCorner, 1, 1);
    grid->addWidget(lbColor, 1, 2);
    grid->addWidget(ceColor, 1, 3);
    grid->addWidget(cbBgDraw, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDefault);
    buttons->addWidget(btAll);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 4, 6, 6);
    main->setSpacing(4);
    main->addLayout(checks);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btAll, &QPushButton::clicked, this, [this] { btAllClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TPhasePointForm TPhasePointSetupDialog::Form() const {
    TPhasePointForm f;
    f.ShowT = cbShowAxisValueT->isChecked();
    f.ShowA = cbShowAxisValueA->isChecked();
    f.ShowZ = cbShowAxisValueZ->isChecked();
    f.ShowR = cbShowAxisValueR->isChecked();
    f.ShowRemark = cbShowRemark->isChecked();
    f.Corner = std::max(0, cbCorner->currentIndex());
    f.Remark = edRemark->text().toStdString();
    f.Color = ceColor->SelectedColor();
    f.DefaultColor = ceColor->DefaultColor();
    f.BgDraw = cbBgDraw->isChecked();
    return f;
}

void TPhasePointSetupDialog::SetForm(const TPhasePointForm& f) {
    cbShowAxisValueT->setChecked(f.ShowT);
    cbShowAxisValueA->setChecked(f.ShowA);
    cbShowAxisValueZ->setChecked(f.ShowZ);
    cbShowAxisValueR->setChecked(f.ShowR);
    cbShowRemark->setChecked(f.ShowRemark);
    cbCorner->setCurrentIndex(f.Corner);
    edRemark->setText(QString::fromStdString(f.Remark));
    ceColor->SetDefaultColor(f.DefaultColor);
    ceColor->SetSelectedColor(f.Color);
    cbBgDraw->setChecked(f.BgDraw);
}

void TPhasePointSetupDialog::btOkClick() {
    if (context_.Point) ApplyPhaseForm(Form(), *context_.Point, true);
    accept();
}

void TPhasePointSetupDialog::btAllClick() {
    if (!context_.Point) return;
    ApplyPhaseForm(Form(), *context_.Point, true);
    // Everything but the remark goes to the window's other points.
    for (TPhasePointFields* p : context_.AllPoints)
        if (p != nullptr && p != context_.Point) {
            std::string remark = std::move(p->Remark);
            *p = *context_.Point;
            p->Remark = std::move(remark);
        }
}

void TPhasePointSetupDialog::btDefaultClick() {
    if (!context_.Defaults) return;
    ApplyPhaseForm(Form(), *context_.Defaults, false);
    context_.Defaults->Remark.clear();
}

}  // namespace vx
