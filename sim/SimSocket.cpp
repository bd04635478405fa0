#include "sim/SimSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vx {

namespace {}  // namespace

SimSocket::~SimSocket() {
    Close();
}

SimSocket::SimSocket(SimSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}

SimSocket& SimSocket::operator=(SimSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

bool SimSocket::Open() {
    Close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    const int on = 1;
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        error_ = errno;
        Close();
        return false;
    }
    return true;
}

bool SimSocket::Bind(std::uint32_t ip, std::uint16_t port) {
    const sockaddr_in sa = ToSockaddr(ip, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        error_ = errno;
        return false;
    }
    return true;
}

void SimSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int SimSocket::Receive(std::uint8_t* buf, std::size_t cap, SimDatagram& info) {
    sockaddr_in from{};
    iovec iov{buf, cap};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
        return -1;
    }
    info = SimDatagram{};
    info.length = static_cast<std::size_t>(n);
    info.from = SockAddr4{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
        in_pktinfo pi;
        std::memcpy(&pi, CMSG_DATA(c), sizeof pi);
        info.to = ntohl(pi.ipi_addr.s_addr);
        info.ifindex = pi.ipi_ifindex;
    }
    return static_cast<int>(n);
}

bool SimSocket::SendTo(const void* data, std::size_t len, const SockAddr4& to,
                       std::uint32_t source) {
    sockaddr_in sa = ToSockaddr(to.ip, to.port);
    iovec iov{const_cast<void*>(data), len};
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr msg{};
    msg.msg_name = &sa;
    msg.msg_namelen = sizeof sa;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (source != 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo pi{};
        pi.ipi_spec_dst.s_addr = htonl(source);
        std::memcpy(CMSG_DATA(c), &pi, sizeof pi);
    }
    ssize_t n;
    do {
        n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        error_ = errno;
        return false;
    }
    return static_cast<std::size_t>(n) == len;
}

bool LocalAddress(std::uint32_t ip) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    const sockaddr_in sa = ToSockaddr(ip, 0);
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

}  // namespace vx
