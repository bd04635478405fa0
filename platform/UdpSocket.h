// An IPv4 UDP socket over POSIX, with what the unit link needs beyond plain sockets:
// receive time-outs that a stop can cut short (Wake), detection of datagrams longer
// than the buffer, a batch receive for the packet reader and a count of the
// datagrams waiting.
//
// Errors never throw: a failing call returns false or -1 and keeps errno in
// LastError(). Receives report these errors beside the system's own:
//   EAGAIN     the receive time-out ran out;
//   ECANCELED  Wake() was called (now or before, until ClearWake());
//   EMSGSIZE   ReceiveExact: the datagram was longer than asked (it is consumed);
//   EBADMSG    ReceiveExact: the datagram was shorter than asked (it is consumed).
//
// One thread at a time receives, counts or discards on a socket; Wake() may be called
// from any thread. Close() must not race with calls from other threads.
#pragma once

#include "platform/NetAddress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vx {

// One slot of a batch receive: the caller's buffer, and what arrived in it.
struct Datagram {
    std::uint8_t* data = nullptr;
    std::size_t capacity = 0;
    std::size_t length = 0;  // real length of the datagram; more than capacity when cut
    SockAddr4 from;
    bool Truncated() const { return length > capacity; }
};

class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Creates the socket and its wake-up descriptor; a socket already open is closed first.
    bool Open();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    int LastError() const { return error_; }

    bool SetBroadcast(bool on);
    bool SetReuseAddress(bool on);
    // Asks for a receive buffer of the given size. Above the system's limit the request
    // is clamped, unless the process may force it; see ReceiveBufferSize for the result.
    bool SetReceiveBuffer(int bytes);
    // The size the kernel granted, as it reports it: Linux doubles the request to
    // cover its bookkeeping, so asking 64 KiB reports 128 KiB. -1 on error.
    int ReceiveBufferSize();
    // Time-out of every receive in ms; 0 waits without end. Applies to Receive,
    // ReceiveExact and ReceiveBatch.
    bool SetReceiveTimeout(int ms);
    int ReceiveTimeout() const { return timeoutMs_; }

    bool Bind(std::uint32_t ip, std::uint16_t port);
    bool Connect(std::uint32_t ip, std::uint16_t port);
    bool LocalAddress(SockAddr4& addr);

    // Bytes sent, or -1.
    int Send(const void* data, std::size_t len);
    int SendTo(const void* data, std::size_t len, const SockAddr4& to);

    // Takes one datagram. Returns its real length, which is more than cap when the
    // datagram was longer than the buffer (only cap bytes are stored, the rest is
    // dropped with it); -1 on error.
    int Receive(void* buf, std::size_t cap, SockAddr4* from = nullptr);
    // Takes one datagram; true only when it was exactly len bytes long.
    bool ReceiveExact(void* buf, std::size_t len, SockAddr4* from = nullptr);
    // Waits like Receive for the first datagram, then takes as many more as are already
    // queued, up to slots.size(), in one system call. Returns the number of slots
    // filled (at least 1), 0 for no slots, or -1.
    int ReceiveBatch(std::span<Datagram> slots);

    // Number of datagrams waiting, without taking any. FIONREAD cannot tell this on
    // Linux (it gives the size of the first datagram only), so the queue is walked by
    // peeking with a moving peek offset (SO_PEEK_OFF) and MSG_TRUNC, a batch of
    // datagrams per recvmmsg call. Known limit of the kernel's peek offset: a
    // zero-length datagram is counted only by the first peek that sees it. Use
    // DiscardQueued to empty a queue exactly. -1 on error.
    int QueuedDatagrams();
    // Takes and drops every datagram waiting now, without waiting for more; returns
    // how many were dropped, or -1 on an error other than an empty queue.
    int DiscardQueued();

    // Interrupts a receive in progress at once, and makes every later receive fail
    // with ECANCELED until ClearWake(). Safe from any thread.
    void Wake();
    void ClearWake();

private:
    bool Fail();
    bool Fail(int err);
    bool SetIntOption(int level, int name, int value);
    // Waits for the socket to become readable within the time left to deadlineMs
    // (monotonic ms, or -1 for no end). False with ECANCELED or EAGAIN otherwise.
    bool WaitReadable(long long deadlineMs);
    long long Deadline() const;
    int ReceiveOnce(void* buf, std::size_t cap, SockAddr4* from);

    int fd_ = -1;
    int wakeFd_ = -1;
    int timeoutMs_ = 0;
    int error_ = 0;
    // Scratch for recvmmsg, kept to spare the packet reader an allocation per call.
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace vx
