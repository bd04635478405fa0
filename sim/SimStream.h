// The simulated unit's registration stream: after a start block (command 7 or 8) it
// answers 34 12 or 78 56 and sends sample packets, in real time (one packet per packet
// period of the start block) or as fast as it can; it sends a packet again on command 9
// from a history of the last packets, byte for byte, and stops at once on command 10.
// The packets carry codes from a per-channel source (default: a distinct sine on every
// channel and pulses on the synchronisation channel).
//
// Fault knobs make it lose, repeat and reorder packets, ignore resend requests, answer
// the start late, wrongly or not at all, stop by itself with the end marker, or fall
// silent.
//
// The stream runs on a thread of its own and sends from a duplicate of the unit's socket,
// so its packets come from the unit's address. Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/acquisition/StartBlock.h"
#include "core/samples/AdcPrm.h"
#include "platform/NetAddress.h"
#include "sim/Packer.h"

namespace vx {

enum class SimPacing : std::uint8_t {
    RealTime,  // packet k goes out k packet periods after the start (SimPace.h)
    // No pause between packets: for short streams, whose packets the receiver's socket
    // buffer holds even when its reader takes none for a while.
    Fast,
};

enum class SimStartAnswer : std::uint8_t {
    Normal,
    Omit,   // the stream starts without the answer
    Wrong,  // the answer's two bytes swapped
    Late,   // the answer, and the stream after it, StartAnswerDelayMs late
};

struct SimStreamFaults {
    double DropProbability = 0;                // every datagram, resent ones included
    std::vector<std::uint32_t> DropSequences;  // the first sending of these packets
    double DuplicateProbability = 0;           // sent twice in a row
    double ReorderProbability = 0;             // sent after the next packet
    bool IgnoreResends = false;
    int IgnoreStarts = 0;  // the first start blocks get neither answer nor stream
    SimStartAnswer StartAnswer = SimStartAnswer::Normal;
    int StartAnswerDelayMs = 0;
    std::uint32_t EndAfterPackets = 0;    // then the end marker 0xFFFFFFFF (0: never)
    std::uint32_t StallAfterPackets = 0;  // then no new packets, resends only (0: never)
    std::uint64_t Seed = 1;               // of the random faults
};

struct SimStreamConfig {
    SimPacing Pacing = SimPacing::RealTime;
    TPackSource Source;  // empty Code: DefaultStreamSource()
    // When set, the source of each stream, made at its start from its scan rate and
    // synchronisation rate (in place of Source).
    std::function<TPackSource(double rate, double syncRate)> SourceForRate;
    SimStreamFaults Faults;
    std::uint32_t History = 1024;  // packets kept for resending (at least 256)
};

struct SimStreamStats {
    std::uint64_t Starts = 0;        // start blocks taken (ignored ones included)
    std::uint64_t Stops = 0;         // command 10 frames
    std::uint64_t PacketsSent = 0;   // packets generated (dropped ones included)
    std::uint64_t ResendsAsked = 0;  // command 9 frames
    std::uint64_t Resent = 0;        // packets sent again
    std::uint64_t Dropped = 0;
    std::uint64_t Duplicated = 0;
    std::uint64_t Reordered = 0;
    bool Streaming = false;
    bool EndSent = false;
    // The real-time schedule: the most a packet went out late (s; a held-up thread), and
    // how often a hold-up was too long to pay off.
    double LongestLate = 0;
    std::uint32_t ScheduleGivenUp = 0;
    double Rate = 0;  // scans per second of the last start block
    int Scanned = 0;
};

// The default source: channel c carries 2048 + (1800 - 150 c) sin(2 pi s / (250 + 50 c) +
// c) at scan s; the synchronisation channel a 25-code baseline with a 220-code pulse of 40
// bytes every 600 bytes.
std::uint16_t DefaultStreamCode(int channel, std::int64_t scan);
std::uint8_t DefaultStreamSync(std::int64_t index);
TPackSource DefaultStreamSource();

class SimStream {
public:
    explicit SimStream(SimStreamConfig config);
    ~SimStream();
    SimStream(const SimStream&) = delete;
    SimStream& operator=(const SimStream&) = delete;

    // A start block arrived from `to` on the unit's socket fd: a stream already running
    // ends, the new one starts from sequence number 0.
    void Start(const std::uint8_t* block, std::size_t len, int fd, const SockAddr4& to);
    void Resend(std::uint32_t sequence);
    // Command 10.
    void Stop();
    // The stream ends without a command (the unit lost its address or the simulator
    // stops).
    void Halt();
    SimStreamStats Stats() const;

private:
    void Run();
    // Sends packet k for the first time, with the faults of a first sending.
    void SendNew(std::uint32_t k);
    void SendResends();
    bool SendRaw(const std::uint8_t* data, std::size_t len);
    bool Chance(double p);
    void EndThread();
    std::uint8_t* HistorySlot(std::uint32_t k);

    const SimStreamConfig config_;
    TPackSource source_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::uint32_t> resends_;
    SimStreamStats stats_;
    int startsToIgnore_ = 0;

    // Set by Start before the thread runs; read by the thread only.
    TAdcPrm h_;
    TStartRequest request_;
    std::array<std::uint8_t, 2> answer_{};
    int fd_ = -1;
    SockAddr4 to_;
    std::size_t packetSize_ = 0;
    std::vector<std::uint8_t> history_;
    std::vector<std::uint32_t> historySeq_;  // sequence number held by each slot
    std::vector<std::uint8_t> historyValid_;
    std::uint64_t rng_ = 1;
    std::vector<std::uint8_t> held_;  // a packet held back to go after the next one

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vx
