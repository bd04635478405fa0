// The cylinder-pressure window's unit: it keeps RestoreOpt in section "Cpx" (read at code 6
// and written at code 9 while the window does not exist; nothing else uses it) and the
// window's options model, which it writes itself while no window exists. Its pending car is
// set and never read.
#pragma once

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/cylinder/pressure/CpxSettings.h"

namespace vx {

class TCylinderPxUnit final : public TAnalysisUnit<TAnalysisWindowPort> {
public:
    explicit TCylinderPxUnit(const TMainConfig& config);
    bool RestoreOpt = true;

    // The window's options; what a workspace or the main ini gets while no window exists.
    TCpxOptions Options;

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
};

}  // namespace vx
