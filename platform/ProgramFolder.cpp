/*
 * Works out which folder the program keeps its files in. DetermineProgramFolder gathers the
 * executable's folder, whether it can be written, the environment variable and the user's home,
 * then hands them to ChooseProgramFolder, which decides from its arguments alone. Values that
 * cannot be found travel as empty strings, and the choice passes over them.
 */
#include "platform/ProgramFolder.h"

#include "platform/Files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace vx {
namespace {

// An empty string stays empty: adding the slash would turn "unknown" into the root folder.
std::string WithSlash(std::string_view s) {
    std::string r(s);
    if (!r.empty() && r.back() != '/') r.push_back('/');
    return r;
}

}  // namespace

std::string UserHomeFolder() {
    if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return h;
    // No HOME (a service, a stripped environment): ask the user database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw;
    passwd* res = nullptr;
    // A user without an entry gives 0 with a null res, so both are checked. pw_dir points into buf
    // and is copied out before buf goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res != nullptr &&
        res->pw_dir != nullptr)
        return res->pw_dir;
    return {};
}

std::string ChooseProgramFolder(std::string_view exeDir, bool exeDirWritable,
                                std::string_view envHome, std::string_view home) {
    if (!envHome.empty()) return WithSlash(envHome);
    if (exeDirWritable && !exeDir.empty()) return WithSlash(exeDir);
    if (!home.empty()) return WithSlash(home) + ".local/share/Vextor4/";
    return WithSlash(exeDir);
}

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.string();
}

std::string ExecutableFolder() {
    const std::string exe = ExecutablePath();
    if (exe.empty()) return {};
    return WithSlash(std::filesystem::path(exe).parent_path().string());
}

std::string DetermineProgramFolder() {
    const std::string exeDir = ExecutableFolder();
    const char* env = std::getenv(kProgramHomeVariable);
    std::string envHome = env != nullptr ? env : "";
    // A relative value is resolved against the current directory now, so a later change of
    // directory does not move the folder.
    if (!envHome.empty() && envHome.front() != '/') {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(envHome, ec);
        if (!ec) envHome = abs.string();
    }
    const bool writable = !exeDir.empty() && DirectoryWritable(exeDir);
    const std::string folder = ChooseProgramFolder(exeDir, writable, envHome, UserHomeFolder());
    if (!folder.empty()) ForceDir(folder);
    return folder;
}

}  // namespace vx
