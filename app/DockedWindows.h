// The rules of the docked windows, apart from the widgets: the Analyze checks and the
// caption flag, which panels may close, and the caption menu of a panel.
#pragma once

#include <array>

#include "app/MainStartup.h"

namespace vx {

class TDockStyle;
class TMenuItem;

// The six analysis panels in Analyze-menu order.
inline constexpr std::array<int, 6> kAnalysisPanelOrder = {dpSec, dpCyf, dpCmp,
                                                           dpCpx, dpSpa, dpPwr};

// Commands of a panel's caption menu; an item's Name is the command in hex ("F001").
enum TDockCommand : int {
    dcmArrange = 0xF000,
    dcmClose = 0xF001,
    dcmFloat = 0xF002,
    dcmAutoHide = 0xF003,
    dcmMaximize = 0xF005,
    dcmRestore = 0xF006,
    dcmHide = 0xF007,
    dcmDockable = 0xF011,
    dcmTabs = 0xF100,
    dcmTabFirst = 0xF101,
    dcmTabLast = 0xF102,
    dcmTabClose = 0xF121,
    dcmTabPosition = 0xF127,
    dcmTabOrder = 0xF131,
};
// -1 for an item that is no command.
int DockCommandOf(const TMenuItem& item);

// The Analyze checks after a show, hide or click. sender: index into the six (-1: none),
// whose check is senderCheck; the others follow panelVisible. Updates checks and the
// style's tag; true when the caption flag changed (the oscilloscope panel realigns).
bool UpdateAnalyzeChecks(std::array<bool, 6>& checks, const std::array<bool, 6>& panelVisible,
                         int sender, bool senderCheck, TDockStyle* style);

// A close request: the oscilloscope's panel only while a layout loads or the site goes.
bool PanelCloseAllowed(int panel, bool layoutLoading, bool siteDestroying);

// The caption menu before it opens: the commands nobody uses hidden (and close for the
// oscilloscope), owner drawn, the arrangement or tab sub-menu captioned.
void PrepareCaptionMenu(TMenuItem& root, int panel, bool tabContainer);

// The captions and hints of close, float, restore and maximise (and tab close). On a
// floating panel the float command docks it back and says so.
void ApplyDockCommandTexts(TMenuItem& root, bool floating = false);

}  // namespace vx
