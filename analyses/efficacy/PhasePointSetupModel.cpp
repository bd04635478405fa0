/*
 * Converts a phase point's record to the dialog's form and back, and stores the defaults in the
 * ini file. The form has one colour value where the record has two fields: clNone in the form
 * stands for ColorFromPicture in the record. The Show flags go by position, T, A, Z, R, remark, so
 * both conversions and the dialog must keep that order.
 */
#include "analyses/efficacy/PhasePointSetupModel.h"

#include <algorithm>

#include "app/RulerPointSetupModel.h"
#include "platform/IniFile.h"

namespace vx {

TPointForm PhaseFormFromFields(const TPhasePointFields& point, const TPhasePointFields& defaults) {
    TPointForm f;
    f.Show = {point.ShowT, point.ShowA, point.ShowZ, point.ShowR, point.ShowRemark};
    // Only the upper bound needs a check, because the field is unsigned.
    f.Corner = std::min<int>(point.TextCorner, 3);
    f.Remark = CutRemark(point.Remark);
    f.Color = point.ColorFromPicture ? clNone : point.Color;
    f.DefaultColor = defaults.ColorFromPicture ? clNone : defaults.Color;
    f.BgDraw = point.DrawBg;
    return f;
}

void ApplyPhaseForm(const TPointForm& form, TPhasePointFields& target, bool withRemark) {
    bool* const show[] = {&target.ShowT, &target.ShowA, &target.ShowZ, &target.ShowR,
                          &target.ShowRemark};
    // Stops at the shorter list, so a form with fewer checks leaves the remaining flags as they
    // were.
    for (std::size_t k = 0; k < std::size(show) && k < form.Show.size(); ++k)
        *show[k] = form.Show[k];
    target.TextCorner = static_cast<std::uint8_t>(std::clamp(form.Corner, 0, 3));
    if (withRemark) target.Remark = CutRemark(form.Remark);
    if (form.Color == clNone) {
        // The stored colour is left alone, so the last explicit choice survives in the record
        // while the picture's colour is used.
        target.ColorFromPicture = true;
    } else {
        target.ColorFromPicture = false;
        target.Color = form.Color;
    }
    target.DrawBg = form.BgDraw;
}

// The fallbacks equal the record's own initial values, so an empty section yields a default
// record. No key holds the remark, which stays empty.
TPhasePointFields ReadPhasePointDefaults(const IniFile& ini) {
    TPhasePointFields d;
    d.ShowT = ini.ReadBool(kPhaseSection, "PhPtVisibleT", true);
    d.ShowA = ini.ReadBool(kPhaseSection, "PhPtVisibleA", true);
    d.ShowZ = ini.ReadBool(kPhaseSection, "PhPtVisibleZ", true);
    d.ShowR = ini.ReadBool(kPhaseSection, "PhPtVisibleR", true);
    d.ShowRemark = ini.ReadBool(kPhaseSection, "PhPtVisibleRem", true);
    // Clamped before narrowing: 260 becomes 3, where a bare cast to eight bits would give 4, and
    // -1 becomes 0 rather than 255.
    d.TextCorner = static_cast<std::uint8_t>(
        std::clamp(ini.ReadInteger(kPhaseSection, "PhPtTextCorner", 1), 0, 3));
    d.Color = static_cast<TColor>(ini.ReadInteger(kPhaseSection, "PhPtColorBg", 0xFFFFFF));
    d.ColorFromPicture = ini.ReadBool(kPhaseSection, "PhPtColorBgZ", false);
    d.DrawBg = ini.ReadBool(kPhaseSection, "PhPtDrawBg", true);
    return d;
}

// The keys must match those in ReadPhasePointDefaults, or a saved value is lost at the next start.
void WritePhasePointDefaults(IniFile& ini, const TPhasePointFields& d) {
    ini.WriteBool(kPhaseSection, "PhPtVisibleT", d.ShowT);
    ini.WriteBool(kPhaseSection, "PhPtVisibleA", d.ShowA);
    ini.WriteBool(kPhaseSection, "PhPtVisibleZ", d.ShowZ);
    ini.WriteBool(kPhaseSection, "PhPtVisibleR", d.ShowR);
    ini.WriteBool(kPhaseSection, "PhPtVisibleRem", d.ShowRemark);
    ini.WriteInteger(kPhaseSection, "PhPtTextCorner", d.TextCorner);
    ini.WriteInteger(kPhaseSection, "PhPtColorBg", static_cast<int>(d.Color));
    ini.WriteBool(kPhaseSection, "PhPtColorBgZ", d.ColorFromPicture);
    ini.WriteBool(kPhaseSection, "PhPtDrawBg", d.DrawBg);
}

}  // namespace vx
