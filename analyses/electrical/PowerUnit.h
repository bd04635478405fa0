// The electrical-equipment window's unit: the option RestoreOpt (section "Pwr"), the car
// that code 8 leaves pending, the data-file settings block that code 2 drops, and the
// window's settings model, which the unit writes itself while no window exists.
#pragma once

#include <cstdint>
#include <vector>
#include "analyses/electrical/PwrSettings.h"

#include "analyses/common/widgets/AnalysisUnit.h"

namespace vx {

class TPowerUnit final : public TAnalysisUnit<TAnalysisWindowPort> {
public:
    explicit TPowerUnit(const TMainConfig& config);
    bool RestoreOpt = true;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TPwrSettings Settings;

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
};

}  // namespace vx
