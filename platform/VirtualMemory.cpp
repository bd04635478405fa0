/*
 * Manages a stretch of address space through mmap, mprotect and madvise. Reserve maps it without
 * access, Commit opens pages for use, Prefault can supply their memory ahead of the first write,
 * and Decommit takes both away again. The object owns the mapping: a move hands it over, and
 * Release unmaps it. Commit and Prefault round outwards to whole pages but Decommit rounds
 * inwards, so data beside a decommitted stretch survives.
 */
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace vx {

std::size_t PageSize() {
    static const std::size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<std::size_t>(s) : std::size_t{4096};
    }();
    return size;
}

namespace {

// Compares with size - offset instead of adding, since offset + bytes could wrap round and pass.
bool Inside(std::size_t offset, std::size_t bytes, std::size_t size) {
    return offset <= size && bytes <= size - offset;
}

// Writable pages populated in one call (Linux 5.14); older systems refuse it.
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
// Used when the headers lack the name; a kernel that does not know the advice makes madvise fail,
// and Prefault returns false.
constexpr int kPopulateWrite = 23;
#endif

}  // namespace

TVirtualRange::TVirtualRange(TVirtualRange&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TVirtualRange& TVirtualRange::operator=(TVirtualRange&& other) noexcept {
    if (this != &other) {
        Release();
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool TVirtualRange::Reserve(std::size_t bytes) {
    Release();
    const std::size_t page = PageSize();
    // The upper bound keeps the rounding below from overflowing.
    if (bytes == 0 || bytes > SIZE_MAX - page) return false;
    const std::size_t size = (bytes + page - 1) / page * page;
    // No access and no swap reserved: the range costs address space only.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return false;
    base_ = static_cast<unsigned char*>(p);
    size_ = size;
    return true;
}

bool TVirtualRange::Commit(std::size_t offset, std::size_t bytes) {
    if (base_ == nullptr || !Inside(offset, bytes, size_)) return false;
    if (bytes == 0) return true;
    const std::size_t page = PageSize();
    // With 4096-byte pages, offset 5000 and 100 bytes give first 4096 and end 8192, one whole
    // page.
    const std::size_t first = offset / page * page;
    const std::size_t end = (offset + bytes + page - 1) / page * page;
    return mprotect(base_ + first, end - first, PROT_READ | PROT_WRITE) == 0;
}

bool TVirtualRange::Prefault(std::size_t offset, std::size_t bytes) {
    if (base_ == nullptr || !Inside(offset, bytes, size_)) return false;
    if (bytes == 0) return true;
    const std::size_t page = PageSize();
    const std::size_t first = offset / page * page;
    const std::size_t end = (offset + bytes + page - 1) / page * page;
    return madvise(base_ + first, end - first, kPopulateWrite) == 0;
}

bool TVirtualRange::Decommit(std::size_t offset, std::size_t bytes) {
    if (base_ == nullptr || !Inside(offset, bytes, size_)) return false;
    const std::size_t page = PageSize();
    // With 4096-byte pages, offset 5000 and 10000 bytes give first 8192 and end 12288; the partly
    // covered pages on both sides stay committed.
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t end = (offset + bytes) / page * page;
    // The stretch covers no whole page, so there is nothing to give back.
    if (end <= first) return true;
    // The pages' memory goes back to the system; a later commit sees zeros.
    if (madvise(base_ + first, end - first, MADV_DONTNEED) != 0) return false;
    return mprotect(base_ + first, end - first, PROT_NONE) == 0;
}

void TVirtualRange::Release() {
    if (base_ != nullptr) munmap(base_, size_);
    base_ = nullptr;
    size_ = 0;
}

}  // namespace vx
