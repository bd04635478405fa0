#include "main/Catalogues.h"

#include <QHBoxLayout>
#include <QWidget>

namespace vx {

TWorkspaceChoice WorkspaceChoiceOf(const TOptionData& option) {
    TWorkspaceChoice choice;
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
    options_->OnGetLinkBox = [this](ISensorBoxLink*& sensors, ISlogicBoxLink*& slogics) {
        sensors = &Sensors;
        slogics = nullptr;
    };
    options_->OnChange = [this] {
        if (!OnWorkspace || !options_) return;
        const TOptionBox& box = *options_;
        const int c = box.SelCategory(), o = box.SelOption();
        const TCtgrOptns& data = box.Data();
        if (c < 0 || o < 0 || static_cast<std::size_t>(c) >= data.size() ||
            static_cast<std::size_t>(o) >= data[static_cast<std::size_t>(c)].Options.size()) {
            OnWorkspace(box.CurrentFile(), nullptr);
            return;
        }
        const TWorkspaceChoice choice = WorkspaceChoiceOf(
            data[static_cast<std::size_t>(c)].Options[static_cast<std::size_t>(o)]);
        OnWorkspace(box.CurrentFile(), &choice);
    };
    options_->setFixedSize(180, 28);
    options_->Load();
    sensor_ = new TSensorItem(panel);
    sensor_->setFixedSize(180, 28);
    sensor_->SetSensorBox(&Sensors);
    Sensors.Load();
    row->addWidget(options_);
    row->addWidget(sensor_);
    row->addStretch();
    return panel;
}

void TCatalogues::Save() {
    if (options_) options_->SaveData();
    Sensors.SaveData();
}

}  // namespace vx
