#include "analyses/electrical/PowerUnit.h"

#include "app/Broadcast.h"
#include "platform/IniFile.h"

namespace vx {

TPowerUnit::TPowerUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Pwr") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

void TPowerUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the option is read again from this ini.
    if (SettingsLoaded()) RestoreOpt = ini.ReadBool(kPwrSection, "RestoreOpt", RestoreOpt);
    Settings.RestoreOpt = RestoreOpt;
    ReadPwrSettings(ini, Settings);
    RestoreOpt = Settings.RestoreOpt;
    if (window_ != nullptr) window_->ShowSettings();
}

void TPowerUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectSettings();
    Settings.RestoreOpt = RestoreOpt;
    WritePwrSettings(ini, Settings);
}

void TPowerUnit::ApplyHint() {
    if (window_ != nullptr) window_->ApplyHint();
}

void TPowerUnit::ApplyCar() {
    if (window_ != nullptr) window_->ApplyCarPrm();
}

void TPowerUnit::ApplyFileOptions() {
    if (window_ != nullptr) window_->ApplyFileSettings();
}

void TPowerUnit::SetWindowEnabled(bool enabled) {
    if (window_ != nullptr) window_->SetEnabled(enabled);
}

void TPowerUnit::ApplyTexts() {
    if (window_ != nullptr) window_->UpdateLanguageTexts();
}

void TPowerUnit::UnitNotify(std::uint8_t code) {
    if (window_ == nullptr) return;
    if (code == ncode::ChannelCaption) window_->RefreshChannelNames();
    if (code == ncode::ChannelOnOff) {
        // The items' colours show which channels are on, the frame whether the chosen one is.
        window_->RefreshChannelNames();
        window_->MarkChannels();
    }
}

}  // namespace vx
