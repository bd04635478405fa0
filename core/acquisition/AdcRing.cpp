#include "core/acquisition/AdcRing.h"

#include <sys/mman.h>

namespace vx {

bool TVirtualBlock::Reserve(std::size_t bytes, bool prefault) {
    Release();
    if (bytes == 0) return false;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (prefault) flags |= MAP_POPULATE;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(p);
    size_ = bytes;
    return true;
}

void TVirtualBlock::Release() {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

std::shared_ptr<TFrameBuffer> TFrameBuffer::Make(std::size_t bytes) {
    auto buffer = std::make_shared<TFrameBuffer>();
    if (!buffer->block_.Reserve(bytes, false)) return nullptr;
    return buffer;
}

bool TAdcRing::Reserve(std::uint32_t slots, std::uint16_t packetSize) {
    Release();
    if (slots == 0 || (slots & (slots - 1)) != 0 || packetSize == 0) return false;
    // The reader is time-critical: its pages are faulted in now, not while it receives.
    if (!block_.Reserve(std::size_t{slots} * packetSize, true)) return false;
    slots_ = slots;
    packetSize_ = packetSize;
    need_.store(0, std::memory_order_seq_cst);
    claim_.store(-1, std::memory_order_seq_cst);
    return true;
}

void TAdcRing::Release() {
    block_.Release();
    slots_ = 0;
    packetSize_ = 0;
}

bool TAdcRing::Claim(std::int64_t packet) {
    // Only the reader writes the claim; it never moves back, since a resent packet
    // fills a slot behind packets already written.
    // A read-modify-write keeps the check below in the single order of sequentially
    // consistent operations even when the claim does not move; it stands for a fence,
    // which ThreadSanitizer cannot follow.
    if (packet > claim_.load(std::memory_order_relaxed))
        claim_.store(packet, std::memory_order_seq_cst);
    else
        claim_.fetch_add(0, std::memory_order_seq_cst);
    const std::int64_t need = need_.load(std::memory_order_seq_cst);
    return need == kNoNeed || packet - need < static_cast<std::int64_t>(slots_);
}

bool TAdcRing::Need(std::int64_t packet) {
    need_.store(packet, std::memory_order_seq_cst);
    if (packet == kNoNeed) return true;
    const std::int64_t claim = claim_.load(std::memory_order_seq_cst);
    return claim - packet < static_cast<std::int64_t>(slots_);
}

}  // namespace vx
