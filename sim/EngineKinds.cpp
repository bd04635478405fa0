#include "sim/EngineKinds.h"

#include <memory>

#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/SimStream.h"
#include "sim/Tones.h"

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
        {"tones", "1.5 + 2 sin 1250 Hz and 1.5 + 0.5 sin 3125 Hz, taking turns every second",
         "256 codes per unit, 0 at code 2048", MakeTones},
    };
    return kinds;
}

const EngineKind* FindEngineKind(std::string_view name) {
    for (const EngineKind& k : EngineKinds())
        if (k.Name == name) return &k;
    return nullptr;
}

}  // namespace vx
