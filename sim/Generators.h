// Synthetic signals for tests, benchmarks and the simulated unit.
//
// A signal is built in converter codes as doubles: each generator adds its part onto
// the samples it is given, so signals combine by adding them onto one buffer. ToCodes
// then gives the 12-bit codes a channel carries. Everything is deterministic: the
// same parameters (and seed) give the same samples on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

constexpr std::uint16_t kMaxCode = 4095;

// offset + amplitude * sin(2 pi frequency t + phase); codes, Hz, radians.
struct SineWave {
    double Amplitude = 0;
    double Offset = 0;
    double Frequency = 0;
    double Phase = 0;
};

// Rectangular pulses: High for the first Duty part of each period, Low for the rest;
// the first period starts at Delay. Seconds and codes.
struct PulseTrain {
    double Period = 0;
    double Duty = 0.5;  // 0..1
    double Low = 0;
    double High = 0;
    double Delay = 0;
};

enum class NoiseKind { Uniform, Gaussian };

// Uniform noise spans -Amplitude..Amplitude; Gaussian noise has Amplitude as its
// standard deviation. Codes.
struct Noise {
    NoiseKind Kind = NoiseKind::Uniform;
    double Amplitude = 0;
    std::uint64_t Seed = 1;
};

// First-cylinder marks on the synchronisation channel: Level for Width seconds at
// the start of every period (the first at Delay), Baseline elsewhere.
struct SyncPulses {
    double Period = 0;
    double Width = 0;
    std::uint8_t Level = 255;
    std::uint8_t Baseline = 0;
    double Delay = 0;
};

// Each adds onto every sample of `signal`, sample i lying at time i / rate.
void AddConstant(std::span<double> signal, double level);
void AddSine(std::span<double> signal, double rate, const SineWave& wave);
void AddPulses(std::span<double> signal, double rate, const PulseTrain& pulses);
void AddNoise(std::span<double> signal, const Noise& noise);
// Adds another signal sample by sample (as far as the shorter one reaches).
void AddSignal(std::span<double> signal, std::span<const double> other);

// Nearest code (halves to even), clamped to 0..4095; NaN gives 0.
std::uint16_t ToCode(double x);
std::vector<std::uint16_t> ToCodes(std::span<const double> signal);

// n synchronisation bytes at the given rate.
std::vector<std::uint8_t> MakeSyncPulses(std::size_t n, double rate, const SyncPulses& pulses);

// First sample at or after time t of a sampling at `rate` (tolerant of rounding in t * rate).
std::int64_t SampleAt(double t, double rate);

// Small deterministic generator (splitmix64) behind the noise; exposed so that
// tests and other generators can draw the same sequence.
class NoiseSource {
public:
    explicit NoiseSource(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next();
    double Uniform();   // [0, 1)
    double Gaussian();  // mean 0, deviation 1

private:
    std::uint64_t state_;
    bool hasSpare_ = false;
    double spare_ = 0;
};

}  // namespace vx
