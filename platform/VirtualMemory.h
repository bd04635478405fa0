// Large address ranges reserved once and backed by memory page by page: a reservation
// takes no memory, a commit makes pages usable, a decommit gives their memory back
// (they read as zeros when committed again), and a release frees the range.
#pragma once

#include <cstddef>

namespace vx {

// The system's page size.
std::size_t PageSize();

class TVirtualRange {
public:
    TVirtualRange() = default;
    ~TVirtualRange() { Release(); }
    TVirtualRange(const TVirtualRange&) = delete;
    TVirtualRange& operator=(const TVirtualRange&) = delete;
    TVirtualRange(TVirtualRange&& other) noexcept;
    TVirtualRange& operator=(TVirtualRange&& other) noexcept;

    // Reserves bytes (rounded up to whole pages) with no access; false when the system
    // refuses. An earlier range is released first.
    bool Reserve(std::size_t bytes);
    // The pages touching [offset, offset + bytes) become readable and writable; false
    // when the stretch lies outside the range or the system refuses.
    bool Commit(std::size_t offset, std::size_t bytes);
    // The committed pages touching the stretch get their memory at once, in one call,
    // instead of a fault each at its first write (which a virtual machine makes dear).
    // False when the system cannot; the pages then fault as they are written.
    bool Prefault(std::size_t offset, std::size_t bytes);
    // The whole pages inside the stretch give their memory back and lose their access;
    // false when the stretch lies outside the range.
    bool Decommit(std::size_t offset, std::size_t bytes);
    void Release();

    unsigned char* Data() const { return base_; }
    std::size_t Size() const { return size_; }
    bool Reserved() const { return base_ != nullptr; }

private:
    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vx
