#include "sim/EngineKinds.h"

#include <algorithm>
#include <memory>

#include "sim/CrankGenerator.h"
#include "sim/ElectricalGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/SimStream.h"

namespace vx {

namespace {

EngineChannelSignal MakeSine(const EngineKindSetup& setup) {
    return [channel = setup.Channel](const EngineSample& s) {
        return static_cast<double>(DefaultStreamCode(channel, s.Scan));
    };
}

EngineChannelSignal MakePressure(const EngineKindSetup&) {
    CylinderPressure p;
    p.Losses = 0.05;
    return [p](const EngineSample& s) {
        return 2048 + kPressureCodesPerBar * CylinderPressureAt(s.Angle, s.Rpm, p);
    };
}

EngineChannelSignal MakeVacuum(const EngineKindSetup&) {
    IntakeVacuum v;
    v.Amplitude = kVacuumAmplitudeBar;
    return [v](const EngineSample& s) {
        return 2048 + kVacuumCodesPerBar * IntakeVacuumAt(s.Angle, v);
    };
}

// The 60-2 wheel's tooth 0 passes the sensor 180 degrees before cylinder 1's TDC.
EngineChannelSignal MakeCrank(const EngineKindSetup&) {
    CrankConfig c;
    c.Rate = 1;  // unused: the angle comes with each sample
    c.Amplitude = 1;
    c.RefRpm = kCrankRefRpm;
    auto wheel = std::make_shared<const CrankGenerator>(c);
    return [wheel](const EngineSample& s) {
        return 2048 + kCrankCodesPerVolt * wheel->SensorVolts(s.Angle + 180, s.Rpm);
    };
}

// One start of a car looped: the kinds "current" and "battery" read the same scenario, so
// the clamp and the probe stay in step. --rpm is the idle speed of the running engine.
ElectricalScenario KindScenario(const EngineKindSetup& setup) {
    ElectricalScenario s;
    s.Diesel = setup.Diesel;
    s.IdleRpm = setup.Rpm;
    s.WorkRpm = std::min(3.5 * setup.Rpm, 6000.0);
    return s;
}

EngineChannelSignal MakeCurrent(const EngineKindSetup& setup) {
    return [s = KindScenario(setup), ch = setup.Channel](const EngineSample& e) {
        return NominalCode(ch, (ElectricalAt(s, e.Time).Clamp - kClampOffset) / kClampSlope);
    };
}

EngineChannelSignal MakeBattery(const EngineKindSetup& setup) {
    return [s = KindScenario(setup), ch = setup.Channel](const EngineSample& e) {
        return NominalCode(ch, (ElectricalAt(s, e.Time).U - kProbeOffset) / kProbeSlope);
    };
}

}  // namespace

const std::vector<EngineKind>& EngineKinds() {
    static const std::vector<EngineKind> kinds = {
        {"sine", "the channel's own sine (no engine signal)",
         "2048 +- (1800 - 150 CH) codes, period 250 + 50 CH scans", MakeSine},
        {"pressure", "the pressure in cylinder 1 of a motored engine (compression 10)",
         "100 codes per bar above the atmosphere, 0 bar at code 2048", MakePressure},
        {"vacuum", "the pulsation of the intake manifold, 4 cylinders",
         "10000 codes per bar about the mean pressure at code 2048 (swing +-0.12 bar)", MakeVacuum},
        {"crank", "an inductive 60-2 crank sensor, tooth 0 180 deg before cylinder 1's TDC",
         "256 codes per volt, 0 V at code 2048; 1 V teeth at 800 rpm, in step with speed",
         MakeCrank},
        {"current",
         "the battery current through a clamp: rest, starter relay, cranking, start, charging "
         "with a run-up and loads, looped (--diesel: glow plugs first)",
         "a 2 mV/A clamp (+-540 A) at the 1 V range, 0 A at code 2048, codes falling as the "
         "current rises; the clamp reads 3 A at rest",
         MakeCurrent},
        {"battery", "the battery voltage of that scenario through a probe",
         "a probe of 1 V per 10 V about 10 V (0 V in at 10 V, -0.8 to 20.8 V) at the 1 V range, "
         "10 V at code 2048",
         MakeBattery},
    };
    return kinds;
}

const EngineKind* FindEngineKind(std::string_view name) {
    for (const EngineKind& k : EngineKinds())
        if (k.Name == name) return &k;
    return nullptr;
}

}  // namespace vx
