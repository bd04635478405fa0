// The reader's receive slots: message headers for a batch of ring slots, prepared once
// for the registration, so that a receive round only aims them and takes in one system
// call what is queued. Between rounds the reader lets packets gather for GatherCycle,
// so that at high rates it wakes once per batch rather than once per packet.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "core/acquisition/StartBlock.h"

namespace vx {

class UdpSocket;

class TPacketBatch {
public:
    static constexpr int kMax = 64;

    explicit TPacketBatch(std::uint16_t packetSize);
    TPacketBatch(const TPacketBatch&) = delete;
    TPacketBatch& operator=(const TPacketBatch&) = delete;

    // Slot i of the next round receives into buffer (packetSize bytes).
    void Aim(int i, std::uint8_t* buffer) { iov_[static_cast<std::size_t>(i)].iov_base = buffer; }
    // Takes up to count datagrams that are queued now, without waiting: how many (0 when
    // none), or -1 with the error in errno.
    int TakeQueued(int fd, int count);
    // Waits like a receive of the socket (its time-out, its wake-up) for one datagram
    // into slot 0: 1, or -1 with the error in sock.LastError().
    int WaitFirst(UdpSocket& sock);

    std::uint8_t* Slot(int i) const {
        return static_cast<std::uint8_t*>(iov_[static_cast<std::size_t>(i)].iov_base);
    }
    // The real length of datagram i of the last round (more than packetSize when cut).
    std::size_t Length(int i) const { return msgs_[static_cast<std::size_t>(i)].msg_len; }

private:
    std::array<iovec, kMax> iov_{};
    std::array<mmsghdr, kMax> msgs_{};
    std::uint16_t packetSize_;
};

// Time the reader lets packets gather between receive rounds: half the gap limit's
// packets, at most 2 ms, so that waiting packets stay below the gap limit and a lost
// packet is still asked for within a few ms; zero (a round per packet) where fewer than
// two packets would gather. Each round costs a wake-up, which on a virtual machine is
// most of the reader's processor time.
std::chrono::nanoseconds GatherCycle(const TStartTiming& t);

}  // namespace vx
