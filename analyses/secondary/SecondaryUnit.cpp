#include "analyses/secondary/SecondaryUnit.h"

namespace vx {

TSecondaryUnit::TSecondaryUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Sec") {
    SetKeys({
        {"TimePresence", &Options.TimePresence},
        {"TimeContShow", &Options.TimeContShow},
        {"TimeAbsence", &Options.TimeAbsence},
        {"LockDraw", &Options.LockDraw},
        {"RestoreOpt", &Options.RestoreOpt},
        {"AutoPolarity", &Options.AutoPolarity},
    });
}

}  // namespace vx
