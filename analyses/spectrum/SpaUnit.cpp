#include "analyses/spectrum/SpaUnit.h"

namespace vx {

TSpaUnit::TSpaUnit(const TMainConfig& config)
    : TOptionsUnit(config, {.KeepsFileOptions = true}, "Spa") {
    SetKeys({{"RestoreOpt", &RestoreOpt}});
}

}  // namespace vx
