/*
 * File helpers built around replacing a file in one step. New content goes to a temporary file
 * beside the target, which TTempFile creates, locks, flushes and finally renames over the target;
 * readers see the old content or the new, never a part. The lock marks a living writer: leftovers
 * whose lock can be taken are removed, either for one target before each save or for a whole
 * folder tree by SweepStaleTempFiles. WriteFileAtomicWith drives the sequence and carries over the
 * old file's owner and mode. The order of locking, renaming and closing is what keeps sweeps and
 * saves apart.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace vx {
namespace {

bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// One write may take only part of the data, so the loop advances by what was accepted. A result of
// 0 counts as failure, since retrying it could loop forever.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Names of the temporary file beside a target stay this short whatever the target's name.
constexpr std::size_t kMaxKeyLength = 160;
// A shortened key is at most 120 + 1 + 16 = 137 bytes, and an unshortened one at most 160. With
// the 17 bytes of the tail a temporary name is therefore at most 177 bytes plus the prefix.
constexpr std::size_t kKeyHeadLength = 120;
constexpr std::size_t kTempTailLength = 17;  // "." and 16 hex digits

// The 64-bit FNV-1a hash. It must give the same value in every run, because a later process finds
// the leftovers of a long name through it.
std::uint64_t Fnv1a(std::string_view s) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string Hex16(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

// Accepts small letters only, matching what Hex16 produces.
bool IsHex16(std::string_view s) {
    return s.size() == 16 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A temporary name of ours for the key: prefix, key, "." and 16 hex digits.
bool IsTempNameOfKey(std::string_view name, std::string_view key) {
    const std::size_t head = kTempFilePrefix.size() + key.size();
    // The exact length keeps the indexing below in range and tells keys apart that begin alike:
    // leftovers of "a.txt" do not match the key "a".
    return name.size() == head + kTempTailLength &&
           name.substr(0, kTempFilePrefix.size()) == kTempFilePrefix &&
           name.substr(kTempFilePrefix.size(), key.size()) == key && name[head] == '.' &&
           IsHex16(name.substr(head + 1));
}

// Process number and counter are mixed into the random value to keep threads and processes apart.
// Uniqueness is not guaranteed here; Create relies on O_EXCL and tries again.
std::string UniqueTail() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::uint64_t v = rng() ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^
                            counter.fetch_add(1, std::memory_order_relaxed);
    return "." + Hex16(v);
}

// Removes the temporary file name in the folder dirFd when no live save holds it. Only a
// regular file is opened; the lock shows whether its writer is alive, and the name must
// still be that file when it goes.
bool RemoveIfStale(int dirFd, const char* name) {
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    // O_NONBLOCK keeps the open from hanging if the name has become a pipe since the check, and
    // O_NOFOLLOW refuses a link put in its place.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat held;
    // A writer keeps its lock until after the rename, so LOCK_NB fails at once for a live save.
    // Device and inode are compared because the name may have been renamed away or reused before
    // the lock was taken.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == held.st_dev &&
        st.st_ino == held.st_ino)
        removed = ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

// Calls f(dirFd, name) for every entry of the folder (no "." and "..").
template <class F>
void ForEachEntry(int dirFd, F&& f) {
    // closedir closes the descriptor it was given, so the walk uses a duplicate and dirFd stays
    // with the caller. Both share one read position, so a folder should be opened anew for a
    // second walk.
    const int dup = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return;
    DIR* d = ::fdopendir(dup);
    if (d == nullptr) {
        ::close(dup);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        f(e->d_name, e->d_type);
    }
    ::closedir(d);
}

// A depth of 0 covers the folder itself without its subfolders. The count includes only files that
// were really removed.
int SweepFolder(int dirFd, int depthLeft) {
    int removed = 0;
    ForEachEntry(dirFd, [&](const char* name, unsigned char type) {
        if (IsTempFileName(name)) {
            removed += RemoveIfStale(dirFd, name) ? 1 : 0;
        } else if (depthLeft > 0 && (type == DT_DIR || type == DT_UNKNOWN)) {
            // Some file systems report DT_UNKNOWN, so O_DIRECTORY makes the final decision.
            // O_NOFOLLOW keeps the sweep inside the tree and out of loops made by links.
            const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) return;
            removed += SweepFolder(sub, depthLeft - 1);
            ::close(sub);
        }
    });
    return removed;
}

// The folder and the name of a target path ("." for a bare name).
void SplitTarget(const std::string& target, std::string& dir, std::string& base) {
    // "a/b.txt" gives "a" and "b.txt", "/x" gives "/" and "x", and "a/" gives an empty name, which
    // Create refuses.
    const std::size_t slash = target.rfind('/');
    base = slash == std::string::npos ? target : target.substr(slash + 1);
    dir = slash == std::string::npos ? std::string(".")
          : slash == 0               ? std::string("/")
                                     : target.substr(0, slash);
}

// A rename is sure to survive a power failure only once the folder itself is flushed. This is a
// best effort: errors are not reported.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string IncludePath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (!out.empty() && !IsSep(out.back())) out.push_back('/');
    out.append(name);
    return out;
}

bool ForceDir(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The error code is ignored in favour of the outcome, so a folder that already existed or that
    // another process just made counts as success.
    return DirectoryExists(path);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryWritable(const std::string& path) {
    // Creating or renaming entries needs both write and search permission. AT_EACCESS tests the
    // effective user, the one that file operations will use.
    return DirectoryExists(path) &&
           ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A file of exactly maxSize bytes is accepted. After any failure out is empty, so a partial text
// never reaches the caller.
bool ReadWholeFile(const std::string& path, std::string& out, std::size_t maxSize) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > maxSize) {
        ::close(fd);
        return false;
    }
    // The reported size only sets the reservation; reading goes on to the end of the file,
    // whatever its size has become.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return false;
        }
        if (r == 0) break;
        // The file may have grown since fstat.
        if (out.size() + static_cast<std::size_t>(r) > maxSize) {
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return true;
}

// Gives the same key for the same name each time, which links a target to its leftovers. The hash
// covers the whole name, so long names with an equal beginning still get different keys.
std::string TempFileKey(std::string_view name) {
    if (name.size() <= kMaxKeyLength) return std::string(name);
    // Cut on a character boundary of UTF-8.
    std::size_t cut = kKeyHeadLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut)) + "~" + Hex16(Fnv1a(name));
}

bool IsTempFileName(std::string_view name) {
    // The strict comparison demands at least one byte of key between the prefix and the tail, and
    // keeps the index below in range.
    return name.size() > kTempFilePrefix.size() + kTempTailLength &&
           name.substr(0, kTempFilePrefix.size()) == kTempFilePrefix &&
           name[name.size() - kTempTailLength] == '.' && IsHex16(name.substr(name.size() - 16));
}

void RemoveStaleTempFiles(const std::string& folder, std::string_view name) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    const std::string key = TempFileKey(name);
    ForEachEntry(dirFd, [&](const char* entry, unsigned char) {
        if (IsTempNameOfKey(entry, key)) RemoveIfStale(dirFd, entry);
    });
    ::close(dirFd);
}

int SweepStaleTempFiles(const std::string& folder, int maxDepth) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    const int removed = SweepFolder(dirFd, maxDepth);
    ::close(dirFd);
    return removed;
}

// Removing the name first gives a new file instead of truncating the old one, so a process that
// has the old one open keeps its content. O_EXCL makes the call fail if someone recreates the name
// in between.
int CreateFileAnew(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

TTempFile::~TTempFile() {
    Discard();
}

bool TTempFile::Create(const std::string& target) {
    // An object holds one temporary file at a time; an uncommitted earlier one is deleted here.
    Discard();
    std::string dir, base;
    SplitTarget(target, dir, base);
    if (base.empty()) {
        errno = EISDIR;
        return false;
    }
    RemoveStaleTempFiles(dir, base);
    // The temporary file lies in the target's own folder, because rename cannot move a file
    // between file systems.
    const std::string head = target.substr(0, target.size() - base.size()) +
                             std::string(kTempFilePrefix) + TempFileKey(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = head + UniqueTail();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // A sweep may have taken the file between its creation and the lock.
        struct stat st;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A link count of 0 means a sweep deleted the file before it was locked. Its content could
        // no longer be renamed into place, so a new name is tried.
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        path_ = std::move(path);
        target_ = target;
        return true;
    }
    errno = EEXIST;
    return false;
}

// The data is flushed before the rename, so that after a crash the target's name does not stand
// for content that never reached the disk.
bool TTempFile::Commit() {
    if (fd_ < 0) return false;
    // Renamed while still open and locked: a sweep never sees it unlocked under its name.
    bool ok = ::fsync(fd_) == 0 && ::rename(path_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        // The target still has its old content here; only the temporary file goes.
        Discard();
        return false;
    }
    std::string dir, base;
    SplitTarget(target_, dir, base);
    SyncDirectory(dir);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    return true;
}

// May be called repeatedly: fd_ is -1 whenever nothing is held, which also makes the destructor
// harmless after Commit.
void TTempFile::Discard() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, TLinkMode links) {
    return WriteFileAtomicWith(
        path, [bytes](const TFileAppend& append) { return append(bytes.data(), bytes.size()); },
        links);
}

bool WriteFileAtomicWith(const std::string& path,
                         const std::function<bool(const TFileAppend& append)>& produce,
                         TLinkMode links) {
    if (path.empty()) return false;
    std::string target = path;
    struct stat lst;
    if (links == TLinkMode::WriteTarget && ::lstat(path.c_str(), &lst) == 0 &&
        S_ISLNK(lst.st_mode)) {
        // Replace what a symbolic link points to, not the link itself.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
    }
    if (target.back() == '/') return false;

    struct stat old;
    // With WriteTarget the file behind a link counts as the old one. In the other mode a link
    // counts as no old file, so it is replaced itself and passes on no owner or mode.
    const bool hadOld = links == TLinkMode::WriteTarget
                            ? ::stat(target.c_str(), &old) == 0
                            : ::lstat(target.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
    // Folders, devices and pipes are refused; a rename would put a regular file in place of a
    // device or pipe.
    if (hadOld && !S_ISREG(old.st_mode)) return false;

    TTempFile temp;
    if (!temp.Create(target)) return false;
    const int fd = temp.Fd();
    bool written = true;
    const TFileAppend append = [&](const void* data, std::size_t count) {
        // The first failure sticks: later appends write nothing and return false. The check after
        // produce therefore catches an error even when produce ignored it.
        written = written && WriteAll(fd, static_cast<const char*>(data), count);
        return written;
    };
    if (!produce(append) || !written) return false;
    if (hadOld) {
        // Keep the old file's owner and mode; failures here are not fatal.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // This comes before fchmod because a change of owner can clear the set-user-ID and
            // set-group-ID bits.
            [[maybe_unused]] int r = ::fchown(fd, old.st_uid, old.st_gid);
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    // On the earlier returns the destructor of temp removes the unfinished file.
    return temp.Commit();
}

}  // namespace vx
