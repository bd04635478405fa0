#include "sim/CrankGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/crank/CpsPattern.h"

namespace vx {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double Wrap(double v, double n) {
    double r = std::fmod(v, n);
    return r < 0 ? r + n : r;
}

}  // namespace

CrankGenerator::CrankGenerator(CrankConfig config) : c_(std::move(config)), noise_(c_.Seed) {
    std::vector<std::int32_t> wheel;
    if (!ParseCps(c_.Pattern, &wheel) || wheel.empty() || wheel[0] < 3 || !(c_.Rate > 0)) return;
    positions_ = wheel[0];
    present_.assign(positions_, 1);
    std::vector<int> gaps;
    for (std::size_t k = 1; k < wheel.size(); ++k)
        if (wheel[k] < 0) gaps.push_back(-wheel[k]);
    const int count = static_cast<int>(gaps.size());
    gapAt_.assign(positions_, -1);
    for (int g = 0; g < count; ++g) {
        // Each gap closes its share of the turn.
        const int shareEnd =
            static_cast<int>((static_cast<std::int64_t>(g) + 1) * positions_ / count);
        const int first = shareEnd - gaps[g];
        if (first < 0) return;
        gapFirst_.push_back(first);
        gapLen_.push_back(gaps[g]);
        for (int k = first; k < shareEnd; ++k) present_[k] = 0;
        for (int k = first - 1; k <= shareEnd; ++k)
            gapAt_[static_cast<int>(Wrap(k, positions_))] = g;
    }
    teeth_ = static_cast<int>(std::count(present_.begin(), present_.end(), 1));
    if (teeth_ < 1) return;
    edgeAt_ = c_.Sensor == CrankSensor::Inductive ? 0.5 : c_.HallDuty;
    if (!c_.EdgeShift.empty()) {
        shift_.assign(positions_, 0.0);
        const int given = std::min(positions_, static_cast<int>(c_.EdgeShift.size()));
        for (int k = 0; k < given; ++k)
            if (present_[k]) shift_[k] = c_.EdgeShift[k];
        for (int k = 0; k < positions_; ++k)
            if (!(1 + shift_[(k + 1) % positions_] - shift_[k] > 0)) return;  // edges out of order
    }
    if (c_.TdcTooth >= 0) {
        const double n = positions_;
        const double slot = c_.Cylinders > 0 ? c_.TriggerSlot * 720.0 / c_.Cylinders : 0;
        const double tdc = EdgeAt(c_.TdcTooth);
        markerU_ = Wrap(tdc + (slot - c_.SparkAdvance) * n / 360, 2 * n);
        tdcU_ = tdc;
    }
    valid_ = true;
    u_ = c_.StartAngle / 360 * positions_;
    rpm_ = BaseRpm(0);
}

double CrankGenerator::BaseRpm(double t) {
    const auto& p = c_.Profile;
    while (segment_ < p.size() && t >= segmentStart_ + p[segment_].Seconds) {
        segmentStart_ += p[segment_].Seconds;
        ++segment_;
    }
    if (segment_ >= p.size()) {
        ripple_ = p.empty() ? 0 : p.back().Ripple;
        falling_ = !p.empty() && p.back().RpmTo < p.back().RpmFrom;
        return p.empty() ? 0 : p.back().RpmTo;
    }
    const SpeedSegment& s = p[segment_];
    ripple_ = s.Ripple;
    falling_ = s.RpmTo < s.RpmFrom;
    const double f = s.Seconds > 0 ? (t - segmentStart_) / s.Seconds : 1;
    return s.RpmFrom + (s.RpmTo - s.RpmFrom) * f;
}

// The inductive wave at crank position u (tooth pitches), for unit amplitude. Across a
// gap the wave rises slowly from the minimum of the tooth before it to the maximum of the
// tooth after it; the half waves that join that swing to the two edges are GapGain times
// stronger, so the edges themselves stay where the teeth are.
double CrankGenerator::Wave(double u) const {
    const double w = Wrap(u, positions_);
    const int k = std::min(static_cast<int>(w), positions_ - 1);
    const int g = gapAt_[k];
    if (g >= 0) {
        const double rel = Wrap(w - (gapFirst_[g] - 0.5), positions_);
        const double len = gapLen_[g] + 1;
        if (rel < 0.25 || (rel >= len - 0.25 && rel < len))
            return c_.GapGain * std::sin(kTwoPi * w);
        if (rel < len) return -c_.GapGain * std::cos(std::numbers::pi * (rel - 0.25) / (len - 0.5));
    }
    return std::sin(kTwoPi * w);
}

double CrankGenerator::EdgeAt(double J) const {
    if (shift_.empty()) return J + edgeAt_;
    return J + edgeAt_ + shift_[static_cast<int>(Wrap(J, positions_))];
}

