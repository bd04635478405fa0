#include "core/acquisition/ThreadReadAdc.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/acquisition/PacketBatch.h"
#include "core/link/DevLink.h"
#include "platform/Log.h"
#include "platform/ThreadPriority.h"

namespace vx {

namespace {

// A unit that keeps sending after this many stop commands is left alone.
constexpr int kStopRounds = 100;
constexpr int kStopWaitMs = 5;
constexpr int kPeekBatch = 64;

std::uint32_t SequenceOf(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Total size of the datagrams waiting now (the system's count of waiting bytes gives
// the first datagram only); -1 on error. Peeks with a moving peek offset, so nothing is
// taken.
long long QueuedBytes(int fd) {
    int zero = 0;
    if (setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &zero, sizeof zero) != 0) return -1;
    std::uint8_t scratch = 0;
    iovec iov[kPeekBatch];
    mmsghdr msgs[kPeekBatch];
    long long total = 0;
    bool failed = false;
    for (;;) {
        std::memset(msgs, 0, sizeof msgs);
        for (int i = 0; i < kPeekBatch; ++i) {
            iov[i] = {&scratch, 1};
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int r = recvmmsg(fd, msgs, kPeekBatch, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            failed = errno != EAGAIN && errno != EWOULDBLOCK;
            break;
        }
        for (int i = 0; i < r; ++i) total += msgs[i].msg_len;
        if (r < kPeekBatch) break;
    }
    const int off = -1;
    setsockopt(fd, SOL_SOCKET, SO_PEEK_OFF, &off, sizeof off);
    return failed ? -1 : total;
}

void SleepUntil(std::chrono::steady_clock::time_point until) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch());
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    // steady_clock is CLOCK_MONOTONIC on Linux.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// The tracker's view of the link: command 9 on the command socket, and the packets
// still to be taken (the rest of the batch and what waits in the socket).
class TThreadReadAdc::LinkIo final : public TSeqTracker::Io {
public:
    explicit LinkIo(TRegRun& run) : run_(run) {}
    bool Resend(std::uint32_t m) override {
        const std::uint8_t frame[kResendSize] = {
            kCmdResend, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8),
            static_cast<std::uint8_t>(m >> 16), static_cast<std::uint8_t>(m >> 24)};
        if (run_.link->SendData(frame, kResendSize, 0, false)) return true;
        sendError = run_.link->Socket(0).LastError();
        return false;
    }
    std::uint32_t Pending() override {
        if (queued_ < 0) {
            const int q = run_.link->Socket(0).QueuedDatagrams();
            queued_ = q < 0 ? 0 : q;
        }
        return static_cast<std::uint32_t>(behind + queued_);
    }
    void NewBatch() { queued_ = -1; }

    int behind = 0;  // datagrams of the batch after the one being taken
    int sendError = 0;

private:
    TRegRun& run_;
    int queued_ = -1;
};

bool TThreadReadAdc::Running() const {
    return run_->readerRunning.load(std::memory_order_acquire);
}

void TThreadReadAdc::Pause(int ms) {
    TRegRun& r = *run_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const std::uint64_t seen = r.readerWake.Seen();
        if (!Running()) return;
        if (!r.readerWake.WaitUntil(seen, until)) return;
    }
}

void TThreadReadAdc::Execute() {
    TRegRun& r = *run_;
    // Time-critical as far as the process may ask: the lowest real-time priority, else a
    // raised one; without either right the reader keeps the normal priority.
    if (!TakeRealtimePriority())
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10);
    tracker_.Reset(r.timing.GapLimit);
    scratch_.resize(static_cast<std::size_t>(TPacketBatch::kMax) * r.ring.PacketSize());
    if (StartStream()) ReceiveLoop();
    r.resendsSent.store(tracker_.ResendsSent(), std::memory_order_relaxed);
    r.dropped.store(tracker_.Dropped(), std::memory_order_relaxed);
    StopStream();
    r.readerCpuNs.store(ThreadCpuNs(), std::memory_order_relaxed);
    r.readerFinished.store(true, std::memory_order_release);
}

