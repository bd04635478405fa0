// The car-parameter bar without its widgets: the panels' layout in the strip, the lists of
// firing orders and tooth patterns (built in, or from a text file), the keys the two
// combos accept, the validity marks, and the values with their keys in section CarPrm.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace vx {

inline constexpr int kCarPanelCount = 7;
// Panel names in index order, also their keys in section CarPrm.
extern const char* const kCarPanelNames[kCarPanelCount];
inline constexpr std::array<int, kCarPanelCount> kCarPanelWidths = {109, 181, 55, 67, 67, 67, 103};
inline constexpr int kCarBarButtonWidth = 23;  // btCarPrm
inline constexpr int kCarBarScrollWidth = 12;  // each scroll button

struct TCarBarLayoutInput {
    int Width = 0;  // W, of pnMenuTool
    int ButtonWidth = kCarBarButtonWidth;
    int ScrollWidth = kCarBarScrollWidth;
    std::array<int, kCarPanelCount> PanelWidths = kCarPanelWidths;
    std::array<bool, kCarPanelCount> Visible = {true, true, true, true, true, true, true};
    int FirstCarPanel = 0;
};

struct TCarBarLayout {
    bool Overflow = false;  // also: the scroll buttons are visible
    int CarPrmLeft = 0, CarPrmWidth = 0;
    int ToolLeft = 0, ToolWidth = 0;
    int LeftButtonLeft = 0, RightButtonLeft = 0;
    int FirstCarPanel = 0;
    int Offset = 0;
    // Left edge of each visible panel inside pnCarPrmTool (invisible ones keep 0).
    std::array<int, kCarPanelCount> PanelLeft{};
};

// LayoutCarBar: the strip scrolls only as far as needed to show the rest.
TCarBarLayout LayoutCarBar(const TCarBarLayoutInput& in);

// ---- Lists ----

extern const std::vector<std::string> kBuiltInFiringOrders;  // default index 3
extern const std::vector<std::string> kBuiltInCpsPatterns;   // default index 0
inline constexpr int kDefaultFiringOrderIndex = 3;
inline constexpr int kDefaultCpsIndex = 0;

struct TComboList {
    std::vector<std::string> Items;
    int Index = -1;
};

// FillComboFromFile: the lines of the file (cp1251, CRLF or LF) with the first selected
// when there is at least one; else the built-in list with its default. False (and the
// built-in list) when the file exists but cannot be read; error receives why.
bool FillComboFromFile(const std::string& path, const std::vector<std::string>& builtIn,
                       int defaultIndex, TComboList& out, std::string* error = nullptr);

// Lines of a text (CRLF or LF); a last line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// ---- Keys and validity ----

// Backspace (8), '-' and digits; the tooth pattern also '+'.
bool CylinderOrderKeyAllowed(char32_t key);
bool CpsKeyAllowed(char32_t key);

struct TFiringCheck {
    bool Valid = false;
    int Cylinders = 0;  // when valid
};
TFiringCheck CheckFiringOrder(std::string_view text);
// The empty pattern counts as valid.
bool CpsTextValid(std::string_view text);

// ---- Values ----

struct TCarBarValues {
    std::array<bool, kCarPanelCount> PanelVisible = {true, true, true, true, true, true, true};
    bool EngineGas = true;
    bool EngineDiesel = false;
    int EngineVh = 1600;
    std::string CylinderOrder = "1-3-4-2";
    int CylinderTrigger = 1;
    int SparkAngle = 10;
    // A blank speed is kept as 0; the spin edit pulls it into its range when read back.
    int RpmStr = 300;
    int RpmIdle = 800;
    int RpmWork = 4000;
    std::string Cps = "60-2+20";
};

inline constexpr const char* kCarPrmSection = "CarPrm";
// Every key defaults to the value already held.
void ReadCarBar(const IniFile& ini, TCarBarValues& values);
void WriteCarBar(IniFile& ini, const TCarBarValues& values);

}  // namespace vx
