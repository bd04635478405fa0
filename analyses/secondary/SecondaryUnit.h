// The secondary-ignition window's unit while its window is not built: the options of
// section "Sec" that other windows read and the settings dialog edits, the car that code 8
// leaves pending, and the data file's settings block that code 2 drops.
#pragma once

#include "app/OptionsUnit.h"

namespace vx {

struct TSecondaryOptions {
    int TimePresence = 5;  // s
    int TimeContShow = 2;  // s
    int TimeAbsence = 10;  // s
    bool LockDraw = false;
    bool RestoreOpt = true;
    bool AutoPolarity = true;
};

class TSecondaryUnit final : public TOptionsUnit {
public:
    explicit TSecondaryUnit(const TMainConfig& config);
    TSecondaryOptions Options;
};

}  // namespace vx
