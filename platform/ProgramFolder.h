// The program folder: where the configuration, catalogues, options and data
// folders live. The executable's folder when it is writable (a copied or
// unpacked program), else the user's data folder (an installed program);
// VEXTOR4_HOME overrides both.
#pragma once

#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kProgramHomeVariable = "VEXTOR4_HOME";

// The rule itself, without touching the system. envHome is the value of
// VEXTOR4_HOME (empty when unset), home the value of HOME. The result ends
// with '/'. Without a usable HOME the executable's folder is the last resort.
std::string ChooseProgramFolder(std::string_view exeDir, bool exeDirWritable,
                                std::string_view envHome, std::string_view home);

// Full path of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The user's home: HOME, else the user database's entry; empty when neither is known.
std::string UserHomeFolder();

// Folder of the running executable (from /proc/self/exe), with a trailing '/';
// empty when it cannot be read.
std::string ExecutableFolder();

// Applies the rule to this process and creates the chosen folder when it is
// missing. Called once at start; the result ends with '/'.
std::string DetermineProgramFolder();

}  // namespace vx
