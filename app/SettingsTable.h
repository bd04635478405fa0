// Every plain setting the settings dialog edits (groups 0x01 to 0x10): its control, caption,
// section, target, default and range. The load, store and default operations and the
// dialog's pages are all driven by this one table; the firing order, the cylinder strip and
// the per-axis and per-box settings are handled apart.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "app/OptionsTypes.h"

namespace vx {

enum class TSettingKind : std::uint8_t { Check, Radio, Spin, Color };

struct TSettingData {
    TOptionsTargets* Targets = nullptr;
    TViewOptions* View = nullptr;
};

struct TSettingRow {
    std::uint8_t Group;
    const char* Control;
    const char* Caption;
    const char* Section;  // the box on the page that holds the control
    TSettingKind Kind;
    // Radio rows: the row's control is on for a target of 1, Pair for 0.
    const char* Pair;
    double Default;
    double Min, Max;
    bool Integer;
    // The default is the one the ruler saved (group 0x04 except the car values).
    bool RulerDefault;
    const char* Unit;
    // NaN when the target is missing.
    double (*Get)(const TSettingData&);
    void (*Set)(TSettingData&, double);
};

std::span<const TSettingRow> SettingRows();
const TSettingRow* FindSettingRow(std::string_view control);

// The spin edit's value as its target takes it: clamped to the range, rounded (halves to
// even) for an integer target.
double ClampSetting(const TSettingRow& row, double value);

}  // namespace vx
