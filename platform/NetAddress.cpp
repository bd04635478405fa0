/*
 * Converts IPv4 and MAC addresses between text, numbers and the socket API's record. Both parsers
 * build their result in a local variable and store it once the whole text has passed, so a failed
 * parse leaves the caller's value as it was. Byte order changes in the two sockaddr conversions
 * alone.
 */
#include "platform/NetAddress.h"

#include <arpa/inet.h>

#include <cstdio>

namespace vx {

std::string Ip4ToText(std::uint32_t ip) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (ip >> 24) & 0xFFu, (ip >> 16) & 0xFFu,
                  (ip >> 8) & 0xFFu, ip & 0xFFu);
    return buf;
}

bool ParseIp4(std::string_view text, std::uint32_t& ip) {
    std::uint32_t value = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned octet = 0;
        // Stopping after three digits keeps octet at 999 or less; a fourth digit then fails as a
        // missing dot or as trailing text.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            octet = octet * 10 + unsigned(text[pos] - '0');
            ++pos;
        }
        const std::size_t digits = pos - start;
        // A lone "0" passes, while "00" and "010" do not.
        if (digits == 0 || octet > 255 || (digits > 1 && text[start] == '0')) return false;
        value = (value << 8) | octet;
    }
    if (pos != text.size()) return false;
    ip = value;
    return true;
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ParseMac(std::string_view text, MacAddress& mac) {
    // Six pairs and five separators make 17 characters, which keeps the highest index below, 16,
    // in range.
    if (text.size() != 17) return false;
    MacAddress out{};
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != ':' && text[at - 1] != '-') return false;
        const int hi = HexDigit(text[at]);
        const int lo = HexDigit(text[at + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    mac = out;
    return true;
}

sockaddr_in ToSockaddr(std::uint32_t ip, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(ip);
    sa.sin_port = htons(port);
    return sa;
}

SockAddr4 FromSockaddr(const sockaddr_in& sa) {
    return SockAddr4{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

}  // namespace vx
