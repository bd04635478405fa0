/*
 * Brings up and maintains the UDP connection to the measuring unit. InitDevice picks an adapter,
 * and ConnectDevice runs the numbered steps on it: close the old connection, broadcast for a unit,
 * lock its MAC, lock and assign an address, connect the four sockets and have the unit identify
 * itself again. SendData and ReadBlock can first go through CheckConnection, which may rebuild the
 * connection. The list of used addresses is refreshed by CloseDevice, so that call has to precede
 * the claim of an address. Lend and TakeBack move sockets and locks between two links.
 */
#include "core/link/DevLink.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

#include "core/link/LinkLog.h"
#include "platform/Format.h"
#include "platform/Neighbours.h"

namespace vx {

namespace {

NamedLock MakeLock(const std::string& folder) {
    return folder.empty() ? NamedLock() : NamedLock(folder);
}

// A unit's MAC is a single station's address: never all zero (the link's mark for "no
// unit yet") and never a group address.
bool StationMac(const MacAddress& mac) {
    // The lowest bit of the first octet marks a group address, which also rules out the broadcast
    // FF:FF:FF:FF:FF:FF.
    if ((mac[0] & 1) != 0) return false;
    return std::any_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b != 0; });
}

}  // namespace

std::string InitDeviceErrorText(int step, int error) {
    return Format("%s %d (%d)", {"InitDevice", step, error});
}

std::string InitDeviceErrorText(int step) {
    return Format("%s %d", {"InitDevice", step});
}

// Both locks are built from options_, not from the moved-from parameter. This needs options_ to
// stay declared ahead of them in the class, since members are initialised in declaration order.
DevLink::DevLink(DevLinkOptions options)
    : options_(std::move(options)),
      unitLock_(MakeLock(options_.lockFolder)),
      addressLock_(MakeLock(options_.lockFolder)) {}

DevLink::~DevLink() {
    for (UdpSocket& s : sockets_) s.Close();
}

// The result is false in every case, so a failing step can record its error and leave in one
// return statement.
bool DevLink::Fail(int step, int error) {
    errorText_ = InitDeviceErrorText(step, error);
    LogStepFailed(errorText_, step, error);
    return false;
}

bool DevLink::FailNoNumber(int step) {
    errorText_ = InitDeviceErrorText(step);
    LogStepFailed(errorText_, step, 0);
    return false;
}

// Numbers 0 and 1 both mean the first socket; a number outside 0 to 4 gives null, which the
// callers turn into a failure.
UdpSocket* DevLink::SocketOf(int socket) {
    if (socket == 0) socket = 1;
    if (socket < 1 || socket > kLinkSockets) return nullptr;
    return &sockets_[socket - 1];
}

// A reference cannot be null, so an invalid number yields the command socket here.
UdpSocket& DevLink::Socket(int socket) {
    UdpSocket* s = SocketOf(socket);
    return s ? *s : sockets_[0];
}

// The index is stored unchecked; ConnectDevice and CheckConnection test its range before they use
// it.
void DevLink::SetAdapters(std::vector<TAdapterInfo> adapters, int current) {
    adapters_ = std::move(adapters);
    current_ = current;
}

std::unique_ptr<DevLink> DevLink::Lend() {
    auto lent = std::make_unique<DevLink>(options_);
    lent->adapters_ = adapters_;
    lent->current_ = current_;
    if (ini_) {
        // The borrower gets its own copy of the section, so a reconnection on its side reads no
        // configuration object that the main thread is using. ini_ points into ownIni_, which
        // lives as long as the lent link.
        lent->ownIni_ = std::make_unique<IniFile>();
        for (const std::string& key : ini_->ReadSection("IP"))
            lent->ownIni_->WriteString("IP", key, ini_->ReadString("IP", key, ""));
        lent->ini_ = lent->ownIni_.get();
    }
    lent->MoveConnection(*this);
    return lent;
}

// The borrower's adapter list, current adapter and configuration copy are not taken over, only
// what MoveConnection carries.
void DevLink::TakeBack(DevLink& lent) {
    MoveConnection(lent);
}

void DevLink::MoveConnection(DevLink& from) {
    // Swapped, so that each side keeps whole objects: the giver is left closed sockets
    // and unheld locks of the same folder.
    for (int i = 0; i < kLinkSockets; ++i) std::swap(sockets_[i], from.sockets_[i]);
    std::swap(unitLock_, from.unitLock_);
    std::swap(addressLock_, from.addressLock_);
    // From here on values are copied, so the giver goes on reporting the unit, its address and the
    // connected flag although its sockets have moved.
    unitMac_ = from.unitMac_;
    unitAddress_ = from.unitAddress_;
    connected_.store(from.Connected(), std::memory_order_release);
    status_ = from.status_;
    inUse_ = from.inUse_;
    incIp_ = from.incIp_;
    errorText_ = from.errorText_;
}

