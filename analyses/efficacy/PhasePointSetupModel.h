// The settings of one phase point (and of the phase windows' defaults for new points) as a
// plain record, how the point set-up dialog's controls show them and how what the user chose
// is written back; the defaults' keys in section "Phase".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/PointDialogParts.h"
#include "toolkit/Color.h"

namespace vx {

class IniFile;

inline constexpr const char* kPhaseSection = "Phase";

// What the dialog edits of a point; the defaults are the same without the remark.
struct TPhasePointFields {
    bool ShowT = true, ShowA = true, ShowZ = true, ShowR = true, ShowRemark = true;
    std::uint8_t TextCorner = 1;  // 0 top left, 1 top right, 2 bottom right, 3 bottom left
    std::string Remark;           // at most 64 characters
    TColor Color = 0xFFFFFF;
    bool ColorFromPicture = false;  // the background is the picture's pixel under the point
    bool DrawBg = true;
    friend bool operator==(const TPhasePointFields&, const TPhasePointFields&) = default;
};

// The dialog's controls (its checks T, A, Z, Rpm, remark).
TPointForm PhaseFormFromFields(const TPhasePointFields& point, const TPhasePointFields& defaults);
// The controls into a record; the remark (cut to 64 characters) only when withRemark.
void ApplyPhaseForm(const TPointForm& form, TPhasePointFields& target, bool withRemark);

// The defaults for new points, read and written with window 0's settings.
TPhasePointFields ReadPhasePointDefaults(const IniFile& ini);
void WritePhasePointDefaults(IniFile& ini, const TPhasePointFields& d);

}  // namespace vx
