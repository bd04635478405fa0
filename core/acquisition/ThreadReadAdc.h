// The reader: starts the unit's stream with the start block, receives the packets
// straight into their ring slots in batches, asks for lost packets again and publishes
// how many packets from the start have all arrived. At high rates it lets a batch gather
// between receive rounds (PacketBatch.h). It works on the connection lent to the
// registration, never on the program's link. Ends on a cleared running flag (a stop
// wakes its socket at once), on an error, or when the unit stops by itself; then it
// stops the unit with command 10 unless the unit stopped already.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/acquisition/RegState.h"
#include "core/acquisition/SeqTracker.h"
#include "platform/UdpSocket.h"

namespace vx {

class TThreadReadAdc {
public:
    explicit TThreadReadAdc(std::shared_ptr<TRegRun> run) : run_(std::move(run)) {}
    void Execute();

private:
    class LinkIo;
    // Sends the start block and takes its answer; false when the reader must not go on.
    bool StartStream();
    void ReceiveLoop();
    // One datagram of the batch that is not in its own slot: false on an error.
    bool TakeMoved(const std::uint8_t* packet, LinkIo& io);
    void StopStream();
    // Waits ms, less when the reader is told to stop meanwhile.
    void Pause(int ms);
    bool Running() const;

    std::shared_ptr<TRegRun> run_;
    TSeqTracker tracker_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace vx
