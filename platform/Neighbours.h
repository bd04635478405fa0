// The IPv4 neighbour (ARP) table, through rtnetlink. Reading works for everyone;
// adding and deleting entries needs CAP_NET_ADMIN and fails without it. Failing calls
// return false and leave the reason in errno.
#pragma once

#include "platform/NetAddress.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx {

struct NeighbourEntry {
    std::uint32_t ip = 0;  // host order
    MacAddress mac{};
    bool hasMac = false;  // an entry still being resolved has no link-layer address
    int ifindex = 0;
    std::uint16_t state = 0;  // NUD_* bits
    bool Permanent() const;
};

// Every IPv4 entry of the table, on every interface.
bool ReadNeighbours(std::vector<NeighbourEntry>& out);

// Adds a static (permanent) entry, replacing one the table may hold for that address.
bool AddStaticNeighbour(int ifindex, std::uint32_t ip, const MacAddress& mac);

// Deletes the entry for ip on the interface.
bool DeleteNeighbour(int ifindex, std::uint32_t ip);

// Deletes every entry whose link-layer address is mac. True when the table was read and
// every such entry deleted; deleted (when given) counts the entries that went.
bool DeleteNeighboursByMac(const MacAddress& mac, int* deleted = nullptr);

// Parses one buffer of an RTM_GETNEIGH dump as the kernel sends it, appending IPv4
// entries to out. Malformed messages and attributes end the parse (false, errno
// EBADMSG). done is set on NLMSG_DONE; an NLMSG_ERROR ends the parse with its error.
bool ParseNeighbourDump(const void* data, std::size_t len, std::uint32_t seq,
                        std::vector<NeighbourEntry>& out, bool& done);

}  // namespace vx
