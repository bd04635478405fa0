// The secondary-ignition window's unit: the ten options of section "Sec" that the analysis
// reads and the settings dialog edits, the car that code 8 leaves pending, the data file's
// settings block that code 2 drops, whether recorded data are there to analyse (CalcAvail),
// and the window's settings model, which the unit writes itself while no window exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/secondary/SecSettings.h"

namespace vx {

struct TSecondaryOptions {
    int TimePresence = 5;  // s
    int TimeContShow = 2;  // s
    int TimeAbsence = 10;  // s
    bool LockDraw = false;
    bool RestoreOpt = true;
    bool AutoPolarity = true;
    bool CalcWithLfc = true;      // the first-cylinder channel joins the analysis
    double FailCycleTime = 0.05;  // misfire: relative lengthening of a working stroke
    bool FailRpmDown = false;
    bool FailRpmIdle = false;
};

// What the unit asks of its window besides the common port: the live diagnosis.
class TSecWindowPort : public TAnalysisWindowPort {
public:
    virtual void UpdateCalcButton() = 0;
    virtual void RegistrationStopped() = 0;  // code 1
    virtual void SignalChanged() = 0;        // code 2
};

class TSecondaryUnit final : public TAnalysisUnit<TSecWindowPort> {
public:
    explicit TSecondaryUnit(const TMainConfig& config);
    TSecondaryOptions Options;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TSecWindowSettings Settings;
    // Recorded data are shown by the oscilloscope and no registration runs; none: never.
    std::function<bool()> RecordedData;
    bool CalcAvail() const { return calcAvail_; }

    void Notify(std::uint8_t code) override;

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void UnitNotify(std::uint8_t code) override;

private:
    bool calcAvail_ = false;
};

}  // namespace vx
