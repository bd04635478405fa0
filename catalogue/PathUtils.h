// Stored paths (backslash separators) made relative to a base folder. Parts and roots are
// compared exactly, letter case included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The texts between backslashes; empty parts are left out.
std::vector<std::string> SplitPath(std::string_view path);
// "" for an empty path, the server name of "\\server...", the drive letter of "X:...",
// otherwise "\".
std::string PathRoot(std::string_view path);
// target relative to the folder base (".\" for the folder itself, ".." steps upward);
// target unchanged when either is empty or their roots differ.
std::string RelativePath(std::string_view base, std::string_view target);

}  // namespace vx
