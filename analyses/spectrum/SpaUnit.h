// The spectrum analyser's unit: the option RestoreOpt (section "Spa"), the data file's
// settings block that code 2 drops, and the window's settings model, which the unit writes
// itself while no window exists. The analyser takes no car.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/spectrum/SpaSettings.h"

namespace vx {

// What the unit asks of its window besides the common port: the signal's changes and
// the marker tables' keys.
class TSpaWindowPort : public TAnalysisWindowPort {
public:
    // Codes 2, 5, 20, 21 and 22.
    virtual void SourceChanged(std::uint8_t code) = 0;
    // The marker tables' keys under a prefix, at their place among the section's keys.
    virtual void ReadBox(const IniFile& ini, const std::string& prefix) {}
    virtual void WriteBox(IniFile& ini, const std::string& prefix) {}
};

class TSpaUnit final : public TAnalysisUnit<TSpaWindowPort> {
public:
    explicit TSpaUnit(const TMainConfig& config);
    bool RestoreOpt = true;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TSpaWindowSettings Settings;
    // The points handed over with FileBlock.
    std::vector<TSpaPointHandOver> FilePoints;

    // The dialogs' default folders under the program folder ("Options/Flt/", "Options/Sgm/").
    std::string DefaultFolder(const char* sub) const;

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void UnitNotify(std::uint8_t code) override;
};

}  // namespace vx
