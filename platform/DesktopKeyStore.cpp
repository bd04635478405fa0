/*
 * Keeps file-type associations as desktop files, addressed by registry-style keys. ParseKey sorts
 * a key into a kind, and the kind decides which file answers: the MIME package for an extension,
 * the class's desktop entry for a class and its subkeys. File contents are not kept between calls;
 * the store carries just its settings and two flags that say which caches are out of date.
 * WriteValue changes the files and sets those flags, and Flush, called after the writes, runs the
 * matching tools and clears them. A store without a configuration folder refuses writes.
 */
#include "platform/DesktopKeyStore.h"

#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/KeyFile.h"
#include "platform/ProgramFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

extern char** environ;

namespace vx {
namespace {

constexpr std::string_view kPackageName = "vextor4-datafiles.xml";
constexpr std::string_view kEntryGroup = "Desktop Entry";
constexpr std::string_view kDefaultsGroup = "Default Applications";

// Changes ASCII letters only, so the result does not depend on the locale and bytes of UTF-8
// sequences pass through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// A class name becomes a file name and a MIME type: letters, digits, '-', '_' and single
// dots inside.
bool ValidClassName(std::string_view s) {
    // Refusing a final dot here is what keeps the look at s[i + 1] below inside the text.
    if (s.empty() || s.front() == '.' || s.back() == '.') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            if (s[i + 1] == '.') return false;
        } else if (!IsNameChar(s[i])) {
            return false;
        }
    }
    return true;
}

bool ValidExtension(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsNameChar(c)) return false;
    return true;
}

// What a key refers to. Only kinds other than kNone may be acted on: name can be filled in even
// when the subkeys turned out to be unknown.
struct TKeyRef {
    enum Kind { kNone, kExt, kClass, kIcon, kShell, kCommand } kind = kNone;
    std::string name;  // extension without the dot (small letters), or the class name
};

TKeyRef ParseKey(std::string_view key) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= key.size()) {
        std::size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        // Empty parts are dropped, so leading, trailing and doubled backslashes do not matter:
        // "\.abc\" is read like ".abc".
        if (end > pos) parts.push_back(key.substr(pos, end - pos));
        pos = end + 1;
    }
    TKeyRef r;
    if (parts.empty()) return r;
    if (parts[0].front() == '.') {
        // An extension key has no subkeys here; ".abc\Something" stays kNone.
        if (parts.size() == 1 && ValidExtension(parts[0].substr(1))) {
            r.kind = TKeyRef::kExt;
            r.name = Lower(parts[0].substr(1));
        }
        return r;
    }
    if (!ValidClassName(parts[0])) return r;
    // The class keeps its letter case, because it can become the visible Name of a new entry.
    // EntryPath and MimeTypeOf lower it themselves.
    r.name = std::string(parts[0]);
    std::vector<std::string> up;
    // Subkeys are compared in capitals, so "Class\Shell\open\COMMAND" and
    // "Class\shell\Open\command" are the same key.
    for (std::size_t i = 1; i < parts.size(); ++i) up.push_back(Utf8UpperCase(parts[i]));
    if (up.empty())
        r.kind = TKeyRef::kClass;
    else if (up.size() == 1 && up[0] == "DEFAULTICON")
        r.kind = TKeyRef::kIcon;
    else if (up[0] == "SHELL" && (up.size() == 1 || (up.size() == 2 && up[1] == "OPEN")))
        r.kind = TKeyRef::kShell;
    else if (up.size() == 3 && up[0] == "SHELL" && up[1] == "OPEN" && up[2] == "COMMAND")
        r.kind = TKeyRef::kCommand;
    return r;
}

// The package as extension -> MIME type, in file order. Only the form this store writes is
// understood; anything else in the file is dropped at the next write.
using TGlobs = std::vector<std::pair<std::string, std::string>>;

