#include "analyses/cylinder/pressure/CpxUnit.h"

namespace vx {

TCylinderPxUnit::TCylinderPxUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsCar = true}, kCpxSection) {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

void TCylinderPxUnit::ReadSettings(const IniFile& ini) {
    // The extender list comes only with the first load.
    ReadCpxOptions(ini, Options, !SettingsLoaded());
    if (window_ != nullptr) window_->ShowSettings();
}

void TCylinderPxUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectSettings();
    WriteCpxOptions(ini, Options);
}

}  // namespace vx
