// Memory for the sample arrays an analysis writes whole in every run, kept by the owner of
// the run from one run to the next. Memory written for the first time costs a page fault
// and a zeroing per page, far more than the writing itself; so the buffer keeps its pages
// (a run no longer than the last one touches no new memory), takes them in whole 2 MiB
// pieces advised to huge pages (a few hundred faults where small pages need a hundred
// thousand), and never zero-fills them (every run writes what it reads). One buffer per
// array and owner: nothing here is shared between owners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/general/HugePages.h"

namespace vx {

// Gives the memory of the whole pages inside [p, p + bytes) back to the system a few
// megabytes at a time, before an array that is done with is freed: one unmapping of
// hundreds of megabytes keeps its thread in the kernel for hundreds of milliseconds, which
// on a single processor the GUI thread waits out. Those pages read as zeros afterwards;
// the bytes of the partial pages at either end stay as they are.
void ReturnPagesInSteps(void* p, std::size_t bytes);

class TReusedBuffer {
public:
    // Memory is taken in pieces of this size, aligned to it.
    static constexpr std::size_t kPiece = std::size_t{2} << 20;

    TReusedBuffer() = default;
    ~TReusedBuffer() { Release(); }
    TReusedBuffer(const TReusedBuffer&) = delete;
    TReusedBuffer& operator=(const TReusedBuffer&) = delete;
    TReusedBuffer(TReusedBuffer&& other) noexcept;
    TReusedBuffer& operator=(TReusedBuffer&& other) noexcept;

    // At least bytes of memory (at least one piece). The contents are what the last run
    // left while the buffer does not grow, undefined after it grows. Null when the system
    // refuses the memory; the buffer is then empty.
    void* Get(std::size_t bytes);

    // Room for count values of T; null when it cannot be had (or its size overflows).
    template <typename T>
    T* Get(std::size_t count) {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
        return static_cast<T*>(Get(count * sizeof(T)));
    }

    // The memory held, 0 when none.
    std::size_t Capacity() const { return size_; }
    unsigned char* Data() const { return base_; }
    // Gives the memory back.
    void Release();

private:
    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vx
