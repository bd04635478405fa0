// Reading lines of the diagnostic log back: the time stamp's form and the rest.
#pragma once

#include <string>
#include <string_view>

namespace vx::test {

// "2024-05-17 14:03:27.512 +0300 ": digits where the pattern has 0, a sign where it has +.
inline bool IsStamp(std::string_view s) {
    constexpr std::string_view pattern = "0000-00-00 00:00:00.000 +0000 ";
    if (s.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char p = pattern[i];
        const char c = s[i];
        const bool ok = p == '0' ? c >= '0' && c <= '9' : p == '+' ? c == '+' || c == '-' : c == p;
        if (!ok) return false;
    }
    return true;
}

// The line without its time stamp; "<no stamp> line" when the stamp is not there.
inline std::string Unstamped(const std::string& line) {
    constexpr std::size_t kStampSize = 30;
    if (line.size() >= kStampSize && IsStamp(std::string_view(line).substr(0, kStampSize)))
        return line.substr(kStampSize);
    return "<no stamp> " + line;
}

}  // namespace vx::test
