#include "oscilloscope/signal/TempFileClaim.h"

#include <cerrno>

#include "oscilloscope/signal/OscState.h"

namespace vx {
namespace {

// More copies than anyone runs; past it the plain name is shared as before.
constexpr int kMaxCopies = 100;

}  // namespace

std::string TempFileNameOf(const std::string& programFolder, int copy) {
    if (copy == 0) return programFolder + kTempFileName;
    return programFolder + "TempData" + std::to_string(copy) + ".tmp";
}

std::string TTempFileClaim::Claim(const std::string& programFolder) {
    for (int copy = 0; copy < kMaxCopies; ++copy) {
        const std::string name = TempFileNameOf(programFolder, copy);
        if (lock_.TryAcquire("vextor4-temp:" + name)) return name;
        if (lock_.LastError() != EWOULDBLOCK) break;
    }
    return TempFileNameOf(programFolder, 0);
}

}  // namespace vx
