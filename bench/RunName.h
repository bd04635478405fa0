// Splits a benchmark run name "who/123" into its family and its size argument.
#pragma once

#include <string>

namespace vx::bench {

inline bool SplitRunName(const std::string& name, std::string& who, long& n) {
    const auto slash = name.find('/');
    if (slash == std::string::npos) return false;
    who = name.substr(0, slash);
    n = std::stol(name.substr(slash + 1));
    return true;
}

}  // namespace vx::bench