bool DevLink::InitDevice(IniFile* ini) {
    adapters_ = options_.listAdapters ? options_.listAdapters() : ListAdapters();
    // A configuration passed in wins over the remembered one.
    IniFile* cfg = ini ? ini : ini_;
    std::string name = cfg ? cfg->ReadString("IP", "AdapterName", "") : std::string();
    LogAdapters(adapters_, name);
    // Named, so that the start-up box and the log say why nothing was searched.
    if (adapters_.empty()) {
        errorText_ = kNoAdapterText;
        return false;
    }

    bool ok = false;
    // The remembered adapter goes first. The loop stops at the first match of the name, whether or
    // not the connection succeeds.
    if (!name.empty()) {
        for (std::size_t i = 0; i < adapters_.size(); ++i) {
            if (adapters_[i].name != name) continue;
            current_ = static_cast<int>(i);
            ok = ConnectDevice(ini);
            break;
        }
    }
    if (!ok) {
        for (std::size_t i = 0; i < adapters_.size(); ++i) {
            // Passes over the adapter already tried above and those without an IPv4 address.
            if (adapters_[i].name == name || adapters_[i].address == 0) continue;
            current_ = static_cast<int>(i);
            if (ConnectDevice(ini)) {
                ok = true;
                name = adapters_[i].name;
                break;
            }
        }
    }
    // ConnectDevice may have remembered the configuration given now.
    cfg = ini ? ini : ini_;
    // Written only on success, so a failed search leaves the remembered adapter name as it was.
    if (ok && cfg) cfg->WriteString("IP", "AdapterName", name);
    LogInitResult(ok, name);
    return ok;
}

bool DevLink::ConnectDevice(IniFile* ini) {
    // Cleared before anything can fail, so each early return below leaves the link marked as not
    // connected.
    connected_.store(false, std::memory_order_release);
    if (adapters_.empty()) return false;
    // Remembered for later calls with null, such as the reconnection in CheckConnection.
    if (ini) ini_ = ini;
    if (current_ < 0 || current_ >= static_cast<int>(adapters_.size())) return false;

    // Has to run before discovery: it frees the sockets and locks of the previous attempt and
    // rebuilds inUse_, which ClaimAddress consults.
    CloseDevice();
    const TAdapterInfo& adapter = adapters_[static_cast<std::size_t>(current_)];
    LogConnecting(adapter);

    for (UdpSocket& s : sockets_)
        if (!s.Open()) return Fail(1, s.LastError());
    UdpSocket& cmd = sockets_[0];
    if (!cmd.SetBroadcast(true)) return Fail(2, cmd.LastError());
    if (!cmd.SetReceiveBuffer(kCommandSocketBuffer)) return Fail(3, cmd.LastError());
    // The four sockets report as steps 4 to 7.
    for (int i = 0; i < kLinkSockets; ++i)
        if (!sockets_[i].SetReceiveTimeout(kReceiveTimeoutMs))
            return Fail(4 + i, sockets_[i].LastError());
    // Port 0 lets the system choose a free local port; binding to the adapter's address ties the
    // socket to that adapter's address as sender.
    if (!cmd.Bind(adapter.address, 0)) return Fail(8, cmd.LastError());

    const SockAddr4 broadcast{BroadcastAddress(adapter), options_.port};
    const std::uint8_t identify = kCmdIdentify;
    if (cmd.SendTo(&identify, 1, broadcast) != 1) return Fail(9, cmd.LastError());
    if (!Discover(cmd)) return false;
    if (!ClaimAddress(adapter)) return false;

    // Pinned so that the PC reaches the unit without asking for its hardware address;
    // the loopback has no such resolution, and its table is not ours to change.
    if (adapter.kind != AdapterKind::Loopback)
        AddStaticNeighbour(static_cast<int>(adapter.index), unitAddress_, unitMac_);

    // Sent as a broadcast because the unit may not have this address yet. The command has no
    // answer, so the identification below is what proves that it worked.
    const auto assign = EncodeAssign(unitMac_, unitAddress_);
    if (cmd.SendTo(assign.data(), assign.size(), broadcast) != static_cast<int>(assign.size()))
        return Fail(17, cmd.LastError());
    // With the default port the sockets go to 33333 to 33336, and a failure reports as step 18 to
    // 21.
    for (int i = 0; i < kLinkSockets; ++i)
        if (!sockets_[i].Connect(unitAddress_, static_cast<std::uint16_t>(options_.port + i)))
            return Fail(18 + i, sockets_[i].LastError());
    // Late answers to the broadcast may still be queued, and one of them would be taken for the
    // reply to the next command.
    if (!DrainSocket(1)) return Fail(22, cmd.LastError());

    if (cmd.Send(&identify, 1) != 1) return Fail(23, cmd.LastError());
    MacAddress reply{};
    if (const int err = ReceiveMac(cmd, reply); err != 0) return Fail(24, err);
    // A different MAC means that some other unit answers at this address.
    if (reply != unitMac_) return FailNoNumber(25);
    connected_.store(true, std::memory_order_release);

    status_ = 0;
    // The status is extra information: a failed exchange does not undo the connection.
    if (SendCommand(kCmdStatus, 1, false)) RecvData(&status_, 1, 1);
    LogConnected(unitMac_, unitAddress_, status_);
    return true;
}

