/*
 * Hands out memory aligned to huge pages and asks the system to back it with them.
 */
#include "core/general/HugePages.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vx {

void AdviseHugePages(const void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto from = reinterpret_cast<std::uintptr_t>(p);
    // The start rounds up and the end down, so memory outside the range is not advised: 1..5 MiB
    // gives 2..4 MiB.
    const std::uintptr_t a = (from + kHugePageBytes - 1) & ~(kHugePageBytes - 1),
                         b = (from + bytes) & ~(kHugePageBytes - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* AllocateHugePages(std::size_t bytes) noexcept {
    void* p = ::operator new (bytes, std::align_val_t{kHugePageBytes}, std::nothrow);
    if (p != nullptr) AdviseHugePages(p, bytes);
    return p;
}

// The alignment must be the one AllocateHugePages used.
void FreeHugePages(void* p) noexcept {
    ::operator delete (p, std::align_val_t{kHugePageBytes});
}

}  // namespace vx
