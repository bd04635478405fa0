/*
 * Loads and saves the main options in an ini file and passes loaded values on through hooks.
 * Tables pair a key with a member of TMainOptions, so reading and writing loop over the same keys.
 * On loading, a group of values is read, corrected where needed and then given to its hook, so the
 * hook sees final values. Hooks that are not set are skipped. Most reads offer the current value
 * as the default, so the options should hold sensible values before loading.
 */
#include "app/MainOptions.h"

#include "app/IniRoutines.h"
#include "app/OptionTable.h"
#include "platform/Files.h"
#include "platform/WinPath.h"

namespace vx {
namespace {

constexpr std::string_view kMain = "Main";
constexpr std::string_view kMisc = "Misc";

// Misc, from AxisBoxAutoPrefix to MarkerPosBox, in file order; the hooks come between.
struct TMiscRun {
    std::string_view key;
    // A pointer to member, not to a value, so one constant table serves whichever options object
    // is passed in.
    bool TMainOptions::*field;
};
// Kept apart from the next run because the axis marker hook needs both of these flags and is
// called before the rest are read.
constexpr TMiscRun kAxisKeys[] = {
    {"AxisBoxAutoPrefix", &TMainOptions::AxisBoxAutoPrefix},
    {"AxisMarkerSizeBig", &TMainOptions::AxisMarkerSizeBig},
};
constexpr TMiscRun kMiscFlags[] = {
    {"MinorTickStandard", &TMainOptions::MinorTickStandard},
    {"ScreenShotDir", &TMainOptions::ScreenShotDir},
    {"CtrlBtBgDark", &TMainOptions::CtrlBtBgDark},
    {"CtrlBtBgDark2", &TMainOptions::CtrlBtBgDark2},
    {"AskSaveRem", &TMainOptions::AskSaveRem},
    {"AskSaveNew", &TMainOptions::AskSaveNew},
    {"ShowFocus", &TMainOptions::ShowFocus},
    {"RenameIdOpt", &TMainOptions::RenameIdOpt},
    {"ShowTitleVer", &TMainOptions::ShowTitleVer},
    {"ShowTitleDate", &TMainOptions::ShowTitleDate},
};
constexpr TMiscRun kChartFlags[] = {
    {"MarkerPosBox", &TMainOptions::MarkerPosBox},
    {"ChartFreeZoomX", &TMainOptions::ChartFreeZoomX},
};

struct TFolderKey {
    std::string_view key;
    std::string TMainOptions::*field;
    std::string_view stored;  // the default under the program folder
};
constexpr TFolderKey kFolders[] = {
    // Workspaces are saved where they are loaded from.
    {"SaveOptionsDir", &TMainOptions::SaveOptionsDir, "Options\\WorkSpace\\"},
    {"LoadViewOptDir", &TMainOptions::LoadViewOptDir, "Options\\"},
    {"LoadWorkSpaceDir", &TMainOptions::LoadWorkSpaceDir, "Options\\WorkSpace\\"},
    {"LoadAxisPosDir", &TMainOptions::LoadAxisPosDir, "Options\\AxisPos\\"},
};

// The array is taken by reference, so its length N is deduced and a new table row needs no other
// change.
template <std::size_t N>
void ReadFlags(const IniFile& ini, TMainOptions& o, const TMiscRun (&run)[N]) {
    for (const TMiscRun& r : run) o.*r.field = ini.ReadBool(kMisc, r.key, o.*r.field);
}
template <std::size_t N>
void WriteFlags(IniFile& ini, const TMainOptions& o, const TMiscRun (&run)[N]) {
    for (const TMiscRun& r : run) ini.WriteBool(kMisc, r.key, o.*r.field);
}

// Falls back on the program folder when the stored path cannot be turned into a local one. A
// missing final slash is added, but an empty path stays empty, because a lone slash would mean the
// root folder.
std::string DefaultFolder(const std::string& programFolder, std::string_view stored) {
    std::string path = ToLocalPath(stored, programFolder).value_or(IncludePath(programFolder));
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

// M1 has to be limited first, since its result sets the lower limit of M2. With M1 = 700 and M2 =
// 700, M1 becomes 600 and M2 becomes 900. M1 is at most 600, so that lower limit never passes
// 1500.
void ClampHoldTimes(TMainOptions& o) {
    o.ChartHoldTimeM1 = EnsureRange(o.ChartHoldTimeM1, 200, 600);
    o.ChartHoldTimeM2 = EnsureRange(o.ChartHoldTimeM2, o.ChartHoldTimeM1 + 300, 1500);
    o.ChartHoldTimeSel = EnsureRange(o.ChartHoldTimeSel, 300, 1500);
}

void ReadMainOptions(const IniFile& ini, TMainOptions& o, const TMainOptionHooks& hooks,
                     const std::string& programFolder, const std::string& appTitle) {
    o.ShowHint = ini.ReadBool(kMain, "ShowHint", o.ShowHint);
    o.MessageNoInit = ini.ReadBool(kMain, "MessageNoInit", o.MessageNoInit);
    // The set is read through a 64-bit variable that starts with the current mode, then narrowed
    // to the option's own type.
    std::uint64_t set = o.ReadDataFileMode;
    ReadSetFromIni(ini, kMain, "ReadDataFileMode", kReadDataFileModeNames, set);
    o.ReadDataFileMode = static_cast<TReadDataFileSet>(set);

    ReadFlags(ini, o, kAxisKeys);
    if (hooks.UpdateAxisMarkerSize)
        hooks.UpdateAxisMarkerSize(o.AxisBoxAutoPrefix, o.AxisMarkerSizeBig);
    ReadFlags(ini, o, kMiscFlags);
    if (hooks.SetMinorTickStandard) hooks.SetMinorTickStandard(o.MinorTickStandard);
    // The suffixes go onto the plain title, so a second load does not repeat them.
    if (o.ShowTitleVer && hooks.SetTitle)
        hooks.SetTitle(TitleWithSuffixes(appTitle, true, o.ShowTitleDate));
    ReadFlags(ini, o, kChartFlags);
    o.ChartHoldTimeM1 = ini.ReadInteger(kMisc, "ChartHoldTimeM1", o.ChartHoldTimeM1);
    o.ChartHoldTimeM2 = ini.ReadInteger(kMisc, "ChartHoldTimeM2", o.ChartHoldTimeM2);
    o.ChartHoldTimeSel = ini.ReadInteger(kMisc, "ChartHoldTimeSel", o.ChartHoldTimeSel);
    // Comes before the hook, so values edited by hand in the file reach the chart already within
    // their limits.
    ClampHoldTimes(o);
    if (hooks.SetChartMouse)
        hooks.SetChartMouse(o.ChartFreeZoomX, o.ChartHoldTimeM1, o.ChartHoldTimeM2,
                            o.ChartHoldTimeSel);

    // Unlike the flags above, a missing key resets this option to the fixed default instead of
    // keeping the current value.
    o.DockStyleTag = ini.ValueExists(kMain, "DockStyle")
                         ? ini.ReadInteger(kMain, "DockStyle", kDefaultDockStyleTag)
                         : kDefaultDockStyleTag;
    if (hooks.SetDockStyleTag) hooks.SetDockStyleTag(o.DockStyleTag);

    // Folders also ignore their current value: the default offered is built from the program
    // folder. The dialog hook below takes the whole options object, so it must wait for this loop.
    for (const TFolderKey& f : kFolders)
        o.*f.field = ReadDirFromIni(ini, kMain, f.key, DefaultFolder(programFolder, f.stored),
                                    programFolder);
    if (hooks.SetDialogFolders) hooks.SetDialogFolders(o);
    if (hooks.LoadRecentFiles) hooks.LoadRecentFiles(ini);

    // This flag sits in a section of its own, not in Main or Misc.
    o.ChannelPanel = ini.ReadBool("Osc", "tbCh", o.ChannelPanel);
    if (hooks.SetChannelPanel) hooks.SetChannelPanel(o.ChannelPanel);
    o.WindowLock = ini.ReadBool(kMain, "WindowLock", o.WindowLock);
    if (hooks.SetWindowLock) hooks.SetWindowLock(o.WindowLock);
    if (hooks.LoadCarBar) hooks.LoadCarBar(ini);
}

// Writes the values as they stand, without limiting the hold times; that happens on the next load.
// The hooks here add their own entries to the same ini file.
void WriteMainOptions(IniFile& ini, const TMainOptions& o, const TMainOptionHooks& hooks) {
    ini.WriteBool(kMain, "ShowHint", o.ShowHint);
    ini.WriteBool(kMain, "MessageNoInit", o.MessageNoInit);
    WriteSetToIni(ini, kMain, "ReadDataFileMode", kReadDataFileModeNames, o.ReadDataFileMode);
    WriteFlags(ini, o, kAxisKeys);
    WriteFlags(ini, o, kMiscFlags);
    WriteFlags(ini, o, kChartFlags);
    ini.WriteInteger(kMisc, "ChartHoldTimeM1", o.ChartHoldTimeM1);
    ini.WriteInteger(kMisc, "ChartHoldTimeM2", o.ChartHoldTimeM2);
    ini.WriteInteger(kMisc, "ChartHoldTimeSel", o.ChartHoldTimeSel);
    if (hooks.SaveFormBounds) hooks.SaveFormBounds(ini);
    ini.WriteInteger(kMain, "DockStyle", o.DockStyleTag);
    // Uses the same folder table as loading, so a new row is both read and written.
    for (const TFolderKey& f : kFolders) ini.WriteString(kMain, f.key, o.*f.field);
    if (hooks.SaveRecentFiles) hooks.SaveRecentFiles(ini);
    ini.WriteBool(kMain, "WindowLock", o.WindowLock);
    if (hooks.SaveCarBar) hooks.SaveCarBar(ini);
}

}  // namespace vx
