// The spectrum analyser's unit while its window is not built: the option RestoreOpt
// (section "Spa") and the data-file settings block that code 2 drops. The analyser takes
// no car.
#pragma once

#include "app/OptionsUnit.h"

namespace vx {

class TSpaUnit final : public TOptionsUnit {
public:
    explicit TSpaUnit(const TMainConfig& config);
    bool RestoreOpt = true;
};

}  // namespace vx
