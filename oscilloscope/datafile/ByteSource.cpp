/*
 * Implements positioned reads over memory or a descriptor, and sequential writes to a vector or a
 * descriptor. Reads take an explicit offset and refuse a range outside the known size before
 * copying. A file source must be opened successfully first, and it keeps the size taken then as
 * its bound. Descriptor loops carry on after partial transfers and signals, so true means the
 * whole request was done.
 */
#include "oscilloscope/datafile/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

bool TMemorySource::Read(std::uint64_t off, void* dst, std::size_t n) const {
    // The subtraction cannot wrap once off is within the size, whereas off + n could: with 10
    // bytes, off 8 and n 3, 3 > 2 refuses.
    if (off > bytes_.size() || n > bytes_.size() - off) return false;
    if (n > 0) std::memcpy(dst, bytes_.data() + off, n);
    return true;
}

TFileSource::~TFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

bool TFileSource::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_ = 0;
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    struct stat st {};
    const bool known = ::fstat(fd_, &st) == 0;
    // Only regular files pass, since st_size must bound every later read.
    if (!known || !S_ISREG(st.st_mode)) {
        error_ = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool TFileSource::Read(std::uint64_t off, void* dst, std::size_t n) const {
    if (fd_ < 0 || off > size_ || n > size_ - off) {
        error_ = fd_ < 0 ? EBADF : EIO;
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(dst);
    while (n > 0) {
        const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(off));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {  // the file shrank under us, or an I/O error
            error_ = got == 0 ? EIO : errno;
            return false;
        }
        p += got;
        off += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool TVectorSink::Write(const void* src, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(src);
    bytes_.insert(bytes_.end(), p, p + n);
    return true;
}

bool TFdSink::Write(const void* src, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(src);
    while (n > 0) {
        const ssize_t put = ::write(fd_, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace vx
