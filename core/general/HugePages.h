// Huge pages for arrays of megabytes. Memory written for the first time costs a page fault
// and a zeroing per page, far more than the writing itself (tens of microseconds a 4 KiB
// page on a virtual machine); in whole 2 MiB pages a few hundred faults take the place of a
// hundred thousand. Advice only: where the system gives no huge pages the memory serves
// as well.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace vx {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks the system for huge pages under the whole 2 MiB pieces inside [p, p + bytes), before
// their first write.
void AdviseHugePages(const void* p, std::size_t bytes);

// bytes aligned to a huge page and advised to huge pages; nullptr when refused. Given back
// with FreeHugePages.
void* AllocateHugePages(std::size_t bytes) noexcept;
void FreeHugePages(void* p) noexcept;

// An allocator for arrays that are written whole right after they are sized: new elements
// are left unset (zero-filling hundreds of megabytes first would double the work), and an
// array of HugeFrom bytes and more takes whole huge pages, first touched by that writing
// (from 4 MiB on, the rounding up wastes at most a third of what is taken).
template <class T, std::size_t HugeFrom = std::size_t{4} << 20>
struct TUnsetAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TUnsetAllocator<U, HugeFrom>;
    };
    TUnsetAllocator() = default;
    template <class U>
    TUnsetAllocator(const TUnsetAllocator<U, HugeFrom>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (n * sizeof(T) < HugeFrom) return std::allocator<T>::allocate(n);
        void* p = AllocateHugePages((n * sizeof(T) + kHugePageBytes - 1) & ~(kHugePageBytes - 1));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < HugeFrom)
            std::allocator<T>::deallocate(p, n);
        else
            FreeHugePages(p);
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace vx
