/*
 * Sends and receives UDP datagrams, with waits that another thread can break off. A receive fixes
 * its deadline once, then loops: WaitReadable polls the socket together with an eventfd, and a
 * non-blocking recvfrom or recvmmsg takes what is there, going back to the wait if there turns out
 * to be nothing. Wake leaves the eventfd readable, so receives keep failing until ClearWake drains
 * it. Options, Bind, Connect and transfers need a successful Open first and fail with EBADF
 * without one. QueuedDatagrams and DiscardQueued skip the wait and only count messages.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace vx {

namespace {

// Peeks and discards go through recvmmsg in batches of this many datagrams.
constexpr int kQueueBatch = 64;
// The kernel refuses more than UIO_MAXIOV messages per recvmmsg call.
constexpr std::size_t kMaxBatch = 1024;

// The monotonic clock does not jump when the system time is set, so deadlines built on it hold.
long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool WouldBlock(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Runs recvmmsg over a one-byte scratch per message; used where only the count matters.
int CountingRecvmmsg(int fd, int flags) {
    // All messages write to this one byte; its value is never read, so the overlap does not
    // matter.
    std::uint8_t scratch = 0;
    iovec iov[kQueueBatch];
    mmsghdr msgs[kQueueBatch];
    // Zeroed headers ask for no sender address and no control data.
    std::memset(msgs, 0, sizeof msgs);
    for (int i = 0; i < kQueueBatch; ++i) {
        iov[i].iov_base = &scratch;
        iov[i].iov_len = 1;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    return recvmmsg(fd, msgs, kQueueBatch, flags, nullptr);
}

}  // namespace

// The three vectors grow together in ReceiveBatch and never shrink. The headers in msgs point into
// the other two, so those pointers are set anew before each recvmmsg.
struct UdpSocket::Scratch {
    std::vector<mmsghdr> msgs;
    std::vector<iovec> iovs;
    std::vector<sockaddr_in> addrs;
};

UdpSocket::UdpSocket() = default;

UdpSocket::~UdpSocket() {
    Close();
}

// The source is left with -1 for both descriptors, so its destructor closes nothing; its time-out
// and last error are copied.
UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      wakeFd_(std::exchange(other.wakeFd_, -1)),
      timeoutMs_(other.timeoutMs_),
      error_(other.error_),
      scratch_(std::move(other.scratch_)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        // The descriptors held so far must be closed before they are overwritten, or they would
        // leak.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        wakeFd_ = std::exchange(other.wakeFd_, -1);
        timeoutMs_ = other.timeoutMs_;
        error_ = other.error_;
        scratch_ = std::move(other.scratch_);
    }
    return *this;
}

// Reads errno, so it has to follow the failed call directly, with no other system call between.
bool UdpSocket::Fail() {
    error_ = errno;
    return false;
}

// For errors found here rather than by the system; errno is set too, so it agrees with
// LastError().
bool UdpSocket::Fail(int err) {
    errno = err;
    error_ = err;
    return false;
}

bool UdpSocket::Open() {
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd_ < 0) return Fail();
    // Non-blocking, so that ClearWake returns at once when there is nothing to drain.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        // Close may change errno, so the eventfd's error is saved across it.
        const int err = errno;
        Close();
        return Fail(err);
    }
    // A newly opened socket has no time-out in the kernel, so a value left from an earlier one
    // must go.
    timeoutMs_ = 0;
    return true;
}

// Setting both to -1 lets Close run again, from Open or the destructor, without closing a number
// that has since been given to something else.
void UdpSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = -1;
    wakeFd_ = -1;
}

bool UdpSocket::SetIntOption(int level, int name, int value) {
    if (fd_ < 0) return Fail(EBADF);
    if (setsockopt(fd_, level, name, &value, sizeof value) != 0) return Fail();
    return true;
}

bool UdpSocket::SetBroadcast(bool on) {
    return SetIntOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

bool UdpSocket::SetReuseAddress(bool on) {
    return SetIntOption(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
}

bool UdpSocket::SetReceiveBuffer(int bytes) {
    if (bytes <= 0) return Fail(EINVAL);
    if (!SetIntOption(SOL_SOCKET, SO_RCVBUF, bytes)) return false;
    // The plain request is clamped to net.core.rmem_max; a process with CAP_NET_ADMIN
    // may go past it, and the burst buffer of the packet stream wants the full size.
    const int granted = ReceiveBufferSize();
    // Linux reports twice what it granted: after asking for 65536, anything under 131072 means the
    // request was clamped. The product is taken in 64 bits because doubling a large int would
    // overflow.
    if (granted >= 0 && static_cast<long long>(granted) < 2LL * bytes) {
        const int saved = errno;
        // A refusal is ignored: the clamped buffer stays in use and errno is put back, so the call
        // still counts as a success.
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
        errno = saved;
    }
    return true;
}

int UdpSocket::ReceiveBufferSize() {
    // The comma operator records the error first and then yields -1.
    if (fd_ < 0) return Fail(EBADF), -1;
    int value = 0;
    socklen_t len = sizeof value;
    if (getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &value, &len) != 0) return Fail(), -1;
    return value;
}

bool UdpSocket::SetReceiveTimeout(int ms) {
    if (ms < 0) return Fail(EINVAL);
    if (fd_ < 0) return Fail(EBADF);
    // The receives wait in poll with their own deadline; the socket option is set as
    // well so that a plain recv on Handle() keeps the same time-out.
    timeval tv{};
    // 2500 ms becomes 2 s and 500000 us; zero in both fields means no time-out to the kernel as
    // well.
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return Fail();
    timeoutMs_ = ms;
    return true;
}

bool UdpSocket::Bind(std::uint32_t ip, std::uint16_t port) {
    if (fd_ < 0) return Fail(EBADF);
    const sockaddr_in sa = ToSockaddr(ip, port);
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Fail();
    return true;
}

bool UdpSocket::Connect(std::uint32_t ip, std::uint16_t port) {
    if (fd_ < 0) return Fail(EBADF);
    const sockaddr_in sa = ToSockaddr(ip, port);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Fail();
    return true;
}

bool UdpSocket::LocalAddress(SockAddr4& addr) {
    if (fd_ < 0) return Fail(EBADF);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return Fail();
    if (sa.sin_family != AF_INET) return Fail(EAFNOSUPPORT);
    addr = FromSockaddr(sa);
    return true;
}

int UdpSocket::Send(const void* data, std::size_t len) {
    if (fd_ < 0) return Fail(EBADF), -1;
    for (;;) {
        const ssize_t n = ::send(fd_, data, len, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        // A signal that interrupts the send is no failure; the same datagram is tried again.
        if (errno != EINTR) return Fail(), -1;
    }
}

int UdpSocket::SendTo(const void* data, std::size_t len, const SockAddr4& to) {
    if (fd_ < 0) return Fail(EBADF), -1;
    const sockaddr_in sa = ToSockaddr(to.ip, to.port);
    for (;;) {
        const ssize_t n = ::sendto(fd_, data, len, MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR) return Fail(), -1;
    }
}

// Computed once per receive, so that retries share one time-out instead of each starting a new
// one; -1 stands for no end.
long long UdpSocket::Deadline() const {
    return timeoutMs_ > 0 ? NowMs() + timeoutMs_ : -1;
}

bool UdpSocket::WaitReadable(long long deadlineMs) {
    for (;;) {
        int waitMs = -1;
        if (deadlineMs >= 0) {
            // Held at 0 once the deadline has passed, because a negative time-out would make poll
            // wait without end.
            const long long left = std::max(0LL, deadlineMs - NowMs());
            waitMs = static_cast<int>(std::min<long long>(left, INT_MAX));
        }
        // Polling both descriptors in one call lets Wake end a wait in progress. The eventfd is
        // looked at but not read, which keeps the stop in force for later receives.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int r = poll(fds, 2, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        // A stop wins over data that is waiting.
        if (fds[1].revents & POLLIN) return Fail(ECANCELED);
        // poll reports a descriptor that is not open in revents, not by failing, so it has to be
        // caught here.
        if (fds[0].revents & POLLNVAL) return Fail(EBADF);
        // POLLERR: a pending socket error, which the receive itself reports.
        if (fds[0].revents & (POLLIN | POLLERR)) return true;
        if (r == 0) return Fail(EAGAIN);
    }
}

int UdpSocket::ReceiveOnce(void* buf, std::size_t cap, SockAddr4* from) {
    if (fd_ < 0) return Fail(EBADF), -1;
    const long long deadline = Deadline();
    for (;;) {
        // Waiting is left to this call; MSG_DONTWAIT below keeps recvfrom from blocking past the
        // deadline when the queue turns out to be empty.
        if (!WaitReadable(deadline)) return -1;
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // MSG_TRUNC makes the kernel return the datagram's real length.
        const ssize_t n = recvfrom(fd_, buf, cap, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&sa), &len);
        if (n >= 0) {
            if (from) *from = FromSockaddr(sa);
            return static_cast<int>(n);
        }
        // Readable but nothing to take (a datagram with a bad checksum was dropped):
        // wait again for what is left of the time-out.
        if (!WouldBlock(errno) && errno != EINTR) return Fail(), -1;
    }
}

int UdpSocket::Receive(void* buf, std::size_t cap, SockAddr4* from) {
    return ReceiveOnce(buf, cap, from);
}

bool UdpSocket::ReceiveExact(void* buf, std::size_t len, SockAddr4* from) {
    // Because n is the real length even beyond len, both mismatches show: with 32 bytes asked, a
    // datagram of 40 gives EMSGSIZE and one of 20 gives EBADMSG. By then buf and from have already
    // been written.
    const int n = ReceiveOnce(buf, len, from);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) > len) return Fail(EMSGSIZE);
    if (static_cast<std::size_t>(n) < len) return Fail(EBADMSG);
    return true;
}

int UdpSocket::ReceiveBatch(std::span<Datagram> slots) {
    if (fd_ < 0) return Fail(EBADF), -1;
    if (slots.empty()) return 0;
    // Slots beyond the kernel's limit stay untouched; the return value tells the caller how many
    // were filled.
    const std::size_t n = std::min(slots.size(), kMaxBatch);
    if (!scratch_) scratch_ = std::make_unique<Scratch>();
    Scratch& s = *scratch_;
    if (s.msgs.size() < n) {
        s.msgs.resize(n);
        s.iovs.resize(n);
        s.addrs.resize(n);
    }
    const long long deadline = Deadline();
    for (;;) {
        if (!WaitReadable(deadline)) return -1;
        // Filled in again on each round, since recvmmsg writes lengths back into the headers and
        // the slots may name other buffers than last time.
        for (std::size_t i = 0; i < n; ++i) {
            s.iovs[i].iov_base = slots[i].data;
            // A slot without a buffer still takes a datagram: its length and sender are reported
            // and its bytes are dropped.
            s.iovs[i].iov_len = slots[i].data ? slots[i].capacity : 0;
            s.msgs[i] = mmsghdr{};
            s.msgs[i].msg_hdr.msg_name = &s.addrs[i];
            s.msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            s.msgs[i].msg_hdr.msg_iov = &s.iovs[i];
            s.msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int r = recvmmsg(fd_, s.msgs.data(), static_cast<unsigned>(n),
                               MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (r > 0) {
            // Only the first r slots are updated; the others keep whatever length and sender they
            // had.
            for (int i = 0; i < r; ++i) {
                slots[i].length = s.msgs[i].msg_len;
                slots[i].from = FromSockaddr(s.addrs[i]);
            }
            return r;
        }
        if (r < 0 && !WouldBlock(errno) && errno != EINTR) return Fail(), -1;
    }
}

int UdpSocket::QueuedDatagrams() {
    if (fd_ < 0) return Fail(EBADF), -1;
    // With a peek offset each peek starts where the last one ended, and MSG_TRUNC moves
    // the offset past the whole datagram however little of it is copied.
    if (!SetIntOption(SOL_SOCKET, SO_PEEK_OFF, 0)) return -1;
    int count = 0;
    int err = 0;
    for (;;) {
        const int r = CountingRecvmmsg(fd_, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (r < 0) {
            if (errno == EINTR) continue;
            // Kept aside because the setsockopt that ends the peeking may overwrite errno.
            if (!WouldBlock(errno)) err = errno;
            break;
        }
        count += r;
        // A batch that is not full marks the end of the queue: 150 datagrams come as 64, 64 and
        // 22.
        if (r < kQueueBatch) break;
    }
    // -1 switches the peek offset off again, after an error too; left on, a later MSG_PEEK would
    // start beyond the first datagram.
    const int off = -1;
    setsockopt(fd_, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
    if (err != 0) return Fail(err), -1;
    return count;
}

int UdpSocket::DiscardQueued() {
    if (fd_ < 0) return Fail(EBADF), -1;
    int count = 0;
    for (;;) {
        // Without MSG_PEEK each datagram leaves the queue whole, although a single byte of it is
        // copied.
        const int r = CountingRecvmmsg(fd_, MSG_DONTWAIT);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (WouldBlock(errno)) return count;
            return Fail(), -1;
        }
        count += r;
        // Datagrams that arrive while full batches are still coming are dropped and counted too.
        if (r < kQueueBatch) return count;
    }
}

// Adds 1 to the eventfd's counter, which makes it readable for poll. errno is restored so that the
// calling thread's own error handling is not disturbed.
void UdpSocket::Wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    errno = saved;
}

// One read takes the whole counter and resets it to zero, so a single call undoes several Wakes.
// With none pending the read fails with EAGAIN, which is kept out of errno.
void UdpSocket::ClearWake() {
    if (wakeFd_ < 0) return;
    std::uint64_t value = 0;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &value, sizeof value);
    errno = saved;
}

}  // namespace vx
