/*
 * Opens the main ini object, writes and frees it on close, and turns stored folder names into
 * local paths.
 */
#include "app/MainConfig.h"

#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {

void TMainConfig::OpenMainIni() {
    mainIni_ = std::make_unique<IniFile>(IncludePath(ProgramFolder, MainIniName));
}

bool TMainConfig::CloseMainIni() {
    if (!mainIni_) return false;
    const bool written = mainIni_->UpdateFile();
    mainIni_.reset();
    return written;
}

std::string TMainConfig::Subfolder(std::string_view stored) const {
    // When the conversion gives no path, the program folder itself is returned.
    std::string path = ToLocalPath(stored, ProgramFolder, {.insideBase = true})
                           .value_or(IncludePath(ProgramFolder));
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace vx
