// Two copies of the program started from one folder must not share the temporary frames
// file: one would truncate what the other is writing. Each copy claims its file by a
// named lock; the first takes "TempData.tmp", a second "TempData1.tmp", and so on.
#pragma once

#include <string>

#include "platform/NamedLock.h"

namespace vx {

class TTempFileClaim {
public:
    // Lock files in the default runtime folder, or in lockFolder (tests).
    TTempFileClaim() = default;
    explicit TTempFileClaim(std::string lockFolder) : lock_(std::move(lockFolder)) {}

    // The file this copy may use in programFolder (which ends with '/'). When no lock can
    // be had at all (the runtime folder is unusable) the plain name is used unclaimed.
    std::string Claim(const std::string& programFolder);
    bool Held() const { return lock_.Held(); }

private:
    NamedLock lock_;
};

// "TempData.tmp" for copy 0, "TempData<n>.tmp" for copy n.
std::string TempFileNameOf(const std::string& programFolder, int copy);

}  // namespace vx
