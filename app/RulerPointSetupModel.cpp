/*
 * Converts point settings between the stored record and the dialog's form, with no widget
 * involved. FormFromFields brings a record into the ranges the controls can show, and ApplyForm
 * brings the form back into a record, checking the ranges again. The axis row is the channel plus
 * one, and clNone as a colour stands for ColorAsAxis in both directions.
 */
#include "app/RulerPointSetupModel.h"

#include <algorithm>

namespace vx {

TRulerPointForm FormFromFields(const TRulerPointFields& shown, const TRulerPointFields& defaults) {
    TRulerPointForm f;
    f.ShowAbsValue = shown.ShowRulerValue;
    f.ShowRelValue = shown.ShowRelAngle;
    f.ShowRemark = shown.ShowRemark;
    f.ShowAxisValue = shown.ShowAxisValue;
    f.Corner = std::min<int>(shown.TextCorner, 3);
    f.Remark = CutRemark(shown.Remark);
    // Channel 2 shows as row 3; -1 or 8 falls back to row 0.
    f.AxisItem =
        shown.AxisChannel >= 0 && shown.AxisChannel < kRulerPointAxes ? shown.AxisChannel + 1 : 0;
    f.Color = shown.ColorAsAxis ? clNone : shown.Color;
    f.DefaultColor = defaults.ColorAsAxis ? clNone : defaults.Color;
    f.BgDraw = shown.Filled;
    return f;
}

void ApplyForm(const TRulerPointForm& form, TRulerPointFields& target, bool withRemark) {
    target.ShowRulerValue = form.ShowAbsValue;
    target.ShowRelAngle = form.ShowRelValue;
    target.ShowRemark = form.ShowRemark;
    target.ShowAxisValue = form.ShowAxisValue;
    target.TextCorner = static_cast<std::uint8_t>(std::clamp(form.Corner, 0, 3));
    if (withRemark) target.Remark = CutRemark(form.Remark);
    target.AxisChannel =
        form.AxisItem >= 1 && form.AxisItem <= kRulerPointAxes ? form.AxisItem - 1 : -1;
    if (form.Color == clNone) {
        target.ColorAsAxis = true;
    } else {
        target.Color = form.Color;
        target.ColorAsAxis = false;
    }
    target.Filled = form.BgDraw;
}

// The target's remark is moved aside because the assignment overwrites the whole record.
void CopyAllButRemark(const TRulerPointFields& from, TRulerPointFields& to) {
    std::string remark = std::move(to.Remark);
    to = from;
    to.Remark = std::move(remark);
}

std::string CutRemark(std::string_view text) {
    std::size_t i = 0;
    // n counts characters and i bytes: 70 two-byte letters are cut at n = 64, i = 128, never
    // inside a letter.
    for (int n = 0; i < text.size() && n < kRulerPointRemarkMax; ++n) {
        ++i;  // past the lead byte, then its continuation bytes
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

TColor AxisItemColor(int item, const std::array<TRulerAxisItem, kRulerPointAxes>& axes) {
    if (item < 1 || item > kRulerPointAxes) return clGray;
    const TRulerAxisItem& a = axes[static_cast<std::size_t>(item - 1)];
    return a.On ? a.Color : clGray;
}

}  // namespace vx
