/*
 * Holds the parts of a descriptor's ownership that close it: on destruction and before a move
 * assignment takes another, skipping negative values.
 */
#include "oscilloscope/files/OwnedFd.h"

#include <unistd.h>

namespace vx {

TOwnedFd::~TOwnedFd() {
    if (fd_ >= 0) ::close(fd_);
}

TOwnedFd& TOwnedFd::operator=(TOwnedFd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.Release();
    }
    return *this;
}

}  // namespace vx
