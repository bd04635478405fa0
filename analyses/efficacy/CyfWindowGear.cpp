// The efficacy window's ring-gear tab in the window: its place, its dialogs and boxes, and
// the copy of the analysis' gear it shows.
#include <QFileDialog>
#include <QMessageBox>
#include <QVBoxLayout>

#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfWindow.h"

namespace vx {

void TfmCyf::BuildGearTab() {
    TCyfGearTab::TEnv env;
    // The tab is the window's child: its dialogs may use the window.
    env.FileDialog = [this](bool save, const std::string& folder, const std::string& proposed) -> std::string {
        const QString filter = QString::fromUtf8("Сигнал ДПКВ (*.cps);;Все файлы (*)");
        if (save)
            return QFileDialog::getSaveFileName(this, {}, QString::fromStdString(proposed), filter).toStdString();
        return QFileDialog::getOpenFileName(this, {}, QString::fromStdString(folder), filter).toStdString();
    };
    env.ErrorBox = [this](const std::string& caption, const std::string& text) {
        QMessageBox::critical(this, QString::fromStdString(caption), QString::fromStdString(text).replace("\r\n", "\n"));
    };
    env.ProgramFolder = [this] { return unit_.ProgramFolder(); };
    env.DataFileName = [this] {
        TOscSnapshot s;
        return Snapshot(s) ? s.DataFileName : std::string();
    };
    gearTab = new TCyfGearTab(settings_, std::move(env), tsGear);
    auto* layout = new QVBoxLayout(tsGear);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gearTab);
}

void TfmCyf::ShowGearTab() {
    if (gearTab != nullptr && !calculating_) gearTab->ShowGear(*gear_, HasResults());
}

}  // namespace vx
