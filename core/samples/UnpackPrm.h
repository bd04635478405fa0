// What an unpacking is asked for and what it gives back, apart: a caller keeps one
// request and unpacks range after range with it, and the results never mix with the
// settings. Sample indices are 64-bit here: recorder streams outgrow 32 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/general/HugePages.h"

namespace vx {

using TValues = std::vector<double, TUnsetAllocator<double>>;
using TSyncBytes = std::vector<std::uint8_t, TUnsetAllocator<std::uint8_t>>;

// Scans in a row that have the same synchronisation byte.
struct TSyncRun {
    std::uint8_t Value = 0;
    std::int64_t Scans = 0;

    bool operator==(const TSyncRun&) const = default;
};

// The request: a range of the frame or record, the channels wanted, each channel's
// sensor line and inversion, and where the values go.
struct TUnpackPrm {
    std::int64_t First = 0;  // first sample wanted, from the start of the frame or record
    std::int64_t End = 0;    // one past the last sample wanted
    std::array<std::uint8_t, 9> Wanted{};   // per channel index, 8 = synchronisation channel
    std::array<double, 8> Slope{};          // sensor line slope; 0 = no sensor conversion
    std::array<double, 8> SensorOffset{};   // sensor line offset
    std::array<std::uint8_t, 8> Inverse{};  // negate the values
    std::uint8_t SyncAsBytes = 0;           // sync channel as one raw byte per scan
    std::uint8_t Times = 0;                 // build the time arrays
    std::array<double*, 8> Buffers{};       // optional caller buffers of Count values
    // The wanted analogue channels as their 12-bit codes, untouched (no gain, offset,
    // sensor line or inversion), into caller buffers of Count codes: a quarter of the
    // memory of the values, for a caller that applies the line once per code itself.
    // Signals of the older generation have no such codes and are refused.
    std::uint8_t AsCodes = 0;
    std::array<std::uint16_t*, 8> CodeBuffers{};
    std::uint8_t* SyncBuffer = nullptr;  // optional caller buffer for sync bytes
    // With SyncAsBytes: the scans' bytes appended here as runs of equal bytes instead of
    // one byte per scan (no sync bytes written), for a caller that reads them in order.
    std::vector<TSyncRun>* SyncRuns = nullptr;
};

// The results. Every unpacking empties them first; a failed one leaves them empty.
struct TUnpackResult {
    std::int64_t FirstDone = 0, EndDone = 0, Count = 0;
    std::int64_t SyncFirst = 0, SyncEnd = 0, SyncCount = 0;
    std::array<TValues, 8> Values;  // per channel index without a caller buffer
    TValues SyncValues;
    TSyncBytes SyncBytes;  // when there is no caller buffer for them
    TValues Time;
    TValues SyncTime;

    // Empties every array and releases its memory.
    void Clear() {
        for (auto& v : Values) v = {};
        SyncValues = {};
        SyncBytes = {};
        Time = {};
        SyncTime = {};
    }
};

}  // namespace vx
