// Choices the link makes while it finds and addresses the unit, kept apart from the
// sockets so that they can be checked one by one: where discovery broadcasts go, which
// answers count, and which IPv4 address the unit gets.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/Adapters.h"
#include "platform/IniFile.h"
#include "platform/NetAddress.h"

namespace vx {

// Marks "no address chosen yet".
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
inline constexpr std::uint8_t kDefaultIncIp = 7;
// Ends a discovery that keeps receiving answers that do not count.
inline constexpr int kDiscoveryLimitMs = 1000;

// Where broadcasts of the link go on an adapter: the limited broadcast on a real
// adapter; on the loopback its own broadcast address, so that nothing leaves the machine.
std::uint32_t BroadcastAddress(const AdapterInfo& adapter);

// A discovery answer counts only when it is exactly a MAC and comes from the unit's port.
bool DiscoveryReplyCounts(int length, const SockAddr4& from, std::uint16_t unitPort);

// ip with n added to its last octet, modulo 256: the third octet never changes.
std::uint32_t AddToLastOctet(std::uint32_t ip, unsigned n);

// The address the unit should get before the search for a free one: the dotted text of
// the key named by the unit's MAC in section "IP" when there is one; otherwise the
// adapter's address plus IncIp in the last octet. IncIp is read from "IP"/"IncIp"
// (default: its current value, kept as one byte) only when the MAC has no address.
std::uint32_t PreferredUnitAddress(const IniFile* ini, const MacAddress& mac,
                                   std::uint32_t adapterIp, std::uint8_t& incIp);

// An address may go to the unit when its last octet is neither 0 (the network) nor 255
// (the broadcast) and it is none of the PC's own addresses.
bool AssignableAddress(std::uint32_t ip, std::span<const std::uint32_t> own);

enum class AddressClaim { Taken, Busy, Failed };

struct AddressSearch {
    enum Outcome { Found, Failed, Exhausted };
    Outcome outcome = Exhausted;
    std::uint32_t address = kNoAddress;  // the address taken, or the one whose claim failed
};

// From start upward in the last octet (wrapping within the network, never carrying),
// skips addresses that may not be assigned or that other hosts use, and asks claim for
// the others: Taken ends the search with that address, Busy (another copy of the
// program holds it) goes on, Failed ends it. Every value of the last octet is tried at
// most once, so a network with no free address ends as Exhausted.
AddressSearch FindUnitAddress(std::uint32_t start, std::span<const std::uint32_t> inUse,
                              std::span<const std::uint32_t> own,
                              const std::function<AddressClaim(std::uint32_t)>& claim);

}  // namespace vx
