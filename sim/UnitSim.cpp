/*
 * Plays one or more units on the network from a single serving thread. Open works out which
 * broadcast addresses count and binds the shared port; Start opens it if needed and runs Serve in
 * a loop. Serve polls the wake-up descriptor, the port and the socket of each unit that has one,
 * and passes what arrives to HandlePort or HandleUnicast. A broadcast makes units report their MAC
 * or take an address; with an address a unit has its own socket, from which it answers and
 * streams. mutex_ guards the units, and the wait in poll is made without it.
 */
#include "sim/UnitSim.h"

#include <net/if_arp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "core/samples/Clbr.h"
#include "platform/Adapters.h"
#include "platform/ThreadPriority.h"

namespace vx {

std::array<std::uint8_t, 2> MeasureSyncAnswer(const SimUnitConfig& unit,
                                              std::span<const std::uint8_t> request) {
    // Without range scaling, or with a request of another size, the configured pair goes out
    // unchanged. The size check also keeps the two reads below inside the request.
    if (!unit.SyncByRange || request.size() != kMeasureSyncSize)
        return {unit.SyncMin, unit.SyncMax};
    // The synchronisation channel's range nibbles: header bytes 26 and 37.
    const auto hi = request[1 + adcprm::RangeHi + kSyncChannel - kSyncConfigOffset];
    const auto lo = request[1 + adcprm::RangeLo + kSyncChannel - kSyncConfigOffset];
    // Only the low nibble of each byte survives: hi 3 and lo 5 give 0x35.
    const auto code = static_cast<std::uint8_t>((hi << 4) | (lo & 15));
    // A code that is not in the table keeps entry 5, the reference, so k is 1 and the answer is
    // unscaled.
    std::size_t index = 5;
    for (std::size_t i = 0; i < kRangeTable.size(); ++i)
        if (kRangeTable[i].Code == code) index = i;
    const double k = kRangeFactor[index] / kRangeFactor[5];
    // Scales the distance from the mid code 128: with k = 2, 100 becomes 72, while 200 would
    // become 272 and is held at 255.
    const auto scaled = [k](std::uint8_t v) {
        return static_cast<std::uint8_t>(
            std::clamp(std::nearbyint(128 + (v - 128.0) * k), 0.0, 255.0));
    };
    return {scaled(unit.SyncMin), scaled(unit.SyncMax)};
}

namespace {

// A unit keeps this many requests for the observers; older ones go first.
constexpr std::size_t kRequestLog = 10000;
// Requests are small; anything longer than this is not one.
constexpr std::size_t kReceiveBuffer = 2048;
// Datagrams taken from one socket before the others get their turn.
constexpr int kBurst = 64;

bool IsLoopbackIp(std::uint32_t ip) {
    return (ip >> 24) == 127;
}

}  // namespace

struct UnitSim::SimUnit {
    SimUnitConfig config;
    std::uint32_t address = 0;
    SimSocket socket;  // bound to address:port once the unit has one
    std::deque<SimRequest> requests;
    // On the heap because a SimStream can be neither copied nor moved, while the unit itself is
    // moved into units_.
    std::unique_ptr<SimStream> stream;
};

// Encodes a block of defaults that differs between units only in its unit number.
std::vector<std::uint8_t> DefaultUnitMemory(std::uint32_t unitNumber) {
    TClbrData block;
    SetClbrDefaults(block, "01.01.2024");
    block.UnitNumber = unitNumber;
    block.Tail.fill(0xFF);
    const TClbrBytes bytes = EncodeClbrData(block);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

UnitSim::UnitSim(UnitSimConfig config) : config_(std::move(config)) {
    // There is at least one unit, even for an empty configuration.
    if (config_.Units.empty()) config_.Units.emplace_back();
    std::uint32_t number = 1;
    for (const SimUnitConfig& c : config_.Units) {
        SimUnit unit;
        unit.config = c;
        // The number follows the position in the list: a second unit without memory gets 2, even
        // when the first one brought its own.
        if (unit.config.Memory.empty()) unit.config.Memory = DefaultUnitMemory(number);
        // Longer memory is cut to the size that can be read; shorter memory stays short, and the
        // read command fills in the rest.
        if (unit.config.Memory.size() > kSimMemorySize) unit.config.Memory.resize(kSimMemorySize);
        unit.stream = std::make_unique<SimStream>(unit.config.Stream);
        units_.push_back(std::move(unit));
        ++number;
    }
}

UnitSim::~UnitSim() {
    // The thread has to be joined before the descriptor closes, since both the thread and Wake use
    // it.
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool UnitSim::Open(std::string& error) {
    if (!LocalAddress(config_.BindIp)) {
        error = "no interface of this machine has the address " + Ip4ToText(config_.BindIp);
        return false;
    }
    listen_.clear();
    loopbackIndex_ = 0;
    if (IsLoopbackIp(config_.BindIp)) {
        // The program broadcasts on the loopback to 127.255.255.255; a client that sends
        // to 255.255.255.255 from a loopback address reaches the loopback as well.
        listen_.push_back(0x7FFFFFFFu);
        listen_.push_back(kIp4Broadcast);
        for (const RawInterface& r : ReadRawInterfaces())
            if (r.type == ARPHRD_LOOPBACK) loopbackIndex_ = static_cast<int>(r.index);
    } else {
        // Broadcast address of the chosen interface's own network. The general one is left out
        // here because it is added below in any case.
        for (const RawInterface& r : ReadRawInterfaces())
            if (r.hasIpv4 && r.address == config_.BindIp && r.broadcast != 0 &&
                r.broadcast != kIp4Broadcast)
                listen_.push_back(r.broadcast);
        listen_.push_back(kIp4Broadcast);
    }
    // Interface indexes start at 1, so 0 stands for no restriction and, after the search, for a
    // name that was not found.
    deviceIndex_ = 0;
    if (!config_.Device.empty()) {
        for (const RawInterface& r : ReadRawInterfaces())
            if (r.name == config_.Device) deviceIndex_ = static_cast<int>(r.index);
        if (deviceIndex_ == 0) {
            error = "no interface " + config_.Device;
            return false;
        }
    }
    // Bound to any address, because a Linux socket bound to one unicast address gets no
    // broadcasts. HandlePort therefore sorts the datagrams by their destination.
    if (!port_.Open() || !port_.Bind(kIp4Any, config_.Port)) {
        error = "cannot open port " + std::to_string(config_.Port) + ": " +
                std::strerror(port_.LastError());
        port_.Close();
        return false;
    }
    // Kept when the port is opened again. Non-blocking, so a read with no wake-up pending returns
    // at once.
    if (wakeFd_ < 0) wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool UnitSim::Start(std::string& error) {
    // A second call while the thread exists changes nothing.
    if (thread_.joinable()) return true;
    if (!port_.IsOpen() && !Open(error)) return false;
    // Cleared before the thread exists, otherwise a restart after Stop would leave its loop at
    // once.
    stop_.store(false);
    // The flag is checked between calls of Serve, so without a wake-up a stop could take up to 500
    // ms to be noticed.
    thread_ = std::thread([this] {
        // A unit answers at once, whatever else the machine runs.
        TakeRealtimePriority();
        while (!stop_.load(std::memory_order_acquire)) Serve(500);
    });
    return true;
}

// The port, the units' sockets and their addresses stay as they are, so a later Start carries on
// with them.
void UnitSim::Stop() {
    stop_.store(true, std::memory_order_release);
    Wake();
    // Joined before mutex_ is taken: the thread needs that mutex to finish its round. Once it is
    // gone, no request can start a stream again after the Halt below.
    if (thread_.joinable()) thread_.join();
    // A stopped simulator sends nothing more.
    std::lock_guard lock(mutex_);
    for (SimUnit& unit : units_) unit.stream->Halt();
}

void UnitSim::Wake() {
    // The serving loop waits on the sockets it knew; this makes it look again.
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    // Writes add up in the eventfd counter and one read clears them, so several wake-ups cost one
    // extra round. A write fails for a full counter only when the descriptor is already readable,
    // so the result does not matter.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

// Waits at most ms for datagrams and handles one round of them.
void UnitSim::Serve(int ms) {
    if (!port_.IsOpen()) return;
    // Index -1 is the port socket, -2 the wake-up; others are units.
    std::vector<pollfd> fds;
    std::vector<int> owner;
    {
        // The list is a snapshot: the lock is released before the wait, so observers and
        // ForgetAddress need not wait for poll to return.
        std::lock_guard lock(mutex_);
        fds.push_back({wakeFd_, POLLIN, 0});
        owner.push_back(-2);
        fds.push_back({port_.Fd(), POLLIN, 0});
        owner.push_back(-1);
        for (std::size_t i = 0; i < units_.size(); ++i) {
            if (!units_[i].socket.IsOpen()) continue;
            fds.push_back({units_[i].socket.Fd(), POLLIN, 0});
            owner.push_back(static_cast<int>(i));
        }
    }
    int r;
    // A signal that interrupts the wait starts it again with the full time.
    do {
        r = ::poll(fds.data(), fds.size(), ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return;
    // The counter must be emptied, or every later poll would return at once.
    if (fds[0].revents & POLLIN) {
        std::uint64_t v = 0;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &v, sizeof v);
    }
    std::vector<int> readable;
    // Starts at 1, as entry 0 is the wake-up, which carries no datagrams.
    for (std::size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents & POLLIN) readable.push_back(owner[i]);
    std::lock_guard lock(mutex_);
    ServeLocked(readable);
}

// The caller holds mutex_. The buffer is shared by all sockets, so whatever must outlive one
// datagram has to be copied, as Record does.
void UnitSim::ServeLocked(const std::vector<int>& readable) {
    std::uint8_t buf[kReceiveBuffer];
    SimDatagram info;
    for (const int who : readable) {
        for (int k = 0; k < kBurst; ++k) {
            if (who == -1) {
                const int n = port_.Receive(buf, sizeof buf, info);
                // A negative result ends this socket's turn; whatever is still queued makes the
                // next poll return at once.
                if (n < 0) break;
                HandlePort(buf, info);
                continue;
            }
            // The unit's socket may have gone (ForgetAddress) while we waited.
            SimUnit& unit = units_[static_cast<std::size_t>(who)];
            if (!unit.socket.IsOpen()) break;
            const int n = unit.socket.Receive(buf, sizeof buf, info);
            if (n < 0) break;
            if (info.length > sizeof buf) continue;  // no request is that long
            HandleUnicast(unit, buf, info);
        }
    }
}

void UnitSim::HandlePort(const std::uint8_t* data, const SimDatagram& info) {
    // The length may exceed what the buffer holds, and the handlers read as many bytes as it says.
    if (info.length > kReceiveBuffer) return;
    const bool heard = std::find(listen_.begin(), listen_.end(), info.to) != listen_.end();
    if (heard) {
        // A unit on the loopback is not there for broadcasts from the network outside.
        const int only = deviceIndex_ != 0 ? deviceIndex_ : loopbackIndex_;
        if (only == 0 || info.ifindex == only) HandleBroadcast(data, info);
        return;
    }
    // A unicast that came before the unit had bound its new address.
    for (SimUnit& unit : units_)
        if (unit.address != 0 && unit.address == info.to) {
            HandleUnicast(unit, data, info);
            return;
        }
}

// A single identify byte addresses all units; anything else has to decode as an assignment, which
// concerns the units with that MAC. Silent units still record the request.
void UnitSim::HandleBroadcast(const std::uint8_t* data, const SimDatagram& info) {
    if (info.length == 1 && data[0] == kCmdIdentify) {
        for (SimUnit& unit : units_) {
            Record(unit, data, info, true);
            if (!unit.config.NoAnswer) AnswerDiscovery(unit, info.from);
        }
        return;
    }
    MacAddress mac{};
    std::uint32_t ip = 0;
    if (!DecodeAssign({data, info.length}, mac, ip)) return;
    for (SimUnit& unit : units_) {
        if (unit.config.Mac != mac) continue;
        Record(unit, data, info, true);
        // An assignment gets no reply; the client can see its effect by asking the new address.
        if (!unit.config.NoAnswer) Adopt(unit, ip);
    }
}

void UnitSim::AnswerDiscovery(SimUnit& unit, const SockAddr4& to) {
    const MacAddress& mac = unit.config.Mac;
    // One zero byte longer than a proper reply, so the Long fault sends the MAC followed by 0.
    std::uint8_t reply[kMacReplySize + 1] = {};
    std::copy(mac.begin(), mac.end(), reply);
    std::size_t len = kMacReplySize;
    switch (unit.config.Discovery) {
        case DiscoveryFault::Short:
            len = kMacReplySize - 1;
            break;
        case DiscoveryFault::Long:
            len = kMacReplySize + 1;
            break;
        case DiscoveryFault::WrongPort: {
            // Binding to port 0 lets the system choose a free port, so the reply comes from the
            // right address but not from the unit's port.
            SimSocket other;
            if (other.Open() && other.Bind(config_.BindIp, 0)) other.SendTo(reply, len, to);
            return;
        }
        case DiscoveryFault::None:
            break;
    }
    // With an address the unit answers from it; before that the shared port sends, with BindIp as
    // the source.
    if (unit.socket.IsOpen())
        unit.socket.SendTo(reply, len, to);
    else
        port_.SendTo(reply, len, to, config_.BindIp);
}

void UnitSim::Adopt(SimUnit& unit, std::uint32_t ip) {
    // Assigning the address the unit already holds leaves a running stream alone.
    if (unit.address == ip && unit.socket.IsOpen()) return;
    // The old address is given up before the new one is tried, so after either failure below the
    // unit has none and can be reached by broadcast only.
    unit.stream->Halt();
    unit.socket.Close();
    unit.address = 0;
    for (const SimUnit& other : units_)
        if (&other != &unit && other.address == ip) {
            Note(MacToStr(unit.config.Mac) + ": " + IpToStr(ip) + " is taken by " +
                 MacToStr(other.config.Mac));
            return;
        }
    if (!unit.socket.Open() || !unit.socket.Bind(ip, config_.Port)) {
        Note(MacToStr(unit.config.Mac) + ": cannot take " + IpToStr(ip) + ": " +
             std::strerror(unit.socket.LastError()));
        unit.socket.Close();
        return;
    }
    // Set only once the bind has worked, so a unit with a nonzero address has an open socket.
    unit.address = ip;
    Note(MacToStr(unit.config.Mac) + ": address " + IpToStr(ip));
    Wake();
}

// Takes requests sent to the unit's own address. A wrong length or an unknown command is dropped
// without an answer.
void UnitSim::HandleUnicast(SimUnit& unit, const std::uint8_t* data, const SimDatagram& info) {
    Record(unit, data, info, false);
    const std::size_t len = info.length;
    const SockAddr4& from = info.from;
    // Checked after Record, so observers also see what a silent unit received. NoAnswerAfterAssign
    // silences only this path; discovery broadcasts are still answered.
    if (len == 0 || unit.config.NoAnswer || unit.config.NoAnswerAfterAssign) return;
    switch (data[0]) {
        case kCmdIdentify: {
            if (len != 1) return;
            MacAddress mac = unit.config.Mac;
            // Inverts the last byte, for example 12 to ED, so the reply has the right length but
            // another MAC.
            if (unit.config.WrongMacAfterAssign) mac[5] ^= 0xFF;
            Reply(unit, from, mac.data(), mac.size());
            return;
        }
        case kCmdStatus:
            if (len == 1) Reply(unit, from, &unit.config.Status, 1);
            return;
        case kCmdMeasureSync: {
            if (len != kMeasureSyncSize) return;
            const auto reply = MeasureSyncAnswer(unit.config, {data, len});
            Reply(unit, from, reply.data(), reply.size());
            return;
        }
        case kCmdReadMemory: {
            std::uint16_t offset = 0, count = 0;
            if (!DecodeReadMemory({data, len}, offset, count)) return;
            // The sum is computed as int and cannot wrap: offset 65535 with count 2 gives 65537
            // and is refused.
            if (count == 0 || count > kMaxMemoryPiece || offset + count > kSimMemorySize) return;
            // Bytes beyond the stored memory read as FF: with 100 bytes stored, offset 98 and
            // count 4 return two stored bytes and two FF.
            std::vector<std::uint8_t> reply(count, 0xFF);
            const std::vector<std::uint8_t>& memory = unit.config.Memory;
            for (std::size_t i = 0; i < count && offset + i < memory.size(); ++i)
                reply[i] = memory[offset + i];
            Reply(unit, from, reply.data(), reply.size());
            return;
        }
        case kCmdStart:
        case kCmdStartAveraging:
            // Only from the unit's own socket, so the packets come from its address.
            if (len == kStartBlockSize && unit.socket.IsOpen())
                unit.stream->Start(data, len, unit.socket.Fd(), from);
            return;
        // The sequence number follows the command byte, lowest byte first: 2C 01 00 00 asks for
        // packet 300.
        case kCmdResend:
            if (len == kResendSize)
                unit.stream->Resend(std::uint32_t{data[1]} | (std::uint32_t{data[2]} << 8) |
                                    (std::uint32_t{data[3]} << 16) |
                                    (std::uint32_t{data[4]} << 24));
            return;
        case kCmdStop:
            if (len == 1) unit.stream->Stop();
            return;
        default:
            return;
    }
}

// Sends from the unit's own socket or not at all, so the answer bears the address that was asked.
void UnitSim::Reply(SimUnit& unit, const SockAddr4& to, const void* data, std::size_t len) {
    if (unit.socket.IsOpen()) unit.socket.SendTo(data, len, to);
}

// Runs with mutex_ held, and so does the Log callback; a callback that waits for a thread needing
// mutex_ would block for ever.
void UnitSim::Record(SimUnit& unit, const std::uint8_t* data, const SimDatagram& info,
                     bool broadcast) {
    const std::size_t len = info.length;
    if (unit.requests.size() >= kRequestLog) unit.requests.pop_front();
    unit.requests.push_back({std::vector<std::uint8_t>(data, data + len), broadcast, info.to});
    if (config_.Log && config_.LogRequests) {
        std::string line = MacToStr(unit.config.Mac) + (broadcast ? " broadcast" : " request");
        static const char kHex[] = "0123456789ABCDEF";
        // At most 16 bytes are printed; the log kept for observers holds the whole datagram.
        for (std::size_t i = 0; i < len && i < 16; ++i) {
            line += ' ';
            line += kHex[data[i] >> 4];
            line += kHex[data[i] & 15];
        }
        if (len > 16) line += " ...";
        config_.Log(line);
    }
}

void UnitSim::Note(const std::string& line) const {
    if (config_.Log) config_.Log(line);
}

std::size_t UnitSim::UnitCount() const {
    std::lock_guard lock(mutex_);
    return units_.size();
}

// An index out of range gives an all-zero MAC; the other observers likewise return empty values.
MacAddress UnitSim::UnitMac(std::size_t unit) const {
    std::lock_guard lock(mutex_);
    return unit < units_.size() ? units_[unit].config.Mac : MacAddress{};
}

std::uint32_t UnitSim::UnitAddress(std::size_t unit) const {
    std::lock_guard lock(mutex_);
    return unit < units_.size() ? units_[unit].address : 0;
}

// Returns copies, so the caller can go through them while the serving thread adds and drops
// requests.
std::vector<SimRequest> UnitSim::Requests(std::size_t unit) const {
    std::lock_guard lock(mutex_);
    if (unit >= units_.size()) return {};
    return {units_[unit].requests.begin(), units_[unit].requests.end()};
}

void UnitSim::ClearRequests() {
    std::lock_guard lock(mutex_);
    for (SimUnit& unit : units_) unit.requests.clear();
}

SimStreamStats UnitSim::StreamStats(std::size_t unit) const {
    std::lock_guard lock(mutex_);
    return unit < units_.size() ? units_[unit].stream->Stats() : SimStreamStats{};
}

// Leaves the unit as it was before its first assignment, except for its recorded requests and
// stream statistics. The stream is halted first, as it sends from a duplicate of the socket, which
// closing the original would not end.
void UnitSim::ForgetAddress(std::size_t unit) {
    std::lock_guard lock(mutex_);
    if (unit >= units_.size()) return;
    units_[unit].stream->Halt();
    units_[unit].socket.Close();
    units_[unit].address = 0;
    // Makes a running poll return, so that the next round leaves out the closed socket.
    Wake();
}

// Read without the lock, as the list is filled by Open and not changed while serving.
std::vector<std::uint32_t> UnitSim::ListenAddresses() const {
    return listen_;
}

}  // namespace vx
