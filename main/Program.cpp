/*
 * Builds the window units around one shared configuration and joins them through the table Units.
 * The constructor gives the table a receiver for each unit and hands the settings dialog pointers
 * into other units' options, so a broadcast code and a changed setting both land in the unit
 * itself. Start opens the main ini file before the units load from it; Stop lets them save before
 * it is closed.
 */
#include "main/Program.h"

#include <utility>

#include "main/ProgramHost.h"

namespace vx {
namespace {

TMainConfig MakeConfig(std::string programFolder) {
    TMainConfig config;
    config.ProgramFolder = std::move(programFolder);
    return config;
}

}  // namespace

// Members are built in the order of the header, not of this list. Config has to stand first
// because the units take it, and Main and Units before SelectCar, which takes both.
TProgram::TProgram(std::string programFolder)
    : Config(MakeConfig(std::move(programFolder))),
      Main(Config),
      Osc(Config),
      Secondary(Config),
      Remark(Config, Main.Options),
      Cyf(Config),
      CylinderCompare(Config),
      CylinderPx(Config),
      Spa(Config),
      Power(Config),
      SelectCar(Config, Main.Options, Units),
      Debug(Config),
      host_(std::make_unique<TProgramHost>(*this)) {
    // The inner lambda refers to the unit itself, not to a copy. TProgram can be neither copied
    // nor moved, so that reference holds as long as the program does.
    const auto receiver = [](auto& unit) {
        return [&unit](std::uint8_t code) { unit.Notify(code); };
    };
    Units.SetReceiver(TNotifyUnit::Main, receiver(Main));
    Units.SetReceiver(TNotifyUnit::Osc, receiver(Osc));
    Units.SetReceiver(TNotifyUnit::Secondary, receiver(Secondary));
    Units.SetReceiver(TNotifyUnit::Options, receiver(Options));
    Units.SetCreator(TNotifyUnit::Options, [this] { return Options.CreateOptionsForm(); });
    ConnectOptionsTargets();
    Units.SetReceiver(TNotifyUnit::Remark, receiver(Remark));
    Units.SetCreator(TNotifyUnit::Remark, [this] { return Remark.CreateRemarkForm(); });
    Units.SetReceiver(TNotifyUnit::Cyf, receiver(Cyf));
    Units.SetReceiver(TNotifyUnit::CylinderCompare, receiver(CylinderCompare));
    Units.SetReceiver(TNotifyUnit::CylinderPx, receiver(CylinderPx));
    Units.SetReceiver(TNotifyUnit::Spa, receiver(Spa));
    Units.SetReceiver(TNotifyUnit::Power, receiver(Power));
    Units.SetReceiver(TNotifyUnit::SelectCar, receiver(SelectCar));
    Units.SetReceiver(TNotifyUnit::Debug, receiver(Debug));
    // The zero-offset window comes with its own unit later; its slot stays empty until then.
}

void TProgram::ConnectOptionsTargets() {
    TOptionsTargets& t = Options.Targets;
    t.ShowHint = &Main.Options.ShowHint;
    t.MessageNoInit = &Main.Options.MessageNoInit;
    t.ReadDataFileMode = &Main.Options.ReadDataFileMode;
    t.ShowFocus = &Main.Options.ShowFocus;
    t.SetFocusCtrl = &Osc.Options.SetFocusCtrl;
    t.MarkerOrSelect = &Osc.Options.MarkerOrSelect;
    t.EquivalentBand = &Osc.Options.EquivalentBand;
    t.EquivRpmAngle = &Osc.Options.EquivRpmAngle;
    // The car values belong to the oscilloscope's window, which is not built: their
    // targets stay empty and the dialog leaves them alone.
    t.TimePresence = &Secondary.Options.TimePresence;
    t.TimeContShow = &Secondary.Options.TimeContShow;
    t.TimeAbsence = &Secondary.Options.TimeAbsence;
    t.LockDraw = &Secondary.Options.LockDraw;
    t.SecRestoreOpt = &Secondary.Options.RestoreOpt;
    t.AutoPolarity = &Secondary.Options.AutoPolarity;
    t.CyfRestoreOpt = &Cyf.RestoreOpt;
    t.CmpRestoreOpt = &CylinderCompare.RestoreOpt;
    t.SpaRestoreOpt = &Spa.RestoreOpt;
    t.PwrRestoreOpt = &Power.RestoreOpt;
    Options.Broadcast = [this](std::uint8_t code) { Units.NotifyAll(code); };
    // Read at each call, so a language changed later in Config is seen.
    Options.LanguageName = [this] { return Config.LanguageName; };
}

void TProgram::Start() {
    Config.OpenMainIni();
    Units.NotifyAll(ncode::LoadSettings);
    if (Main.MainOptionsLoaded)
        Main.ApplyHint();
    else
        Main.LoadOptions(nullptr);
}

// The SaveSettings hook in main sends the same code but releases the ini file to a background
// write instead of closing it here.
bool TProgram::Stop() {
    Units.NotifyAll(ncode::SaveSettings);
    return Config.CloseMainIni();
}

// Defined here, where TProgramHost is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
TProgram::~TProgram() = default;

}  // namespace vx
