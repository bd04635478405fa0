// The simulated unit's UDP sockets. Beyond what the link's sockets do they tell, for
// every datagram, the address it was sent to and the interface it came in on, and they
// send from a chosen source address: one socket on the unit's port hears broadcasts
// and unicasts alike, and the unit answers from the address it has at that moment.
// Every receive is non-blocking; the simulator waits in poll().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/NetAddress.h"

namespace vx {

struct SimDatagram {
    std::size_t length = 0;  // real length; more than the buffer when cut
    SockAddr4 from;
    std::uint32_t to = 0;  // destination address of the datagram
    int ifindex = 0;       // interface it arrived on
};

class SimSocket {
public:
    SimSocket() = default;
    ~SimSocket();
    SimSocket(const SimSocket&) = delete;
    SimSocket& operator=(const SimSocket&) = delete;
    SimSocket(SimSocket&& other) noexcept;
    SimSocket& operator=(SimSocket&& other) noexcept;

    // A UDP socket that may share its port (SO_REUSEADDR), may send broadcasts and
    // reports destinations and interfaces.
    bool Open();
    bool Bind(std::uint32_t ip, std::uint16_t port);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    int LastError() const { return error_; }

    // One waiting datagram: its real length, or -1 (EAGAIN when none waits).
    int Receive(std::uint8_t* buf, std::size_t cap, SimDatagram& info);
    // source 0 lets the system choose the source address.
    bool SendTo(const void* data, std::size_t len, const SockAddr4& to, std::uint32_t source = 0);

private:
    int fd_ = -1;
    int error_ = 0;
};

// True when ip is an address of this machine (a socket can be bound to it).
bool LocalAddress(std::uint32_t ip);

}  // namespace vx
