// The efficacy window's ring-gear tab in the window: its place, its dialogs and boxes, and
// the copy of the analysis' gear it shows.
#include <QFileDialog>
#include <QLabel>
#include <QTabWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfWindow.h"
#include "toolkit/SpeedButton.h"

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
    env.MarkerSynchro = [this] { return btGearMarkerSynchro != nullptr && btGearMarkerSynchro->Down(); };
    // On the tab "Венец" the control panel reads angles.
    env.ReadOut = [this](const TGearAngleReadOut& r) {
        if (pcMain->currentWidget() != tsGear) return;
        lbM1Time->setText(QString::fromStdString(r.A1));
        lbM2Time->setText(QString::fromStdString(r.A2));
        lbM21Time->setText(QString::fromStdString(r.Diff));
    };
    gearTab = new TCyfGearTab(settings_, std::move(env), tsGear);
    auto* layout = new QVBoxLayout(tsGear);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gearTab);
}

void TfmCyf::ShowGearTab() {
    if (gearTab != nullptr && !calculating_) gearTab->ShowGear(Gear(), HasResults());
}

}  // namespace vx
