#include "analyses/cylinder/pressure/CpxUnit.h"

#include "app/Broadcast.h"

namespace vx {

TCylinderPxUnit::TCylinderPxUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true}, kCpxSection) {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

void TCylinderPxUnit::ReadSettings(const IniFile& ini) {
    // The extender list comes only with the first load.
    ReadCpxOptions(ini, Options, !SettingsLoaded());
    if (window_ != nullptr) window_->ShowOptions();
}

void TCylinderPxUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectOptions();
    WriteCpxOptions(ini, Options);
}

void TCylinderPxUnit::ApplyHint() {
    if (window_ != nullptr) window_->ApplyHint();
}

void TCylinderPxUnit::SetWindowEnabled(bool enabled) {
    if (window_ != nullptr) window_->SetEnabled(enabled);
}

void TCylinderPxUnit::ApplyTexts() {
    if (window_ != nullptr) window_->UpdateLanguageTexts();
}

void TCylinderPxUnit::UnitNotify(std::uint8_t code) {
    if (window_ == nullptr) return;
    if (code == ncode::ChannelCaption) window_->RefreshChannelNames();
    if (code == ncode::ChannelOnOff) window_->MarkChannels();
}

}  // namespace vx
