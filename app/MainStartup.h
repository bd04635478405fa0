// Pure pieces of the main window's start and everyday work: the command line, the start-up
// error rule, the status-bar hint, the screenshot's file name, the active window of a
// docking panel and the settings dialog's first page.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

struct TCommandLine {
    bool DebugMode = false;
    std::vector<std::string> Files;  // in the order given
};

// args without the program's own name. "-DEBUG" counts only as a whole argument, in any
// letter case; every other argument is a data file.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The device search failed: report it only when the option asks for it and no signal
// (from a file given on the command line) is shown.
bool ShouldReportInitError(bool found, bool messageNoInit, int curSignalMode);
inline constexpr const char* kInitCaption = "Инициализация";
std::string InitErrorText(std::string_view linkError);

// The part of an application hint after its first NUL (the whole hint without one), with
// every CR LF turned into ". ".
std::string StatusHintText(std::string_view hint);

// folder + "Screen/" + title + " yy.mm.dd hh-nn-ss.png".
std::string ScreenShotFileName(const std::string& programFolder, const std::string& appTitle,
                               const std::tm& time);

// The docking panels in the order of the docking manager.
enum TDockPanel : int {
    dpOsc,
    dpGen,
    dpSec,
    dpCyf,
    dpCmp,
    dpCpx,
    dpSpa,
    dpPwr,
};
inline constexpr int kDockPanelCount = 8;
// Captions in panel order.
extern const char* const kDockPanelCaptions[kDockPanelCount];
// Object names in panel order ("dcOsc" ...), also the keys of the layout file.
extern const char* const kDockPanelNames[kDockPanelCount];

// The window that counts as active for a panel (-1: none active): the oscilloscope for its
// own panel, the empty generator panel and no panel; else the panel's window.
TDockPanel ActiveWindowOf(int activePanel);
// The page the settings dialog opens on.
int OptionsPageFor(int activePanel);

}  // namespace vx
