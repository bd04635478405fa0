// Data files open with the program on a double click: ".vx4" always points at this
// executable, the older ".vx" only while no other existing program serves it. Written for
// the current user through a key store (the desktop's association on this system); every
// failure is swallowed, the start goes on.
#pragma once

#include <string>
#include <string_view>

#include "platform/KeyStore.h"

namespace vx {

inline constexpr const char* kDataFileClass = "Vexor4.DataFile";
inline constexpr const char* kOldDataFileClass = "Vexor.DataFile";

// The command that opens a data file with the executable: its path (quoted when a blank or
// another special character would split it) and the file's field code "%f".
std::string OpenCommand(std::string_view exe);
// The program a command runs: its first argument; empty when the command does not parse.
std::string CommandExecutable(std::string_view command);

// Creates the key under the user's classes when it is missing and writes its default value.
bool WriteClassesKey(TKeyStore& user, std::string_view key, std::string_view value);
// The user's open command of ".vx4" files is exactly this executable's.
bool IsOwnFileType(const TKeyStore& user, std::string_view exe);

// user: the current user's classes; merged: the classes the desktop sees (the user's over
// the machine's). Flushes the user's store at the end.
void RegisterFileTypes(TKeyStore& user, const TKeyStore& merged, std::string_view exe);
// The same for this process on the desktop of the current user.
void RegisterFileTypes();

}  // namespace vx
