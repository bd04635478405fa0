// Synthetic crank-position sensor signal, in volts, with the first-cylinder marks of
// the synchronisation channel beside it.
//
// The wheel comes from a pattern text ("60-2", "36-1", "60-2+20"); its gaps are spread
// evenly over the turn, each at the end of its share, so tooth 0 is the one after a gap.
// An inductive sensor gives one sine period per tooth pitch with the tooth edge at the
// falling zero crossing and an amplitude that rises with speed; across a gap it makes one
// longer and stronger swing. A Hall sensor gives a square wave whose falling edge is the
// tooth edge. Edges may be moved off their even places (uneven pitches). The crank turns
// along a speed profile of linear ramps (a coast-down to standstill is a ramp to 0),
// optionally with the speed ripple of the compressions. The synchronisation channel gets
// the first-cylinder pulse once per cycle, either at a tooth edge or at the spark before a
// chosen TDC tooth, of either polarity, with pulses left out and other pulses beside it.
// Everything is deterministic (seeded noise).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Generators.h"

namespace vx {

enum class CrankSensor { Inductive, Hall };

// The speed goes linearly from RpmFrom to RpmTo over Seconds; Ripple is the relative
// speed swing of the compressions (0.08 = +-8 %, cylinders / 2 per turn).
struct SpeedSegment {
    double Seconds = 0;
    double RpmFrom = 0;
    double RpmTo = 0;
    double Ripple = 0;
};

// A pulse on the synchronisation channel at the edge of a tooth position of the cycle
// (0 .. 2 x positions - 1), for example the spark of another cylinder.
struct SyncExtra {
    int Tooth = 0;
    std::uint8_t Level = 0;
    double Width = 1e-3;  // s
};

struct CrankConfig {
    double Rate = 1e6;  // samples per second
    CrankSensor Sensor = CrankSensor::Inductive;
    std::string Pattern = "60-2";
    std::vector<SpeedSegment> Profile;  // the last speed holds after the last segment
    int Cylinders = 4;
    double StartAngle = 0;  // crank angle at the first sample, degrees from tooth 0

    double Amplitude = 1.0;  // inductive: peak volts at RefRpm, proportional to speed
    double RefRpm = 800;
    double GapGain = 1.6;              // inductive: peak of the gap swing relative to a tooth
    double HallLow = 0, HallHigh = 5;  // Hall levels, volts
    double HallDuty = 0.5;             // part of a tooth pitch spent high
    // > 0: every tooth is this many wheel degrees wide, high up to its edge, whatever the
    // pitches about it (a real wheel's teeth are alike; uneven pitches then keep both edges
    // of each tooth on the same intervals). 0: HallDuty of the pitch, stretched with it.
    double HallToothDegrees = 0;
    double Offset = 0;  // added to every sample, volts

    double Noise = 0;  // Gaussian, standard deviation in volts
    std::uint64_t Seed = 1;
    double Clip = 0;        // > 0: the input saturates at Offset +- Clip volts
    double DropoutAt = -1;  // >= 0: from this time (s) the sensor gives only Offset
    double DropoutSeconds = 0;

    // Synchronisation channel: a pulse at the edge of this tooth (index among the tooth
    // positions of the wheel) once per two turns; -1 gives no pulses.
    int MarkerTooth = -1;
    double MarkerWidth = 1e-3;  // s
    std::uint8_t MarkerBaseline = 128;
    std::uint8_t MarkerLevel = 250;  // below the baseline for a negative pulse

    // Instead of MarkerTooth: cylinder 1 reaches top dead centre at the edge of this tooth
    // position of the cycle (0 .. 2 x positions - 1), and the first-cylinder pulse comes
    // SparkAdvance degrees before TDC of the cylinder that carries the pickup, which fires
    // TriggerSlot places after cylinder 1. -1: the pulses follow MarkerTooth.
    int TdcTooth = -1;
    double SparkAdvance = 0;  // degrees
    int TriggerSlot = 0;

    // First-cylinder pulses left out, numbered from 0 in the order they fall due.
    std::vector<int> SkipMarkers;
    // Other pulses on the synchronisation channel, once per cycle each.
    std::vector<SyncExtra> ExtraPulses;

    // Per tooth position of the wheel: its edge moved by this many pitches (later when
    // positive), for wheels with uneven pitches. Empty: even pitches. The edges must stay
    // in order.
    std::vector<double> EdgeShift;

    // With TdcTooth set, the compression ripple may differ per cylinder: one stroke of
    // 720 / Cylinders degrees is centred on each TDC, the speed dips before it and rises
    // after it by Ripple x the gain of that cylinder's place in the firing order (0 is
    // cylinder 1; a missing place has gain 1). CoastGain takes over while the speed
    // profile falls (a coast-down: the compressions alone, whose swing grows as
    // (RefRpm / speed)^2, at most 0.5), CylinderGain otherwise.
    // Both empty: the ripple of all cylinders alike, as without TdcTooth.
    std::vector<double> CylinderGain;
    std::vector<double> CoastGain;
};

class CrankGenerator {
public:
    explicit CrankGenerator(CrankConfig config);

