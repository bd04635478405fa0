/*
 * Turns a stored path, which may be written the Windows way, into one for the local file system.
 * ToLocalPath changes backslashes to slashes, splits the text and lets Normalize settle "." and
 * ".."; MatchComponents then walks down from the base folder or the root and corrects letter case
 * against the names on disk. A name that is not found is kept as stored, so the result may point
 * to something that does not exist.
 */
#include "platform/WinPath.h"

#include "platform/Cp1251.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace vx {
namespace {

// Repeated, leading and trailing slashes yield no empty components: "/a//b/" gives "a" and "b".
std::vector<std::string> SplitComponents(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= s.size()) {
        const std::size_t j = s.find('/', i);
        const std::size_t end = j == std::string_view::npos ? s.size() : j;
        if (end > i) out.emplace_back(s.substr(i, end - i));
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return out;
}

// Removes "." and resolves ".." lexically. Returns false when a ".." would leave
// the starting folder and leaving is not allowed; otherwise such steps are kept
// (or dropped at the root of an absolute path).
bool Normalize(const std::vector<std::string>& in, bool absolute, bool allowLeave,
               std::vector<std::string>& out) {
    out.clear();
    for (const std::string& c : in) {
        if (c == ".") continue;
        if (c == "..") {
            // A ".." that was kept cannot be cancelled by the next one: "../.." stays two steps,
            // while "a/../b" becomes "b".
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (absolute) {
                // "/.." is "/"
            } else if (!allowLeave) {
                return false;
            } else {
                out.push_back(c);
            }
            continue;
        }
        out.push_back(c);
    }
    return true;
}

std::string Join(const std::string& a, std::string_view b) {
    if (a.empty()) return std::string(b);
    std::string r = a;
    if (r.back() != '/') r.push_back('/');
    r.append(b);
    return r;
}

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name without regard to letter case; the
// smallest such name when there are several, so the choice does not depend on
// the directory's order.
std::optional<std::string> FindNoCase(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        // The name is copied because the next readdir may overwrite the entry that n points into.
        if (Utf8SameText(n, name) && (!best || n < *best)) best = std::string(n);
    }
    ::closedir(d);
    return best;
}

std::string MatchComponents(const std::string& root, const std::vector<std::string>& comps) {
    std::string cur = root;
    bool matching = true;
    for (const std::string& c : comps) {
        std::string next = Join(cur, c);
        // An exact name wins over one that differs in case. Once a component is missing, the rest
        // is appended without looking, and ".." is never looked up as a name.
        if (matching && c != "..") {
            if (!Exists(next)) {
                if (auto found = FindNoCase(cur, c)) {
                    next = Join(cur, *found);
                } else {
                    matching = false;
                }
            }
        }
        cur = std::move(next);
    }
    return cur;
}

}  // namespace

// A letter and a colon are enough, so "C:file" counts too. Otherwise two leading separators are
// needed, at least one of them a backslash, which leaves "//srv" an ordinary local path.
bool IsWindowsAbsolute(std::string_view s) {
    if (s.size() >= 2 && s[1] == ':' &&
        ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
        return true;
    return s.size() >= 2 && (s[0] == '\\' || s[0] == '/') && (s[1] == '\\' || s[1] == '/') &&
           (s[0] == '\\' || s[1] == '\\');
}

std::optional<std::string> ToLocalPath(std::string_view stored, std::string_view base,
                                       StoredPathOptions opt) {
    if (stored.empty()) return std::nullopt;
    std::string s(stored);
    // Must be decided before the backslashes are changed, because "\\srv" would then read as
    // "//srv".
    const bool windowsAbsolute = IsWindowsAbsolute(s);
    for (char& ch : s) {
        if (ch == '\\') ch = '/';
    }
    const bool trailingSep = s.back() == '/';
    const std::string baseStr(base);

    std::string result;
    if (windowsAbsolute) {
        if (!opt.driveToBase) return std::nullopt;
        const std::size_t skip = (s.size() >= 2 && s[1] == ':') ? 2 : 0;
        const std::vector<std::string> comps = SplitComponents(std::string_view(s).substr(skip));
        if (comps.empty() || comps.back() == "." || comps.back() == "..") return std::nullopt;
        return MatchComponents(baseStr, {comps.back()});
    }

    std::vector<std::string> comps;
    if (s.front() == '/') {
        // The result can be ignored: with an absolute path a ".." at the root is dropped and
        // Normalize does not fail.
        Normalize(SplitComponents(s), true, true, comps);
        if (opt.insideBase) {
            std::vector<std::string> baseComps;
            if (base.empty() || base.front() != '/') return std::nullopt;
            Normalize(SplitComponents(base), true, true, baseComps);
            // Whole components are compared, not characters: with base "/srv/data", "/srv/data/a"
            // passes and "/srv/database/a" does not.
            if (comps.size() < baseComps.size()) return std::nullopt;
            for (std::size_t i = 0; i < baseComps.size(); ++i) {
                if (comps[i] != baseComps[i]) return std::nullopt;
            }
            // What remains is relative to the base, here "a", and is matched beneath it.
            comps.erase(comps.begin(), comps.begin() + static_cast<long>(baseComps.size()));
            result = MatchComponents(baseStr, comps);
        } else {
            result = MatchComponents("/", comps);
        }
    } else {
        if (!Normalize(SplitComponents(s), false, !opt.insideBase, comps)) return std::nullopt;
        result = MatchComponents(baseStr, comps);
        // An empty base with a path such as "a/.." leaves nothing; "." names the current folder
        // and keeps the back() below valid.
        if (result.empty()) result.push_back('.');
    }
    // Splitting lost the closing separator, so it is put back here.
    if (trailingSep && result.back() != '/') result.push_back('/');
    return result;
}

}  // namespace vx
