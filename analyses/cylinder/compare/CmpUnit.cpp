/*
 * Moves the options and settings between the ini and Settings, and through the window too when one
 * is open.
 */
#include "analyses/cylinder/compare/CmpUnit.h"

#include "platform/IniFile.h"

namespace vx {

TCylinderCompareUnit::TCylinderCompareUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, kCmpSection) {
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
    // The order matters: the window prepares, the keys are read, the layout is applied, and the
    // ruler is read last against the resulting chart size.
    window_->BeforeRead();
    ReadCmpSettings(ini, Settings, false);
    window_->ShowSettings();
    window_->ReadRulerSettings(ini);
}

void TCylinderCompareUnit::WriteSettings(IniFile& ini) {
    // Brings Settings up to date before writing.
    if (window_ != nullptr) window_->CollectSettings();
    Settings.RestoreOpt = RestoreOpt;
    Settings.RulerAutotune = RulerAutotune;
    WriteCmpSettings(ini, Settings);
}

}  // namespace vx
