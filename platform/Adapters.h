// The PC's network adapters usable for the unit link: Ethernet and wireless interfaces
// that are up and have an IPv4 address, in the system's interface order. The
// environment variable VEXTOR4_ADAPTERS (comma-separated interface names) narrows the
// list to the interfaces it names; an interface named there may also be the loopback,
// so that a simulated unit on the same machine can be reached.
#pragma once

#include "platform/NetAddress.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr const char* kAdaptersEnvVar = "VEXTOR4_ADAPTERS";

// Hardware types as /sys/class/net/<if>/type gives them (ARPHRD_*).
inline constexpr unsigned kIfTypeEthernet = 1;
inline constexpr unsigned kIfTypeLoopback = 772;

enum class AdapterKind { Ethernet, Wireless, Loopback };

struct AdapterInfo {
    std::string name;  // interface name, "eth0"
    unsigned index = 0;
    std::uint32_t address = 0;  // first IPv4 address
    std::uint32_t netmask = 0;
    std::uint32_t broadcast = 0;
    MacAddress mac{};
    AdapterKind kind = AdapterKind::Ethernet;
};

// What the system says about one interface, before any choice is made.
struct RawInterface {
    std::string name;
    unsigned index = 0;
    unsigned type = 0;  // ARPHRD_* hardware type
    bool wireless = false;
    bool up = false;
    bool hasIpv4 = false;
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    std::uint32_t broadcast = 0;
    MacAddress mac{};
};

// Interface names of the narrowing variable: split at commas, blanks around a name
// dropped, empty items skipped.
std::vector<std::string> ParseAdapterNames(std::string_view text);

// The choice itself, free of the system. narrowing is the value of VEXTOR4_ADAPTERS,
// or nullopt when the variable is not set; a variable that is set but names nothing
// leaves no adapter. Order of raw is kept.
std::vector<AdapterInfo> FilterAdapters(std::span<const RawInterface> raw,
                                        const std::optional<std::string>& narrowing);

// Every interface of the system, in if_nameindex order. Type, MAC and the wireless mark
// come from /sys/class/net/<if>; when sysfs shows another network namespace than the
// process's own (its ifindex differs), from the interface's packet address instead.
std::vector<RawInterface> ReadRawInterfaces();

// ReadRawInterfaces filtered by the environment's VEXTOR4_ADAPTERS.
std::vector<AdapterInfo> ListAdapters();

}  // namespace vx
