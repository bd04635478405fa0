// The simulated measuring unit: speaks the unit's UDP protocol byte for byte, so that the
// program, its tests and the demo run without the hardware.
//
// One simulator holds one or more units. They hear broadcasts on the port socket (bound
// to every address, port 33333 by default): command 3 is answered by every unit with its
// MAC, command 5 makes the unit it names take the address it gives. From then on the
// unit answers from a socket bound to that address, so the program sees the answers come
// from where it sent them. On one machine the loopback serves: every 127.x.y.z address
// is local on Linux, so a unit given 127.0.0.8 can bind it. Unicasts that reach the port
// socket before a unit has bound its new address are served in order all the same.
//
// A unit answers status (6), the synchronisation-channel measurement (11) and memory
// reads (18) from its memory image, whose first 2258 bytes are its calibration block.
// Start blocks (7, 8), resend requests (9) and the stop (10) drive the unit's
// registration stream (SimStream), which sends on a thread of its own.
//
// Thread-safe: one thread serves (Start, or the caller's own calls of Serve) while
// others read the observers.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/link/DevCmd.h"
#include "platform/NetAddress.h"
#include "sim/EngineSource.h"
#include "sim/SimSocket.h"
#include "sim/SimStream.h"

namespace vx {

// Faults of the answer to discovery.
enum class DiscoveryFault : std::uint8_t {
    None,
    Short,      // 5 bytes of the MAC
    Long,       // the MAC and one byte more
    WrongPort,  // the right MAC from another port than the unit's
};

struct SimUnitConfig {
    MacAddress Mac{0x02, 0x56, 0x58, 0x34, 0x00, 0x01};
    // Memory from offset 0, the calibration block first; bytes beyond read as 0xFF.
    // Empty: DefaultUnitMemory(1).
    std::vector<std::uint8_t> Memory;
    std::uint8_t Status = 1;    // answer to command 6
    std::uint8_t SyncMin = 20;  // answer to command 11
    std::uint8_t SyncMax = 235;
    // The answer follows the input range the command asks for: SyncMin and SyncMax are
    // the readings at range index 5, other ranges scale their swing about 128 by their
    // sensitivity, clipped to the converter's codes.
    bool SyncByRange = false;
    bool NoAnswer = false;             // answers nothing at all
    bool NoAnswerAfterAssign = false;  // answers discovery, then nothing at its address
    bool WrongMacAfterAssign = false;  // at its address, answers command 3 with another MAC
    DiscoveryFault Discovery = DiscoveryFault::None;
    // The registration stream: pacing, signal source and faults.
    SimStreamConfig Stream;
    // Engine signals on chosen channels (none: the default sines); the command line
    // turns them into Stream.SourceForRate.
    EngineSource Engine;
};

struct UnitSimConfig {
    // The address the units answer discovery from until they are given one; the units
    // hear the broadcasts of its network: its interface's broadcast and 255.255.255.255
    // (for a loopback address 127.255.255.255 and 255.255.255.255, both only as they
    // arrive on the loopback).
    std::uint32_t BindIp = kIp4Loopback;
    // When set, broadcasts count only when they arrive on this interface.
    std::string Device;
    std::uint16_t Port = kUnitPort;
    std::vector<SimUnitConfig> Units;  // empty: one unit with the defaults
    // Receives a line for every change of address, and with LogRequests for every request.
    std::function<void(const std::string&)> Log;
    bool LogRequests = false;
};

// The memory size a unit answers reads from: its 16-bit offsets.
inline constexpr std::size_t kSimMemorySize = 65536;

// Memory of a unit without an image of its own: the nominal calibration block with the
// given unit number and an erased (0xFF) tail. Memory beyond an image reads as 0xFF.
std::vector<std::uint8_t> DefaultUnitMemory(std::uint32_t unitNumber);

// The answer of a unit to command 11 (23 bytes): smallest and largest synchronisation code.
std::array<std::uint8_t, 2> MeasureSyncAnswer(const SimUnitConfig& unit,
                                              std::span<const std::uint8_t> request);

// A datagram a unit took, in the order of arrival.
struct SimRequest {
    std::vector<std::uint8_t> Bytes;
    bool Broadcast = false;
    std::uint32_t To = 0;  // the address it was sent to
};

class UnitSim {
public:
    explicit UnitSim(UnitSimConfig config);
    ~UnitSim();
    UnitSim(const UnitSim&) = delete;
    UnitSim& operator=(const UnitSim&) = delete;

    // Opens the port socket; error receives the reason of a failure.
    bool Open(std::string& error);
    // Open, then serve in a thread of its own until Stop.
    bool Start(std::string& error);
    void Stop();
    // Serves what arrives within ms (0: only what waits now). For callers that run their
    // own loop; not while the thread of Start runs.
    void Serve(int ms);

    std::size_t UnitCount() const;
    MacAddress UnitMac(std::size_t unit) const;
    // The address the unit was given; 0 before that.
    std::uint32_t UnitAddress(std::size_t unit) const;
    std::vector<SimRequest> Requests(std::size_t unit) const;
    SimStreamStats StreamStats(std::size_t unit) const;
    void ClearRequests();
    // The unit loses its address, as after a power cycle (its stream stops).
    void ForgetAddress(std::size_t unit);
    // The broadcast addresses the units hear.
    std::vector<std::uint32_t> ListenAddresses() const;

private:
    struct SimUnit;

    void ServeLocked(const std::vector<int>& readable);
    void HandlePort(const std::uint8_t* data, const SimDatagram& info);
    void HandleBroadcast(const std::uint8_t* data, const SimDatagram& info);
    void HandleUnicast(SimUnit& unit, const std::uint8_t* data, const SimDatagram& info);
    void AnswerDiscovery(SimUnit& unit, const SockAddr4& to);
    void Adopt(SimUnit& unit, std::uint32_t ip);
    void Reply(SimUnit& unit, const SockAddr4& to, const void* data, std::size_t len);
    void Record(SimUnit& unit, const std::uint8_t* data, const SimDatagram& info, bool broadcast);
    void Note(const std::string& line) const;
    void Wake();

    UnitSimConfig config_;
    std::vector<std::uint32_t> listen_;
    int deviceIndex_ = 0;
    int loopbackIndex_ = 0;  // a loopback unit's broadcasts come in here
    mutable std::mutex mutex_;
    std::vector<SimUnit> units_;
    SimSocket port_;
    int wakeFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vx
