// Huge pages for arrays of megabytes. Memory written for the first time costs a page fault
// and a zeroing per page, far more than the writing itself (tens of microseconds a 4 KiB
// page on a virtual machine); in whole 2 MiB pages a few hundred faults take the place of a
// hundred thousand. Advice only: where the system gives no huge pages the memory serves
// as well.
#pragma once

#include <cstddef>

namespace vx {

// Asks the system for huge pages under the whole 2 MiB pieces inside [p, p + bytes), before
// their first write.
void AdviseHugePages(const void* p, std::size_t bytes);

// bytes aligned to a huge page and advised to huge pages; nullptr when refused. Given back
// with FreeHugePages.
void* AllocateHugePages(std::size_t bytes) noexcept;
void FreeHugePages(void* p) noexcept;

}  // namespace vx
