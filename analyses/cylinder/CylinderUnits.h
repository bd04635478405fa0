// The window units of the cylinder-comparison window (compare/CmpUnit.h, with its options,
// settings and data-file block) and of the cylinder-pressure window while that window is
// not built: the car that code 8 leaves pending. The pressure window has no global option
// yet; its section "Cpx" stays as it is.
#pragma once

#include "analyses/cylinder/compare/CmpUnit.h"
#include "app/OptionsUnit.h"

namespace vx {

class TCylinderPxUnit final : public TOptionsUnit {
public:
    explicit TCylinderPxUnit(const TMainConfig& config);
};

}  // namespace vx
