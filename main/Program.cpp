#include "main/Program.h"

#include <utility>

namespace vx {
namespace {

TMainConfig MakeConfig(std::string programFolder) {
    TMainConfig config;
    config.ProgramFolder = std::move(programFolder);
    return config;
}

}  // namespace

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
      Debug(Config) {
    const auto receiver = [](auto& unit) {
        return [&unit](std::uint8_t code) { unit.Notify(code); };
    };
    Units.SetReceiver(TNotifyUnit::Main, receiver(Main));
    Units.SetReceiver(TNotifyUnit::Osc, receiver(Osc));
    Units.SetReceiver(TNotifyUnit::Secondary, receiver(Secondary));
    Units.SetReceiver(TNotifyUnit::Remark, receiver(Remark));
    Units.SetCreator(TNotifyUnit::Remark, [this] { return Remark.CreateRemarkForm(); });
    Units.SetReceiver(TNotifyUnit::Cyf, receiver(Cyf));
    Units.SetReceiver(TNotifyUnit::CylinderCompare, receiver(CylinderCompare));
    Units.SetReceiver(TNotifyUnit::CylinderPx, receiver(CylinderPx));
    Units.SetReceiver(TNotifyUnit::Spa, receiver(Spa));
    Units.SetReceiver(TNotifyUnit::Power, receiver(Power));
    Units.SetReceiver(TNotifyUnit::SelectCar, receiver(SelectCar));
    Units.SetReceiver(TNotifyUnit::Debug, receiver(Debug));
    // The settings and zero-offset windows come with their own units later; their
    // slots stay empty until then.
}

void TProgram::Start() {
    Config.OpenMainIni();
    Units.NotifyAll(ncode::LoadSettings);
    if (Main.MainOptionsLoaded)
        Main.ApplyHint();
    else
        Main.LoadOptions(nullptr);
}

bool TProgram::Stop() {
    Units.NotifyAll(ncode::SaveSettings);
    return Config.CloseMainIni();
}

}  // namespace vx
