// The rules of the ruler point setup dialog without its widgets: the settings of one
// reference point (or of the ruler's defaults for new points) as a plain record, how the
// dialog's controls show them and how what the user chose is written back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/Color.h"

namespace vx {

// The remark keeps at most this many characters.
inline constexpr int kRulerPointRemarkMax = 64;
inline constexpr int kRulerPointAxes = 8;

// What the dialog edits of a point; the ruler's defaults are the same without the remark.
struct TRulerPointFields {
    bool ShowRulerValue = true;  // absolute angle
    bool ShowRelAngle = false;   // relative angle
    bool ShowRemark = false;
    bool ShowAxisValue = false;
    std::uint8_t TextCorner = 1;  // 0 above left, 1 above right, 2 below right, 3 below left
    std::string Remark;
    int AxisChannel = -1;  // -1 none, 0..7 the analogue channel whose axis tool is bound
    TColor Color = clWhite;
    bool ColorAsAxis = false;
    bool Filled = true;
    friend bool operator==(const TRulerPointFields&, const TRulerPointFields&) = default;
};

// The dialog's controls.
struct TRulerPointForm {
    bool ShowAbsValue = true;
    bool ShowRelValue = false;
    bool ShowRemark = false;
    bool ShowAxisValue = false;
    int Corner = 1;  // list row 0..3
    std::string Remark;
    int AxisItem = 0;              // list row: 0 none, 1..8 the channels
    TColor Color = clNone;         // clNone: the axis colour
    TColor DefaultColor = clNone;  // the colour edit's default entry
    bool BgDraw = true;
    friend bool operator==(const TRulerPointForm&, const TRulerPointForm&) = default;
};

// The controls for the shown record (the point, or the defaults); the default entry follows
// the ruler's defaults.
TRulerPointForm FormFromFields(const TRulerPointFields& shown, const TRulerPointFields& defaults);
// The controls written into a record; the remark only when withRemark. No colour keeps the
// stored colour and switches the axis colour on.
void ApplyForm(const TRulerPointForm& form, TRulerPointFields& target, bool withRemark);
// Everything but the remark.
void CopyAllButRemark(const TRulerPointFields& from, TRulerPointFields& to);
// The first kRulerPointRemarkMax characters (whole UTF-8 characters).
std::string CutRemark(std::string_view text);

// One row of the axis list.
struct TRulerAxisItem {
    std::string Caption;
    TColor Color = clGray;
    bool On = false;  // the channel is switched on
};
// The colour a row of the axis list is drawn in: the channel's colour while it is on,
// otherwise (and for row 0) grey.
TColor AxisItemColor(int item, const std::array<TRulerAxisItem, kRulerPointAxes>& axes);

}  // namespace vx
