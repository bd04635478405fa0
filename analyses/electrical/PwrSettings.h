// What the electrical window keeps: its inputs, the result panel, the chart panels' layout
// and the extra settings, read from and written to section "Pwr" of the program's ini or a
// workspace, and the inputs carried in a data file's settings block (tag 224). A plain
// model: the window copies it into its controls and back.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx {

class IniFile;

inline constexpr const char* kPwrSection = "Pwr";
inline constexpr int kPwrPanels = 4;  // cranking, starting ability, charging, glow plugs
inline constexpr std::size_t kPwrBlockSize = 89;
inline constexpr std::size_t kPwrBlockHandOver = 25;

// The analysis inputs of the control bar: list item indices or values.
struct TPwrControls {
    int Engine = 0;  // "Бензин", "Дизель"
    int Cylinders = 4;
    int Vh = 1600;
    int Standard = 0;  // EN, DIN, SAE, CCA, IEC
    int CrankingAmps = 500;
    int Te = 20;
    // Items of the six channel lists: current and voltage list the channels from item 0,
    // the four terminal lists start with "Нет".
    int ChA = 0, ChV = 1, ChSm = 0, ChSp = 0, ChGm = 0, ChGp = 0;
    bool operator==(const TPwrControls&) const = default;
};

// Limits every input to its control's range.
void ClampPwrControls(TPwrControls& in);

// What the analysis takes from the controls: channel numbers (-1 for "Нет").
struct TPwrInputs;
void PwrInputsFromControls(const TPwrControls& in, TPwrInputs& out);

struct TPwrPanelRecord {
    double Height = 0.25;  // fraction of the series area
    bool Closed = false;
    bool Maximized = false;
    bool MaxClosed = false;  // closed by another panel's maximizing
    bool operator==(const TPwrPanelRecord&) const = default;
};

struct TPwrScrollOptions {
    bool CursorHollowCross = false;
    bool VisibleViewfinder = false;
    bool operator==(const TPwrScrollOptions&) const = default;
};

struct TPwrSettings {
    bool RestoreOpt = true;
    std::string SaveResult;  // empty: the program folder's "Report" folder
    bool ResultPanel = true;
    bool ResultAutoHeight = false;
    bool AxisLabel = false;
    std::array<TPwrPanelRecord, kPwrPanels> Panels{};
    int SerPanelMax = -1;
    // The panels with a scroll bar: 0, 2 and 3 (1, the map, has none).
    std::array<TPwrScrollOptions, kPwrPanels> Scroll{};
    int SplitPercent = 60;  // charts' share beside the grid
    bool SplitClosed = false;
    int PnResultHeight = 116;
    TPwrControls Inputs;
    bool ControlView = false;  // extra settings shown
    bool operator==(const TPwrSettings&) const = default;
};

inline constexpr bool PwrPanelHasScrollBar(int panel) {
    return panel != 1;
}

// A missing or unreadable key keeps what s holds; values outside their controls' ranges
// fall back to the control's default.
void ReadPwrSettings(const IniFile& ini, TPwrSettings& s);
void WritePwrSettings(IniFile& ini, const TPwrSettings& s);

// The block of a data file: 89 bytes, integers little-endian.
std::vector<std::uint8_t> EncodePwrBlock(const TPwrSettings& s);
// Applies the handed-over bytes (at least 25): the axis labels (byte 2), the inputs and the
// channel lists (3..23), each clamped to its control's range. False
// (nothing applied) when fewer bytes came.
bool ApplyPwrBlock(std::span<const std::uint8_t> bytes, TPwrSettings& s);

}  // namespace vx
