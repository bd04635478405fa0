// The reader's bookkeeping of sequence numbers: which packet comes next, which are
// missing and asked for again (command 9), and how many packets from the start have
// all arrived. Pure logic: the reader thread feeds it one packet at a time and carries
// out what it decides; tests feed it directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Registration error codes of the reader (the error byte).
enum : std::uint8_t {
    kErrCheckConnection = 110,
    kErrStartNotSent = 111,
    kErrStartNotSentAgain = 112,
    kErrNoStartAnswer = 113,
    kErrBadStartAnswer = 114,
    kErrReceive = 115,
    kErrTooManyWaiting = 116,
    kErrTooManyMissing = 117,
    kErrResendNotSent = 118,
    kErrResendLate = 119,
    kErrResendAgainNotSent = 120,
    kErrSequenceWrap = 121,
    kErrUnitStopped = 122,
    // The writer fell a whole ring behind the reader: the slot the reader had to fill
    // still held a packet the writer needs.
    kErrRingOverrun = 123,
};

class TSeqTracker {
public:
    // What the tracker needs from the link, asked only while packets are missing.
    class Io {
    public:
        virtual ~Io() = default;
        // Sends command 9 {m}; false when it could not be sent.
        virtual bool Resend(std::uint32_t m) = 0;
        // Packets waiting behind the one being taken (0 when that cannot be told).
        virtual std::uint32_t Pending() = 0;
    };

    struct Step {
        std::uint8_t Error = 0;
        // The packet belongs in the slot of its sequence number; otherwise it is dropped.
        bool Keep = false;
    };

    // gapLimit G: 64 with command 7, 32 with command 8.
    explicit TSeqTracker(int gapLimit = 64) { Reset(gapLimit); }
    void Reset(int gapLimit);

    // One packet with sequence number seq.
    Step Take(std::uint32_t seq, Io& io);

    std::uint32_t Expected() const { return expected_; }
    // Packets from the start that have all arrived.
    std::uint32_t Counter() const { return counter_; }
    int GapLimit() const { return gap_; }
    // Sequence numbers asked for again and not yet come, oldest first.
    std::vector<std::uint32_t> Missing() const;
    std::uint64_t ResendsSent() const { return resends_; }
    std::uint64_t Dropped() const { return dropped_; }
    // What the last failing Take saw, for the log: "packet 80 came, 12 next expected,
    // 0 listed missing, 64 waiting, gap limit 64".
    std::string ErrorCause() const;

    // The list holds at most this many numbers (G never exceeds it).
    static constexpr int kMaxMissing = 64;

private:
    struct Entry {
        std::uint32_t seq;
        std::uint32_t countdown;
    };
    // Filled only when Take fails, so the usual packet costs nothing.
    struct Cause {
        std::uint8_t code = 0;
        std::uint32_t seq = 0;       // the packet taken
        std::uint32_t expected = 0;  // the next expected when it failed
        std::uint32_t subject = 0;   // the missing packet concerned (118-120)
        std::int64_t pending = -1;   // -1: not asked
        int listed = 0;
    };
    Step Failed(std::uint8_t code, std::uint32_t seq, std::uint32_t subject, std::int64_t pending);

    int gap_ = 64;
    std::uint32_t expected_ = 0;
    std::uint32_t counter_ = 0;
    Entry list_[kMaxMissing]{};
    int count_ = 0;
    std::uint64_t resends_ = 0;
    std::uint64_t dropped_ = 0;
    Cause cause_;
};

}  // namespace vx
