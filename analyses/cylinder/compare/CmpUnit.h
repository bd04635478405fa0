// The cylinder-comparison window's unit: the options RestoreOpt and RulerAutotune (section
// "Cmp"), the car that code 8 leaves pending, the data-file settings block that code 2
// drops, and the window's settings model, which the unit writes itself while no window
// exists.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/cylinder/compare/CmpSettings.h"

namespace vx {

// What the unit asks of its window besides the common port: the ruler's keys.
class TCmpWindowPort : public TAnalysisWindowPort {
public:
    // Before a settings read: what a missing key keeps and the chart's size.
    virtual void BeforeRead() {}
    // The ruler's keys, read last: over the ruler as it stands and against the chart's size
    // once the rest of the settings have laid the window out.
    virtual void ReadRulerSettings(const IniFile& ini) = 0;
};

class TCylinderCompareUnit final : public TAnalysisUnit<TCmpWindowPort> {
public:
    explicit TCylinderCompareUnit(const TMainConfig& config);
    bool RestoreOpt = true;
    bool RulerAutotune = true;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TCmpWindowSettings Settings;

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
};

}  // namespace vx
