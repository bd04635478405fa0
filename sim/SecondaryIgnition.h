// The secondary voltage of a petrol engine's ignition, as a capacitive probe on the leads
// picks it up: per spark a short positive pulse when the coil is switched on (the dwell
// before the spark), the breakdown (a deep negative spike), the burn (a negative plateau),
// a positive pulse where the burn ends and a decaying ringing. In kV, deterministic, with
// the times of every spark known, so the analyses' tests can hold their findings against
// them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

struct SecondaryIgnition {
    double Rate = 1e6;  // Hz
    double Seconds = 1;
    double Rpm = 800;
    int Cylinders = 4;
    double FirstSpark = 0.01;  // s: the first spark, cylinder 1's

    double Dwell = 0.003;  // s from the coil's switch-on to the spark
    double ChargeWidth = 50e-6;
    double ChargeKv = 0.8;
    double BreakdownKv = -10;
    // The breakdown voltage varies from spark to spark (gap, mixture and pressure at the
    // plug): a Gaussian share of BreakdownKv of this deviation per spark, drawn from Seed.
    double BreakdownSpread = 0;
    double BreakdownWidth = 30e-6;  // the spike back to the burn level
    double BurnKv = -1.5;
    double BurnTime = 1.5e-3;
    double BurnEndWidth = 0.2e-3;  // the positive pulse at the burn's end
    double BurnEndKv = 2;
    double RingKv = 0.6;
    double RingHz = 6000;
    double RingDecay = 0.3e-3;  // s
    double NoiseKv = 0.03;      // deviation of the Gaussian noise
    std::uint64_t Seed = 1;

    // Knobs. One interval longer by a share (e.g. 0.06): the interval ending at spark
    // StretchedSpark; -1 none.
    int StretchedSpark = -1;
    double Stretch = 0;
    // Sparks (by index from the first) that do not happen: no switch-on, no breakdown.
    std::vector<int> Dropped;
    bool Inverted = false;  // the probe's polarity reversed
    // A DIS coil pair: the sparks of "+" positions in Polarity (by firing-order position)
    // go to the positive channel, upright; the others to the negative channel.
    bool DisPair = false;
    std::string Polarity = "++--";
    bool NoiseOnly = false;
};

// Above this speed the coil's switch-on shows no pulse.
inline constexpr double kSecondaryChargeRpm = 3500;

// Time between two sparks of an engine of n cylinders at rpm (two turns per cycle).
double SparkInterval(double rpm, int cylinders);

// The voltage (kV, no noise) sinceSpark s after a spark whose next spark follows in
// untilNext s (a negative time: no such spark); with a switch-on pulse or not.
double SecondaryVoltsAt(double sinceSpark, double untilNext, const SecondaryIgnition& p,
                        bool charge);

struct SecondaryExpected {
    // Per spark that happened: its sample (the breakdown's raw minimum), its firing-order
    // position, and that minimum (kV).
    std::vector<std::int64_t> Sparks;
    std::vector<int> Positions;
    std::vector<double> Breakdown;
    double BurnTime = 0;  // s
    double Dwell = 0;     // s; 0 when there is no switch-on pulse
};

struct SecondaryRecord {
    std::vector<double> Neg;  // kV
    std::vector<double> Pos;  // kV, the positive channel of a DIS pair (else empty)
    // The first-cylinder mark: 128 at rest, a 2 ms dip below 116 at each spark of
    // cylinder 1.
    std::vector<std::uint8_t> Sync;
    SecondaryExpected Expected;
};

SecondaryRecord MakeSecondaryIgnition(const SecondaryIgnition& p);

// Converter codes of kV for the simulated unit: a rising code a falling voltage, as its
// calibration reads them, so that the breakdown reads negative.
inline constexpr double kSecondaryCodesPerKv = 100;
double SecondaryCode(double kv);

}  // namespace vx
