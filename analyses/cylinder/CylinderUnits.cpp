/*
 * Passes section "Cpx" and the KeepsCar setting to TOptionsUnit.
 */
#include "analyses/cylinder/CylinderUnits.h"

namespace vx {

TCylinderPxUnit::TCylinderPxUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true}, "Cpx") {}

}  // namespace vx
