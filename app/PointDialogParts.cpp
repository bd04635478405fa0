/*
 * Builds the controls shared by the point dialogs, lays them out, and moves their state to and
 * from a TPointForm. MakePointDialogParts creates the widgets as children of the dialog, so Qt
 * deletes them with it and the pointers in the parts struct are valid only as long as the dialog
 * lives. A form knows the dialog's own checks by position alone, so ReadPointForm and
 * ShowPointForm must be given them in the same order.
 */
#include "app/PointDialogParts.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/RulerPointSetupModel.h"
#include "toolkit/ColorEdit.h"

namespace vx {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

}  // namespace

TPointForm ReadPointForm(const TPointDialogParts& parts, std::initializer_list<QCheckBox*> checks) {
    TPointForm f;
    for (const QCheckBox* c : checks) f.Show.push_back(c->isChecked());
    // A combo box with no row selected reports -1, which becomes row 0, top left.
    f.Corner = std::max(0, parts.cbCorner->currentIndex());
    f.Remark = parts.edRemark->text().toStdString();
    f.Color = parts.ceColor->SelectedColor();
    f.DefaultColor = parts.ceColor->DefaultColor();
    f.BgDraw = parts.cbBgDraw->isChecked();
    return f;
}

void ShowPointForm(const TPointDialogParts& parts, std::initializer_list<QCheckBox*> checks,
                   const TPointForm& f) {
    std::size_t k = 0;
    for (QCheckBox* c : checks) {
        // A check with no value in Show is cleared: with three values and four checks, the fourth
        // ends up unchecked.
        c->setChecked(k < f.Show.size() && f.Show[k]);
        ++k;
    }
    parts.cbCorner->setCurrentIndex(f.Corner);
    parts.edRemark->setText(QString::fromStdString(f.Remark));
    parts.ceColor->SetDefaultColor(f.DefaultColor);
    parts.ceColor->SetSelectedColor(f.Color);
    parts.cbBgDraw->setChecked(f.BgDraw);
}

QCheckBox* HintCheck(QWidget* parent, std::string_view text, std::string_view hint) {
    auto* c = new QCheckBox(Q(text), parent);
    c->setToolTip(Q(hint));
    return c;
}

QPushButton* HintButton(QWidget* parent, std::string_view text, std::string_view hint) {
    auto* b = new QPushButton(Q(text), parent);
    b->setToolTip(Q(hint));
    return b;
}

// The buddy is dereferenced, so it must exist already; that is why each edit control is created
// before its label.
QLabel* HintLabel(QWidget* parent, std::string_view text, std::string_view hint, QWidget* buddy) {
    auto* l = new QLabel(Q(text), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setToolTip(Q(hint));
    buddy->setToolTip(Q(hint));
    l->setBuddy(buddy);
    return l;
}

TPointDialogParts MakePointDialogParts(QDialog* d, std::string_view noColorCaption) {
    TPointDialogParts p;
    p.lbShow = new QLabel(QStringLiteral("Показывать  "), d);
    // The bold flag is set on a copy of the label's font, which then has to be given back to the
    // label.
    QFont bold = p.lbShow->font();
    bold.setBold(true);
    p.lbShow->setFont(bold);
    p.lbShow->setStyleSheet(QStringLiteral("color: navy"));
    p.brShow = new QFrame(d);
    p.brShow->setFrameShape(QFrame::HLine);
    p.brShow->setFrameShadow(QFrame::Plain);

    p.cbCorner = new QComboBox(d);
    // TPointForm::Corner is the row number, so the order of these texts gives the numbers their
    // meaning: 2 is bottom right.
    for (const char* s : {"Вверху слева", "Вверху справа", "Внизу справа", "Внизу слева"})
        p.cbCorner->addItem(QString::fromUtf8(s));
    p.lbCorner = HintLabel(
        d, "Местоположение:",
        "Выберете местоположение блока значений относительного соответствующей точки", p.cbCorner);
    p.edRemark = new QLineEdit(d);
    p.edRemark->setMaxLength(kRulerPointRemarkMax);
    p.lbRemark = HintLabel(
        d, "Комментарий:",
        "Задайте комментарий точки, например, кратко описывающий характерный участок сигнала",
        p.edRemark);

    p.ceColor = new TColorEdit(d);
    p.ceColor->SetShowNoColor(true);
    p.ceColor->SetShowCustomColor(true);
    p.ceColor->SetShowDefaultColor(true);
    p.ceColor->SetShowSystemColors(true);
    p.ceColor->SetCustomColorCaption(QStringLiteral("Другие цвета…"));
    p.ceColor->SetDefaultColorCaption(QStringLiteral("По умолчанию"));
    p.ceColor->SetNoColorCaption(Q(noColorCaption));
    p.lbColor = HintLabel(d, "Цвет фона точки:", "Выберите цвет фона точки", p.ceColor);
    p.cbBgDraw = HintCheck(d, "Фон", "Разрешить / запретить прорисовывать фон точки");

    p.btDefault = HintButton(d, "Использовать по умолчанию",
                             "Использовать текущие настройки по умолчанию для последующих "
                             "добавляемых точек");
    p.btAll = HintButton(d, "Применить ко всем",
                         "Применить текущие настройки для всех ранее добавленных точек");
    p.btOk = HintButton(d, "OK", "Сохранить все внесенные изменения и закрыть окно настройки");
    // Enter in the dialog presses this button.
    p.btOk->setDefault(true);
    p.btCancel =
        HintButton(d, "Отмена", "Отменить все внесенные изменения и закрыть окно настройки");
    return p;
}

// Links neighbours pairwise, front to back: A, B, C gives A to B, then B to C. An empty list or a
// single widget links nothing.
void SetTabChain(std::initializer_list<QWidget*> chain) {
    QWidget* before = nullptr;
    for (QWidget* w : chain) {
        if (before) QWidget::setTabOrder(before, w);
        before = w;
    }
}

// The outer layout installs itself on the dialog, which must not have a layout yet. Adding the
// grid hands its ownership to that layout, so the grid must not belong to another one.
void LayOutPointDialog(QDialog* d, const TPointDialogParts& p,
                       std::initializer_list<QCheckBox*> checks, QGridLayout* grid) {
    auto* head = new QHBoxLayout;
    head->addWidget(p.lbShow);
    // The stretch factor lets the rule fill the width that the heading leaves.
    head->addWidget(p.brShow, 1);
    auto* row = new QHBoxLayout;
    for (QCheckBox* c : checks) row->addWidget(c);
    // The stretch takes the spare width, which keeps the checks together at the left.
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(p.btDefault);
    buttons->addWidget(p.btAll);
    buttons->addStretch();
    buttons->addWidget(p.btOk);
    buttons->addWidget(p.btCancel);
    auto* main = new QVBoxLayout(d);
    main->setContentsMargins(6, 4, 6, 6);
    main->setSpacing(4);
    main->addLayout(head);
    main->addLayout(row);
    main->addLayout(grid);
    main->addLayout(buttons);
}

}  // namespace vx
