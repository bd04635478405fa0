/*
 * Works out one backslash path relative to another purely as text, without touching the disk.
 * RelativePath compares the two roots, then walks the parts from SplitPath side by side until they
 * differ or one list ends.
 */
#include "catalogue/PathUtils.h"

namespace vx {

std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('\\', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.emplace_back(path.substr(i, j - i));
        // Steps past the separator; when none was left, j is path.size() and the loop ends.
        i = j + 1;
    }
    return parts;
}

std::string PathRoot(std::string_view path) {
    if (path.empty()) return {};
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const std::size_t end = path.find('\\', 2);
        return std::string(path.substr(2, end == std::string_view::npos ? end : end - 2));
    }
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 1));
    return "\\";
}

std::string RelativePath(std::string_view base, std::string_view target) {
    if (base.empty() || target.empty() || PathRoot(base) != PathRoot(target))
        return std::string(target);
    const std::vector<std::string> b = SplitPath(base);
    const std::vector<std::string> t = SplitPath(target);
    std::string result;
    std::size_t k = 0;
    bool stopped = false;
    for (; k < t.size(); ++k) {
        if (k >= b.size()) {
            result = ".\\";
            stopped = true;
            break;
        }
        if (t[k] != b[k]) {
            // One step up for each base part not shared: from C:\a\b to C:\x\y, k stops at 1 and
            // the result is ..\..\x\y.
            for (std::size_t i = k; i < b.size(); ++i) result += "..\\";
            stopped = true;
            break;
        }
    }
    if (stopped) {
        for (std::size_t i = k; i < t.size(); ++i) result += t[i] + "\\";
    } else if (b.size() == k) {
        result = ".\\";
    } else {
        for (std::size_t i = k; i < b.size(); ++i) result += "..\\";
    }
    // Each piece was added with a trailing backslash, so the last one goes unless target ends in
    // one too.
    if (target.back() != '\\' && !result.empty()) result.pop_back();
    return result;
}

}  // namespace vx
