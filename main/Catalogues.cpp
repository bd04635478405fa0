/*
 * Builds a panel with the workspace option box and one sensor button, and turns a choice in the
 * box into a call of OnWorkspace with a file name and a set of windows. Both catalogues get the
 * same program folder. Order matters: MakePanel creates the widgets, the oscilloscope window is
 * built with that panel, and LoadSensors follows once the buttons are there. The panel's widgets
 * are held by guarded pointers, so the methods that use the option box test it first and do
 * without it when the panel is gone.
 */
#include "main/Catalogues.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWidget>

#include "app/MainForm.h"
#include "main/OscWiring.h"
#include "oscilloscope/settings/OscWorkspacePack.h"
#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {

TWorkspaceChoice WorkspaceChoiceOf(const TOptionData& option) {
    TWorkspaceChoice choice;
    // Window n sits in byte n / 8 at bit n % 8, lowest bit first: bit 3 of byte 1 is window 11 and
    // sets 0x800 in the choice. Four bytes of the option are read.
    for (unsigned n = 0; n < 32; ++n)
        if ((option.Windows[n / 8] >> (n % 8) & 1u) != 0) choice.Windows |= 1u << n;
    choice.ActiveWindow = option.ActiveWindow;
    return choice;
}

TCatalogues::TCatalogues(std::string programFolder) : folder_(std::move(programFolder)) {
    Sensors.Name = "Sensors";
    Sensors.ProgramDir = folder_;
    Sensors.DataFileName = "Sensors.sns";
    Sensors.SetupFileName = "Sensors.cfg";
    Sensors.RestoreFileName = "Sensors.def";
}

QWidget* TCatalogues::MakePanel() {
    auto* panel = new QWidget;
    auto* row = new QHBoxLayout(panel);
    options_ = new TOptionBox(panel);
    options_->ProgramDir = folder_;
    options_->DataFileName = "WorkSpace.opt";
    options_->RestoreFileName = "WorkSpace.def";
    options_->BaseRelDir = ".\\Options\\WorkSpace\\";
    // The box gets the address of the Sensors member, and the handlers below capture this object,
    // so it has to outlive the panel.
    options_->OnGetLinkBox = [this](ISensorBoxLink*& sensors, ISlogicBoxLink*& slogics) {
        sensors = &Sensors;
        slogics = nullptr;
    };
    options_->OnChange = [this] {
        if (!OnWorkspace || !options_) return;
        const TOptionBox& box = *options_;
        const int c = box.SelCategory(), o = box.SelOption();
        const TCtgrOptns& data = box.Data();
        // The negative test comes first, since a negative index cast to size_t would become a huge
        // one. An index outside the data counts as the default entry and is reported with nullptr.
        if (c < 0 || o < 0 || static_cast<std::size_t>(c) >= data.size() ||
            static_cast<std::size_t>(o) >= data[static_cast<std::size_t>(c)].Options.size()) {
            OnWorkspace(box.CurrentFile(), nullptr);
            return;
        }
        const TWorkspaceChoice choice = WorkspaceChoiceOf(
            data[static_cast<std::size_t>(c)].Options[static_cast<std::size_t>(o)]);
        // The choice is a local, so its address holds only during this call; a receiver that needs
        // it later has to copy it.
        OnWorkspace(box.CurrentFile(), &choice);
    };
    // The oscilloscope's selector events: a click applies the choice again (or opens the
    // menu), a right click loads the default workspace, packs take the channels' sensors.
    options_->OnClick = [this] {
        if (!options_) return;
        if (options_->HasSelection(true)) {
            // A click on an entry already chosen changes no selection, so the handler is called by
            // hand to apply the workspace again.
            if (options_->OnChange) options_->OnChange();
        } else {
            options_->DropDown();
        }
    };
    options_->installEventFilter(&rightClick_);
    rightClick_.OnRightClick = [this] { LoadDefaultWorkSpace(true); };
    options_->OnGetPackData = [this](const std::vector<std::string>* files, TCategorys& sensors,
                                     TSlogics& slogics, TSensorCheck& checked,
                                     TSlogicCheck& slogicChecked) {
        OscPackData(files, Sensors.GetData(), folder_, sensors, slogics, checked, slogicChecked);
    };
    options_->OnGetPackCheck = [](const IniFile& ini, const TCategorys& sensors, const TSlogics&,
                                  TSensorCheck& checked,
                                  TSlogicCheck&) { OscPackCheck(ini, sensors, checked); };
    options_->setFixedSize(180, 28);
    options_->Load();
    sensor_ = new TSensorItem(panel);
    sensor_->setFixedSize(180, 28);
    sensor_->SetSensorBox(&Sensors);
    row->addWidget(options_);
    row->addWidget(sensor_);
    row->addStretch();
    return panel;
}

void TCatalogues::LoadSensors() {
    Sensors.Load();
}

void TCatalogues::LoadDefaultWorkSpace(bool force) {
    if (!options_) return;
    // A path that gives no local form counts as a missing file, just like a path to a file that is
    // not there.
    const std::optional<std::string> local = ToLocalPath(options_->DefaultFile, folder_);
    if (!force && !(local && FileExists(*local))) return;
    // A menu marked dirty is rebuilt first, so that the default is selected in an up-to-date one.
    if (options_->MenuDirty()) options_->RebuildMenu();
    options_->SelectDefault();
}

bool TRightClickFilter::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && OnRightClick) {
        OnRightClick();
        // True ends the event here and the box never sees the release; without a handler the event
        // goes on to it.
        return true;
    }
    return false;
}

void TCatalogues::Save() {
    // Without the panel there is no option box to save, but the sensor catalogue is still written.
    if (options_) options_->SaveData();
    Sensors.SaveData();
}

QWidget* StartOscWindow(TCatalogues& catalogues, const TOscWiring& wiring) {
    // The caller's wiring is const, so the sensor box is put into a copy.
    TOscWiring w = wiring;
    w.Sensors = &catalogues.Sensors;
    // The catalogues stay at hand beside the chart until the channel tabs come.
    QWidget* window = CreateProgramOscWindow(w, catalogues.MakePanel());
    w.Form.SetOscWindow(window);
    // Every sensor button has registered (the panel's and the channel tabs'): each takes
    // the sensor it showed when the program last closed.
    catalogues.LoadSensors();
    return window;
}

}  // namespace vx
