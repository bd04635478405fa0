// Unpacking of packed 12-bit samples into calibrated per-channel values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/samples/AdcPrm.h"

namespace vx {

// Where the current signal came from: 0 own registration or current-generation
// data file, 1 older-generation data file, 2 foreign import. Set by the
// oscilloscope when a registration starts and when a data file is read.
inline std::atomic<std::uint8_t> SignalOrigin{0};

// Request and result of Unpack and UnpackMinMax. Sample indices are 64-bit here:
// the record itself is never stored, and recorder streams outgrow 32 bits.
struct TUnpackPrm {
    TAdcPrm Header;     // copy of the frame or record header
    TAdcPlace Place;    // where its packets are (memory or file)

    std::int64_t First = 0;  // first sample wanted, from the start of the frame or record
    std::int64_t End = 0;    // one past the last sample wanted
    std::array<std::uint8_t, 9> Wanted{};   // per channel index, 8 = synchronisation channel
    std::array<double, 8> Slope{};          // sensor line slope; 0 = no sensor conversion
    std::array<double, 8> SensorOffset{};   // sensor line offset
    std::array<std::uint8_t, 8> Inverse{};  // negate the values
    std::uint8_t SyncAsBytes = 0;           // sync channel as one raw byte per scan
    std::uint8_t Times = 0;                 // build the time arrays

    // Results.
    std::int64_t FirstDone = 0, EndDone = 0, Count = 0;
    std::int64_t SyncFirst = 0, SyncEnd = 0, SyncCount = 0;
    std::array<std::vector<double>, 8> Values;
    std::vector<double> SyncValues;
    std::vector<std::uint8_t> SyncBytes;
    std::array<double*, 8> Buffers{};   // optional caller buffers of Count values
    std::uint8_t* SyncBuffer = nullptr; // optional caller buffer for sync bytes
    std::vector<double> Time;
    std::vector<double> SyncTime;
};

// Sample period of a rate: trunc(1.44e8 / rate) / 1.44e8 (the unit's 144 MHz time base).
double SamplePeriod(double rate);

// Ceil for 64-bit results of double arithmetic.
std::int64_t Ceil64(double x);

// Empties every result array of a request (caller buffers are left alone).
void ClearUnpackResults(TUnpackPrm& prm);

bool Unpack(TUnpackPrm& prm);
bool UnpackMinMax(TUnpackPrm& prm, std::uint32_t step);

}  // namespace vx
