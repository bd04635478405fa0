// The cylinder-efficacy window's unit while its window is not built: the option
// RestoreOpt (section "Cyf"), the car that code 8 leaves pending and the data-file
// settings block that code 2 drops.
#pragma once

#include "app/OptionsUnit.h"

namespace vx {

class TCyfUnit final : public TOptionsUnit {
public:
    explicit TCyfUnit(const TMainConfig& config);
    bool RestoreOpt = true;
};

}  // namespace vx
