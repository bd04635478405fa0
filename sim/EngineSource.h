// A registration stream of an engine for the simulated unit: chosen analogue channels
// carry signals of the kinds in EngineKinds.h (cylinder pressure, intake pulsation, crank
// sensor, ...), the synchronisation channel the first-cylinder mark a spark advance before
// cylinder 1's top dead centre. The engine turns at a constant speed or along a speed
// profile, and every sample of every channel, marks included, is computed from the crank
// angle at its time. Other channels keep the default sines.
#pragma once

#include <array>
#include <string>

#include "sim/EngineKinds.h"
#include "sim/Packer.h"
#include "sim/SimStream.h"
#include "sim/SpeedProfile.h"

namespace vx {

// The first-cylinder mark on the synchronisation channel: the channel rests at the
// mid-code and dips below the lower edge of the band around it (116 .. 140) for kMarkWidth.
inline constexpr std::uint8_t kMarkRest = 128;
inline constexpr std::uint8_t kMarkDip = 40;
inline constexpr double kMarkWidth = 0.002;  // s

struct EngineSource {
    double Rpm = 800;  // the constant speed, or the idle speed of a profile
    EngineProfile Profile = EngineProfile::Constant;
    bool ProfileGiven = false;   // --profile chose it (a kind may ask for another by default)
    double SparkAdvance = 10;    // degrees before TDC
    int Cylinders = 4;           // of the cylinder-comparison kinds
    bool Inverted = false;       // --inverted: the secondary kind's probe turned round
    bool Diesel = false;         // --diesel: the electrical kinds add the glow plugs
    std::string Wheel = "60-2";  // --wheel: the crank and efficacy kinds' wheel
    double Compression = 1;      // --compression: the starter kind's, of a healthy engine's
    // Kind name per channel (EngineKinds.h); empty: the default sine.
    std::array<std::string, kAnalogChannels> Channels{};
    // A channel carries an engine signal, or the speed follows a profile.
    bool Any() const;
};

// The crank of an engine's stream: cylinder 1 reaches its first compression TDC a quarter
// into the first 720 degrees (the crank stands at -180 degrees at time 0) and turns along
// the engine's speed profile.
class EngineCrank {
public:
    explicit EngineCrank(const EngineSource& engine);
    double AngleAt(double t) const { return kStartAngle + profile_.AngleAt(t); }
    double RpmAt(double t) const { return profile_.RpmAt(t); }
    EngineSample SampleAt(std::int64_t scan, double scanRate) const;
    // The synchronisation byte at time t: the mark from each passing of the spark angle
    // for kMarkWidth.
    std::uint8_t SyncAt(double t) const;
    const SpeedProfile& Profile() const { return profile_; }

    static constexpr double kStartAngle = -180;

private:
    SpeedProfile profile_;
    double markAngle_ = 0;  // of cylinder 1's first spark
};

// The source for a stream of the given scan rate and synchronisation rate.
TPackSource MakeEngineSource(const EngineSource& engine, double scanRate, double syncRate);

}  // namespace vx