// Finds elements by plain text search, not with an XML parser, so the two search texts must stay
// in step with what PackageText writes. An extension that appears twice gives two pairs.
TGlobs ParsePackage(std::string_view xml) {
    TGlobs out;
    constexpr std::string_view kType = "<mime-type type=\"";
    constexpr std::string_view kGlob = "<glob pattern=\"*.";
    std::size_t pos = 0;
    while ((pos = xml.find(kType, pos)) != std::string_view::npos) {
        pos += kType.size();
        const std::size_t q = xml.find('"', pos);
        if (q == std::string_view::npos) break;
        const std::string type(xml.substr(pos, q - pos));
        std::size_t end = xml.find("</mime-type>", q);
        if (end == std::string_view::npos) end = xml.size();
        // The search result npos is larger than end, so the same test stops the loop when no glob
        // is left and when the next one belongs to a later element.
        for (std::size_t g = xml.find(kGlob, q); g < end; g = xml.find(kGlob, g)) {
            g += kGlob.size();
            const std::size_t gq = xml.find('"', g);
            if (gq == std::string_view::npos) break;
            const std::string ext = Lower(xml.substr(g, gq - g));
            if (ValidExtension(ext)) out.emplace_back(ext, type);
        }
        pos = end;
    }
    return out;
}

// Writes one mime-type element for each extension, so a class with two extensions appears twice
// with the same type. The output depends only on the pairs and their order, which lets
// WriteIfChanged recognise an unchanged package.
std::string PackageText(const TGlobs& globs) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const auto& [ext, type] : globs) {
        out += "  <mime-type type=\"" + type + "\">\n";
        out += "    <glob pattern=\"*." + ext + "\"/>\n";
        out += "  </mime-type>\n";
    }
    out += "</mime-info>\n";
    return out;
}

// A file that exists and cannot be read is never overwritten.
bool ReadOptionalFile(const std::string& path, std::string& bytes) {
    // A missing file counts as success with empty bytes, so callers can start from nothing. One
    // larger than 4 MiB (4 << 20 bytes) counts as unreadable and makes the write fail.
    bytes.clear();
    if (!FileExists(path)) return true;
    return ReadWholeFile(path, bytes, std::size_t{4} << 20);
}

// Writes only a changed text; changed tells whether it did.
bool WriteIfChanged(const std::string& folder, const std::string& path, const std::string& old,
                    const std::string& text, bool& changed) {
    // An equal text leaves the flag as it was, so writing the same association again does not make
    // Flush run a tool.
    if (text == old) return true;
    if (!ForceDir(folder) || !WriteFileAtomic(path, text)) return false;
    changed = true;
    return true;
}

std::string AbsoluteOrEmpty(const char* value) {
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

}  // namespace

TDesktopFolders DesktopFolders(std::string_view home, const char* dataHome, const char* configHome,
                               const char* dataDirs) {
    TDesktopFolders f;
    f.DataHome = AbsoluteOrEmpty(dataHome);
    if (f.DataHome.empty()) f.DataHome = IncludePath(home, ".local/share");
    f.ConfigHome = AbsoluteOrEmpty(configHome);
    if (f.ConfigHome.empty()) f.ConfigHome = IncludePath(home, ".config");
    const std::string dirs = dataDirs != nullptr ? dataDirs : "";
    std::size_t pos = 0;
    // The loop also runs for pos == size, which is how an empty list ends after one empty part.
    // Empty and relative parts are skipped, and the defaults step in when nothing is left.
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(pos, end - pos);
        if (!dir.empty() && dir.front() == '/') f.DataDirs.push_back(dir);
        pos = end + 1;
    }
    if (f.DataDirs.empty()) f.DataDirs = {"/usr/local/share/", "/usr/share/"};
    return f;
}