bool DevLink::Discover(UdpSocket& cmd) {
    // Answers that do not count are skipped; the overall limit keeps a stream of them
    // from holding the discovery open.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kDiscoveryLimitMs);
    // Reported as step 12 when the overall limit runs out without a receive error.
    int error = EAGAIN;
    for (;;) {
        // Tested before each receive, so the last one may overrun the limit by its own time-out of
        // 100 ms.
        if (std::chrono::steady_clock::now() >= deadline) break;
        MacAddress mac{};
        SockAddr4 from;
        const int n = cmd.Receive(mac.data(), mac.size(), &from);
        // A time-out counts as an error here too, so one silent receive period ends the discovery.
        if (n < 0) {
            error = cmd.LastError();
            break;
        }
        if (!DiscoveryReplyCounts(n, from, options_.port) || !StationMac(mac)) continue;
        // The lock is named after the MAC and stays held after success; this is what keeps other
        // copies off the unit.
        if (unitLock_.TryAcquire(MacToStr(mac))) {
            unitMac_ = mac;
            LogUnitClaimed(mac);
            return true;
        }
        // EWOULDBLOCK means that the lock is held elsewhere; other errors are real failures and
        // end the discovery.
        if (unitLock_.LastError() != EWOULDBLOCK) return Fail(10, unitLock_.LastError());
        // Another copy of the program holds this unit: take the next answer.
    }
    return Fail(12, error);
}

bool DevLink::ClaimAddress(const TAdapterInfo& adapter) {
    const std::uint32_t start = PreferredUnitAddress(ini_, unitMac_, adapter.address, incIp_);
    std::vector<std::uint32_t> own;
    // Addresses of all listed adapters are excluded, not just that of the current one.
    for (const TAdapterInfo& a : adapters_) own.push_back(a.address);
    // The claim takes the lock during the search, so when an address is found addressLock_ already
    // holds it and no other copy can slip in between.
    const AddressSearch found = FindUnitAddress(start, inUse_, own, [this](std::uint32_t ip) {
        if (addressLock_.TryAcquire(IpToStr(ip))) return AddressClaim::Taken;
        return addressLock_.LastError() == EWOULDBLOCK ? AddressClaim::Busy : AddressClaim::Failed;
    });
    switch (found.outcome) {
        case AddressSearch::Found:
            unitAddress_ = found.address;
            LogAddressChosen(unitAddress_);
            return true;
        case AddressSearch::Failed:
            // LastError still belongs to the failed claim, because the search ends right there.
            return Fail(15, addressLock_.LastError());
        case AddressSearch::Exhausted:
            break;
    }
    return FailNoNumber(kStepNoFreeAddress);
}

void DevLink::CloseDevice() {
    if (sockets_[0].IsOpen()) LogClosed(unitMac_, unitAddress_);
    for (UdpSocket& s : sockets_) s.Close();
    unitLock_.Release();
    addressLock_.Release();
    // unitMac_ is still set at this point, which lets the refresh recognise and delete the unit's
    // old entries.
    RefreshArpTable();
}

void DevLink::RefreshArpTable() {
    // Emptied first, so an unreadable table leaves no addresses marked as used, rather than
    // outdated ones.
    inUse_.clear();
    std::vector<NeighbourEntry> table;
    if (!ReadNeighbours(table)) return;
    // Before the first claim unitMac_ is all zero and must not match any entry.
    const bool unitKnown = StationMac(unitMac_);
    for (const NeighbourEntry& e : table) {
        if (unitKnown && e.hasMac && e.mac == unitMac_) {
            DeleteNeighbour(e.ifindex, e.ip);
            continue;
        }
        // Entries without a MAC are counted as used as well.
        inUse_.push_back(e.ip);
    }
}

