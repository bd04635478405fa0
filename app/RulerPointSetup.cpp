#include "app/RulerPointSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "toolkit/ColorEdit.h"

namespace vx {

namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QLabel* RightLabel(QWidget* parent, const char* text, const char* hint, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setToolTip(QString::fromUtf8(hint));
    buddy->setToolTip(QString::fromUtf8(hint));
    l->setBuddy(buddy);
    return l;
}

QCheckBox* Check(QWidget* parent, const char* text, const char* hint) {
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setToolTip(QString::fromUtf8(hint));
    return c;
}

QPushButton* Button(QWidget* parent, const char* text, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

}  // namespace

TRulerPointSetupDialog::TRulerPointSetupDialog(const TRulerPointSetupContext& context,
                                               QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      context_(context) {
    setObjectName(QStringLiteral("RulerPointSetupDialog"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    BuildControls();
    FormShow();
}

void TRulerPointSetupDialog::BuildControls() {
    setWindowTitle(QStringLiteral("Настройка параметров точки"));
    lbShow = new QLabel(QStringLiteral("Показывать  "), this);
    QFont bold = lbShow->font();
    bold.setBold(true);
    lbShow->setFont(bold);
    lbShow->setStyleSheet(QStringLiteral("color: navy"));
    brShow = new QFrame(this);
    brShow->setFrameShape(QFrame::HLine);
    brShow->setFrameShadow(QFrame::Plain);

    cbShowAbsValue =
        Check(this, "Абсолютный угол", "Показать / скрыть значение абсолютного угла точки");
    cbShowRelValue =
        Check(this, "Относительный угол", "Показать / скрыть значение относительного угла точки");
    cbShowRemark = Check(this, "Комментарий", "Показать / скрыть комментарий точки");
    cbShowAxisValue =
        Check(this, "Значение вертикальной оси",
              "Показать / скрыть позицию точки в координатах заданной вертикальной оси");

    cbCorner = new QComboBox(this);
    for (const char* s : {"Вверху слева", "Вверху справа", "Внизу справа", "Внизу слева"})
        cbCorner->addItem(QString::fromUtf8(s));
    lbCorner = RightLabel(
        this, "Местоположение:",
        "Выберете местоположение блока значений относительного соответствующей точки", cbCorner);

    edRemark = new QLineEdit(this);
    edRemark->setMaxLength(kRulerPointRemarkMax);
    lbRemark = RightLabel(
        this, "Комментарий:",
        "Задайте комментарий точки, например, кратко описывающий характерный участок сигнала",
        edRemark);

    cbAxis = new TNumberedComboBox(this);
    cbAxis->setMaxVisibleItems(9);
    cbAxis->AddNumberedItem(QStringLiteral("Не использовать"), 0, clGray);
    for (int i = 1; i <= kRulerPointAxes; ++i)
        cbAxis->AddNumberedItem(Q(context_.Axes[std::size_t(i - 1)].Caption), i,
                                AxisItemColor(i, context_.Axes));
    lbAxis = RightLabel(
        this, "Вертикальная ось:",
        "Выберете вертикальную ось, используемую для расчета позиции точки в координатах оси",
        cbAxis);

    ceColor = new TColorEdit(this);
    ceColor->SetShowNoColor(true);
    ceColor->SetShowCustomColor(true);
    ceColor->SetShowDefaultColor(true);
    ceColor->SetShowSystemColors(true);
    ceColor->SetCustomColorCaption(QStringLiteral("Другие цвета…"));
    ceColor->SetDefaultColorCaption(QStringLiteral("По умолчанию"));
    ceColor->SetNoColorCaption(QStringLiteral("Цвет оси"));
    ceColor->SetDefaultColor(clNone);
    lbColor = RightLabel(this, "Цвет фона точки:", "Выберите цвет фона точки", ceColor);
    cbBgDraw = Check(this, "Фон", "Разрешить / запретить прорисовывать фон точки");

    btDefault = Button(this, "Использовать по умолчанию",
                       "Использовать текущие настройки по умолчанию для последующих добавляемых "
                       "точек");
    btDefault->setMinimumWidth(160);  // wider when the font needs it
    btAll = Button(this, "Применить ко всем",
                   "Применить текущие настройки для всех ранее добавленных точек");
    btAll->setMinimumWidth(120);
    btOk = Button(this, "OK", "Сохранить все внесенные изменения и закрыть окно настройки");
    btOk->setDefault(true);
    btCancel = Button(this, "Отмена", "Отменить все внесенные изменения и закрыть окно настройки");

    auto* head = new QHBoxLayout;
    head->addWidget(lbShow);
    head->addWidget(brShow, 1);
    auto* checks = new QHBoxLayout;
    for (QCheckBox* c : {cbShowAbsValue, cbShowRelValue, cbShowRemark, cbShowAxisValue})
        checks->addWidget(c);
    checks->addStretch();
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
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btDefault);
    buttons->addWidget(btAll);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(6, 4, 6, 6);
    main->setSpacing(4);
    main->addLayout(head);
    main->addLayout(checks);
    main->addLayout(grid);
    main->addLayout(buttons);

    connect(btDefault, &QPushButton::clicked, this, [this] { btDefaultClick(); });
    connect(btAll, &QPushButton::clicked, this, [this] { btAllClick(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TRulerPointSetupDialog::FormShow() {
    ApplyShowHint(*this, context_.ShowHint);
    const TRulerPointFields defaults = context_.Defaults ? *context_.Defaults : TRulerPointFields{};
    const bool withPoint = context_.Point != nullptr;
    SetForm(FormFromFields(withPoint ? *context_.Point : defaults, defaults));
    lbRemark->setEnabled(withPoint);
    edRemark->setEnabled(withPoint);
    btAll->setEnabled(withPoint);
    btOk->setEnabled(withPoint);
    const QSize hint = sizeHint();
    setFixedSize(std::max(476, hint.width()), std::max(131, hint.height()));
}

TRulerPointForm TRulerPointSetupDialog::Form() const {
    TRulerPointForm f;
    f.ShowAbsValue = cbShowAbsValue->isChecked();
    f.ShowRelValue = cbShowRelValue->isChecked();
    f.ShowRemark = cbShowRemark->isChecked();
    f.ShowAxisValue = cbShowAxisValue->isChecked();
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

void TRulerPointSetupDialog::btOkClick() {
    if (!btOk->isEnabled()) return;
    ApplyToPoint();
    accept();
}

void TRulerPointSetupDialog::btDefaultClick() {
    if (!context_.Defaults) return;
    ApplyForm(Form(), *context_.Defaults, false);
    context_.Defaults->Remark.clear();
}

void TRulerPointSetupDialog::btAllClick() {
    if (!btAll->isEnabled() || !context_.Point) return;
    ApplyToPoint();
    for (TRulerPointFields* p : context_.AllPoints)
        if (p && p != context_.Point) CopyAllButRemark(*context_.Point, *p);
}

}  // namespace vx
