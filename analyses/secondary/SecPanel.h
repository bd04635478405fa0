// The control panel's rules as a pure function: the controls' state in, the settings record
// and every derived state of the panel out (forced mode and type, enables, the order's frame,
// the polarity labels under the order's digits, the cylinder spin's range). The window
// writes the result back into its controls; tests run it without a screen.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "analyses/secondary/SecSettings.h"
#include "analyses/secondary/engine/SecCalcPrm.h"

namespace vx {

// Which control changed (the DIS choice presses the classic mode only from the type list).
enum class TSecPanelChange { Other, IgnitionType };

struct TSecPanelInput {
    TSecPanelControls Controls;
    TSecPanelChange Change = TSecPanelChange::Other;
    // The panel's previous record: the selected slot is kept when the chosen cylinder is not
    // in the order.
    TSecSettings Previous;
    // A result is shown, computed with these settings.
    bool HasResults = false;
    TSecSettings Result;
    // Width in pixels of a text in the order list's font; the polarity labels start at
    // LabelsLeft (where the list's text begins).
    std::function<int(std::string_view)> TextWidth;
    int LabelsLeft = 0;
};

struct TSecPanelState {
    TSecPanelControls Controls;  // after the forced changes and clamps
    TSecSettings Settings;       // the panel's record
    bool OrderValid = false;     // false: the order list's frame is red
    std::array<bool, 12> LabelVisible{};
    std::array<int, 12> LabelLeft{}, LabelWidth{};
    bool PositiveEnabled = false;  // DIS only
    bool TriggerEnabled = false;   // classic mode only
    int TriggerMax = 1;            // the cylinder spin's maximum
    bool WasteEnabled = false;
    bool ContiEnabled = false;
    // No result shown: the views and the analysis take the panel's record.
    bool CopyToView = false;
};

TSecPanelState ApplyControlPanel(const TSecPanelInput& in);

// The synchronisation caption and hint by mode.
const char* SecTriggerCaption(int mode);
std::string SecTriggerHint(int mode);

}  // namespace vx

namespace vx {
// The pressed colour of the live Calc button: the oscilloscope's Run button's.
inline constexpr std::uint32_t kSecRunDownColour = 0xCEE7C2;
// The mode buttons' pressed colour with the main window's dark option.
inline constexpr std::uint32_t kSecModeDownColour = 0xCEE7C2;
}  // namespace vx
