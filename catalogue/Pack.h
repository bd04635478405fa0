// Packs: workspace options carried from one installation to another with the sensors and
// logic-channel settings their workspace files use and the workspace files themselves.
// A pack is one zlib stream of: u8 pack version 1; a sensor catalogue; a logic-channel
// list; an option catalogue with an empty default name; u32 F; F times a name block and,
// for a non-empty name, a content block (a file missing at export has an empty name).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/Blocks.h"
#include "catalogue/Merge.h"
#include "catalogue/Records.h"

namespace vx {

class IniFile;

inline constexpr std::uint8_t kPackVersion = 1;
inline constexpr const char* kImportTitle = "Импорт";

// The sensor box and the logic-channel box as the import sees them.
class ISensorBoxLink {
public:
    virtual ~ISensorBoxLink() = default;
    virtual const TCategorys& GetData() const = 0;
    virtual void SetData(const TCategorys& data) = 0;
};
class ISlogicBoxLink {
public:
    virtual ~ISlogicBoxLink() = default;
    virtual const TSlogics& GetData() const = 0;
    virtual void SetData(const TSlogics& data) = 0;
};

// Fills the sensors, logic-channel settings and their selections that go into a pack;
// fileList holds the exported options' settings files, or is null when every sensor is
// wanted.
using TGetPackDataEvent = std::function<void(
    const std::vector<std::string>* fileList, TCategorys& sensors, TSlogics& slogics,
    TSensorCheck& sensorChecked, TSlogicCheck& slogicChecked)>;
// Marks what a placed workspace file needs among the pack's sensors and settings.
using TGetPackCheckEvent =
    std::function<void(const IniFile& ini, const TCategorys& sensors, const TSlogics& slogics,
                       TSensorCheck& sensorChecked, TSlogicCheck& slogicChecked)>;
// The boxes an import updates; the logic-channel box may be absent.
using TGetLinkBoxEvent =
    std::function<void(ISensorBoxLink*& sensorBox, ISlogicBoxLink*& slogicBox)>;
// The option select dialog over the pack's options, every option preselected in checks;
// false when the user cancels.
using TSelectOptionsEvent =
    std::function<bool(const std::string& title, const TCtgrOptns& options, TOptionCheck& checks)>;

// What packs need of the option box that runs them.
struct TOptionBoxLink {
    std::string ProgramDir;                              // path of this system, ending in '/'
    std::string BaseRelDir = ".\\Options\\WorkSpace\\";  // stored, relative to ProgramDir
    std::string ExecutableName = "vextor4";
    TGetPackDataEvent OnGetPackData;
    TGetPackCheckEvent OnGetPackCheck;
    TGetLinkBoxEvent OnGetLinkBox;
    TSelectOptionsEvent SelectOptions;    // none: every option is imported
    IImportResolver* Resolver = nullptr;  // none: every conflict is skipped
};

struct TPackFile {
    std::string Name;  // as the options name it; empty when the file was missing at export
    std::string Content;
};

struct TPackContent {
    std::uint8_t Version = kPackVersion;
    TCategorys Sensors;
    TSlogics Slogics;
    TCtgrOptns Options;
    std::vector<TPackFile> Files;
};

// What an import could not do, for the user to be told.
struct TImportReport {
    std::vector<TMergeSkip> SkippedSensors;  // catalogue full
    std::vector<TMergeSkip> SkippedSlogics;
    // Settings-file names with no safe place in the program folder: their options were
    // imported without a settings file.
    std::vector<std::string> RefusedFiles;
    bool Cancelled = false;  // a merge was ended by the user
};

// The uncompressed stream.
bool ReadPackStream(TBlockSource& source, TPackContent& pack);

bool ExportPack(const TCtgrOptns& options, const std::string& fileName, const TOptionCheck& checks,
                const TOptionBoxLink& box, bool allSensors);
bool ImportPack(TCtgrOptns& options, const TOptionBoxLink& box, const std::string& fileName,
                bool replaceAll, bool checkAll, TImportReport* report = nullptr);

}  // namespace vx
