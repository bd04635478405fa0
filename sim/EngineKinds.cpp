#include "sim/EngineKinds.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "sim/CompareSignals.h"
#include "sim/CrankGenerator.h"
#include "sim/CrankingPhysics.h"
#include "sim/ElectricalGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/Generators.h"
#include "sim/SecondaryIgnition.h"
#include "sim/SimStream.h"
#include "sim/Tones.h"

namespace vx {

namespace {

EngineChannelSignal MakeSine(const EngineKindSetup& setup) {
    return [channel = setup.Channel](const EngineSample& s) {
        return static_cast<double>(DefaultStreamCode(channel, s.Scan));
    };
}

// Losses as the compression and expansion strokes differ (about 9.5 %), so the ratio read
// from the trace is the planted 10. The strokes part from 30 degrees about TDC on, so the
// peak stays at TDC and reads the plain trace's.
EngineChannelSignal MakePressure(const EngineKindSetup&) {
    CylinderPressure p;
    p.Asymmetry = kPressureAsymmetry;
    p.AsymmetryOnset = kPressureAsymmetryOnset;
    p.IntakeBar = -0.5;
    p.ExhaustBar = 0.05;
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

// The wheel of the setup (60-2 unless another is named) and the wheel degrees at cylinder
// 1's TDC: the edge of tooth kCrankTdcTooth on the 60-2 wheel, of the tooth a third of the
// way round on another.
std::shared_ptr<const CrankGenerator> KindWheel(const EngineKindSetup& setup, double& tdcDegrees) {
    CrankConfig c;
    c.Rate = 1;  // unused: the angle comes with each sample
    c.Amplitude = 1;
    c.RefRpm = kCrankRefRpm;
    if (setup.Wheel != "60-2" && SetCrankWheel(c, setup.Wheel)) {
        auto wheel = std::make_shared<const CrankGenerator>(c);
        tdcDegrees = wheel->EdgeDegrees(wheel->Positions() / 3);
        return wheel;
    }
    tdcDegrees = kCrankTdcWheelDegrees;
    return std::make_shared<const CrankGenerator>(c);
}

EngineChannelSignal MakeCrank(const EngineKindSetup& setup) {
    double tdc = 0;
    auto wheel = KindWheel(setup, tdc);
    return [wheel, tdc](const EngineSample& s) {
        return 2048 + kCrankCodesPerVolt * wheel->SensorVolts(s.Angle + tdc, s.Rpm);
    };
}

// The crank kind's wheel on an engine whose speed swings with each compression: a stroke
// of 720 / N degrees centred on each TDC slows before it and speeds up after it, by the
// ripple times its place's gain. The wheel turns by the integral of that swing over the
// profile's angle, shifted so that cylinder 1's TDC (and its mark) stay where they are.
EngineChannelSignal MakeEfficacy(const EngineKindSetup& setup) {
    double tdc = 0;
    auto wheel = KindWheel(setup, tdc);
    const int n = std::max(setup.Cylinders, 1);
    const auto gain = [n](double k) {
        const double place = k - n * std::floor(k / n);
        return static_cast<int>(place) == kEfficacyWeakPlace % n ? kEfficacyWeakGain : 1.0;
    };
    const double stroke = 720.0 / n;
    return [wheel, gain, stroke, tdc](const EngineSample& s) {
        // The compressions push with about the same torque at any speed: the relative
        // swing is the ripple at 800 rpm and grows as the square of the speed falls.
        const double q = kCrankRefRpm / std::max(s.Rpm, 1.0);
        const double ripple = std::min(kEfficacyRipple * q * q, 0.5);
        const double swing = ripple * stroke / (2 * std::numbers::pi);
        const double rel = s.Angle / stroke;
        const double k = std::floor(rel + 0.5);
        const double g = gain(k);
        const double psi = 2 * std::numbers::pi * (rel - k);
        const double behind = -swing * g * (1 + std::cos(psi)) + 2 * swing * gain(0);
        const double rpm = s.Rpm * (1 + ripple * g * std::sin(psi));
        return 2048 + kCrankCodesPerVolt * wheel->SensorVolts(s.Angle + tdc + behind, rpm);
    };
}

// Four cylinders firing every 180 degrees, cylinder 1's spark on the first-cylinder mark.
// A pulse on degree kPhasePulseAngle of every cycle and a raised-cosine hump on every TDC,
// both at the angle of each sample, so the phase windows can tell where they put them.
EngineChannelSignal MakePhase(const EngineKindSetup& setup) {
    const double stroke = 720.0 / std::max(setup.Cylinders, 1);
    const double half = std::min(kPhaseHumpHalfWidth, stroke / 2);
    return [stroke, half](const EngineSample& s) {
        const double cycle = s.Angle - 720 * std::floor(s.Angle / 720);
        const double centre = kPhasePulseAngle + 0.5;
        const bool pulse = std::abs(cycle - centre) < kPhasePulseWidth / 2;
        const double fromTdc = s.Angle - stroke * std::floor(s.Angle / stroke + 0.5);
        const double hump =
            std::abs(fromTdc) < half
                ? kPhaseHumpCodes * 0.5 * (1 + std::cos(std::numbers::pi * fromTdc / half))
                : 0.0;
        // The unit's codes fall as its volts rise: pulse and humps stand up in volts.
        return 2048 - hump - (pulse ? kPhasePulseCodes : 0.0);
    };
}

// The secondary voltage at a crank angle phi degrees after a spark of a coil that fires
// every step degrees, with the probe's noise of the sample.
double SparkCode(double phi, double step, const EngineSample& s, const SecondaryIgnition& p) {
    const double k = std::floor(phi / step);
    const double degPerSecond = 6 * s.Rpm;
    const double since = (phi - k * step) / degPerSecond;
    const double until = ((k + 1) * step - phi) / degPerSecond;
    NoiseSource noise(p.Seed ^ static_cast<std::uint64_t>(s.Scan));
    return SecondaryCode(SecondaryVoltsAt(since, until, p, s.Rpm <= kSecondaryChargeRpm) +
                         p.NoiseKv * noise.Gaussian());
}

// A spark every 720 / N degrees, the probe turned round when asked (the code's swing about
// 2048 mirrored: the sparks go positive).
EngineChannelSignal MakeSecondary(const EngineKindSetup& setup) {
    SecondaryIgnition p;
    const double markAngle = -setup.SparkAdvance;
    const double step = 720.0 / std::max(setup.Cylinders, 1);
    const double sign = setup.Inverted ? -1 : 1;
    return [p, markAngle, step, sign](const EngineSample& s) {
        if (!(s.Rpm > 0)) return SecondaryCode(0);
        return 2048 + sign * (SparkCode(s.Angle - markAngle, step, s, p) - 2048);
    };
}

// One probe moved by hand from lead to lead in firing order: each stay shows the sparks of
// one position (one per cycle), then the probe is off every lead for a while.
EngineChannelSignal MakeLead(const EngineKindSetup& setup) {
    SecondaryIgnition p;
    const double markAngle = -setup.SparkAdvance;
    const int n = std::max(setup.Cylinders, 1);
    return [p, markAngle, n](const EngineSample& s) {
        const double stay = kLeadPresence + kLeadAbsence;
        const double turns = std::floor(s.Time / stay);
        if (!(s.Rpm > 0) || s.Time - turns * stay >= kLeadPresence) {
            NoiseSource noise(p.Seed ^ static_cast<std::uint64_t>(s.Scan));
            return SecondaryCode(p.NoiseKv * noise.Gaussian());
        }
        const double position = turns - n * std::floor(turns / n);
        return SparkCode(s.Angle - markAngle - position * 720 / n, 720, s, p);
    };
}

// The cylinder-comparison kinds: an event per cylinder slot at its TDC (the primary's spark
// the spark advance before it), the shapes of CompareSignals.h at the time since it.
struct SlotClock {
    int Cylinders = 4;
    double Advance = 0;
    // Seconds since the slot's event at a sample; slot seconds into `slot`.
    double Since(const EngineSample& s, double& slot) const {
        const double degrees = 720.0 / Cylinders;
        const double rpm = std::max(s.Rpm, 1.0);
        slot = degrees / (6 * rpm);
        const double a = s.Angle + Advance;
        return (a - std::floor(a / degrees) * degrees) / (6 * rpm);
    }
};

// A probe's volts as codes of the channel's 50 V range (the line taken once per channel).
struct ProbeCodes {
    double Zero = 2048, PerVolt = 0;
    explicit ProbeCodes(int channel)
        : Zero(NominalCode(channel, 0, kProbeRangeVolts)),
          PerVolt(NominalCode(channel, 1, kProbeRangeVolts) - Zero) {}
    double operator()(double volts) const { return Zero + PerVolt * volts; }
};

EngineChannelSignal MakeInjector(const EngineKindSetup& setup) {
    const SlotClock clock{setup.Cylinders, 0};
    return [clock, code = ProbeCodes(setup.Channel)](const EngineSample& s) {
        double slot = 0;
        const double since = clock.Since(s, slot);
        return code(CmpInjectorVolts(CmpInjectors{}, clock.Cylinders, since));
    };
}

EngineChannelSignal MakeExhaust(const EngineKindSetup& setup) {
    const SlotClock clock{setup.Cylinders, 0};
    return [clock](const EngineSample& s) {
        double slot = 0;
        const double since = clock.Since(s, slot);
        return 2048 + kExhaustCodesPerBar * CmpExhaustBar(CmpExhaust{}, slot, since);
    };
}

double StarterRate(const EngineKindSetup& setup) {
    return std::min(setup.ScanRate > 0 ? setup.ScanRate : 20000.0, 50000.0);
}

// One repeat of the cranking physics, made once at the stream's rate (at most 50 kHz).
CrankingRecord StarterRecord(const EngineKindSetup& setup) {
    CrankingEngine e;
    e.Cylinders = setup.Cylinders;
    // A starter matched to the engine: about 320 rpm whatever the number of cylinders.
    e.Ke *= std::pow(4.0 / std::max(setup.Cylinders, 1), 0.32);
    e.Rate = StarterRate(setup);
    e.StartAt = 2;
    e.StopAt = 6;
    e.Seconds = kStarterRepeat;
    e.Noise = 0;
    if (setup.Compression <= 0) {
        e.AllPlugsOut = true;
    } else {
        e.Seal.assign(static_cast<std::size_t>(std::max(setup.Cylinders, 1)), setup.Compression);
    }
    return MakeCrankingRecord(e);
}

// The repeat's sample at time t (s from the stream's start), and the share of the way to the
// next one.
std::size_t StarterSample(double t, double rate, double& share) {
    const double at = std::fmod(std::max(t, 0.0), kStarterRepeat) * rate;
    const auto k = static_cast<std::size_t>(at);
    share = at - static_cast<double>(k);
    return k;
}

EngineChannelSignal MakeStarter(const EngineKindSetup& setup) {
    auto volts = std::make_shared<const std::vector<double>>(StarterRecord(setup).Volts);
    return [volts, rate = StarterRate(setup),
            code = ProbeCodes(setup.Channel)](const EngineSample& s) {
        double share = 0;
        const std::size_t k = StarterSample(s.Time, rate, share);
        const std::vector<double>& v = *volts;
        if (k + 1 >= v.size()) return code(v.back());
        return code(v[k] + (v[k + 1] - v[k]) * share);
    };
}

// The marks of the starter's crank: cylinder 1's, only while it turns.
EngineSyncSignal MakeStarterSync(const EngineKindSetup& setup) {
    auto sync = std::make_shared<const std::vector<std::uint8_t>>(StarterRecord(setup).Sync);
    return [sync, rate = StarterRate(setup)](double t) {
        double share = 0;
        const std::size_t k = StarterSample(t, rate, share);
        return k < sync->size() ? (*sync)[k] : sync->back();
    };
}

EngineChannelSignal MakeRail(const EngineKindSetup& setup) {
    const SlotClock clock{setup.Cylinders, 0};
    return [clock](const EngineSample& s) {
        double slot = 0;
        const double since = clock.Since(s, slot);
        return 2048 + kRailCodesPerBar * CmpRailBar(CmpRail{}, since);
    };
}

EngineChannelSignal MakePrimary(const EngineKindSetup& setup) {
    const SlotClock clock{setup.Cylinders, setup.SparkAdvance};
    return [clock, code = ProbeCodes(setup.Channel)](const EngineSample& s) {
        double slot = 0;
        const double since = clock.Since(s, slot);
        return code(CmpPrimaryVolts(CmpPrimary{}, clock.Cylinders, slot, since));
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
        {"pressure",
         "the pressure in cylinder 1 of a motored engine (compression 10, losses 9.5 %, "
         "intake -0.5 bar)",
         "100 codes per bar above the atmosphere, 0 bar at code 2048", MakePressure},
        {"vacuum", "the pulsation of the intake manifold, 4 cylinders",
         "10000 codes per bar about the mean pressure at code 2048 (swing +-0.12 bar)", MakeVacuum},
        {"crank",
         "an inductive 60-2 crank sensor, cylinder 1's TDC on the edge of the 20th tooth after "
         "the gap",
         "256 codes per volt, 0 V at code 2048; 1 V teeth at 800 rpm, in step with speed",
         MakeCrank},
        {"efficacy",
         "the crank kind's wheel with a compression ripple per stroke (4 % at 800 rpm, growing "
         "as the square of the speed falls), half as strong on the third cylinder of the "
         "firing order (--cylinders); the profile is cycle unless --profile says otherwise",
         "256 codes per volt, 0 V at code 2048; 1 V teeth at 800 rpm, in step with speed",
         MakeEfficacy},
        {"phase",
         "for the phase windows beside the efficacy kind: a pulse 5 deg wide on degree 30 after "
         "cylinder 1's TDC each cycle and a hump on every TDC (--cylinders)",
         "code 2048 at rest, the pulse 1000 codes down (up in volts), the humps 300 codes down at "
         "their TDC",
         MakePhase},
        {"secondary",
         "the secondary ignition voltage of --cylinders cylinders, cylinder 1's spark on the "
         "first-cylinder mark; --inverted turns the probe round (sparks positive)",
         "code 2048 - 100 per kV (breakdown -10 kV, burn -1.5 kV for 1.5 ms, dwell 3 ms)",
         MakeSecondary},
        {"lead",
         "one probe moved from ignition lead to lead in firing order (--cylinders): 8 s of one "
         "cylinder's sparks (cylinder 1's first, on the first-cylinder mark), 12 s off the "
         "leads, then the next cylinder's",
         "code 2048 - 100 per kV, as the secondary kind", MakeLead},
        {"tones", "1.5 + 2 sin 1250 Hz and 1.5 + 0.5 sin 3125 Hz, taking turns every second",
         "256 codes per unit, 0 at code 2048", MakeTones},
        {"injector",
         "a summing probe on the injectors, one opening of 3 ms per cylinder (--cylinders)",
         "volts at the 50 V range (0 V at code 2048, about 38 codes a volt, falling); battery "
         "14 V, an open injector takes 14/N V off",
         MakeInjector, kProbeRangeVolts},
        {"exhaust", "pressure pulses at the tail pipe, one period of a sine per cylinder",
         "10000 codes per bar about the mean at code 2048 (swing +-0.05 bar)", MakeExhaust},
        {"starter",
         "the battery while the starter cranks the engine (--cylinders, --compression): 2 s at "
         "rest, 4 s cranking, 3 s at rest, again; the first-cylinder marks on its crank",
         "volts at the 50 V range (0 V at code 2048, about 38 codes a volt, falling); 12.6 V, "
         "about 11 V cranking at about 320 rpm (4 cylinders) with a dip at each compression",
         MakeStarter, kProbeRangeVolts, MakeStarterSync},
        {"rail", "the fuel rail's pressure with a dip of 2 ms at each cylinder's injection",
         "500 codes per bar, 0 bar at code 2048; 3 bar, dips of 0.2 bar", MakeRail},
        {"primary", "a summing probe on the ignition coils: 3 ms dwell, spark, 1.5 ms burn",
         "volts at the 50 V range (0 V at code 2048, about 38 codes a volt, falling); battery "
         "14 V, a burn 30 V above it on one coil",
         MakePrimary, kProbeRangeVolts},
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