// Between two edges the wheel turns evenly, so moved edges stretch the pitches around them.
double CrankGenerator::Phase(double u) const {
    if (shift_.empty()) return u;
    double J = std::floor(u - edgeAt_);
    while (EdgeAt(J) > u) J -= 1;
    while (EdgeAt(J + 1) <= u) J += 1;
    const double a = EdgeAt(J), b = EdgeAt(J + 1);
    return J + edgeAt_ + (u - a) / (b - a);
}

double CrankGenerator::SensorVolts(double wheelDegrees, double rpm) const {
    if (!valid_) return c_.Offset;
    // Whole turns off first, so that a long-running angle keeps its precision.
    const double u = std::fmod(wheelDegrees, 360.0) / 360 * positions_;
    if (c_.Sensor == CrankSensor::Inductive)
        return c_.Offset + c_.Amplitude * rpm / c_.RefRpm * Wave(Phase(u));
    return c_.Offset + (HallHigh(u) ? c_.HallHigh : c_.HallLow);
}

bool CrankGenerator::HallHigh(double u) const {
    if (c_.HallToothDegrees > 0) {
        // The next edge at or after u and the tooth that ends on it.
        const double J = std::floor(Phase(u) - edgeAt_) + 1;
        return present_[static_cast<int>(Wrap(J, positions_))] &&
               EdgeAt(J) - u <= c_.HallToothDegrees * positions_ / 360;
    }
    const double w = Wrap(Phase(u), positions_);
    const int k = std::min(static_cast<int>(w), positions_ - 1);
    return present_[k] && w - k < c_.HallDuty;
}

void CrankGenerator::StartPulse(double width, std::uint8_t level) {
    const std::int64_t w = std::max<std::int64_t>(1, std::llround(width * c_.Rate));
    pulses_.push_back({w + 1, w, level});  // the current sample is already given
}

void CrankGenerator::FirstCylinderPulse(std::int64_t width) {
    const int no = markerNo_++;
    if (std::find(c_.SkipMarkers.begin(), c_.SkipMarkers.end(), no) != c_.SkipMarkers.end()) return;
    markers_.push_back(static_cast<std::int32_t>(sample_ + 1));
    pulses_.push_back({width + 1, width, c_.MarkerLevel});
}

void CrankGenerator::Generate(std::span<double> volts, std::span<std::uint8_t> sync) {
    if (!valid_) {
        std::fill(volts.begin(), volts.end(), c_.Offset);
        std::fill(sync.begin(), sync.end(), c_.MarkerBaseline);
        return;
    }
    const bool inductive = c_.Sensor == CrankSensor::Inductive;
    const double dt = 1 / c_.Rate;
    const double n = positions_;
    const double strokes = c_.Cylinders / 2.0;  // compressions per turn
    const bool perCylinder =
        tdcU_ >= 0 && c_.Cylinders > 0 && (!c_.CylinderGain.empty() || !c_.CoastGain.empty());
    const std::int64_t width = std::max<std::int64_t>(1, std::llround(c_.MarkerWidth * c_.Rate));
    const bool withSync = !sync.empty();
    const double dropFrom = c_.DropoutAt, dropTo = c_.DropoutAt + c_.DropoutSeconds;
    // Moved edges may lie up to a pitch from their place.
    const double reach = shift_.empty() ? 0 : 1;

    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double t = static_cast<double>(sample_) * dt;
        const double base = BaseRpm(t);
        double rpm = base;
        if (ripple_ != 0 && base > 0) {
            if (perCylinder) {
                // Strokes counted from cylinder 1's TDC, each centred on its own TDC.
                const double rel = (u_ - tdcU_) * strokes / n;
                const double k = std::floor(rel + 0.5);
                const bool coast = falling_ && !c_.CoastGain.empty();
                const auto& gains = coast ? c_.CoastGain : c_.CylinderGain;
                const auto place = static_cast<std::size_t>(Wrap(k, c_.Cylinders));
                double swing = ripple_ * (place < gains.size() ? gains[place] : 1.0);
                // Coasting, the compressions alone brake and push the crank with about the
                // same torque at any speed: the relative swing grows as the speed falls.
                if (coast) swing = std::min(swing * (c_.RefRpm / base) * (c_.RefRpm / base), 0.5);
                rpm = std::max(0.0, base * (1 + swing * std::sin(kTwoPi * (rel - k))));
            } else {
                rpm = std::max(0.0, base * (1 + ripple_ * std::sin(kTwoPi * strokes * u_ / n)));
            }
        }
        rpm_ = rpm;

        double v;
        if (dropFrom >= 0 && t >= dropFrom && t < dropTo) {
            v = c_.Offset;
        } else if (inductive) {
            v = c_.Offset + c_.Amplitude * rpm / c_.RefRpm * Wave(Phase(u_));
        } else {
            v = c_.Offset + (HallHigh(u_) ? c_.HallHigh : c_.HallLow);
        }
        if (c_.Noise > 0) v += c_.Noise * noise_.Gaussian();
        if (c_.Clip > 0) v = std::clamp(v, -c_.Clip, c_.Clip);
        volts[i] = v;

        // Advance the crank to the next sample and note the edges passed on the way.
        const double du = rpm / 60 * n * dt;
        const double next = u_ + du;
        for (double J = std::ceil(u_ - edgeAt_) - reach; J + edgeAt_ - reach <= next && du > 0;
             J += 1) {
            const double at = EdgeAt(J);
            if (at <= u_ || at > next) continue;
            const int k = static_cast<int>(Wrap(J, n));
            if (!present_[k]) continue;
            edges_.push_back(static_cast<double>(sample_) + (at - u_) / du);
            const int pos = static_cast<int>(Wrap(J, 2 * n));
            if (markerU_ < 0 && c_.MarkerTooth >= 0 && pos == c_.MarkerTooth)
                FirstCylinderPulse(width);
            for (const SyncExtra& e : c_.ExtraPulses)
                if (pos == e.Tooth) StartPulse(e.Width, e.Level);
        }
        if (markerU_ >= 0 && du > 0 &&
            std::floor((next - markerU_) / (2 * n)) > std::floor((u_ - markerU_) / (2 * n)))
            FirstCylinderPulse(width);
        u_ = next;

        if (withSync) {
            std::uint8_t level = c_.MarkerBaseline;
            for (const Pulse& p : pulses_)
                if (p.Left <= p.Width) level = p.Level;  // the latest pulse wins
            sync[i] = level;
        }
        for (Pulse& p : pulses_) --p.Left;
        std::erase_if(pulses_, [](const Pulse& p) { return p.Left <= 0; });
        ++sample_;
    }
}

