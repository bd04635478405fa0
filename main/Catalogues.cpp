#include "main/Catalogues.h"

#include <QHBoxLayout>
#include <QWidget>


namespace vx {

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
