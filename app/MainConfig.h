// The main configuration file and the program-wide names that every window unit reads:
// the program folder, the language and the application title. One object, owned by the
// program and handed to the units; the ini object exists from the main window's show to
// its close, and a unit that finds it missing does nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/IniFile.h"

namespace vx {

inline constexpr const char* kMainIniName = "Vexor4.ini";
inline constexpr const char* kRussianLanguage = "Русский";
inline constexpr const char* kAppTitle = "Vextor 4";

class TMainConfig {
public:
    std::string ProgramFolder;  // ends with '/'
    std::string MainIniName = kMainIniName;
    std::string LanguageName = kRussianLanguage;
    // The application title without the suffixes the options may add.
    std::string AppTitle = kAppTitle;

    // nullptr before OpenMainIni and after CloseMainIni.
    IniFile* MainIni() const { return mainIni_.get(); }
    // A window unit's ini argument: nil means the main configuration object.
    IniFile* Resolve(IniFile* ini) const { return ini != nullptr ? ini : mainIni_.get(); }

    // The in-memory object over ProgramFolder + MainIniName; an absent file gives an empty
    // one.
    void OpenMainIni();
    // Writes the file and frees the object; false when the write failed (the caller goes
    // on regardless).
    bool CloseMainIni();
    // Hands the object over without writing it (the caller writes it away from the GUI
    // thread); nullptr when there is none.
    std::unique_ptr<IniFile> ReleaseMainIni() { return std::move(mainIni_); }

    // A folder under the program folder, given as the program stores it ("Options\",
    // "Options\WorkSpace\"), as a path of this system with a trailing '/'.
    std::string Subfolder(std::string_view stored) const;

private:
    std::unique_ptr<IniFile> mainIni_;
};

}  // namespace vx
