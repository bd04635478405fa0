/*
 * Keeps one anonymous mapping, aligned to kPiece and a whole number of pieces long, and reuses it
 * while requests fit. A larger request drops the old mapping before taking a new one, so nothing
 * is copied over and pointers from earlier Get calls become invalid. Moves hand the mapping over
 * and leave the source empty.
 */
#include "analyses/common/ReusedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace vx {

void ReturnPagesInSteps(void* p, std::size_t bytes) {
#if defined(__linux__)
    constexpr std::uintptr_t kStep = std::uintptr_t{8} << 20;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    // The start rounds up and the end down, to spare bytes outside the range: with 4096-byte
    // pages, p = 5000 and 10000 bytes give 8192 .. 12288, one page. A range without a whole page
    // gives b <= a and no step.
    const std::uintptr_t a = (from + page - 1) / page * page, b = (from + bytes) / page * page;
    for (std::uintptr_t at = a; at < b; at += std::min(kStep, b - at))
        ::madvise(reinterpret_cast<void*>(at), std::min(kStep, b - at), MADV_DONTNEED);
#else
    (void)p;
    (void)bytes;
#endif
}

TReusedBuffer::TReusedBuffer(TReusedBuffer&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TReusedBuffer& TReusedBuffer::operator=(TReusedBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void* TReusedBuffer::Get(std::size_t bytes) {
    if (base_ != nullptr && bytes <= size_) return base_;
    Release();
    // Leaves room for both the rounding up and the extra piece below, so neither sum can wrap.
    if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kPiece) return nullptr;
    const std::size_t size = bytes == 0 ? kPiece : (bytes + kPiece - 1) / kPiece * kPiece;
    // One piece more than needed, so an aligned stretch lies inside; the ends are unmapped.
    const std::size_t whole = size + kPiece;
    void* p = ::mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    // A mapping at 5 MiB is aligned to 6 MiB: 1 MiB is cut from the head and the remaining 1 MiB
    // from the tail.
    const std::uintptr_t aligned = (at + kPiece - 1) & ~(std::uintptr_t{kPiece} - 1);
    const std::size_t head = aligned - at;
    if (head > 0) ::munmap(p, head);
    if (kPiece - head > 0) ::munmap(reinterpret_cast<void*>(aligned + size), kPiece - head);
    base_ = reinterpret_cast<unsigned char*>(aligned);
    size_ = size;
#if defined(MADV_HUGEPAGE)
    // Advice only: without huge pages the memory serves as well, at more faults.
    ::madvise(base_, size_, MADV_HUGEPAGE);
#endif
    return base_;
}

void TReusedBuffer::Release() {
    if (base_ != nullptr) ::munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
}

}  // namespace vx
