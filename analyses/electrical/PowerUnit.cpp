/*
 * Moves the settings between an ini and the unit; an open window is refreshed after a read and
 * asked for its values before a write.
 */
#include "analyses/electrical/PowerUnit.h"

#include "app/IniSectionKeys.h"
#include "platform/IniFile.h"

namespace vx {

TPowerUnit::TPowerUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Pwr") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

void TPowerUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the option is read again from this ini.
    if (SettingsLoaded()) TIniSectionReader(ini, kPwrSection).Bool("RestoreOpt", RestoreOpt);
    // RestoreOpt goes in before the read and comes back after it, so both copies agree afterwards.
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

}  // namespace vx
