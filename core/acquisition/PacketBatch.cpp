/*
 * Receives datagrams into ring slots through message headers wired up once, either many at a time
 * without waiting or one with a wait. Aim must have set a slot's buffer before a receive uses it.
 * Both ways leave the length in msg_len, so Length reads the same after either.
 */
#include "core/acquisition/PacketBatch.h"

#include <cerrno>
#include <cmath>
#include <span>

#include "platform/UdpSocket.h"

namespace vx {

namespace {

constexpr std::chrono::nanoseconds kMaxGather = std::chrono::milliseconds(2);

}  // namespace

TPacketBatch::TPacketBatch(std::uint16_t packetSize) : packetSize_(packetSize) {
    for (std::size_t i = 0; i < msgs_.size(); ++i) {
        iov_[i].iov_len = packetSize;
        msgs_[i].msg_hdr.msg_iov = &iov_[i];
        msgs_[i].msg_hdr.msg_iovlen = 1;
    }
}

int TPacketBatch::TakeQueued(int fd, int count) {
    for (;;) {
        // MSG_TRUNC: msg_len is the datagram's real length, so a long one shows.
        const int r = recvmmsg(fd, msgs_.data(), static_cast<unsigned>(count),
                               MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

int TPacketBatch::WaitFirst(UdpSocket& sock) {
    Datagram first;
    first.data = Slot(0);
    first.capacity = packetSize_;
    if (sock.ReceiveBatch(std::span<Datagram>(&first, 1)) < 0) return -1;
    msgs_[0].msg_len = static_cast<unsigned>(first.length);
    return 1;
}

// With a period of 10 us and a gap limit of 64, 32 packets gather for 320 us. At 1.5 ms the 2 ms
// cap is shorter than two periods, so the result is zero.
std::chrono::nanoseconds GatherCycle(const TStartTiming& t) {
    if (!(t.PacketPeriod > 0)) return {};
    const int packets = std::max(t.GapLimit / 2, 1);
    const auto period = std::chrono::nanoseconds(std::llround(t.PacketPeriod * 1e9));
    const auto cycle = std::min(period * packets, kMaxGather);
    return cycle >= 2 * period ? cycle : std::chrono::nanoseconds{};
}

}  // namespace vx
