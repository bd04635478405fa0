#include "oscilloscope/TempFileClaim.h"

#include <cstdint>
#include <cstdio>

#include "oscilloscope/OscState.h"

namespace vx {

namespace {

constexpr int kMaxCopies = 100;

// A short, stable name of a folder for lock names, whatever its length.
std::string FolderKey(const std::string& folder) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : folder) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace

std::string ClaimTempFile(const std::string& folder, NamedLock& lock) {
    const std::string base = kTempFileName;
    const std::string stem = base.substr(0, base.rfind('.'));
    const std::string ext = base.substr(base.rfind('.'));
    for (int i = 0; i < kMaxCopies; ++i) {
        const std::string path = folder + (i == 0 ? base : stem + std::to_string(i) + ext);
        // Named after the folder: copies run from other folders do not meet.
        if (lock.TryAcquire("vextor4-temp-" + FolderKey(folder) + "-" + std::to_string(i)))
            return path;
    }
    return {};
}

}  // namespace vx