bool TThreadReadAdc::StartStream() {
    TRegRun& r = *run_;
    UdpSocket& sock = r.link->Socket(0);
    if (!Running()) return false;
    if (!r.link->CheckConnection()) {
        if (Running()) r.Fail(kErrCheckConnection, sock.LastError(), r.link->ErrorText());
        return false;
    }
    // Set after the check: a reconnection gives the socket the link's own time-out.
    sock.SetReceiveTimeout(r.timing.ReceiveTimeoutMs);
    // From here a stop wakes the socket; a stop that came just before is seen here.
    r.readerWakeable.store(true, std::memory_order_seq_cst);
    if (!r.readerRunning.load(std::memory_order_seq_cst)) return false;

    const std::uint16_t P = r.timing.PacketSize;
    const auto& block = r.timing.Block;
    if (!r.link->SendData(block.data(), kStartBlockSize, 0, false)) {
        r.Fail(kErrStartNotSent, sock.LastError(), LogFormat("command %u", r.timing.Command));
        return false;
    }
    std::uint8_t answer[kStartAnswerSize] = {};
    bool haveAnswer = r.link->RecvData(answer, kStartAnswerSize, 0);
    if (!haveAnswer) {
        if (sock.LastError() == ECANCELED || !Running()) return false;
        Pause(r.timing.AnswerWaitMs);
        if (!Running()) return false;
        // Whole packets already waiting: the stream runs, only its answer went astray.
        const long long waiting = QueuedBytes(sock.Handle());
        if (!(waiting > 0 && waiting % P == 0)) {
            if (!r.link->SendData(block.data(), kStartBlockSize, 0, false)) {
                r.Fail(
                    kErrStartNotSentAgain, sock.LastError(),
                    LogFormat("command %u again, %lld bytes waiting", r.timing.Command, waiting));
                return false;
            }
            if (!r.link->RecvData(answer, kStartAnswerSize, 0)) {
                if (sock.LastError() == ECANCELED || !Running()) return false;
                r.Fail(kErrNoStartAnswer, sock.LastError(),
                       LogFormat("command %u sent twice, time-out %d ms", r.timing.Command,
                                 r.timing.ReceiveTimeoutMs));
                return false;
            }
            haveAnswer = true;
        }
    }
    if (haveAnswer) {
        const unsigned value = answer[0] | (answer[1] << 8);
        const unsigned want = r.timing.Command == kCmdStart ? kStartAnswer : kStartAveragingAnswer;
        if (value != want) {
            r.Fail(kErrBadStartAnswer, 0,
                   LogFormat("answer 0x%04X after command %u", value, r.timing.Command));
            return false;
        }
    }
    return true;
}

