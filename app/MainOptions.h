// The main window's options (sections Main, Misc, the key tbCh of Osc) as a plain model:
// read and written in one fixed key order with their clamps. What other parts of the
// program do with a value (the chart bars' hold times, the axis handles' size, the
// title, the dialogs, the recent files, the car-parameter bar) goes through hooks that
// their owners fill; an empty hook is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace vx {

// Parts of a data file the reader applies; element i is bit i.
enum TReadDataFileMode : std::uint8_t {
    rmReadPrm,
    rmAxisAddPrm,
    rmAxisSecPrm,
    rmOscRuler,
    rmChOptions,
};
using TReadDataFileSet = std::uint8_t;
inline constexpr std::array<std::string_view, 5> kReadDataFileModeNames = {
    "rmReadPrm", "rmAxisAddPrm", "rmAxisSecPrm", "rmOscRuler", "rmChOptions"};
inline constexpr TReadDataFileSet kDefaultReadDataFileSet =
    1u << rmReadPrm | 1u << rmAxisAddPrm | 1u << rmOscRuler | 1u << rmChOptions;

// The dock style's tag when the file has no DockStyle key.
inline constexpr int kDefaultDockStyleTag = 0x10000;

struct TMainOptions {
    // Main
    bool ShowHint = true;
    bool MessageNoInit = true;
    TReadDataFileSet ReadDataFileMode = kDefaultReadDataFileSet;
    // Misc
    bool AxisBoxAutoPrefix = true;
    bool AxisMarkerSizeBig = false;
    bool MinorTickStandard = false;
    bool ScreenShotDir = false;
    bool CtrlBtBgDark = false;
    bool CtrlBtBgDark2 = false;
    bool AskSaveRem = false;
    bool AskSaveNew = false;
    bool ShowFocus = false;
    bool RenameIdOpt = false;
    bool ShowTitleVer = false;
    bool ShowTitleDate = false;
    bool MarkerPosBox = true;
    bool ChartFreeZoomX = true;
    int ChartHoldTimeM1 = 300;   // ms, 200..600
    int ChartHoldTimeM2 = 800;   // ms, M1 + 300..1500
    int ChartHoldTimeSel = 700;  // ms, 300..1500
    // Main
    int DockStyleTag = kDefaultDockStyleTag;
    // Initial folders of the dialogs (paths of this system, trailing '/'); the defaults
    // under the program folder are set by the first load.
    std::string SaveOptionsDir;
    std::string LoadViewOptDir;
    std::string LoadWorkSpaceDir;
    std::string LoadAxisPosDir;
    // Osc: tbCh, the check of View -> channel panel (read only here).
    bool ChannelPanel = false;
    bool WindowLock = false;
};

// Clamps of the chart hold times; M2's range starts at the clamped M1 + 300.
void ClampHoldTimes(TMainOptions& options);

struct TMainOptionHooks {
    // The axis tools take both options and size their handles.
    std::function<void(bool autoPrefix, bool markerSizeBig)> UpdateAxisMarkerSize;
    std::function<void(bool standard)> SetMinorTickStandard;
    // The title with its suffixes becomes the application title and the main caption.
    std::function<void(const std::string& title)> SetTitle;
    // The chart scroll bars' mouse handling.
    std::function<void(bool freeZoomX, int holdM1, int holdM2, int holdSel)> SetChartMouse;
    std::function<void(int tag)> SetDockStyleTag;
    // The four folders become the initial folders of their dialogs.
    std::function<void(const TMainOptions& options)> SetDialogFolders;
    // Recent files in section Main (FileListCount, FileList0..8).
    std::function<void(const IniFile& ini)> LoadRecentFiles;
    std::function<void(IniFile& ini)> SaveRecentFiles;
    std::function<void(bool checked)> SetChannelPanel;
    // View -> lock windows; the docking is enabled exactly while it is off.
    std::function<void(bool locked)> SetWindowLock;
    // The car-parameter bar, section CarPrm.
    std::function<void(const IniFile& ini)> LoadCarBar;
    std::function<void(IniFile& ini)> SaveCarBar;
    // The main window's bounds (SaveFormBounds).
    std::function<void(IniFile& ini)> SaveFormBounds;
};

// Reads the options in their order, calling each hook right after the keys it takes.
// programFolder: where the default folders lie; appTitle: the title without suffixes.
void ReadMainOptions(const IniFile& ini, TMainOptions& options, const TMainOptionHooks& hooks,
                     const std::string& programFolder, const std::string& appTitle);
// Writes every option but tbCh in the same order, the main window's bounds after the hold
// times, then the recent files, WindowLock and the car-parameter bar.
void WriteMainOptions(IniFile& ini, const TMainOptions& options, const TMainOptionHooks& hooks);

}  // namespace vx
