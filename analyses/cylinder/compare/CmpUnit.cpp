#include "analyses/cylinder/compare/CmpUnit.h"

#include "app/Broadcast.h"
#include "platform/IniFile.h"

namespace vx {

TCylinderCompareUnit::TCylinderCompareUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, kCmpSection) {
    SetKeys({{"RestoreOpt", &RestoreOpt}, {"RulerAutotune", &RulerAutotune}});
}

void TCylinderCompareUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the options are read again from this ini.
    if (SettingsLoaded()) ReadOptions(ini);
    Settings.RestoreOpt = RestoreOpt;
    Settings.RulerAutotune = RulerAutotune;
    if (window_ == nullptr) {
        ReadCmpSettings(ini, Settings);
        return;
    }
    window_->BeforeRead();
    ReadCmpSettings(ini, Settings, false);
    window_->ShowSettings();
    window_->ReadRulerSettings(ini);
}

void TCylinderCompareUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectSettings();
    Settings.RestoreOpt = RestoreOpt;
    Settings.RulerAutotune = RulerAutotune;
    WriteCmpSettings(ini, Settings);
}

void TCylinderCompareUnit::ApplyHint() {
    if (window_ != nullptr) window_->ApplyOptions();
}

void TCylinderCompareUnit::ApplyCar() {
    if (window_ != nullptr) window_->ApplyCarPrm();
}

void TCylinderCompareUnit::ApplyFileOptions() {
    if (window_ != nullptr) window_->ApplyOptions();
}

void TCylinderCompareUnit::SetWindowEnabled(bool enabled) {
    if (window_ != nullptr) window_->SetEnabled(enabled);
}

void TCylinderCompareUnit::ApplyTexts() {
    if (window_ != nullptr) window_->ApplyTexts();
}

void TCylinderCompareUnit::UnitNotify(std::uint8_t code) {
    if (window_ == nullptr) return;
    if (code == ncode::ChannelCaption) window_->RefreshChannelNames();
    // The lists draw a channel switched on in its colour, one switched off grey.
    if (code == ncode::ChannelOnOff) {
        window_->RefreshChannelNames();
        window_->UpdateChannelFrame();
    }
}

}  // namespace vx
