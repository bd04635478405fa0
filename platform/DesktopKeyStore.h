// The classes branch of the registry in the desktop's own form, for the current user:
//   ".ext" = Class         a glob "*.ext" for the MIME type "application/x-<class>" in the
//                          shared-mime-info package mime/packages/vextor4-datafiles.xml, and
//                          "<class>.desktop" as that type's default in mimeapps.list
//   Class                  the desktop entry applications/<class>.desktop (its Name)
//   Class\shell\Open\command   the entry's Exec line
//   Class\DefaultIcon      accepted and not kept: the executable carries no icon here, so the
//                          entry shows the desktop's generic one
// The class name is taken in small letters for the type and the entry's file name. Nothing
// is written outside the user's data and configuration folders; the user's MIME and
// desktop caches are brought up to date by Flush when their tools are installed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyStore.h"

namespace vx {

struct TDesktopFolders {
    std::string DataHome;               // applications/ and mime/ of the user
    std::string ConfigHome;             // mimeapps.list of the user
    std::vector<std::string> DataDirs;  // the system's data folders, read only
};

// The folders from XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_DATA_DIRS (null when unset); a
// value that is unset, empty or relative gives the default under home.
TDesktopFolders DesktopFolders(std::string_view home, const char* dataHome, const char* configHome,
                               const char* dataDirs);
TDesktopFolders DesktopFoldersFromEnvironment();

// Runs a tool with its arguments (no shell) and waits for it; argv[0] is looked up in PATH.
using TToolRunner = std::function<void(const std::vector<std::string>& argv)>;
// Output goes nowhere; a missing tool or a failure is ignored.
void RunToolQuietly(const std::vector<std::string>& argv);

class TDesktopKeyStore final : public TKeyStore {
public:
    // A store over one data folder. It writes only when configFolder is given (the user's
    // root); displayName names a new desktop entry.
    TDesktopKeyStore(std::string dataFolder, std::string configFolder, std::string displayName,
                     TToolRunner runner);

    bool KeyExists(std::string_view key) const override;
    std::optional<std::string> ReadValue(std::string_view key) const override;
    bool WriteValue(std::string_view key, std::string_view value) override;
    // update-mime-database and update-desktop-database on what changed since the last Flush.
    void Flush() override;

    // Where the pieces lie, for the curious (tests, diagnostics).
    std::string PackagePath() const;
    std::string EntryPath(std::string_view className) const;
    std::string MimeAppsPath() const;
    static std::string MimeTypeOf(std::string_view className);

private:
    std::string data_;
    std::string config_;
    std::string displayName_;
    TToolRunner runner_;
    bool mimeChanged_ = false;
    bool appsChanged_ = false;
};

// The user's classes (writable) and the merged view the desktop sees (the user's data
// folder first, then the system's; read only).
std::unique_ptr<TDesktopKeyStore> UserClassesStore(const TDesktopFolders& folders,
                                                   std::string displayName,
                                                   TToolRunner runner = RunToolQuietly);
std::unique_ptr<TKeyStore> MergedClassesStore(const TDesktopFolders& folders);

}  // namespace vx
