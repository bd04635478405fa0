// The electrical-equipment window's unit while its window is not built: the option
// RestoreOpt (section "Pwr"), the car that code 8 leaves pending and the data-file
// settings block that code 2 drops.
#pragma once

#include "app/OptionsUnit.h"

namespace vx {

class TPowerUnit final : public TOptionsUnit {
public:
    explicit TPowerUnit(const TMainConfig& config);
    bool RestoreOpt = true;
};

}  // namespace vx
