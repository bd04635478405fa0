// The electrical analysis fed straight with doubles from the generator: a context over the
// scenario's clamp reading and battery voltage, and its terminal probes on channels of
// their own.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "analyses/common/OscSnapshot.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "sim/ElectricalGenerator.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace vx::test {

// The generator's rate in these tests.
inline constexpr double kRate = 20000;

// The starter step's two error lines, as the result list begins them.
inline const std::string kNoPulseLine = "(!) Не удалось найти ни одного импульса стартера.";
inline const std::string kTooSmallLine = "(!) Слишком маленькая амплитуда пускового тока.";

// A line of the list starts with the text.
inline bool HasLine(const TResultList& l, const std::string& start) {
    return std::any_of(l.Lines().begin(), l.Lines().end(),
                       [&](const std::string& x) { return x.starts_with(start); });
}

// The channels the fixture's probes answer on (others: none), unless told otherwise.
inline constexpr int kChStarterMinus = 2, kChStarterPlus = 3, kChAltMinus = 6, kChAltPlus = 7;
enum class TProbe { None, StarterMinus, StarterPlus, AltMinus, AltPlus };

class TPwrFixture {
public:
    TPwrFixture(const ElectricalScenario& s, double rate, double seconds, TPwrInputs in = {})
        : s_(s) {
        SetPwrInputs(c_, in);
        c_.Rate = rate;
        c_.Dt = 1 / rate;
        c_.N = static_cast<std::int64_t>(std::nearbyint(rate * seconds));
        ElectricalArrays(s, rate, c_.N, c_.I, c_.U);
        c_.List = &list_;
        c_.Reader = [this](int ch, std::int64_t first, std::int64_t end, TPwrChannel& out) {
            ++reads_;
            out.First = first;
            out.Values.resize(static_cast<std::size_t>(end - first));
            for (std::int64_t k = first; k < end; ++k) {
                const ElectricalValues v = ElectricalAt(s_, static_cast<double>(k) / c_.Rate);
                double x = 0;
                switch (probes_[static_cast<std::size_t>(ch)]) {
                    case TProbe::StarterMinus:
                        x = v.StarterMinus;
                        break;
                    case TProbe::StarterPlus:
                        x = v.StarterPlus;
                        break;
                    case TProbe::AltMinus:
                        x = v.AltMinus;
                        break;
                    case TProbe::AltPlus:
                        x = v.AltPlus;
                        break;
                    case TProbe::None:
                        return false;
                }
                out.Values[static_cast<std::size_t>(k - first)] = x;
            }
            return true;
        };
    }
    TPwrFixture(const TPwrFixture&) = delete;
    TPwrFixture& operator=(const TPwrFixture&) = delete;

    TPwrContext& C() { return c_; }
    // Which probe a channel answers with.
    TPwrFixture& Probe(int ch, TProbe p) {
        probes_[static_cast<std::size_t>(ch)] = p;
        return *this;
    }
    TResultList& List() { return list_; }
    int Reads() const { return reads_; }
    // Sample index of a time.
    std::int64_t At(double t) const {
        return static_cast<std::int64_t>(std::nearbyint(t * c_.Rate));
    }

    // The battery and the starter step as the driver runs them.
    TPwrFixture& Starter() {
        CalcBatteryRest(c_);
        InitStarterFields(c_);
        if (!c_.Failed) CalcStarter(c_);
        return *this;
    }

private:
    ElectricalScenario s_;
    TPwrContext c_;
    TResultList list_;
    int reads_ = 0;
    std::array<TProbe, 8> probes_{TProbe::None,        TProbe::None,   TProbe::StarterMinus,
                                  TProbe::StarterPlus, TProbe::None,   TProbe::None,
                                  TProbe::AltMinus,    TProbe::AltPlus};
};

// A recorder record of the simulator's kinds current (channel 1) and battery (channel 2)
// with the snapshot the oscilloscope would give: both on, their sensors set.
struct TSimPwr {
    TSimRecord Record;
    TOscSnapshot Snap;
    bool Ok = false;

    TSimPwr(double seconds, bool diesel = false, double rate = kRate) {
        SimUnitConfig unit;
        unit.Engine.Channels[0] = "current";
        unit.Engine.Channels[1] = "battery";
        unit.Engine.Diesel = diesel;
        std::string error;
        Ok = MakeEngineRecord(unit, rate, seconds, Record, error);
        EXPECT_TRUE(Ok) << error;
        Snap.Header = Record.Source().Header;
        Snap.Source = Record.Source();
        Snap.SignalMode = TSignalMode::Recorder;
        Snap.ChannelOn[0] = Snap.ChannelOn[1] = true;
        Snap.Sensors[0] = {kClampSlope, kClampOffset};
        Snap.Sensors[1] = {kProbeSlope, kProbeOffset};
        Snap.SensorLinear[0] = Snap.SensorLinear[1] = true;
        Snap.DataMin = 0;
        Snap.DataMax = seconds;
    }
};

}  // namespace vx::test
