/*
 * Works out engine speed and crank angle at a given time from a list of linear speed ramps. The
 * constructor adds up once the start time and the angle turned before each ramp. RpmAt and AngleAt
 * then reduce the time to one pass, find the ramp with RampAt and evaluate a closed formula inside
 * it.
 */
#include "sim/SpeedProfile.h"

#include <algorithm>
#include <cmath>

namespace vx {

std::optional<EngineProfile> ParseEngineProfile(std::string_view text) {
    if (text == "idle") return EngineProfile::Idle;
    if (text == "revup") return EngineProfile::RevUp;
    if (text == "rundown") return EngineProfile::RunDown;
    if (text == "cycle") return EngineProfile::Cycle;
    return std::nullopt;
}

SpeedProfile::SpeedProfile(std::vector<SpeedSegment> ramps, bool loop) : ramps_(std::move(ramps)) {
    double t = 0, a = 0;
    for (const SpeedSegment& s : ramps_) {
        start_.push_back(t);
        angle_.push_back(a);
        const double seconds = std::max(0.0, s.Seconds);
        t += seconds;
        // From 800 to 3200 rpm in 2 s this gives 3 * 4000 * 2 = 24000 degrees.
        a += 3 * (s.RpmFrom + s.RpmTo) * seconds;  // 6 deg/s per rpm, mean speed of the ramp
    }
    period_ = t;
    passAngle_ = a;
    // A list without duration cannot loop, as the reduction to one pass divides by period_.
    loop_ = loop && period_ > 0;
}

// Picks the last start not after r, so a ramp of no length, sharing its start with the next one,
// is passed over.
std::size_t SpeedProfile::RampAt(double r) const {
    const auto after = std::upper_bound(start_.begin(), start_.end(), r);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - start_.begin() - 1));
}

double SpeedProfile::RpmAt(double t) const {
    if (ramps_.empty()) return 0;
    double r = t;
    if (loop_) r = t - std::floor(t / period_) * period_;
    if (r >= period_) return ramps_.back().RpmTo;
    const std::size_t k = RampAt(r);
    const SpeedSegment& s = ramps_[k];
    const double f = s.Seconds > 0 ? (r - start_[k]) / s.Seconds : 1;
    return s.RpmFrom + (s.RpmTo - s.RpmFrom) * f;
}

double SpeedProfile::AngleAt(double t) const {
    if (ramps_.empty()) return 0;
    double passes = 0;
    double r = t;
    if (loop_) {
        passes = std::floor(t / period_);
        r = t - passes * period_;
    }
    if (r >= period_) return passAngle_ + 6 * ramps_.back().RpmTo * (r - period_);
    const std::size_t k = RampAt(r);
    const SpeedSegment& s = ramps_[k];
    const double tau = r - start_[k];
    const double slope = s.Seconds > 0 ? (s.RpmTo - s.RpmFrom) / s.Seconds : 0;
    // One second into a 2 s ramp from 800 to 3200 rpm the slope is 1200, so the ramp adds 6 * (800
    // + 600) = 8400 degrees.
    return passes * passAngle_ + angle_[k] + 6 * (s.RpmFrom * tau + 0.5 * slope * tau * tau);
}

SpeedProfile MakeSpeedProfile(EngineProfile kind, double rpm) {
    // 800 rpm gives a top of 3200; 3000 rpm gives 10000, not 12000.
    const double top = std::min(kProfileTopRpm, std::max(rpm, kProfileTopFactor * rpm));
    // A constant speed is one ramp held for ever; a second of it is as good as any length.
    const SpeedSegment idle{kProfileIdleSeconds, rpm, rpm, 0};
    const SpeedSegment up{kProfileRevUpSeconds, rpm, top, 0};
    const SpeedSegment down{kProfileRunDownSeconds, top, rpm, 0};
    switch (kind) {
        case EngineProfile::Constant:
        case EngineProfile::Idle:
            return SpeedProfile({{1, rpm, rpm, 0}}, false);
        case EngineProfile::RevUp:
            return SpeedProfile({up}, false);
        case EngineProfile::RunDown:
            return SpeedProfile({down}, false);
        case EngineProfile::Cycle:
            return SpeedProfile({idle, up, down}, true);
    }
    return {};
}

}  // namespace vx