int DevLink::ReceiveMac(UdpSocket& cmd, MacAddress& mac) {
    // The socket is connected to the unit, so the system already drops datagrams from
    // anyone else; a datagram of another size (a late answer to something else) is
    // skipped, within the time-out of one exchange.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveTimeoutMs);
    for (;;) {
        const int n = cmd.Receive(mac.data(), mac.size());
        if (n == static_cast<int>(mac.size())) return 0;
        // Silence ends the wait here through the socket's time-out; the deadline matters only when
        // datagrams of the wrong size keep coming. mac is meaningful only if the result is 0.
        if (n < 0) return cmd.LastError();
        if (std::chrono::steady_clock::now() >= deadline) return EAGAIN;
    }
}

// Succeeds only if the answer carries the claimed MAC, so another unit at the same address counts
// as no answer.
bool DevLink::Identify(UdpSocket& cmd) {
    const std::uint8_t identify = kCmdIdentify;
    if (cmd.Send(&identify, 1) != 1) return false;
    MacAddress reply{};
    return ReceiveMac(cmd, reply) == 0 && reply == unitMac_;
}

bool DevLink::CheckConnection() {
    bool ok = false;
    if (Connected()) {
        UdpSocket& cmd = sockets_[0];
        ok = Identify(cmd);
        // The index is checked because the adapter's broadcast address is needed below.
        if (!ok && current_ >= 0 && current_ < static_cast<int>(adapters_.size())) {
            // The unit may have lost its address (power cycle): give it again.
            LogNoAnswer(unitAddress_, true);
            const SockAddr4 broadcast{
                BroadcastAddress(adapters_[static_cast<std::size_t>(current_)]), options_.port};
            const auto assign = EncodeAssign(unitMac_, unitAddress_);
            if (cmd.SendTo(assign.data(), assign.size(), broadcast) ==
                static_cast<int>(assign.size()))
                ok = Identify(cmd);
        }
    }
    if (!ok && Connected()) LogNoAnswer(unitAddress_, false);
    // The last resort also serves a link that was never connected. It may end with another unit or
    // address, so callers should not hold on to the earlier ones.
    if (!ok) ok = ConnectDevice(nullptr);
    return ok;
}

// The check comes before the socket is looked up, and a datagram that was not sent whole counts as
// a failure.
bool DevLink::SendData(const void* data, std::uint16_t length, int socket, bool check) {
    if (check && !CheckConnection()) return false;
    UdpSocket* s = SocketOf(socket);
    if (!s) return false;
    return s->Send(data, length) == static_cast<int>(length);
}

bool DevLink::SendCommand(std::uint8_t code, int socket, bool check) {
    return SendData(&code, 1, socket, check);
}

bool DevLink::RecvData(void* buffer, std::uint16_t length, int socket) {
    UdpSocket* s = SocketOf(socket);
    return s && s->ReceiveExact(buffer, length);
}

bool DevLink::DrainSocket(int socket) {
    UdpSocket* s = SocketOf(socket);
    return s && s->DiscardQueued() >= 0;
}

bool DevLink::ReadBlock(void* buffer, std::uint16_t count, bool check) {
    // Checked once for the whole block; the pieces are sent without a check, so no reconnection
    // can happen between them.
    if (check && !CheckConnection()) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint16_t offset = 0;
    std::uint16_t piece = std::min(kMaxMemoryPiece, count);
    bool ok = true;
    // For 2258 bytes the pieces are 1024, 1024 and 210, at offsets 0, 1024 and 2048; then the
    // remainder is 0 and the loop ends. A count of 0 sends nothing and returns true.
    while (ok && piece > 0) {
        const auto request = EncodeReadMemory(offset, piece);
        // Each piece is received before the next is requested, so an answer can be matched to its
        // offset. After a failure the buffer keeps the pieces read so far.
        ok = SendData(request.data(), static_cast<std::uint16_t>(request.size()), 0, false) &&
             RecvData(out + offset, piece, 0);
        offset = static_cast<std::uint16_t>(offset + piece);
        piece =
            std::min<std::uint16_t>(kMaxMemoryPiece, static_cast<std::uint16_t>(count - offset));
    }
    return ok;
}

}  // namespace vx
