#include "analyses/electrical/PowerUnit.h"

namespace vx {

TPowerUnit::TPowerUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Pwr") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

}  // namespace vx
