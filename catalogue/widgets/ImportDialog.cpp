/*
 * Asks the user what to do with one import conflict and hands the answer back as a number. The
 * resolver keeps a dialog between conflicts; each conflict refills the labels, fits the width and
 * runs the dialog modally. An answer's number is its place in the button table plus one and
 * travels as the dialog's result code, so the table, the button array and the enumeration have to
 * keep the same order.
 */
#include "catalogue/widgets/ImportDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace vx {

namespace {

constexpr int kClientWidth = 412;

struct TAnswer {
    const char* Name;
    const char* Caption;
    TImportChoice Choice;
};

// Two rows of buttons, in the order of the answers' numbers.
constexpr TAnswer kAnswers[] = {
    {"btOverwrite", "Заменить", TImportChoice::Replace},
    {"btOverwriteAll", "Заменить все", TImportChoice::ReplaceAll},
    {"btSkip", "Пропустить", TImportChoice::Skip},
    {"btSkipAll", "Пропустить все", TImportChoice::SkipAll},
    {"btRename", "Переименовать", TImportChoice::Rename},
    {"btRenameAll", "Переименовать все", TImportChoice::RenameAll},
    {"btCancel", "Отмена", TImportChoice::Cancel},
};

QLabel* ValueLabel(QWidget* parent, const char* name, bool bold) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

}  // namespace

TSensorBoxImportDialog::TSensorBoxImportDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Подтверждение замены настройки");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    auto* grid = new QGridLayout;
    auto caption = [this](const char* text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        return l;
    };
    lbDst_ = ValueLabel(this, "lbDst", true);
    lbDstData_ = ValueLabel(this, "lbDstData", false);
    lbSrc_ = ValueLabel(this, "lbSrc", true);
    lbSrcData_ = ValueLabel(this, "lbSrcData", false);
    grid->addWidget(caption("Заменить имеющуюся настройку:"), 0, 0);
    grid->addWidget(lbDst_, 0, 1);
    grid->addWidget(lbDstData_, 1, 1);
    grid->addWidget(caption("следующей настройкой:"), 2, 0);
    grid->addWidget(lbSrc_, 2, 1);
    grid->addWidget(lbSrcData_, 3, 1);
    grid->setColumnStretch(1, 1);

    panel_ = new QWidget(this);
    auto* rows = new QGridLayout(panel_);
    rows->setContentsMargins(0, 0, 0, 0);
    // Even indexes go to the upper row and odd ones below them: index 3 lands in row 1, column 1.
    // Cancel, index 6, takes row 1, column 3.
    for (int i = 0; i < 7; ++i) {
        const TAnswer& a = kAnswers[i];
        auto* b = new QPushButton(a.Caption, panel_);
        b->setObjectName(a.Name);
        // With auto-default off, moving the focus does not take the default role from the first
        // button, so Enter keeps answering Replace.
        b->setAutoDefault(false);
        const int result = static_cast<int>(a.Choice);
        // The answer's number becomes the return value of exec(). Esc ends in 0, which no button
        // uses.
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        // Replace, skip and rename with their "all" forms on the first row, cancel below.
        if (i < 6)
            rows->addWidget(b, i % 2, i / 2);
        else
            rows->addWidget(b, 1, 3);
        buttons_[i] = b;
    }
    buttons_[0]->setDefault(true);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(panel_);
    centred->addStretch();
    outer->addLayout(centred);
}

QPushButton* TSensorBoxImportDialog::Button(TImportChoice choice) const {
    // Choice 1 maps to slot 0 and choice 7 to slot 6; a value outside that range gives null.
    const int i = static_cast<int>(choice) - 1;
    return i >= 0 && i < 7 ? buttons_[i] : nullptr;
}

void TSensorBoxImportDialog::SetConflict(const TImportConflict& c) {
    lbDst_->setText(QString::fromStdString(c.Dst));
    lbDstData_->setText(QString::fromStdString(c.DstData));
    lbSrc_->setText(QString::fromStdString(c.Src));
    lbSrcData_->setText(QString::fromStdString(c.SrcData));
    FitWidth();
}

void TSensorBoxImportDialog::FitWidth() {
    // The larger of the button panel and the widest value label after the captions.
    int widest = 0;
    for (const QLabel* l : {lbDst_, lbDstData_, lbSrc_, lbSrcData_})
        widest = std::max(widest, l->sizeHint().width());
    // Settles the positions first, because the next line reads a label's place and the dialog may
    // not have been shown yet.
    layout()->activate();
    const int left = lbDst_->geometry().left() > 0 ? lbDst_->geometry().left() : 0;
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    // With a left of 200, a widest text of 300 and a right margin of 10 the third term is 510,
    // which beats the 412 minimum.
    const int width = std::max({kClientWidth, panel_->sizeHint().width() + margins,
                                left + widest + layout()->contentsMargins().right()});
    setFixedSize(width, sizeHint().height());
}

TImportChoice TSensorBoxImportDialog::Ask(const TImportConflict& conflict) {
    SetConflict(conflict);
    const int r = exec();
    return r >= 1 && r <= 7 ? static_cast<TImportChoice>(r) : TImportChoice::Cancel;
}

TImportDialogResolver::~TImportDialogResolver() {
    // An owner that went first has already deleted the dialog as its child; the QPointer is then
    // null and the delete does nothing.
    delete dialog_;
}

TImportChoice TImportDialogResolver::Resolve(const TImportConflict& conflict) {
    if (!dialog_) dialog_ = new TSensorBoxImportDialog(owner_);
    return dialog_->Ask(conflict);
}

}  // namespace vx