    // The pattern was understood (a wheel of at least 3 positions with teeth).
    bool Valid() const { return valid_; }
    int Positions() const { return positions_; }
    int TeethPerRev() const { return teeth_; }
    // Wheel degrees, from tooth 0's position, of the edge of a tooth position.
    double EdgeDegrees(int position) const { return EdgeAt(position) * 360 / positions_; }

    // The next samples: volts always, the synchronisation bytes when sync is not empty
    // (it then has the length of volts).
    void Generate(std::span<double> volts, std::span<std::uint8_t> sync = {});

    // The sensor's volts (without noise, clipping or dropout) with the wheel at this many
    // degrees from tooth 0 turning at `rpm`: for a crank whose angle comes from elsewhere.
    double SensorVolts(double wheelDegrees, double rpm) const;

    std::int64_t Samples() const { return sample_; }  // samples generated so far
    double Rpm() const { return rpm_; }               // speed at the last sample
    // Fractional sample number of each tooth edge passed so far.
    const std::vector<double>& ToothEdges() const { return edges_; }
    // Sample number of each first-cylinder pulse start so far.
    const std::vector<std::int32_t>& Markers() const { return markers_; }

private:
    struct Pulse {
        std::int64_t Left;  // samples still to give, the current one included
        std::int64_t Width;
        std::uint8_t Level;
    };

    double BaseRpm(double t);
    double Wave(double u) const;
    double EdgeAt(double J) const;  // crank position of the edge of position J
    double Phase(double u) const;   // wheel position seen at crank position u
    bool HallHigh(double u) const;  // the Hall sensor faces a tooth at crank position u
    void StartPulse(double width, std::uint8_t level);
    void FirstCylinderPulse(std::int64_t width);

    CrankConfig c_;
    bool valid_ = false;
    int positions_ = 0;
    int teeth_ = 0;
    std::vector<std::uint8_t> present_;   // per tooth position
    std::vector<int> gapFirst_, gapLen_;  // missing positions of each gap
    std::vector<int> gapAt_;              // per position: gap index whose swing covers it, or -1
    NoiseSource noise_;
    std::int64_t sample_ = 0;
    double u_ = 0;  // crank position in tooth pitches since the start
    double rpm_ = 0;
    double ripple_ = 0;
    bool falling_ = false;  // the current segment's speed falls
    double tdcU_ = -1;      // crank position of cylinder 1's TDC, pitches; -1 unknown
    std::size_t segment_ = 0;
    double segmentStart_ = 0;
    double edgeAt_ = 0.5;        // wheel position of the edge within its pitch
    std::vector<double> shift_;  // per position, pitches; empty without shifts
    double markerU_ = -1;        // TDC placement: pulse position in the cycle, pitches
    std::vector<Pulse> pulses_;  // pulses being given on the synchronisation channel
    int markerNo_ = 0;           // first-cylinder pulses due so far
    std::vector<double> edges_;
    std::vector<std::int32_t> markers_;
};

struct CrankSignal {
    std::vector<double> Volts;
    std::vector<std::uint8_t> Sync;
    std::vector<double> Teeth;          // fractional sample of each tooth edge
    std::vector<std::int32_t> Markers;  // sample of each first-cylinder pulse
};

// Edge shifts (CrankConfig::EdgeShift) that put the edges of a wheel of angles.size()
// positions, all with teeth, at these angles: degrees from tooth 0's edge, ascending,
// within the turn (angles[0] is 0).
std::vector<double> EdgeShiftTo(const std::vector<double>& angles);

// A wheel by name into the config's Pattern and EdgeShift: a pattern text as it stands
// ("60-2", "36-2-2-2", "8-1"), or one of the wheels the pattern's even gaps cannot draw:
// "12+1", twelve teeth 30 degrees apart with one more 10 degrees after tooth 0 (its
// intervals 10, 20 and eleven times 30 degrees), and "4x70", four teeth whose intervals
// are 70 and 110 degrees in turn, both under a Hall sensor with teeth alike (half the
// shortest interval wide, HallToothDegrees). False, the config untouched,
// for anything else.
bool SetCrankWheel(CrankConfig& c, std::string_view name);

// A whole signal of the given length; the sync channel only when the config has pulses.
CrankSignal GenerateCrank(const CrankConfig& config, double seconds);

// 12-bit converter codes of a channel whose range is +-fullScale volts (code 2048 is 0 V),
// and back.
std::vector<std::uint16_t> VoltsToCodes(std::span<const double> volts, double fullScale);
inline double CodeToVolts(std::uint16_t code, double fullScale) {
    return (static_cast<double>(code) - 2048) * (fullScale / 2048);
}

}  // namespace vx
