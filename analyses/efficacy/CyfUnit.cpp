#include "analyses/efficacy/CyfUnit.h"

namespace vx {

TCyfUnit::TCyfUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsCar = true, .KeepsFileOptions = true}, "Cyf") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

}  // namespace vx
