// Where the workspace files of an imported pack land. A file goes under the name its
// option gives when that name lies inside the program folder and is none of the files
// the program itself owns; otherwise into the option box's BaseRelDir under its file
// name; a name with no safe place at all is refused. Names are stored paths, kept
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
    // Gives the option the name its settings file was placed under. An option that names
    // no file of the pack, or a refused one, is left as it is.
    TResult ExtractPackFile(TOptionData& option);

    const std::vector<std::string>& Refused() const { return refused_; }

private:
    const TOptionBoxLink& box_;
    std::vector<TPackFile> files_;
    std::vector<std::optional<std::string>> placed_;
    std::vector<bool> done_;
    std::vector<std::string> refused_;
};

}  // namespace vx
