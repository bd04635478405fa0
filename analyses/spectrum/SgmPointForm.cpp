#include "analyses/spectrum/SgmPointForm.h"

#include <algorithm>

#include "app/RulerPointSetupModel.h"

namespace vx {

TSgmPointForm SgmFormFromPoint(const TSpaPointRecord& p, const TSpaPointDefaults& d) {
    TSgmPointForm f;
    f.ShowX = p.ShowX;
    f.ShowY = p.ShowY;
    f.ShowZ = p.ShowZ;
    f.ShowRem = p.ShowRem;
    f.Corner = std::clamp<int>(p.Corner, 0, 3);
    f.Remark = p.Remark;
    f.Colour = p.BgFromZ ? clNone : TColor(p.Colour);
    f.DefaultColour = d.ColorBgZ ? clNone : TColor(d.ColorBg);
    f.DrawBg = p.DrawBg;
    return f;
}

void SgmFormToPoint(const TSgmPointForm& f, TSpaPointRecord& p) {
    p.ShowX = f.ShowX;
    p.ShowY = f.ShowY;
    p.ShowZ = f.ShowZ;
    p.ShowRem = f.ShowRem;
    p.Corner = static_cast<std::uint8_t>(std::clamp(f.Corner, 0, 3));
    p.Remark = CutRemark(f.Remark);
    p.BgFromZ = f.Colour == clNone;
    if (!p.BgFromZ) p.Colour = static_cast<std::int32_t>(f.Colour);
    p.DrawBg = f.DrawBg;
}

void SgmFormToDefaults(const TSgmPointForm& f, TSpaPointDefaults& d) {
    d.VisibleX = f.ShowX;
    d.VisibleY = f.ShowY;
    d.VisibleZ = f.ShowZ;
    d.VisibleRem = f.ShowRem;
    d.TextCorner = std::clamp(f.Corner, 0, 3);
    d.ColorBgZ = f.Colour == clNone;
    if (!d.ColorBgZ) d.ColorBg = static_cast<std::int32_t>(f.Colour);
    d.DrawBg = f.DrawBg;
}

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
