/*
 * Moves the spectrum window's settings between an ini file, the settings model and a window that
 * may not exist. With a window attached, its present state is collected into the model before a
 * read or a write, and the model is shown again after a read; without one the model alone is used.
 * Broadcast codes first drop the file's block, then pass through the base class and last reach the
 * window.
 */
#include "analyses/spectrum/SpaUnit.h"

#include "app/Broadcast.h"
#include "app/IniRoutines.h"
#include "app/IniSectionKeys.h"
#include "platform/IniFile.h"

namespace vx {

TSpaUnit::TSpaUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsFileOptions = true}, "Spa") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

void TSpaUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the option is read again from this ini.
    if (SettingsLoaded()) TIniSectionReader(ini, kSpaSection).Bool("RestoreOpt", RestoreOpt);
    // The model takes the window's present state first, so that the read below starts from what
    // the user sees and not from an older copy.
    if (window_ != nullptr) window_->CollectSettings();
    TSpaBoxKeys boxes;
    if (window_ != nullptr)
        boxes.Read = [this](const IniFile& i, const std::string& prefix) {
            window_->ReadBox(i, prefix);
        };
    ReadSpaSettings(ini, Settings, &boxes);
    // A stored folder that is gone gives the default one.
    const std::string& program = Config().ProgramFolder;
    // An empty program folder would make the defaults relative paths such as "Options/Flt/", so
    // the four folders then stay as ReadSpaSettings left them.
    if (!program.empty()) {
        Settings.OpenFlt =
            ReadDirFromIni(ini, kSpaSection, "OpenFlt", DefaultFolder("Flt"), program);
        Settings.SaveFlt =
            ReadDirFromIni(ini, kSpaSection, "SaveFlt", DefaultFolder("Flt"), program);
        Settings.OpenSgm =
            ReadDirFromIni(ini, kSpaSection, "OpenSgm", DefaultFolder("Sgm"), program);
        Settings.SaveSgm =
            ReadDirFromIni(ini, kSpaSection, "SaveSgm", DefaultFolder("Sgm"), program);
    }
    // The unit's own field wins over whatever ReadSpaSettings put in the model.
    Settings.RestoreOpt = RestoreOpt;
    if (window_ != nullptr) window_->ShowSettings();
}

void TSpaUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectSettings();
    Settings.RestoreOpt = RestoreOpt;
    TSpaBoxKeys boxes;
    if (window_ != nullptr)
        boxes.Write = [this](IniFile& i, const std::string& prefix) {
            window_->WriteBox(i, prefix);
        };
    WriteSpaSettings(ini, Settings, &boxes);
}

// No separator is added after the program folder, so it must already end in one: "C:/App/" and
// "Flt" give "C:/App/Options/Flt/".
std::string TSpaUnit::DefaultFolder(const char* sub) const {
    return Config().ProgramFolder + "Options/" + sub + "/";
}

void TSpaUnit::UnitNotify(std::uint8_t code) {
    // A new signal drops the block and its points, window or not.
    if (code == ncode::SignalChanged) {
        FileBlock.clear();
        FilePoints.clear();
    }
    TAnalysisUnit::UnitNotify(code);
    if (window_ == nullptr) return;
    switch (code) {
        case ncode::SignalChanged:
        case ncode::FileRead:
        case ncode::ViewRebuild:
        case ncode::AxisToTop:
        case ncode::SelectionChanged:
        case ncode::RulerChanged:
            window_->SourceChanged(code);
            break;
        default:
            break;
    }
}

}  // namespace vx