TDesktopFolders DesktopFoldersFromEnvironment() {
    return DesktopFolders(UserHomeFolder(), std::getenv("XDG_DATA_HOME"),
                          std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_DATA_DIRS"));
}

// Starts the tool directly with the given arguments and blocks until it ends. Callers get no
// result, so nothing may depend on the tool having worked.
void RunToolQuietly(const std::vector<std::string>& argv) {
    if (argv.empty()) return;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must outlive the spawn. The cast only
    // satisfies the parameter type of posix_spawnp.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    // These actions take effect in the child alone; the caller's own standard streams stay as they
    // are.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    int status = 0;
    // A signal can interrupt the wait. Without the retry the function would return while the tool
    // still runs, and the ended child would remain as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

TDesktopKeyStore::TDesktopKeyStore(std::string dataFolder, std::string configFolder,
                                   std::string displayName, TToolRunner runner)
    : data_(std::move(dataFolder)),
      config_(std::move(configFolder)),
      displayName_(std::move(displayName)),
      runner_(std::move(runner)) {}

std::string TDesktopKeyStore::PackagePath() const {
    return IncludePath(IncludePath(data_, "mime/packages"), kPackageName);
}

std::string TDesktopKeyStore::EntryPath(std::string_view className) const {
    return IncludePath(IncludePath(data_, "applications"), Lower(className) + ".desktop");
}

std::string TDesktopKeyStore::MimeAppsPath() const {
    // An empty configuration folder gives an empty path, not a bare "mimeapps.list" that would be
    // looked up in the current folder.
    return config_.empty() ? std::string() : IncludePath(config_, "mimeapps.list");
}

// ReadValue strips this same prefix to get the class back, so the two must change together.
// "Vx.Doc" gives "application/x-vx.doc".
std::string TDesktopKeyStore::MimeTypeOf(std::string_view className) {
    return "application/x-" + Lower(className);
}

bool TDesktopKeyStore::KeyExists(std::string_view key) const {
    const TKeyRef r = ParseKey(key);
    std::string bytes;
    switch (r.kind) {
        case TKeyRef::kNone:
            return false;
        case TKeyRef::kExt: {
            if (!ReadWholeFile(PackagePath(), bytes)) return false;
            for (const auto& g : ParsePackage(bytes))
                if (g.first == r.name) return true;
            return false;
        }
        // The command key exists only once an Exec line has been written; an entry made by writing
        // the class alone does not count.
        case TKeyRef::kCommand: {
            TKeyFile entry;
            return entry.LoadFromFile(EntryPath(r.name)) &&
                   entry.RawValue(kEntryGroup, "Exec").has_value();
        }
        // Class, icon and shell keys share one answer: they exist as soon as the class has a
        // desktop entry.
        default: {
            TKeyFile entry;
            return entry.LoadFromFile(EntryPath(r.name)) && entry.HasGroup(kEntryGroup);
        }
    }
}

std::optional<std::string> TDesktopKeyStore::ReadValue(std::string_view key) const {
    const TKeyRef r = ParseKey(key);
    if (r.kind == TKeyRef::kExt) {
        std::string bytes;
        if (!ReadWholeFile(PackagePath(), bytes)) return std::nullopt;
        constexpr std::string_view kPrefix = "application/x-";
        // The class comes back in small letters, since only the MIME type was stored: after
        // writing "Vx.Doc" the value read is "vx.doc". Types with another prefix are passed over.
        for (const auto& [ext, type] : ParsePackage(bytes))
            if (ext == r.name && type.starts_with(kPrefix)) return type.substr(kPrefix.size());
        return std::nullopt;
    }
    // The icon and shell keys have no value to read, even where KeyExists reports them.
    if (r.kind != TKeyRef::kClass && r.kind != TKeyRef::kCommand) return std::nullopt;
    TKeyFile entry;
    if (!entry.LoadFromFile(EntryPath(r.name))) return std::nullopt;
    return entry.String(kEntryGroup, r.kind == TKeyRef::kClass ? "Name" : "Exec");
}

// Works by reading the current file, changing the part that belongs to the key and writing the
// whole text back if it differs. False means that the key or value was refused or that a file
// could not be read or written.
bool TDesktopKeyStore::WriteValue(std::string_view key, std::string_view value) {
    const TKeyRef r = ParseKey(key);
    if (config_.empty() || r.kind == TKeyRef::kNone) return false;

    if (r.kind == TKeyRef::kExt) {
        if (!ValidClassName(value)) return false;
        const std::string type = MimeTypeOf(value);
        std::string old;
        if (!ReadOptionalFile(PackagePath(), old)) return false;
        TGlobs globs = ParsePackage(old);
        bool found = false;
        // Every pair with this extension is redirected, so duplicates in the file cannot keep
        // pointing at an older class.
        for (auto& g : globs) {
            if (g.first != r.name) continue;
            g.second = type;
            found = true;
        }
        if (!found) globs.emplace_back(r.name, type);
        // The package goes first, so the type is declared before it gets a default. If the second
        // file then fails, the result is false but the package stays written and mimeChanged_
        // stays set.
        if (!WriteIfChanged(IncludePath(data_, "mime/packages"), PackagePath(), old,
                            PackageText(globs), mimeChanged_))
            return false;

        std::string oldApps;
        if (!ReadOptionalFile(MimeAppsPath(), oldApps)) return false;
        TKeyFile apps;
        apps.LoadFromText(oldApps);
        apps.SetRawValue(kDefaultsGroup, type, Lower(value) + ".desktop;");
        // Flush runs no tool for mimeapps.list, so a change there needs no flag.
        bool ignored = false;
        return WriteIfChanged(config_, MimeAppsPath(), oldApps, apps.SaveToText(), ignored);
    }

    const std::string path = EntryPath(r.name);
    std::string old;
    if (!ReadOptionalFile(path, old)) return false;
    TKeyFile entry;
    entry.LoadFromText(old);
    // Only an entry without the group gets these starting values. In an existing one Type,
    // NoDisplay and an earlier Name are left alone.
    if (!entry.HasGroup(kEntryGroup)) {
        entry.SetRawValue(kEntryGroup, "Type", "Application");
        entry.SetString(kEntryGroup, "Name", displayName_.empty() ? r.name : displayName_);
        entry.SetRawValue(kEntryGroup, "NoDisplay", "true");
    }
    // The entry serves its class's type; the defaults of mimeapps.list point at it.
    entry.SetRawValue(kEntryGroup, "MimeType", MimeTypeOf(r.name) + ";");
    // Icon and shell keys match neither line: their value is dropped, yet the entry is still
    // created or completed and the call can succeed.
    if (r.kind == TKeyRef::kClass) entry.SetString(kEntryGroup, "Name", value);
    if (r.kind == TKeyRef::kCommand) entry.SetString(kEntryGroup, "Exec", value);
    return WriteIfChanged(IncludePath(data_, "applications"), path, old, entry.SaveToText(),
                          appsChanged_);
}

void TDesktopKeyStore::Flush() {
    // Each tool gets the folder above or around the changed files: mime for a package in
    // mime/packages, applications for the entries.
    if (mimeChanged_ && runner_) runner_({"update-mime-database", IncludePath(data_, "mime")});
    if (appsChanged_ && runner_)
        runner_({"update-desktop-database", IncludePath(data_, "applications")});
    // The flags are cleared even without a runner, and a failed tool is not tried again until
    // another write changes something.
    mimeChanged_ = appsChanged_ = false;
}

std::unique_ptr<TDesktopKeyStore> UserClassesStore(const TDesktopFolders& folders,
                                                   std::string displayName, TToolRunner runner) {
    return std::make_unique<TDesktopKeyStore>(folders.DataHome, folders.ConfigHome,
                                              std::move(displayName), std::move(runner));
}

std::unique_ptr<TKeyStore> MergedClassesStore(const TDesktopFolders& folders) {
    std::vector<std::unique_ptr<TKeyStore>> layers;
    // Empty configuration folders make these layers read only, and with no writes there is nothing
    // for a runner to do. The user's folder must stay first, because the order of layers is the
    // order of precedence.
    layers.push_back(std::make_unique<TDesktopKeyStore>(folders.DataHome, "", "", nullptr));
    for (const std::string& dir : folders.DataDirs)
        layers.push_back(std::make_unique<TDesktopKeyStore>(dir, "", "", nullptr));
    return std::make_unique<TMergedKeyStore>(std::move(layers));
}

}  // namespace vx
