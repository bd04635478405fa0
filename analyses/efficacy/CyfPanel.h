// The efficacy window's control panel without widgets: the parameter block built from the
// controls' values (ReadCalcPrm), the Calc button's look by mode, and the window's key table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analyses/efficacy/engine/CyfTypes.h"
#include "toolkit/Color.h"
#include "toolkit/Keys.h"

namespace vx {

// A speed edit of the car-parameter bar: blank, or its value and its own range.
struct TCyfSpeedEdit {
    std::optional<double> Value;
    int Min = 0, Max = 10000;
};

// What ReadCalcPrm reads of the panel, the car-parameter bar and the oscilloscope.
struct TCyfPanelControls {
    int Fuel = 0;  // cbEngine's item index
    double SparkAngle = 0;
    std::string OrderText;
    double CylinderTrigger = 1;
    TCyfSpeedEdit CrankRpm, IdleRpm, WorkRpm;
    std::string Pattern;  // the crank-sensor box's text
    int CpsItem = 0;      // item indexes of cbChCps, cbChTrigger, cbChPhase1..6
    int TriggerItem = 0;
    std::array<int, kCyfPhaseWindows> PhaseItems{};
    std::array<bool, 8> ChannelOn{};
};

struct TCyfPanelRead {
    bool OrderValid = true;   // else the order box's frame is red
    int TriggerMax = 12;      // the trigger cylinder edit's maximum (n)
    int TriggerCylinder = 1;  // the edit's value after the limit
};

// Rebuilds the panel's block; an invalid order keeps the previous order and count. While no
// result is present the views' copy follows.
TCyfPanelRead ReadCalcPrm(const TCyfPanelControls& c, TCyfPanelPrm& panel, TCyfPanelPrm& run,
                          bool hasResult);

// The Calc button by mode.
struct TCyfCalcLook {
    const char* Caption;
    const char* Hint;
    TColor FontColor;
    bool Toggle;  // online: a button of a toggle group
};
TCyfCalcLook CyfCalcLook(bool offlineReady, bool down);

// ---- Keys ----

enum class TCyfKey : std::uint8_t {
    None,
    Button,         // a toolbar button (Button names it)
    RpmToTop,       // Ctrl+F
    SaToTop,        // Ctrl+I
    MenuRpm,        // F: the rpm graph on or off
    MenuSa,         // I
    CylinderToTop,  // Ctrl+1..8: Entry is the entry, -1 none
    ChannelGraph,   // Alt+1..8: Entry is the channel 0..7
    AxisAlign,      // Shift+Ctrl+1..3: Entry 0..2
    PhColumn,       // 1, 2: Entry 0, 1
    ClearResult,    // F2
    MarkerPosBox,   // Ctrl+F8
    ControlView,    // Shift+F8
    ControlPanel,   // F8
    Calc,           // F9
    Stop,           // F11
    Splitter,       // F12
};

struct TCyfKeyAction {
    TCyfKey Kind = TCyfKey::None;
    const char* Button = nullptr;  // the button's name
    int Entry = -1;
};

// What a key does; inEdit: the focus is in a combo box or an edit, where the typing keys
// 32..122 (space, cursor keys, digits, letters, the numeric pad) are left to the control;
// the function keys act there too.
TCyfKeyAction CyfKeyAction(int key, TShiftState shift, bool inEdit, const TCyfPanelPrm& run);

}  // namespace vx
