// What the secondary-ignition window keeps in section "Sec" of the program's ini or a
// workspace, and the settings block (tag 144) it puts into a data file. A plain model with
// the designed state: the window copies it into its controls and back, and the unit writes
// it as it stands while no window exists. The main chart's and the statistics side's keys
// travel as their view states (named fields plus the raw text of every other key).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analyses/secondary/SecViewState.h"

namespace vx {

class IniFile;

inline constexpr const char* kSecSection = "Sec";
inline constexpr const char* kSecWindowKey = "2";  // in section "Window"
inline constexpr const char* kSecWindowCaption = "Вторичное напряжение";
inline constexpr std::size_t kSecBlockSize = 177;
inline constexpr std::size_t kSecBlockHandOver = 113;  // bytes 0..111 and the mode byte
inline constexpr std::size_t kSecOrderMax = 26;        // characters of the firing order
inline constexpr int kSecSparkAngleMax = 90;
// The marker read-out box's keys begin with this name and a point.
inline constexpr const char* kSecMarkerBoxPrefix = "MarkerPosBox";

// The control panel's controls: item indexes and values as the controls hold them.
struct TSecPanelControls {
    int IgnitionType = 0;  // "Классическое", "DIS", "Индивидуальное"
    double SparkAngle = 0;
    std::string CylinderOrder = "1-3-4-2";
    int ChNegative = 7, ChPositive = 7;
    int ChTrigger = 0;  // the only item
    int CylinderTrigger = 1;
    // By firing-order position: "+" (true) or "-".
    std::array<bool, 12> SparkPolar{false, false, true,  true, false, true,
                                    false, true,  false, true, false, true};
    int ModeMet = 0;             // 0 classic, 1 single cylinder, 2 sequential
    bool ControlClosed = false;  // "Control": the control side panel closed
    bool operator==(const TSecPanelControls&) const = default;
};

// The main chart's and the statistics side's state as designed (their named toggles, the
// keys whose designed values this window knows).
TSecChartState SecDesignedChartState();
TSecStatState SecDesignedStatState();

struct TSecWindowSettings {
    std::string SaveResult;  // empty: "Report" under the program folder
    TSecChartState Chart = SecDesignedChartState();
    TSecStatState Stat = SecDesignedStatState();
    // The marker read-out box's keys as the oscilloscope writes a box tool's keys (name,
    // text), in their order; none: the box as designed.
    std::vector<std::pair<std::string, std::string>> MarkerBox;
    bool SplitClosed = false;  // "spMain.Closed": the statistics side closed
    int SplitPercent = 68;     // "spMain.Percent"
    TSecPanelControls Panel;
};

// The other workspace keys of the chart and of the statistics side, in the order they are
// read and written.
const std::vector<std::string>& SecChartKeyNames();
const std::vector<std::string>& SecStatKeyNames();

// A missing key keeps what s holds; a value outside its control's range falls back to the
// designed value.
void ReadSecSettings(const IniFile& ini, TSecWindowSettings& s);
// Writes the section in the order of the read, with "btResultPanel" after "btRPM" and
// "cbChTrigger" after "cbChPositive"; options are written between "SaveResult" and
// "ViewMode" by the caller's hook.
void WriteSecSettings(IniFile& ini, const TSecWindowSettings& s,
                      const std::function<void(IniFile&)>& writeOptions = {});

// The block of a data file: 177 bytes, little-endian.
std::vector<std::uint8_t> EncodeSecBlock(const TSecWindowSettings& s);
// Applies the handed-over bytes (at least 113; byte 112 is the mode). Each field is checked
// before it is used and a bad one keeps what s holds; the result-panel byte (36) and the
// synchronisation channel (110) are never applied. False (nothing applied) when fewer bytes
// came.
bool ApplySecBlock(std::span<const std::uint8_t> bytes, TSecWindowSettings& s);

}  // namespace vx
