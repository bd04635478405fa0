// The window units of the cylinder-comparison and cylinder-pressure windows while the
// windows are not built: the comparison's option RestoreOpt (section "Cmp"), the car that
// code 8 leaves pending for both, and the comparison's data-file settings block that code 2
// drops. The pressure window has no global option yet; its section "Cpx" stays as it is.
#pragma once

#include "app/OptionsUnit.h"

namespace vx {

class TCylinderCompareUnit final : public TOptionsUnit {
public:
    explicit TCylinderCompareUnit(const TMainConfig& config);
    bool RestoreOpt = true;
};

class TCylinderPxUnit final : public TOptionsUnit {
public:
    explicit TCylinderPxUnit(const TMainConfig& config);
};

}  // namespace vx
