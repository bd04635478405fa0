// The settings dialog without its widgets: the working copy and the control states, and
// the load, store and default operations over the setting groups (bits 0x01 to 0x40),
// driven by the settings table (SettingsTable.h) and, for axes and boxes, by the axis
// model (AxisOptionsModel.h). Also the firing-order combo's check with the cylinder strip's
// columns and the valve-timing diagram's mapping.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/AxisOptionsModel.h"
#include "app/OptionsControls.h"
#include "app/OptionsTypes.h"

namespace vx {

class TOptionsGroups {
public:
    TOptionsGroups();

    TOptionsContext Context;
    TViewOptions View;
    TOptionsTargets* Targets = nullptr;
    TControlStates Controls;
    TAxisOptionsModel Axes;
    // Set while controls are loaded: the dialog's change handlers ignore events meanwhile.
    bool Loading = false;

    bool HasRuler() const { return Context.Ruler != nullptr; }
    // The working copy from the context; the axis list is filled and nothing selected.
    void Open(const TOptionsContext& context);
    // The working copy and the lists are dropped.
    void Close();

    void LoadGroups(std::uint8_t mask);
    // Groups 0x01..0x10 write every value of the group; 0x20 and 0x40 only the field of
    // control.
    void StoreGroups(std::uint8_t mask, const std::string& control = {});
    void DefaultGroups(std::uint8_t mask);

    // ---- Firing order and cylinder strip ----
    // The width of a text in the combo's font; set by the dialog.
    std::function<int(const std::string& text)> TextWidth;
    std::string OrderText;
    TColor OrderFrameColor = clBtnShadow;
    int CylinderCount = 0;
    std::array<int, kRulerCylinders> ColumnRight{};
    std::array<bool, kRulerCylinders> StripVisible{};
    // Parses the text: valid turns the frame clBtnShadow and lays out the columns, invalid
    // turns it red and changes nothing else. True when valid.
    bool ChangeCylinderOrder(const std::string& text);
    // The first column with left edge <= x <= right edge; -1 when none.
    int StripColumnAt(int x) const;
    // Toggles that column's flag; false when x is outside every column.
    bool ToggleStripAt(int x);

private:
    void LoadColors();
};

// Where angle a lies on the valve-timing diagram of width w and left edge l.
int DiagramX(double angle, int w, int l);
// The two bars of the diagram: exhaust 180 - OC .. 360 + CO, intake 360 - OO .. 540 + CC.
struct TValveBars {
    double ExhaustFrom, ExhaustTo, IntakeFrom, IntakeTo;
};
TValveBars ValveBars(double oc, double oo, double co, double cc);

}  // namespace vx
