// Paths stored by the program (in ini files, catalogues, packs and data files)
// may be Windows-style: "\" separators, ".\" for the program folder, drive
// letters, and any letter case. They become paths of this system here, at the
// filesystem boundary, and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct StoredPathOptions {
    // The path is meant to stay inside base: absolute paths outside it and ".."
    // steps that leave it are refused.
    bool insideBase = false;
    // A drive-letter or network path ("C:\...", "\\server\...") cannot exist here.
    // When set it is taken as its file name under base, otherwise it is refused.
    bool driveToBase = false;
};

// True for "C:..." and "\\server..." forms.
bool IsWindowsAbsolute(std::string_view stored);

// Converts a stored path to a path of this system. Separators become '/'; a
// relative path (".\" prefix or none) is taken under base; every component that
// exists in another letter case is spelled as it exists ("Options\WorkSpace\A.INI"
// finds options/workspace/a.ini), and from the first component that matches
// nothing on, the rest is used as written. A trailing separator is kept.
// nullopt: the path is empty, or refused by the options above.
std::optional<std::string> ToLocalPath(std::string_view stored, std::string_view base,
                                       StoredPathOptions opt = {});

}  // namespace vx
