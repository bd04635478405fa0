// The process's resident memory as the kernel counts it (/proc/self/status), for the
// benches that judge a run's memory: the present use (VmRSS) and the peak (VmHWM), which
// ResetPeak restarts at the present use.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in KiB, -1 where it is missing.
inline long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

inline void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
