/*
 * Connects the analysis unit to its settings and to a window that may not exist. Settings is the
 * shared state: loading fills it before the window shows it, and saving first collects the
 * window's values into it. Notifications refresh the offline-ready flag, go to the base class, and
 * then reach the window if there is one.
 */
#include "analyses/efficacy/CyfUnit.h"

#include "app/Broadcast.h"
#include "platform/IniFile.h"

namespace vx {

TCyfUnit::TCyfUnit(const TMainConfig& config)
    : TAnalysisUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, kCyfSection) {
    TCyfUnitOptions& o = Settings.Options;
    // The keys hold pointers into Settings.Options, so that struct must stay in place while they
    // are in use.
    SetKeys({{"LockDraw", &o.LockDraw},
             {"RestoreOpt", &o.RestoreOpt},
             {"ResultPanel", &o.ResultPanel},
             {"LfcToothTdp", &o.LfcToothTdp},
             {"PhaseAxisView", &o.PhaseAxisView},
             {"MrDblClickOsc", &o.MrDblClickOsc},
             {"IdleLineSa", &o.IdleLineSa},
             {"IdleLineRpm", &o.IdleLineRpm},
             {"CpsDigitalPeriod", &o.CpsDigitalPeriod},
             {"CmpAvrWidth", &o.CmpAvrWidth, 2, 20},
             {"CmpAvrColor", &o.CmpAvrColor},
             {"CmpAvrTrans", &o.CmpAvrTrans, 0, 100},
             {"GearCps", &o.GearCps},
             {"GearArrow", &o.GearArrow}});
}

void TCyfUnit::ReadSettings(const IniFile& ini) {
    // Loaded before: the options and the car's panel values are read from this ini too.
    ReadCyfSettings(ini, Settings, SettingsLoaded());
    if (window_ != nullptr) {
        window_->ReadLayouts(ini);
        window_->ShowSettings();
    }
}

void TCyfUnit::WriteSettings(IniFile& ini) {
    // Must come before the write, or the ini would get the values from before the user's latest
    // changes.
    if (window_ != nullptr) window_->CollectSettings();
    WriteCyfSettings(ini, Settings);
    if (window_ != nullptr) window_->WriteLayouts(ini);
}

void TCyfUnit::UnitNotify(std::uint8_t code) {
    if (code <= ncode::FileRead) {
        // An unset OfflineReadyNow counts as not ready. The button is updated only when the answer
        // changes.
        const bool ready = OfflineReadyNow && OfflineReadyNow();
        const bool changed = ready != offlineReady_;
        offlineReady_ = ready;
        if (changed && window_ != nullptr) window_->UpdateCalcButton();
    }
    TAnalysisUnit::UnitNotify(code);
    if (window_ == nullptr) return;
    switch (code) {
        case ncode::RegStopped:
            if (window_->LiveRunning()) window_->StopLive();
            break;
        case ncode::SignalChanged:
            window_->SignalGrown();
            break;
        case ncode::DataCleared:
            window_->ClearCharts();
            break;
        case ncode::CarBarChanged:
            window_->ApplyCarBar();
            break;
        default:
            break;
    }
}

}  // namespace vx
