/*
 * Carries a point's look between its record, the point defaults and the dialog's form. In the form
 * clNone stands for the spectrogram's colour, in the records a separate flag does, and the
 * functions here translate one into the other. Corners are clamped to 0..3 on the way in and out
 * of the form, so a stored 7 shows as 3.
 */
#include "analyses/spectrum/SgmPointForm.h"

#include <algorithm>

#include "app/RulerPointSetupModel.h"

namespace vx {

TPointForm SgmFormFromPoint(const TSpaPointRecord& p, const TSpaPointDefaults& d) {
    TPointForm f;
    f.Show = {p.ShowX, p.ShowY, p.ShowZ, p.ShowRem};
    f.Corner = std::clamp<int>(p.Corner, 0, 3);
    f.Remark = p.Remark;
    f.Color = p.BgFromZ ? clNone : TColor(p.Colour);
    f.DefaultColor = d.ColorBgZ ? clNone : TColor(d.ColorBg);
    f.BgDraw = p.DrawBg;
    return f;
}

namespace {

// The form's four checks into X, Y, Z and remark.
void ShowFlagsOf(const TPointForm& f, bool& x, bool& y, bool& z, bool& remark) {
    bool* const show[] = {&x, &y, &z, &remark};
    // Stops at the shorter of the two lists; a flag without a check keeps its value.
    for (std::size_t k = 0; k < std::size(show) && k < f.Show.size(); ++k) *show[k] = f.Show[k];
}

}  // namespace

void SgmFormToPoint(const TPointForm& f, TSpaPointRecord& p) {
    ShowFlagsOf(f, p.ShowX, p.ShowY, p.ShowZ, p.ShowRem);
    p.Corner = static_cast<std::uint8_t>(std::clamp(f.Corner, 0, 3));
    p.Remark = CutRemark(f.Remark);
    p.BgFromZ = f.Color == clNone;
    // While the spectrogram's colour is on, the record keeps its last own colour.
    if (!p.BgFromZ) p.Colour = static_cast<std::int32_t>(f.Color);
    p.DrawBg = f.BgDraw;
}

void SgmFormToDefaults(const TPointForm& f, TSpaPointDefaults& d) {
    ShowFlagsOf(f, d.VisibleX, d.VisibleY, d.VisibleZ, d.VisibleRem);
    d.TextCorner = std::clamp(f.Corner, 0, 3);
    d.ColorBgZ = f.Color == clNone;
    if (!d.ColorBgZ) d.ColorBg = static_cast<std::int32_t>(f.Color);
    d.DrawBg = f.BgDraw;
}

// Position, level, time and remark are not touched.
void SgmApplyDefaults(const TSpaPointDefaults& d, TSpaPointRecord& p) {
    p.ShowX = d.VisibleX;
    p.ShowY = d.VisibleY;
    p.ShowZ = d.VisibleZ;
    p.ShowRem = d.VisibleRem;
    p.Corner = static_cast<std::uint8_t>(std::clamp(d.TextCorner, 0, 3));
    p.Colour = d.ColorBg;
    p.BgFromZ = d.ColorBgZ;
    p.DrawBg = d.DrawBg;
}

// Copies the corner unclamped: btAllClick passes a point that SgmFormToPoint has just clamped.
void SgmCopyLook(const TSpaPointRecord& from, TSpaPointRecord& to) {
    to.ShowX = from.ShowX;
    to.ShowY = from.ShowY;
    to.ShowZ = from.ShowZ;
    to.ShowRem = from.ShowRem;
    to.Corner = from.Corner;
    to.BgFromZ = from.BgFromZ;
    to.Colour = from.Colour;
    to.DrawBg = from.DrawBg;
}

}  // namespace vx
