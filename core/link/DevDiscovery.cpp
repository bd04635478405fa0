/*
 * Holds the decisions of discovery and addressing as functions without state of their own, so the
 * caller does the socket work and the locking. PreferredUnitAddress supplies the start address,
 * and FindUnitAddress walks on from it until the caller's claim function takes an address or
 * fails.
 */
#include "core/link/DevDiscovery.h"

#include <algorithm>

#include "core/link/DevCmd.h"

namespace vx {

std::uint32_t BroadcastAddress(const AdapterInfo& adapter) {
    if (adapter.kind != AdapterKind::Loopback) return kIp4Broadcast;
    // A loopback without a broadcast of its own still stays inside 127/8.
    if (adapter.broadcast != 0 && adapter.broadcast != adapter.address &&
        (adapter.broadcast >> 24) == 127)
        return adapter.broadcast;
    // This is 127.255.255.255.
    return 0x7FFFFFFFu;
}

bool DiscoveryReplyCounts(int length, const SockAddr4& from, std::uint16_t unitPort) {
    return length == static_cast<int>(kMacReplySize) && from.port == unitPort;
}

std::uint32_t AddToLastOctet(std::uint32_t ip, unsigned n) {
    return (ip & 0xFFFFFF00u) | ((ip + n) & 0xFFu);
}

std::uint32_t PreferredUnitAddress(const IniFile* ini, const MacAddress& mac,
                                   std::uint32_t adapterIp, std::uint8_t& incIp) {
    std::uint32_t address = kNoAddress;
    if (ini) {
        const std::string text = ini->ReadString("IP", MacToStr(mac), "");
        std::uint32_t ip = 0;
        if (!text.empty() && ParseIp4(text, ip)) address = ip;
        // The cast keeps the low byte: a stored 263 becomes 7.
        if (address == kNoAddress)
            incIp = static_cast<std::uint8_t>(ini->ReadInteger("IP", "IncIp", incIp));
    }
    if (address == kNoAddress) address = AddToLastOctet(adapterIp, incIp);
    return address;
}

bool AssignableAddress(std::uint32_t ip, std::span<const std::uint32_t> own) {
    const std::uint32_t last = ip & 0xFFu;
    if (last == 0 || last == 255) return false;
    return std::find(own.begin(), own.end(), ip) == own.end();
}

AddressSearch FindUnitAddress(std::uint32_t start, std::span<const std::uint32_t> inUse,
                              std::span<const std::uint32_t> own,
                              const std::function<AddressClaim(std::uint32_t)>& claim) {
    AddressSearch result;
    for (unsigned step = 0; step < 256; ++step) {
        const std::uint32_t ip = AddToLastOctet(start, step);
        if (!AssignableAddress(ip, own)) continue;
        if (std::find(inUse.begin(), inUse.end(), ip) != inUse.end()) continue;
        // Asked only after both filters, so no claim is made on an address that is already ruled
        // out.
        switch (claim(ip)) {
            case AddressClaim::Taken:
                return {AddressSearch::Found, ip};
            case AddressClaim::Failed:
                return {AddressSearch::Failed, ip};
            case AddressClaim::Busy:
                break;
        }
    }
    return result;
}

}  // namespace vx
