// Memory of a registration: the ring of packet slots the reader receives into, and the
// frame buffers the writer fills. Both are reserved and committed in one call and
// released in one call.
//
// The ring also keeps the two marks that stop it from being overrun: the oldest packet
// the writer may still read (its need) and the newest packet the reader is about to
// write (its claim). Slot k AND mask is reused by packet k + R; whichever side moves
// towards the other checks the other's mark with sequentially consistent operations,
// so either the reader sees the writer's need or the writer sees the reader's claim,
// and a slot the writer still needs is never overwritten unnoticed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace vx {

class TVirtualBlock {
public:
    TVirtualBlock() = default;
    ~TVirtualBlock() { Release(); }
    TVirtualBlock(const TVirtualBlock&) = delete;
    TVirtualBlock& operator=(const TVirtualBlock&) = delete;

    // Read-write memory of the given size, zeroed; prefault touches every page now
    // rather than on first use. False when the system has none to give.
    bool Reserve(std::size_t bytes, bool prefault);
    void Release();
    std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// A frame buffer: the payloads of a frame's packets back to back. Shared, so that it
// lives exactly as long as the writer or the oscilloscope holds it.
class TFrameBuffer {
public:
    // Null when the memory cannot be had (or bytes is 0).
    static std::shared_ptr<TFrameBuffer> Make(std::size_t bytes);
    std::uint8_t* Data() const { return block_.Data(); }
    std::size_t Size() const { return block_.Size(); }

private:
    TVirtualBlock block_;
};

class TAdcRing {
public:
    static constexpr std::int64_t kNoNeed = std::numeric_limits<std::int64_t>::max();

    // slots: a power of two. False when the memory cannot be had.
    bool Reserve(std::uint32_t slots, std::uint16_t packetSize);
    void Release();
    bool Reserved() const { return block_.Data() != nullptr; }

    std::uint32_t Slots() const { return slots_; }
    std::uint32_t Mask() const { return slots_ - 1; }
    std::uint16_t PacketSize() const { return packetSize_; }
    // The slot of packet k: its sequence number, then the payload.
    std::uint8_t* Slot(std::int64_t packet) const {
        return block_.Data() + static_cast<std::size_t>(packet & Mask()) * packetSize_;
    }
    const std::uint8_t* Payload(std::int64_t packet) const { return Slot(packet) + 4; }

    // Reader: about to write packet k's slot. False when the writer still needs the
    // packet that slot holds (the writer is a whole ring behind).
    bool Claim(std::int64_t packet);
    // Writer: from now on it may read packets from k on (kNoNeed: none). Moving the need
    // back checks the reader's claim; false when the reader already reached k's slot
    // again, that is when packet k is gone.
    bool Need(std::int64_t packet);
    std::int64_t CurrentNeed() const { return need_.load(std::memory_order_seq_cst); }

private:
    TVirtualBlock block_;
    std::uint32_t slots_ = 0;
    std::uint16_t packetSize_ = 0;
    std::atomic<std::int64_t> need_{0};
    std::atomic<std::int64_t> claim_{-1};
};

}  // namespace vx
