// The engine speed over time for the simulated unit's engine signals, and the crank angle
// it turns to: linear ramps of speed, held at the last speed or repeated as a loop. The
// angle is the exact integral of the ramps (no stepping), so every sample of every channel
// and of the synchronisation channel sees the same crank, however long the stream runs.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "sim/CrankGenerator.h"

namespace vx {

enum class EngineProfile : std::uint8_t {
    Constant,  // --rpm throughout (no --profile)
    Idle,      // the idle speed throughout
    RevUp,     // from idle up to the top speed, held there
    RunDown,   // from the top speed down to idle, held there
    Cycle,     // idle, rev-up, run-down to idle, repeated
};

// "idle", "revup", "rundown", "cycle".
std::optional<EngineProfile> ParseEngineProfile(std::string_view text);

// The shape of the profiles (the speed of --rpm is the idle speed).
inline constexpr double kProfileIdleSeconds = 5;     // idle of a cycle before the rev-up
inline constexpr double kProfileRevUpSeconds = 2;    // idle to top
inline constexpr double kProfileRunDownSeconds = 4;  // top to idle
inline constexpr double kProfileTopFactor = 4;       // top speed = factor x idle ...
inline constexpr double kProfileTopRpm = 10000;      // ... at most this

class SpeedProfile {
public:
    SpeedProfile() = default;
    // Ramps in order; Ripple is not used. Loop: the ramps repeat, otherwise the last
    // speed holds after them. No ramps: standstill.
    SpeedProfile(std::vector<SpeedSegment> ramps, bool loop);

    double RpmAt(double t) const;
    // Degrees the crank has turned from time 0 to time t (t >= 0).
    double AngleAt(double t) const;
    // Seconds of one pass of the ramps.
    double Period() const { return period_; }
    const std::vector<SpeedSegment>& Ramps() const { return ramps_; }

private:
    // Ramp holding time r of one pass (0 <= r), or the last one past the end.
    std::size_t RampAt(double r) const;

    std::vector<SpeedSegment> ramps_;
    std::vector<double> start_;  // time of each ramp's start within a pass
    std::vector<double> angle_;  // degrees turned at each ramp's start within a pass
    double period_ = 0;
    double passAngle_ = 0;  // degrees of one whole pass
    bool loop_ = false;
};

// The profile of the given kind with `rpm` as the constant or idle speed.
SpeedProfile MakeSpeedProfile(EngineProfile kind, double rpm);

}  // namespace vx
