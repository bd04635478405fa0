// The efficacy window's ring-gear tab in the window: its place, its dialogs and boxes, and
// the copy of the analysis' gear it shows.
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfWindow.h"
#include "toolkit/SpeedButton.h"

namespace vx {

void TfmCyf::BuildGearTab() {
    gearTab = new TCyfGearTab(settings_, host_, tsGear);
    // On the tab "Венец" the control panel reads angles.
    gearTab->OnReadOut = [this](const TGearAngleReadOut& r) {
        if (pcMain->currentWidget() != tsGear) return;
        lbM1Time->setText(QString::fromStdString(r.A1));
        lbM2Time->setText(QString::fromStdString(r.A2));
        lbM21Time->setText(QString::fromStdString(r.Diff));
    };
    auto* layout = new QVBoxLayout(tsGear);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gearTab);
}

void TfmCyf::ShowGearTab() {
    if (gearTab != nullptr && !calculating_) gearTab->ShowGear(Gear(), HasResults());
}

}  // namespace vx
