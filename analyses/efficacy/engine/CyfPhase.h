// The phase windows' data: one engine cycle (720 degrees from the TDC of the first
// cylinder of the firing order) after another, each phase channel's mean over every degree
// of every cycle, with the channel's smallest and largest mean. A pass appends the cycles
// the tooth tables newly cover; the channels are unpacked in blocks of about 2^20 samples
// that end at a cycle boundary, so a long record never needs its whole length at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "analyses/efficacy/engine/CyfCalc.h"

namespace vx {

class TCyfEngine;
class TCyfWorker;

// A block of phase channels ends at the first cycle boundary more than this many samples
// after its start.
inline constexpr std::int64_t kPhaseBlockSamples = 1048576;
inline constexpr int kPhaseDegrees = 720;
// Threads the efficacy analysis uses at most (the calling one and its workers); a
// thread's lane is its index, 0 the calling one.
inline constexpr int kCyfThreads = 4;

struct TCyfPhaseData {
    // Settings of the run: the oscilloscope channel (0..7) of each phase window.
    int Count = 0;
    std::array<int, kCyfPhaseWindows> Channel{};

    // Run state and results.
    double Start = kCyfNaN;                // phase start on the tooth-angle scale, >= 0
    double NextStart = kCyfNaN;            // start angle of the next unprocessed cycle
    std::int64_t Cycles = 0;               // P, cycles processed
    bool Restarted = false;                // the last pass started over from cycle 0
    std::vector<std::int32_t> CycleStart;  // positions from the analysed range's start
    std::vector<double> CycleTime;         // s
    // Per window: 720 means per processed cycle, cycle c degree k at c * 720 + k.
    std::array<std::vector<double>, kCyfPhaseWindows> Values;
    std::array<double, kCyfPhaseWindows> Min{}, Max{};

    // Forgets the results, keeping the channels.
    void Clear();
    // Mean at cycle c, degree k (0..719); NaN outside what is processed.
    double Value(int window, std::int64_t cycle, int degree) const;
};

// Samples first .. end (relative to the analysed range) of the given channels into one
// array each; false when they could not be read.
using TPhaseReader =
    std::function<bool(std::int64_t first, std::int64_t end, std::span<const int> channels,
                       std::vector<std::vector<double>>& out)>;

// Scans of the record as the recorder stream holds them: the k-th scan read, scan
// position i, at Codes[k * stride + i].
struct TPhaseScans {
    const std::uint16_t* Codes = nullptr;
    std::int64_t Count = 0;  // scans read
};

// The phase channels read as whole scans of 12-bit codes: a degree's mean is taken over its
// codes, exactly, and then put on the channel's line, so a block is read a piece at a time
// without an array of values per channel.
struct TPhaseCodeReader {
    int Stride = 0;  // codes per scan (1..8)
    // Per window: its channel's place in a scan and line (value = code * Gain + Offset).
    std::array<int, kCyfPhaseWindows> Position{};
    std::array<double, kCyfPhaseWindows> Gain{}, Offset{};
    // Scans first .. end, relative to the analysed range; false when they could not be
    // read. Fewer scans than asked for: the record ends there.
    std::function<bool(std::int64_t first, std::int64_t end, TPhaseScans& out)> Read;
    // The same for lane 1..kCyfThreads - 1, into memory of the lane's own, while Read
    // serves lane 0 and the other lanes read; without it the blocks are read on one thread.
    std::function<bool(int lane, std::int64_t first, std::int64_t end, TPhaseScans& out)> ReadAside;
};

// Scans of a block read at a time from a TPhaseCodeReader (more when one degree is longer).
inline constexpr std::int64_t kPhasePieceScans = 32768;

// What the builder reads of the analysis besides the pass's tables.
struct TPhaseBuildIn {
    int Cylinders = 4;
    int SyncPosition = 0;       // firing-order position of the synchronisation cylinder
    double RefAngle = kCyfNaN;  // its TDC on the tooth-angle scale
    std::int64_t Block = kPhaseBlockSamples;
    std::int64_t Piece = kPhasePieceScans;
    // Threads that take blocks while the calling one takes others (the first
    // kCyfThreads - 1 are used; the reader of values must then be safe to call from all);
    // the results are those of one thread.
    std::span<TCyfWorker* const> Workers;
};

// Appends the cycles the pass's tables newly cover. False when a block could not be read:
// the cycles before it stay, nothing after it is kept.
bool BuildPhaseData(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
                    const TPhaseReader& read);
// The same from whole scans of codes. A degree's mean is the mean of its codes on the
// line, which differs from the mean of the values only in the last bits.
bool BuildPhaseData(TCyfPhaseData& ph, const TPhaseBuildIn& in, const TCyfPassData& d,
                    const TPhaseCodeReader& read);

// The pass step of the engine: the data of its phase windows from the engine's record (as
// whole scans of codes where the record has them); an unreadable block ends the step with
// the access error.
void BuildPhaseData(TCyfPhaseData& ph, TCyfEngine& e);
// At the analysis' set-up: the channels of the phase windows from the panel's block.
void PreparePhaseData(TCyfPhaseData& ph, const TCyfPanelPrm& panel);

}  // namespace vx
