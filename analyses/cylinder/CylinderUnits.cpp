#include "analyses/cylinder/CylinderUnits.h"

namespace vx {

TCylinderCompareUnit::TCylinderCompareUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Cmp") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

TCylinderPxUnit::TCylinderPxUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true}, "Cpx") {}

}  // namespace vx
