// Where the workspace files of an imported pack land. A file goes under the name its
// option gives when that name lies inside the program folder and is none of the files
// the program itself owns (its settings and its working files); otherwise into the option
// box's BaseRelDir under its file name; a name with no safe place at all is refused, and
// its option goes without it. Names are stored paths, kept
// relative to the program folder (".\Options\a.ini").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Pack.h"

namespace vx {

// Files with this head overwrite the local file of their name and are never renamed.
inline constexpr std::string_view kSystemUpdateMarker = "[!SystemUpdate!]";

// The program folder as a stored path ("/opt/v/" gives "\opt\v\").
std::string StoredFolder(std::string_view localFolder);

// The stored name a pack file called name is placed under, before any "_" renaming;
// nullopt when there is no safe place for it.
std::optional<std::string> PackTargetName(std::string_view name, const TOptionBoxLink& box);

// The stored name an option may keep for a settings file the pack does not place: a name
// inside the program folder that is none of the program's own files (relative form);
// nullopt when the option must go without it.
std::optional<std::string> PackKeptName(std::string_view name, const TOptionBoxLink& box);

// True when every part of a local path fits the file system's name limits.
bool LocalNameFits(const std::string& local);

// "a.ini" -> "a_.ini"; "a" -> "a_".
std::string InsertUnderscore(const std::string& stored);

// Places the pack's files for the options of one import, each file once.
class TPackFilePlacer {
public:
    TPackFilePlacer(const TOptionBoxLink& box, std::vector<TPackFile> files);

    struct TResult {
        bool Ok = true;         // false: a file could not be written
        std::string LocalPath;  // the file the option now names, when placed by this call
    };
    // Checks the place of every file before anything changes: a file whose place the file
    // system cannot take (a name too long, a file where a folder must be, a folder at the
    // name) is refused then instead of failing the import half-way.
    void CheckTargets();
    // Gives the option the name its settings file was placed under. An option whose file
    // was refused, or whose name (not carried by the pack) lies outside the program folder
    // or names one of the program's own files, goes without a settings file.
    TResult ExtractPackFile(TOptionData& option);

    const std::vector<std::string>& Refused() const { return refused_; }

private:
    void Refuse(TOptionData& option, const std::string& name);

    const TOptionBoxLink& box_;
    std::vector<TPackFile> files_;
    std::vector<std::optional<std::string>> placed_;
    std::vector<bool> done_;
    std::vector<bool> unfit_;
    std::vector<std::string> refused_;
};

}  // namespace vx