std::vector<double> EdgeShiftTo(const std::vector<double>& angles) {
    const double pitch = 360.0 / static_cast<double>(angles.size());
    std::vector<double> shift;
    for (std::size_t k = 0; k < angles.size(); ++k)
        shift.push_back(angles[k] / pitch - static_cast<double>(k));
    return shift;
}

bool SetCrankWheel(CrankConfig& c, std::string_view name) {
    std::vector<double> angles;
    if (name == "12+1") {
        angles = {0, 10};
        for (int k = 1; k < 12; ++k) angles.push_back(30.0 * k);
    } else if (name == "4x70") {
        angles = {0, 70, 180, 250};
    } else {
        std::vector<std::int32_t> wheel;
        if (name.empty() || !ParseCps(name, &wheel) || wheel.empty() || wheel[0] < 3) return false;
        c.Pattern = std::string(name);
        c.EdgeShift.clear();
        c.HallToothDegrees = 0;
        return true;
    }
    c.Pattern = std::to_string(angles.size());
    c.EdgeShift = EdgeShiftTo(angles);
    // Such wheels sit under Hall sensors: an inductive wave stretched over their uneven
    // pitches would put its edges off them. Their teeth are alike, half the shortest
    // interval wide, so either edge of the square wave draws the same wheel.
    c.Sensor = CrankSensor::Hall;
    double shortest = 360 - angles.back();
    for (std::size_t k = 1; k < angles.size(); ++k)
        shortest = std::min(shortest, angles[k] - angles[k - 1]);
    c.HallToothDegrees = shortest / 2;
    return true;
}

CrankSignal GenerateCrank(const CrankConfig& config, double seconds) {
    CrankGenerator gen(config);
    CrankSignal s;
    const auto n = static_cast<std::size_t>(std::max(0.0, std::round(seconds * config.Rate)));
    s.Volts.resize(n);
    if (config.MarkerTooth >= 0 || config.TdcTooth >= 0 || !config.ExtraPulses.empty())
        s.Sync.resize(n);
    gen.Generate(s.Volts, s.Sync);
    s.Teeth = gen.ToothEdges();
    s.Markers = gen.Markers();
    return s;
}

std::vector<std::uint16_t> VoltsToCodes(std::span<const double> volts, double fullScale) {
    std::vector<std::uint16_t> codes(volts.size());
    const double k = 2048 / fullScale;
    for (std::size_t i = 0; i < volts.size(); ++i) {
        const double c = std::nearbyint(2048 + volts[i] * k);
        codes[i] = static_cast<std::uint16_t>(c >= 0 ? std::min(c, 4095.0) : 0.0);
    }
    return codes;
}

}  // namespace vx
