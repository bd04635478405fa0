/*
 * Holds a named lock as an open file descriptor with an exclusive flock on it. TryAcquire lets go
 * of the earlier lock, encodes the name as a file name, prepares the folder, then opens and locks
 * the file; a failing step leaves the object holding nothing, with the reason in both errno and
 * LastError(). Release and the destructor give the lock up by closing the descriptor.
 */
#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace vx {

namespace {

// Keeps the file name well inside NAME_MAX with the escapes and the suffix.
constexpr std::size_t kMaxFileName = 200;

// Makes the folder when missing and checks that it is ours: a folder in /tmp made by
// someone else (or a symbolic link) would hand them our locks.
int PrepareFolder(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    // An existing path is accepted here because the checks below judge it. Only the last level is
    // made, so a missing parent fails with ENOENT.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    // lstat looks at a symbolic link itself, which then fails the directory test instead of
    // passing as its target.
    if (::lstat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != ::geteuid()) return EACCES;
    return 0;
}

}  // namespace

std::string LockFolderFor(const char* xdgRuntimeDir, unsigned uid) {
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') {
        std::string folder = xdgRuntimeDir;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder != "/") folder += '/';
        return folder + "vextor4";
    }
    return "/tmp/vextor4-" + std::to_string(uid);
}

std::string LockFileName(std::string_view name) {
    static const char kHex[] = "0123456789ABCDEF";
    if (name.empty()) return {};
    std::string file;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           (b >= '0' && b <= '9') || b == '.' || b == '-';
        if (plain) {
            file += c;
        } else {
            // '_' is escaped too, which keeps names distinct: "a/b" gives "a_2Fb", while "a_2Fb"
            // gives "a_5F2Fb".
            file += '_';
            file += kHex[b >> 4];
            file += kHex[b & 0x0F];
        }
        if (file.size() > kMaxFileName) return {};
    }
    return file + ".lock";
}

NamedLock::NamedLock() : folder_(DefaultFolder()) {}

NamedLock::NamedLock(std::string folder) : folder_(std::move(folder)) {}

NamedLock::~NamedLock() {
    Release();
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      error_(other.error_) {}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
    if (this != &other) {
        Release();
        folder_ = std::move(other.folder_);
        name_ = std::move(other.name_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
    }
    return *this;
}

std::string NamedLock::DefaultFolder() {
    return LockFolderFor(std::getenv("XDG_RUNTIME_DIR"), static_cast<unsigned>(::getuid()));
}

bool NamedLock::Fail(int err) {
    errno = err;
    error_ = err;
    return false;
}

bool NamedLock::TryAcquire(std::string_view name) {
    // Releasing first matters even for the same name: a second open of that file would conflict
    // with this object's own lock.
    Release();
    const std::string file = LockFileName(name);
    if (file.empty()) return Fail(name.empty() ? EINVAL : ENAMETOOLONG);
    if (const int err = PrepareFolder(folder_)) return Fail(err);

    const std::string path = folder_ + '/' + file;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Fail(errno);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        // Kept before close, which may overwrite errno.
        const int err = errno;
        ::close(fd);
        return Fail(err);
    }
    fd_ = fd;
    name_ = std::string(name);
    return true;
}

void NamedLock::Release() {
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);  // closing the only descriptor of the open file drops the lock
        errno = saved;
    }
    fd_ = -1;
    name_.clear();
}

}  // namespace vx
