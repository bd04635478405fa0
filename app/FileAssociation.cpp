/*
 * Enters the program as the opener of its data files in the current user's classes. The public
 * RegisterFileTypes without arguments builds the stores and hands them to the overload that
 * decides, which reads existing entries first and writes rows through WriteClassRows only where
 * they are needed. Decisions about the older type look at the merged view, while writes go to the
 * user's store.
 */
#include "app/FileAssociation.h"

#include <exception>

#include "app/MainConfig.h"
#include "platform/DesktopKeyStore.h"
#include "platform/Files.h"
#include "platform/KeyFile.h"
#include "platform/ProgramFolder.h"

namespace vx {
namespace {

// The extension names the class, and the class carries the icon and the open command.
void WriteClassRows(TKeyStore& user, std::string_view ext, const std::string& cls,
                    std::string_view exe) {
    WriteClassesKey(user, ext, cls);
    WriteClassesKey(user, cls + "\\DefaultIcon", std::string(exe) + ",0");
    WriteClassesKey(user, cls + "\\shell\\Open\\command", OpenCommand(exe));
}

}  // namespace

std::string OpenCommand(std::string_view exe) {
    return QuoteExecArgument(exe) + " %f";
}

std::string CommandExecutable(std::string_view command) {
    const auto args = SplitExecLine(command);
    return args && !args->empty() ? args->front() : std::string();
}

bool WriteClassesKey(TKeyStore& user, std::string_view key, std::string_view value) {
    return user.WriteValue(key, value);
}

// The whole command is compared, so an executable that has moved no longer matches and its rows
// are written again.
bool IsOwnFileType(const TKeyStore& user, std::string_view exe) {
    const auto command = user.ReadValue(std::string(kDataFileClass) + "\\shell\\Open\\command");
    return command && *command == OpenCommand(exe);
}

void RegisterFileTypes(TKeyStore& user, const TKeyStore& merged, std::string_view exe) {
    if (exe.empty()) return;
    try {
        if (!user.KeyExists(".vx4") || !IsOwnFileType(user, exe))
            WriteClassRows(user, ".vx4", kDataFileClass, exe);

        // Another program that still exists keeps the older files.
        const std::string oldCommand = std::string(kOldDataFileClass) + "\\shell\\Open\\command";
        // Stays false when the class, its command or the program's file is missing; then this
        // executable takes the older type over.
        bool served = false;
        if (merged.KeyExists(kOldDataFileClass)) {
            const auto command = merged.ReadValue(oldCommand);
            const std::string program = command ? CommandExecutable(*command) : std::string();
            served = !program.empty() && FileExists(program);
        }
        if (!served) WriteClassRows(user, ".vx", kOldDataFileClass, exe);
        // Inside the try block, so an exception while flushing is swallowed as well.
        user.Flush();
    } catch (const std::exception&) {
        // No rights, a full disk: the program starts without the association.
    }
}

// This try block also covers finding the folders and opening the stores, which happens before the
// other overload's own handler is active.
void RegisterFileTypes() {
    try {
        const TDesktopFolders folders = DesktopFoldersFromEnvironment();
        const auto user = UserClassesStore(folders, kAppTitle);
        const auto merged = MergedClassesStore(folders);
        RegisterFileTypes(*user, *merged, ExecutablePath());
    } catch (const std::exception&) {
    }
}

}  // namespace vx
