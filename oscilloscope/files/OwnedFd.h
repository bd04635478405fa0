// A file descriptor with one owner: closed when the owner goes.
#pragma once

namespace vx {

class TOwnedFd {
public:
    TOwnedFd() = default;
    explicit TOwnedFd(int fd) : fd_(fd) {}
    ~TOwnedFd();
    TOwnedFd(const TOwnedFd&) = delete;
    TOwnedFd& operator=(const TOwnedFd&) = delete;
    TOwnedFd(TOwnedFd&& o) noexcept : fd_(o.Release()) {}
    TOwnedFd& operator=(TOwnedFd&& o) noexcept;
    int Get() const { return fd_; }
    int Release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

}  // namespace vx
