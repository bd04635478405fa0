// The link to the measuring unit: finds the unit by broadcast on one of the PC's
// adapters, claims it against other running copies of the program with named locks,
// gives it an IPv4 address, pins that address with a static neighbour entry and opens
// the four UDP sockets of the link; then offers the command exchange that the
// registration, the calibration block and the oscilloscope use.
//
// The program's composition root owns its link and hands it to whoever needs it; tests
// make links of their own. The link also keeps what was read of the unit: its
// calibration block. Not thread-safe: the main thread uses the link; while a
// registration runs, the connection is lent to it (Lend), and its reader works on that
// copy (the calibration stays with the main thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/link/DevCmd.h"
#include "core/link/DevDiscovery.h"
#include "core/samples/Clbr.h"
#include "platform/Adapters.h"
#include "platform/IniFile.h"
#include "platform/NamedLock.h"
#include "platform/NetAddress.h"
#include "platform/UdpSocket.h"

namespace vx {

using TAdapterInfo = AdapterInfo;

struct DevLinkOptions {
    // The unit's command port; sockets 2 to 4 go to the next three. Tests move it off
    // the unit's port so that parallel runs, and a simulator beside them, never meet.
    std::uint16_t port = kUnitPort;
    // Folder of the named locks; empty: NamedLock::DefaultFolder().
    std::string lockFolder;
    // The PC's usable adapters; empty: ListAdapters().
    std::function<std::vector<TAdapterInfo>()> listAdapters;
};

// Error steps of ConnectDevice that the link adds: no address left for the unit.
inline constexpr int kStepNoFreeAddress = 26;

class DevLink {
public:
    explicit DevLink(DevLinkOptions options = {});
    ~DevLink();
    DevLink(const DevLink&) = delete;
    DevLink& operator=(const DevLink&) = delete;

    // Rebuilds the adapter list and connects on the first adapter that works, the one
    // named by "IP"/"AdapterName" first; writes that key on success. ini may be null:
    // then the configuration last given is used.
    bool InitDevice(IniFile* ini);
    // One full discovery and connection on the current adapter. A failing step sets
    // ErrorText() and leaves what it opened until the next CloseDevice.
    bool ConnectDevice(IniFile* ini);
    // Closes the sockets, releases the locks and refreshes the neighbour information,
    // removing the unit's entries. The unit's MAC and address are kept.
    void CloseDevice();
    // Makes sure the unit answers at its address: identifies, re-assigns the address
    // once, and finally connects from scratch.
    bool CheckConnection();

    // socket: 1 to 4, or 0 for the command socket. With check, CheckConnection first.
    bool SendData(const void* data, std::uint16_t length, int socket, bool check);
    bool SendCommand(std::uint8_t code, int socket, bool check);
    // One datagram of exactly length bytes.
    bool RecvData(void* buffer, std::uint16_t length, int socket);
    // Drops every datagram waiting on the socket.
    bool DrainSocket(int socket);
    // Bytes 0 to count-1 of the unit's calibration memory, in pieces of 1024 bytes.
    bool ReadBlock(void* buffer, std::uint16_t count, bool check);
    // Rebuilds the list of addresses that other hosts use from the neighbour table,
    // deleting the entries of the unit's MAC.
    void RefreshArpTable();

    bool Connected() const { return connected_.load(std::memory_order_acquire); }
    // Text of the last failed step: "InitDevice 12 (11)", or kNoAdapterText when there was
    // no adapter to search on.
    const std::string& ErrorText() const { return errorText_; }
    // All zero until a unit has been claimed once.
    const MacAddress& UnitMac() const { return unitMac_; }
    // Host order; 0 until an address has been given.
    std::uint32_t UnitAddress() const { return unitAddress_; }
    // The unit's answer to command 6; 0 when that exchange failed.
    std::uint8_t StatusByte() const { return status_; }
    std::uint8_t IncIp() const { return incIp_; }
    const std::vector<TAdapterInfo>& Adapters() const { return adapters_; }
    int CurrentAdapter() const { return current_; }
    const std::vector<std::uint32_t>& AddressesInUse() const { return inUse_; }
    const DevLinkOptions& Options() const { return options_; }
    // Socket 1 to 4, 0 for the command socket; the registration threads set their own
    // time-outs on it and wake it.
    UdpSocket& Socket(int socket);

    // The unit's calibration block as ReadCalibration (ClbrRead.h) left it.
    const TUnitCalibration& Calibration() const { return calibration_; }
    TUnitCalibration& Calibration() { return calibration_; }

    // Replaces the adapter list and the current adapter (tests, and callers that chose
    // the adapter themselves).
    void SetAdapters(std::vector<TAdapterInfo> adapters, int current);

    // The connection lent for a registration: the sockets and the claims move to a link
    // of its own, with copies of the adapter list, the unit, its address and section "IP"
    // of the configuration, so that its reader may check the connection, and even make
    // it anew, while the main thread keeps reading this link and its configuration.
    // TakeBack returns the connection as the borrower left it. Both in the main thread.
    std::unique_ptr<DevLink> Lend();
    void TakeBack(DevLink& lent);

private:
    // Sockets, claims and what is known of the unit, from another link.
    void MoveConnection(DevLink& from);
    bool Fail(int step, int error);
    bool FailNoNumber(int step);
    UdpSocket* SocketOf(int socket);
    // Broadcasts command 3 and claims the first unit no other copy holds.
    bool Discover(UdpSocket& cmd);
    // Waits for the unit's 6-byte answer to command 3; 0, or the error number.
    int ReceiveMac(UdpSocket& cmd, MacAddress& mac);
    bool ClaimAddress(const TAdapterInfo& adapter);
    bool Identify(UdpSocket& cmd);

    DevLinkOptions options_;
    std::vector<TAdapterInfo> adapters_;
    int current_ = 0;
    IniFile* ini_ = nullptr;
    std::unique_ptr<IniFile> ownIni_;  // a lent link's copy of section "IP"
    UdpSocket sockets_[kLinkSockets];
    NamedLock unitLock_;
    NamedLock addressLock_;
    MacAddress unitMac_{};
    std::uint32_t unitAddress_ = 0;
    std::atomic<bool> connected_{false};
    std::uint8_t status_ = 0;
    std::vector<std::uint32_t> inUse_;
    std::uint8_t incIp_ = kDefaultIncIp;
    std::string errorText_;
    TUnitCalibration calibration_;
};

// "InitDevice 12 (11)": the text of a failed step with its error number.
std::string InitDeviceErrorText(int step, int error);
// "InitDevice 25": a failed step without an error number.
std::string InitDeviceErrorText(int step);
// The error text of a search with no usable adapter: the user reads it in the start-up box.
inline constexpr const char* kNoAdapterText = "нет пригодного сетевого адаптера";

}  // namespace vx
