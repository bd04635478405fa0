#include "catalogue/PackFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "catalogue/PathUtils.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/WinPath.h"

namespace vx {
namespace {

// Renaming gives up after this many names taken by other files.
constexpr int kMaxRenames = 1000;

bool StartsWithNoCase(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && Utf8SameText(s.substr(0, head.size()), head);
}

// "TempData.tmp", "TempData<n>.tmp": the recording files of the running copies.
bool IsRecordingFile(const std::string& n) {
    constexpr std::string_view head = "TempData", tail = ".tmp";
    if (n.size() < head.size() + tail.size() || !StartsWithNoCase(n, head) ||
        !Utf8SameText(std::string_view(n).substr(n.size() - tail.size()), tail))
        return false;
    const std::string_view digits =
        std::string_view(n).substr(head.size(), n.size() - head.size() - tail.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Files of the program folder that a pack must never replace: its own settings, and its
// working files (the recording file, the log, the temporary files of saves), whatever
// the pack's marker says.
bool IsOwned(const std::vector<std::string>& parts, const TOptionBoxLink& box) {
    if (IsTempFileName(parts.back())) return true;
    if (parts.size() == 1) {
        const std::string& n = parts[0];
        const std::string log = kLogFileName;
        return Utf8SameText(n, "Vexor4.ini") || Utf8SameText(n, "Desktop.cfg") ||
               StartsWithNoCase(n, "Sensors.") || StartsWithNoCase(n, "WorkSpace.") ||
               (!box.ExecutableName.empty() && Utf8SameText(n, box.ExecutableName)) ||
               IsRecordingFile(n) || Utf8SameText(n, log) ||
               Utf8SameText(n, LogFile::PredecessorOf(log));
    }
    return parts.size() == 2 && Utf8SameText(parts[0], "Options") &&
           Utf8SameText(parts[1], "Car.ini");
}

std::string JoinStored(const std::vector<std::string>& parts) {
    std::string s = ".";
    for (const std::string& p : parts) s += "\\" + p;
    return s;
}

// A relative stored name resolved inside the program folder: its parts without "." and
// "..", or false when it leaves the folder or names the folder itself.
bool InsideParts(const std::string& s, std::vector<std::string>& out, bool& changed) {
    out.clear();
    changed = false;
    for (std::string& p : SplitPath(s)) {
        if (p == ".") {
            continue;
        } else if (p == "..") {
            if (out.empty()) return false;
            out.pop_back();
            changed = true;
        } else {
            out.push_back(std::move(p));
        }
    }
    return !out.empty();
}

// The checked stored name of a relative name (backslashes only), or nullopt when it leaves
// the program folder or is a file the program owns. canonical: written as ".\a\b".
std::optional<std::string> InsideName(const std::string& s, const TOptionBoxLink& box,
                                      bool canonical) {
    std::vector<std::string> parts;
    bool changed = false;
    if (s.find(':') != std::string::npos || (!s.empty() && s[0] == '\\') ||
        !InsideParts(s, parts, changed) || IsOwned(parts, box))
        return std::nullopt;
    return changed || canonical ? JoinStored(parts) : s;
}

}  // namespace

std::string StoredFolder(std::string_view localFolder) {
    std::string s(localFolder);
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::optional<std::string> PackTargetName(std::string_view name, const TOptionBoxLink& box) {
    std::string s(name);
    if (box.ProgramDir.empty()) return std::nullopt;
    // Control characters (a NUL above all) would cut or bend the path at the file system.
    if (s.empty() || std::any_of(s.begin(), s.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::nullopt;
    std::replace(s.begin(), s.end(), '/', '\\');
    if (s.back() == '\\') return std::nullopt;  // a folder, not a file

    const bool absolute = s[0] == '\\' || (s.size() >= 2 && s[1] == ':');
    if (absolute) {
        const std::string rel = RelativePath(StoredFolder(box.ProgramDir), s);
        if (rel.rfind("..", 0) != 0) s = rel;
    }
    // A name that was absolute takes its relative form.
    if (auto inside = InsideName(s, box, absolute)) return inside;

    // Elsewhere: the option box's folder under the file's own name.
    const std::vector<std::string> parts = SplitPath(s);
    const std::string file = parts.empty() ? std::string() : parts.back();
    if (file.empty() || file == "." || file == ".." || file.find(':') != std::string::npos)
        return std::nullopt;
    std::string base = box.BaseRelDir;
    std::replace(base.begin(), base.end(), '/', '\\');
    if (!base.empty() && base.back() != '\\') base.push_back('\\');
    return InsideName(base + file, box, false);
}

std::optional<std::string> PackKeptName(std::string_view name, const TOptionBoxLink& box) {
    std::string s(name);
    if (box.ProgramDir.empty() || s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20;
        }))
        return std::nullopt;
    std::replace(s.begin(), s.end(), '/', '\\');
    if (s.back() == '\\') return std::nullopt;
    const bool absolute = s[0] == '\\' || (s.size() >= 2 && s[1] == ':');
    if (absolute) {
        const std::string rel = RelativePath(StoredFolder(box.ProgramDir), s);
        if (rel.rfind("..", 0) == 0) return std::nullopt;
        s = rel;
    }
    return InsideName(s, box, absolute);
}

bool LocalNameFits(const std::string& local) {
    if (local.empty() || local.size() >= PATH_MAX) return false;
    std::size_t start = 0;
    while (start <= local.size()) {
        std::size_t end = local.find('/', start);
        if (end == std::string::npos) end = local.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

std::string InsertUnderscore(const std::string& stored) {
    const std::size_t slash = stored.find_last_of("\\/");
    const std::size_t dot = stored.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return stored + "_";
    return stored.substr(0, dot) + "_" + stored.substr(dot);
}

TPackFilePlacer::TPackFilePlacer(const TOptionBoxLink& box, std::vector<TPackFile> files)
    : box_(box),
      files_(std::move(files)),
      placed_(files_.size()),
      done_(files_.size(), false),
      unfit_(files_.size(), false) {}

void TPackFilePlacer::CheckTargets() {
    const StoredPathOptions inside{.insideBase = true, .driveToBase = false};
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].Name.empty()) continue;
        const std::optional<std::string> target = PackTargetName(files_[i].Name, box_);
        const std::optional<std::string> local =
            target ? ToLocalPath(*target, box_.ProgramDir, inside) : std::nullopt;
        bool fits = local && LocalNameFits(*local);
        // Folders on the way must be folders (or not there yet), the file itself not one.
        for (std::size_t cut = 1; fits; ++cut) {
            cut = local->find('/', cut);
            if (cut == std::string::npos) break;
            struct stat st;
            if (::stat(local->substr(0, cut).c_str(), &st) != 0) break;
            fits = S_ISDIR(st.st_mode);
        }
        // A link at the name is replaced, so only a real folder there is in the way.
        struct stat st;
        if (fits && ::lstat(local->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fits = false;
        unfit_[i] = target && !fits;
    }
}

void TPackFilePlacer::Refuse(TOptionData& option, const std::string& name) {
    if (std::find(refused_.begin(), refused_.end(), name) == refused_.end())
        refused_.push_back(name);
    option.SettingsFile.clear();
}

TPackFilePlacer::TResult TPackFilePlacer::ExtractPackFile(TOptionData& option) {
    TResult result;
    if (option.SettingsFile.empty()) return result;
    std::size_t i = 0;
    while (i < files_.size() &&
           (files_[i].Name.empty() || !Utf8SameText(files_[i].Name, option.SettingsFile)))
        ++i;
    if (i == files_.size()) {
        // A name the pack does not carry is kept only where a placed file could be.
        if (const std::optional<std::string> kept = PackKeptName(option.SettingsFile, box_))
            option.SettingsFile = *kept;
        else
            Refuse(option, option.SettingsFile);
        return result;
    }
    const TPackFile& file = files_[i];
    if (done_[i]) {
        if (placed_[i])
            option.SettingsFile = *placed_[i];
        else
            Refuse(option, file.Name);
        return result;
    }
    done_[i] = true;
    const bool marker =
        file.Content.compare(0, kSystemUpdateMarker.size(), kSystemUpdateMarker) == 0;

    std::optional<std::string> target = unfit_[i] ? std::nullopt : PackTargetName(file.Name, box_);
    const StoredPathOptions inside{.insideBase = true, .driveToBase = false};
    for (int attempt = 0; target && attempt <= kMaxRenames; ++attempt) {
        const std::optional<std::string> local = ToLocalPath(*target, box_.ProgramDir, inside);
        if (!local || !LocalNameFits(*local)) break;
        struct stat st;
        const bool exists = ::lstat(local->c_str(), &st) == 0;
        if (exists && !marker) {
            std::string existing;
            if (!ReadWholeFile(*local, existing) || existing != file.Content) {
                target = InsertUnderscore(*target);
                continue;
            }
        } else {
            // A link at the name is replaced, never written through: the folder's own
            // files may be links to anywhere.
            const std::size_t cut = local->find_last_of('/');
            if ((cut != std::string::npos && !ForceDir(local->substr(0, cut))) ||
                !WriteFileAtomic(*local, file.Content, TLinkMode::ReplaceLink)) {
                result.Ok = false;
                return result;
            }
        }
        option.SettingsFile = *target;
        placed_[i] = *target;
        result.LocalPath = *local;
        return result;
    }
    Refuse(option, file.Name);
    return result;
}

}  // namespace vx
