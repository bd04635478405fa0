/*
 * Takes a snapshot of the machine's interfaces, then picks from it in a separate step.
 * ReadRawInterfaces asks the kernel through if_nameindex and getifaddrs and adds hardware details
 * from sysfs; FilterAdapters sees only that snapshot and the narrowing text, so it can run on
 * made-up data. ListAdapters joins the two and reads the environment and the system anew on each
 * call. IPv4 values are in host byte order from SockaddrIp onwards.
 */
#include "platform/Adapters.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vx {

std::vector<std::string> ParseAdapterNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    // The bound is <= so that the last item, which has no comma after it, ends at size(); pos then
    // becomes size() + 1 and the loop stops. The text " eth0, ,lo" gives "eth0" and "lo".
    while (pos <= text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = text.substr(pos, end - pos);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (!item.empty()) names.emplace_back(item);
        pos = end + 1;
    }
    return names;
}

std::vector<AdapterInfo> FilterAdapters(std::span<const RawInterface> raw,
                                        const std::optional<std::string>& narrowing) {
    // Unset and empty stay distinct here: without a list the kind alone decides, while an empty
    // list matches no name and rejects every interface.
    std::optional<std::vector<std::string>> names;
    if (narrowing) names = ParseAdapterNames(*narrowing);

    std::vector<AdapterInfo> out;
    for (const RawInterface& r : raw) {
        if (!r.up || !r.hasIpv4) continue;
        const bool named = names && std::find(names->begin(), names->end(), r.name) != names->end();
        if (names && !named) continue;

        AdapterKind kind;
        // The wireless mark is tested before the type because wireless interfaces commonly report
        // the Ethernet hardware type as well.
        if (r.wireless) {
            kind = AdapterKind::Wireless;
        } else if (r.type == kIfTypeEthernet) {
            kind = AdapterKind::Ethernet;
        } else if (r.type == kIfTypeLoopback && named) {
            kind = AdapterKind::Loopback;
        } else {
            // Other hardware types are left out even when the narrowing names them, and so is a
            // loopback that was not named.
            continue;
        }
        AdapterInfo a;
        a.name = r.name;
        a.index = r.index;
        a.address = r.address;
        a.netmask = r.netmask;
        a.broadcast = r.broadcast;
        a.mac = r.mac;
        a.kind = kind;
        out.push_back(std::move(a));
    }
    return out;
}

namespace {

// Reads a small sysfs attribute, without its line end.
bool ReadAttribute(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[128];
    // A single read takes at most 128 bytes, so a longer attribute would be cut there.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n <= 0) return false;
    text.assign(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return true;
}

bool ReadUnsigned(const std::string& path, unsigned& value) {
    std::string text;
    // At most nine digits keep v below 1,000,000,000, so the sum cannot overflow a 32-bit
    // unsigned. value is written only after the whole text has passed, so on failure the caller's
    // default stays.
    if (!ReadAttribute(path, text) || text.empty() || text.size() > 9) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    value = v;
    return true;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// An interface name from the kernel never holds '/', but it builds a path: check anyway.
bool SafeForPath(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The address of an IPv4 entry of getifaddrs belongs to the interface itself or to one
// of its labels ("eth0:1").
bool LabelOf(const char* label, const std::string& name) {
    if (!label) return false;
    const std::size_t n = name.size();
    // Equal first n characters mean that label has at least n of them, so label[n] can be read.
    // For "eth0" the labels "eth0" and "eth0:1" match, while "eth01" does not.
    return std::strncmp(label, name.c_str(), n) == 0 && (label[n] == '\0' || label[n] == ':');
}

std::uint32_t SockaddrIp(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return 0;
    sockaddr_in in;
    std::memcpy(&in, sa, sizeof in);
    return ntohl(in.sin_addr.s_addr);
}

}  // namespace

std::vector<RawInterface> ReadRawInterfaces() {
    std::vector<RawInterface> out;
    struct if_nameindex* names = if_nameindex();
    if (!names) return out;
    ifaddrs* addrs = nullptr;
    // Without the address list the interfaces are still returned, but up and hasIpv4 stay false
    // and FilterAdapters drops them.
    if (getifaddrs(&addrs) != 0) addrs = nullptr;

    // The array from if_nameindex ends with an entry of index 0 and a null name.
    for (const struct if_nameindex* ni = names; ni->if_index != 0 && ni->if_name; ++ni) {
        RawInterface r;
        r.name = ni->if_name;
        r.index = ni->if_index;

        bool havePacket = false;
        unsigned packetType = 0;
        MacAddress packetMac{};
        // getifaddrs gives an entry per address, not per interface, so the list is scanned again
        // for each name; the first IPv4 entry and the first packet entry win.
        for (const ifaddrs* a = addrs; a; a = a->ifa_next) {
            if (!a->ifa_name) continue;
            const bool own = r.name == a->ifa_name;
            // The flags are read before the address test, since an entry without an address still
            // tells whether the interface is up.
            if (own) r.up = r.up || (a->ifa_flags & IFF_UP) != 0;
            if (!a->ifa_addr) continue;
            if (a->ifa_addr->sa_family == AF_INET && !r.hasIpv4 && LabelOf(a->ifa_name, r.name)) {
                r.hasIpv4 = true;
                r.address = SockaddrIp(a->ifa_addr);
                r.netmask = SockaddrIp(a->ifa_netmask);
                // ifa_broadaddr shares its storage with the point-to-point peer address, so the
                // flag must be tested first. Otherwise the broadcast is computed by setting the
                // host bits: a netmask of 0xFFFFFF00 makes the low byte 255.
                if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr)
                    r.broadcast = SockaddrIp(a->ifa_broadaddr);
                else
                    r.broadcast = r.address | ~r.netmask;
            } else if (a->ifa_addr->sa_family == AF_PACKET && own && !havePacket) {
                sockaddr_ll ll;
                std::memcpy(&ll, a->ifa_addr, sizeof ll);
                havePacket = true;
                packetType = ll.sll_hatype;
                // A hardware address of another length does not fit a MacAddress and leaves it all
                // zero.
                if (ll.sll_halen == packetMac.size())
                    std::memcpy(packetMac.data(), ll.sll_addr, packetMac.size());
            }
        }

        // sysfs belongs to the namespace it was mounted in; trust it only when it shows
        // this very interface.
        const std::string dir = "/sys/class/net/" + r.name;
        unsigned sysIndex = 0;
        if (SafeForPath(r.name) && ReadUnsigned(dir + "/ifindex", sysIndex) &&
            sysIndex == r.index) {
            // A failed read leaves type at 0, which FilterAdapters accepts only for a wireless
            // interface.
            ReadUnsigned(dir + "/type", r.type);
            std::string mac;
            if (ReadAttribute(dir + "/address", mac)) ParseMac(mac, r.mac);
            r.wireless = Exists(dir + "/wireless") || Exists(dir + "/phy80211");
        } else if (havePacket) {
            // The packet address carries no wireless mark, so on this path a wireless interface is
            // judged by its hardware type alone.
            r.type = packetType;
            r.mac = packetMac;
        }
        out.push_back(std::move(r));
    }
    // The names and addresses in out are copies, so both system lists can be released here.
    if (addrs) freeifaddrs(addrs);
    if_freenameindex(names);
    return out;
}

std::vector<AdapterInfo> ListAdapters() {
    const char* env = std::getenv(kAdaptersEnvVar);
    std::optional<std::string> narrowing;
    if (env) narrowing = env;
    const std::vector<RawInterface> raw = ReadRawInterfaces();
    return FilterAdapters(raw, narrowing);
}

}  // namespace vx