void TThreadReadAdc::ReceiveLoop() {
    using Clock = std::chrono::steady_clock;
    TRegRun& r = *run_;
    UdpSocket& sock = r.link->Socket(0);
    TAdcRing& ring = r.ring;
    const std::uint16_t P = ring.PacketSize();
    const auto R = static_cast<std::int64_t>(ring.Slots());
    TPacketBatch batch(P);
    const Clock::duration cycle = GatherCycle(r.timing);
    LinkIo io(r);
    std::uint64_t received = 0;
    std::uint64_t rounds = 0;

    while (Running() && r.Error() == 0) {
        // The batch goes straight into the slots from the expected packet on, as far as
        // the writer has let go of them.
        const std::int64_t expected = tracker_.Expected();
        const std::int64_t need = ring.CurrentNeed();
        std::int64_t room = TPacketBatch::kMax;
        if (need != TAdcRing::kNoNeed) room = std::min(room, need + R - expected);
        if (room <= 0 || !ring.Claim(expected + room - 1)) {
            r.Fail(kErrRingOverrun, 0,
                   LogFormat("packet %lld: the writer still needs packet %lld of a ring of %lld",
                             static_cast<long long>(expected), static_cast<long long>(need),
                             static_cast<long long>(R)));
            break;
        }
        for (int i = 0; i < room; ++i) batch.Aim(i, ring.Slot(expected + i));
        Clock::time_point round = Clock::now();
        int got = batch.TakeQueued(sock.Handle(), static_cast<int>(room));
        if (got == 0) {
            // Nothing queued: wait for the next packet, within the receive time-out.
            got = batch.WaitFirst(sock);
            round = Clock::now();
            if (got < 0) {
                const int err = sock.LastError();
                if (err != ECANCELED && Running())
                    r.Fail(kErrReceive, err,
                           LogFormat("waiting for packet %lld, %llu received, time-out %d ms",
                                     static_cast<long long>(expected),
                                     static_cast<unsigned long long>(received),
                                     r.timing.ReceiveTimeoutMs));
                break;
            }
        } else if (got < 0) {
            if (Running())
                r.Fail(
                    kErrReceive, errno,
                    LogFormat("receiving from packet %lld on", static_cast<long long>(expected)));
            break;
        }
        received += static_cast<std::uint64_t>(got);
        r.packetsReceived.store(received, std::memory_order_relaxed);
        r.wakes.store(++rounds, std::memory_order_relaxed);
        io.NewBatch();

        int moved = -1;  // first datagram of the batch that went to the scratch
        bool failed = false;
        for (int i = 0; i < got && !failed; ++i) {
            io.behind = got - 1 - i;
            if (batch.Length(i) != P) {
                r.Fail(kErrReceive, batch.Length(i) > P ? EMSGSIZE : EBADMSG,
                       LogFormat("datagram of %zu bytes, packets have %u",
                                 static_cast<std::size_t>(batch.Length(i)), P));
                failed = true;
                break;
            }
            if (moved < 0) {
                const std::uint32_t seq = SequenceOf(batch.Slot(i));
                if (seq == static_cast<std::uint32_t>(expected + i) && seq == tracker_.Expected()) {
                    // The usual case: the packet landed in its own slot.
                    const TSeqTracker::Step step = tracker_.Take(seq, io);
                    if (step.Error != 0) {
                        r.Fail(step.Error, io.sendError, tracker_.ErrorCause());
                        failed = true;
                        break;
                    }
                    continue;
                }
                // A lost, repeated or late packet: the rest of the batch sits in slots
                // that are not its own and that the packets taken next may fill, so it
                // moves aside first.
                moved = i;
                for (int j = i; j < got; ++j)
                    std::memcpy(&scratch_[static_cast<std::size_t>(j - i) * P], batch.Slot(j), P);
            }
            if (!TakeMoved(&scratch_[static_cast<std::size_t>(i - moved) * P], io)) failed = true;
        }
        // Published once per round: the writer wakes for the whole batch.
        r.counter.store(tracker_.Counter(), std::memory_order_release);
        r.writerWake.Signal();
        r.resendsSent.store(tracker_.ResendsSent(), std::memory_order_relaxed);
        r.dropped.store(tracker_.Dropped(), std::memory_order_relaxed);
        if (failed) break;
        // A round that took all it could goes on at once; otherwise packets gather.
        if (cycle.count() > 0 && got < room) SleepUntil(round + cycle);
    }
}

bool TThreadReadAdc::TakeMoved(const std::uint8_t* packet, LinkIo& io) {
    TRegRun& r = *run_;
    const std::uint32_t seq = SequenceOf(packet);
    const TSeqTracker::Step step = tracker_.Take(seq, io);
    if (step.Error != 0) {
        r.Fail(step.Error, io.sendError, tracker_.ErrorCause());
        return false;
    }
    if (step.Keep) {
        if (!r.ring.Claim(seq)) {
            r.Fail(kErrRingOverrun, 0,
                   LogFormat("late packet %u: its slot is still needed by the writer", seq));
            return false;
        }
        std::memcpy(r.ring.Slot(seq), packet, r.ring.PacketSize());
    }
    return true;
}

void TThreadReadAdc::StopStream() {
    TRegRun& r = *run_;
    UdpSocket& sock = r.link->Socket(0);
    sock.SetReceiveTimeout(kReceiveTimeoutMs);
    if (r.Error() == kErrUnitStopped) return;
    // Packets already on their way still come after the stop: pause, drop them, pause,
    // and stop again while any are left. Fixed pauses of the exchange, not a wait for
    // anything this process does.
    for (int round = 0; round < kStopRounds; ++round) {
        r.link->SendCommand(kCmdStop, 0, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopWaitMs));
        r.link->DrainSocket(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopWaitMs));
        if (sock.QueuedDatagrams() <= 0) break;
    }
}

}  // namespace vx
