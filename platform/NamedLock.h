// Named locks shared by every process of the user, released by the system when the
// holding process ends however it ends: flock on a lock file in the runtime folder
// ($XDG_RUNTIME_DIR/vextor4, else /tmp/vextor4-<uid>). Lock files stay behind on
// release; removing them would let two processes lock two different files of one name.
//
// flock belongs to the open file: two NamedLock objects of one process taking the same
// name conflict just as two processes do. The descriptor is close-on-exec; a child
// forked without exec shares the lock until it ends.
#pragma once

#include <string>
#include <string_view>

namespace vx {

class NamedLock {
public:
    // Lock files go to DefaultFolder().
    NamedLock();
    // Lock files go to folder (tests point it at a folder of their own).
    explicit NamedLock(std::string folder);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;
    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;

    // Takes the lock of that name without waiting, after releasing one this object
    // holds. False when it cannot: LastError() is EWOULDBLOCK when someone else holds
    // it, another errno when the lock file could not be made or opened.
    bool TryAcquire(std::string_view name);
    void Release();
    bool Held() const { return fd_ >= 0; }
    const std::string& Name() const { return name_; }
    const std::string& Folder() const { return folder_; }
    int LastError() const { return error_; }

    static std::string DefaultFolder();

private:
    bool Fail(int err);

    std::string folder_;
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// The runtime folder for an XDG_RUNTIME_DIR value (nullptr when unset; a relative or
// empty value counts as unset) and a user id.
std::string LockFolderFor(const char* xdgRuntimeDir, unsigned uid);

// The lock file's name for a lock name: letters, digits, '.' and '-' stand as they are,
// every other byte becomes _XX (hex), and ".lock" follows. One name gives one file and
// the result never leaves the folder. Empty for an empty or overlong name.
std::string LockFileName(std::string_view name);

}  // namespace vx
