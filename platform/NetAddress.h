// IPv4 and MAC addresses for the network services. Addresses are kept as host-order
// 32-bit numbers (192.168.0.17 is 0xC0A80011); ports are host order too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <netinet/in.h>

namespace vx {

using MacAddress = std::array<std::uint8_t, 6>;

inline constexpr std::uint32_t kIp4Any = 0x00000000u;
inline constexpr std::uint32_t kIp4Loopback = 0x7F000001u;   // 127.0.0.1
inline constexpr std::uint32_t kIp4Broadcast = 0xFFFFFFFFu;  // 255.255.255.255

struct SockAddr4 {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    friend bool operator==(const SockAddr4&, const SockAddr4&) = default;
};

// Dotted decimal text, "192.168.0.17".
std::string Ip4ToText(std::uint32_t ip);

// Strict dotted decimal: four decimal parts 0..255, no spaces, no leading zeros
// (so that "010" is never read as octal by one side and decimal by the other).
bool ParseIp4(std::string_view text, std::uint32_t& ip);

// Six hexadecimal pairs separated by ':' or '-', either case ("00:1a:2B:3c:4d:5e").
bool ParseMac(std::string_view text, MacAddress& mac);

// Conversions to and from the socket API's address record (network order inside).
sockaddr_in ToSockaddr(std::uint32_t ip, std::uint16_t port);
SockAddr4 FromSockaddr(const sockaddr_in& sa);

}  // namespace vx
