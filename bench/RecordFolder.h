// Where a benchmark keeps the record an analysis reads: a file in the benchmark's own
// folder, as the program keeps the registration's temporary file in its folder, so that
// reading it goes through the file system the program's records lie on (a file in memory
// is read a page at a time: the kernel's part of the reads several times the disk file's).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vx::bench {

// The folder of the running benchmark; the current folder when the system does not say.
inline std::string RecordFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec || exe.parent_path().empty() ? std::string(".") : exe.parent_path().string();
}

}  // namespace vx::bench
