/*
 * Shows a modal checklist of dock panels and returns the user's choice. SelectWorkspaceWindows
 * drives it: Setup fills the texts and rows from the caller's flags, exec runs the dialog, and
 * Checked reads the boxes back. Row number and panel index are the same throughout, so the rows
 * must stay in panel order.
 */
#include "app/SelectWindowDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

TSelectWindowDialog::TSelectWindowDialog(QWidget* owner) : QDialog(owner) {
    setObjectName("TSelectWindowDialog");
    auto* column = new QVBoxLayout(this);
    clList = new QListWidget(this);
    clList->setObjectName("clList");
    column->addWidget(clList, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btOk = new QPushButton(this);
    btOk->setObjectName("btOk");
    btOk->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName("btCancel");
    row->addWidget(btOk);
    row->addWidget(btCancel);
    column->addLayout(row);
    // The buttons only set the result that exec returns; the flags are read afterwards.
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSelectWindowDialog::Setup(const std::array<bool, kDockPanelCount>& windows) {
    setWindowTitle(QString::fromUtf8("Выбор окон"));
    clList->setToolTip(QString::fromUtf8("Для выбора окна установите флажок рядом с его именем"));
    btOk->setText("OK");
    btOk->setToolTip(QString::fromUtf8("Подтвердить выбор и закрыть диалог выбора"));
    btCancel->setText(QString::fromUtf8("Отмена"));
    btCancel->setToolTip(QString::fromUtf8("Отменить выбор и закрыть диалог выбора"));
    // Emptying first lets Setup run again without appending a second set of rows.
    clList->clear();
    for (int i = 0; i < kDockPanelCount; ++i) {
        // Passing the list to the constructor appends the item and gives the list ownership.
        auto* item = new QListWidgetItem(QString::fromUtf8(kDockPanelCaptions[i]), clList);
        // Panels before dpSec lack the enabled flag, so the user cannot toggle them, yet they
        // still show and return the state given.
        const bool changeable = i >= dpSec;
        item->setFlags(changeable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                                  : Qt::ItemFlags(Qt::ItemIsUserCheckable));
        item->setCheckState(windows[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
    }
}

std::array<bool, kDockPanelCount> TSelectWindowDialog::Checked() const {
    std::array<bool, kDockPanelCount> out{};
    // The row check covers a call before Setup, when the list is empty and the flags all stay
    // false.
    for (int i = 0; i < kDockPanelCount && i < clList->count(); ++i)
        out[static_cast<std::size_t>(i)] = clList->item(i)->checkState() == Qt::Checked;
    return out;
}

bool SelectWorkspaceWindows(QWidget* owner, std::array<bool, kDockPanelCount>& windows) {
    TSelectWindowDialog dialog(owner);
    dialog.Setup(windows);
    // Cancelling leaves the caller's array untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    windows = dialog.Checked();
    return true;
}

}  // namespace vx
