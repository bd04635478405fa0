#include "analyses/secondary/SecondaryUnit.h"

#include "app/Broadcast.h"
#include "platform/IniFile.h"

namespace vx {

TSecondaryUnit::TSecondaryUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, kSecSection) {
    // The ranges of the options window; the threshold is a share of a stroke.
    SetKeys({
        {"TimePresence", &Options.TimePresence, 2, 10},
        {"TimeContShow", &Options.TimeContShow, 1, 10},
        {"TimeAbsence", &Options.TimeAbsence, 2, 20},
        {"LockDraw", &Options.LockDraw},
        {"RestoreOpt", &Options.RestoreOpt},
        {"AutoPolarity", &Options.AutoPolarity},
        {"CalcWithLfc", &Options.CalcWithLfc},
        {"FailCycleTime", &Options.FailCycleTime, 0, 1},
        {"FailRpmDown", &Options.FailRpmDown},
        {"FailRpmIdle", &Options.FailRpmIdle},
    });
}

void TSecondaryUnit::Notify(std::uint8_t code) {
    if ((code & 0x7F) < 4) {
        const bool avail = RecordedData && RecordedData();
        if (avail != calcAvail_) {
            calcAvail_ = avail;
            if (window_ != nullptr) window_->UpdateCalcButton();
        }
    }
    TAnalysisUnit::Notify(code);
}

void TSecondaryUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the options are read again from this ini (the first time code 6 did).
    if (SettingsLoaded()) ReadOptions(ini);
    // A missing key keeps what the controls show now.
    if (window_ != nullptr) window_->CollectSettings();
    ReadSecSettings(ini, Settings);
    if (window_ != nullptr) window_->ShowSettings();
}

void TSecondaryUnit::WriteSettings(IniFile& ini) {
    if (window_ != nullptr) window_->CollectSettings();
    WriteSecSettings(ini, Settings, [this](IniFile& target) { WriteOptions(target); });
}

void TSecondaryUnit::UnitNotify(std::uint8_t code) {
    TAnalysisUnit::UnitNotify(code);
    if (window_ == nullptr) return;
    switch (code) {
        case ncode::RegStopped:
            window_->RegistrationStopped();
            break;
        case ncode::SignalChanged:
            window_->SignalChanged();
            break;
        default:
            break;
    }
}

}  // namespace vx
