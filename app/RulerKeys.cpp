/*
 * Moves the ruler's settings, its five boxes and the separate grid boxes between plain structs and
 * one ini section. ReadRulerKeys and WriteRulerKeys handle the ruler's own keys and pass each box
 * to ReadBoxKeys or WriteBoxKeys under its prefix; the grid box pair follows similar rules with
 * its own defaults. Places are stored as fractions of the chart size and held in pixels, with -1
 * standing for no place. Readers start from the values already in the struct, so the caller must
 * fill it first, and they leave Relayout and Pending fields behind for whoever lays the boxes out.
 * A key added to a reader needs its twin in the writer under the same name.
 */
#include "app/RulerKeys.h"

#include <cmath>
#include <tuple>
#include <utility>

#include "app/IniNames.h"
#include "app/IniRoutines.h"
#include "app/IniSectionKeys.h"
#include "platform/IniFile.h"

namespace vx {

namespace {

constexpr std::string_view kEdgeNames[] = {"esLeft", "esTop", "esRight", "esBottom"};
// The position in the array is the bit number: abPrev is 1, abScale 2, abLock 4 and abNext 8.
// Reordering the names would change the meaning of the masks and break kAutotuneKept.
constexpr std::string_view kAutotuneButtonNames[] = {"abPrev", "abScale", "abLock", "abNext"};
constexpr std::uint8_t kAutotuneKept = 2 | 4;  // abScale, abLock
// Key suffixes in the order of ValveAngles: index 0 is stored as RulerAngleOC, index 3 as
// RulerAngleCC.
constexpr const char* kValveNames[] = {"OC", "OO", "CO", "CC"};

int RoundHalfEven(double v) {
    return IniRoundHalfEven(v);
}
using TKeys = TIniSectionReader;
using TWriter = TIniSectionWriter;

// A stored box fraction: -1 (no place) or a finite value within the chart; anything else
// keeps the present one.
void ReadFraction(const IniFile& ini, std::string_view section, const std::string& key, double& v) {
    const double r = ini.ReadFloat(section, key, v);
    // -1 is tested apart because it lies outside the range yet has a meaning. 1.5, -0.2 or a NaN
    // leaves v alone, so the caller's starting value decides what a bad entry amounts to.
    if (r == -1.0 || (std::isfinite(r) && r >= 0 && r <= 1)) v = r;
}

double Fraction(int pos, int size) {
    // A chart without a size yet gives 0 instead of a division by zero, so no infinity or NaN
    // reaches the file.
    return size != 0 ? static_cast<double>(pos) / size : 0;
}

}  // namespace

// Relayout, PendingLeft and PendingTop are left out: they are traces of a load, not settings, so
// two boxes that differ only in them compare equal. A new stored field has to be added to the tie,
// or a change in it goes unnoticed.
bool TBoxKeys::operator==(const TBoxKeys& o) const {
    const auto keys = [](const TBoxKeys& b) {
        return std::tie(b.IsAxisBox, b.Visible, b.Placed, b.LeftEx, b.TopEx, b.Width, b.Height,
                        b.EnabledMove, b.EnabledSize, b.AutoAnchors, b.Anchors, b.SnapToChartRect,
                        b.SnapToBounds, b.SnapToPoint, b.SnapToRect, b.BgColorAsChart, b.BgColor,
                        b.BgTransparency);
    };
    return keys(*this) == keys(o);
}

// Each of the three parts can be read without the others. IsAxisBox and Visible must be right on
// entry, because they choose the rules for the place before any switch is read.
void ReadBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                 TBoxKeyParts parts, int refWidth, int refHeight, bool loadedBefore, TBoxKeys& b) {
    const TKeys k(ini, section);
    if (parts.Place) {
        // Has to run before the next line, which tests Placed: an axis box already on view counts
        // as placed whatever the flag said.
        if (b.IsAxisBox && b.Visible) b.Placed = true;
        // Judged by the state before the fractions are read, and only ever set here; clearing it
        // is left to the caller.
        if (b.IsAxisBox ? b.Placed : b.Visible) b.Relayout = true;
        // The present place is the default, so a missing key brings it back: 100 of 800 becomes
        // 0.125 and then 100 again.
        double left = Fraction(b.LeftEx, refWidth), top = Fraction(b.TopEx, refHeight);
        ReadFraction(ini, section, prefix + ".Left", left);
        ReadFraction(ini, section, prefix + ".Top", top);
        // A place needs both halves. If either is -1, the pixels stay as they are, even when the
        // other fraction is valid.
        if (left != -1.0 && top != -1.0) {
            b.LeftEx = RoundHalfEven(refWidth * left);
            b.TopEx = RoundHalfEven(refHeight * top);
            // On a first load the fractions are handed over as well, since the pixels lose
            // precision: 0.3333 of 800 rounds to 267, which is 0.33375.
            if (b.IsAxisBox && !loadedBefore) {
                b.PendingLeft = left;
                b.PendingTop = top;
            }
        } else if (b.IsAxisBox && !b.Visible) {
            b.Placed = false;
        }
        // The size is stored in plain pixels, so unlike the place it does not scale with the
        // chart.
        k.Int(prefix + ".Height", b.Height);
        k.Int(prefix + ".Width", b.Width);
    }
    if (parts.Look) {
        // The reader and the writers call the same BoxSwitchKeys, so the names of these switches
        // are kept in one place for both directions.
        BoxSwitchKeys(k, prefix, b);
    }
    if (parts.Colors) {
        // Must come before the colour, which depends on it: an axis box that follows the chart's
        // colour ignores the stored BgColor and keeps its present one.
        if (b.IsAxisBox) k.Bool(prefix + ".BgColorAsChart", b.BgColorAsChart);
        if (!b.IsAxisBox || !b.BgColorAsChart) k.Color(prefix + ".BgColor", b.BgColor);
        k.Int(prefix + ".BgTransparency", b.BgTransparency);
    }
}

void WriteBoxKeys(IniFile& ini, std::string_view section, const std::string& prefix,
                  const TBoxKeys& b, int chartWidth, int chartHeight) {
    TWriter w(ini, section);
    // Without a place both fractions are written as -1, which ReadBoxKeys takes as "leave the
    // pixels alone". An axis box can be hidden and still placed, so it has its own flag; for the
    // others hidden means no place.
    const bool placed = b.IsAxisBox ? b.Placed : b.Visible;
    w.Float(prefix + ".Left", placed ? Fraction(b.LeftEx, chartWidth) : -1.0);
    w.Float(prefix + ".Top", placed ? Fraction(b.TopEx, chartHeight) : -1.0);
    w.Int(prefix + ".Width", b.Width);
    w.Int(prefix + ".Height", b.Height);
    BoxSwitchKeys(w, prefix, b);
    if (b.IsAxisBox) w.Bool(prefix + ".BgColorAsChart", b.BgColorAsChart);
    // Written even when the axis box follows the chart, although the reader then skips it.
    w.Color(prefix + ".BgColor", b.BgColor);
    w.Int(prefix + ".BgTransparency", b.BgTransparency);
}

void ReadRulerKeys(const IniFile& ini, std::string_view section, const TRulerKeyRead& how,
                   TRulerKeys& r) {
    // The reduced set leaves out the cylinder order, the speed, spark, valve and tooth keys, two
    // of the point keys and the autotune group. WriteRulerKeys has to make the same choices.
    const bool full = how.Set == TRulerKeySet::Full;
    const TKeys k(ini, section);
    k.Bool("Ruler.Visible", r.Visible);
    k.Float("Ruler.StartPosition", r.StartPosition);
    k.Float("Ruler.EndPosition", r.EndPosition);
    k.Float("RulerMin", r.Min);
    k.Float("RulerMax", r.Max);
    for (int i = 0; i < 4; ++i)
        k.Float(std::string("RulerAngle") + kValveNames[i],
                r.ValveAngles[static_cast<std::size_t>(i)]);
    k.Bool("Ruler.CylinderMarking", r.CylinderMarking);
    if (full) k.Str("Ruler.CylinderOrder", r.CylinderOrder);
    k.Bool("Ruler.EnabledValveTimeMove", r.EnabledValveTimeMove);
    for (std::size_t i = 0; i < r.CylinderVisible.size(); ++i) {
        // The local carries the element in as the default and back out as the result; the index in
        // the key starts at 0.
        bool v = r.CylinderVisible[i];
        k.Bool("Ruler.CylinderVisible" + std::to_string(i), v);
        r.CylinderVisible[i] = v;
    }
    for (std::size_t i = 0; i < r.ValveMomentVisible.size(); ++i) {
        bool v = r.ValveMomentVisible[i];
        k.Bool("Ruler.ValveMomentVisible" + std::to_string(i), v);
        r.ValveMomentVisible[i] = v;
    }
    k.Bool("RulerShowDP", r.ShowDP);
    k.Bool("RulerShowVT", r.ShowVT);
    k.Bool("RulerShowArrow", r.ShowArrow);
    k.Bool("RulerShowIcon", r.ShowIcon);
    k.Bool("Ruler.AbsAngle", r.AbsAngle);
    k.Bool("Ruler.RelAngle", r.RelAngle);
    k.Bool("Ruler.Cylinder", r.Cylinder);
    k.Bool("Ruler.Open", r.Open);
    k.Bool("Ruler.Overlap", r.Overlap);
    k.Bool("Ruler.RangeValid", r.RangeValid);
    k.Bool("Ruler.RangeVvt", r.RangeVvt);
    k.Bool("RulerShowBox", r.ShowBox);
    k.Bool("RulerShowTab", r.ShowTab);
    k.Bool("Ruler.PhaseBox", r.PhaseBox);
    k.Bool("Ruler.ImageBox", r.ImageBox);
    if (full) {
        k.Bool("Ruler.RpmAvr", r.RpmAvr);
        k.Bool("Ruler.RpmCyl", r.RpmCyl);
        k.Float("Ruler.SparkAngle", r.SparkAngle);
        k.Index("RulerValveCount", r.ValveCount, 1, std::numeric_limits<int>::max());
        // The three tooth values are taken together or not at all, so a partly bad entry can't mix
        // with the present wheel: 60, 2 and 0 in the file change nothing.
        int teeth = r.ToothCount, skip = r.ToothSkip, tdp = r.ToothTdp;
        k.Int("RulerToothCount", teeth);
        k.Int("RulerToothSkip", skip);
        k.Int("RulerToothTdp", tdp);
        if (teeth > 0 && skip > 0 && tdp > 0) {
            r.ToothCount = teeth;
            r.ToothSkip = skip;
            r.ToothTdp = tdp;
        }
    }
    k.Index("RulerBoxAlign", r.BoxAlign, 0, 1);
    // The prefix is the part before the dot, so the first box uses keys such as "Ruler.Left". The
    // Show flags read above are not copied into the boxes here; ReadBoxKeys works with the Visible
    // each box already has.
    const std::pair<const char*, TBoxKeys*> boxes[] = {{"Ruler", &r.Ruler},
                                                       {"RulerBox", &r.Box},
                                                       {"RulerTab", &r.Tab},
                                                       {"RulerPhs", &r.Phs},
                                                       {"RulerImg", &r.Img}};
    for (const auto& [prefix, box] : boxes)
        ReadBoxKeys(ini, section, prefix, how.BoxParts, how.RefWidth, how.RefHeight,
                    how.LoadedBefore, *box);
    k.Float("RulerPhs.StartPosition", r.PhsStart);
    k.Float("RulerPhs.EndPosition", r.PhsEnd);
    k.Bool("RulerPhs.VisibleDp", r.PhsVisibleDp);
    k.Bool("RulerPhs.VisibleName", r.PhsVisibleName);
    k.Set("RulerPhs.SnapRectEdges", kEdgeNames, r.PhsSnapRectEdges);
    k.Float("RulerImg.StartPosition", r.ImgStart);
    k.Float("RulerImg.EndPosition", r.ImgEnd);
    k.Bool("RulerImg.Smooth", r.ImgSmooth);
    k.Index("RulerImg.Transparency", r.ImgTransparency, 0, 100);
    k.Bool("RulerImg.RefPointVisible", r.ImgRefPointVisible);
    k.Set("RulerImg.SnapRectEdges", kEdgeNames, r.ImgSnapRectEdges);
    // The caller can switch this group off when reading; WriteRulerKeys has no such switch and
    // writes it for both sets.
    if (how.PointKeys) {
        k.Bool("Ruler.PtVisibleAbsValue", r.PtVisibleAbsValue);
        k.Bool("Ruler.PtVisibleRelValue", r.PtVisibleRelValue);
        k.Bool("Ruler.PtVisibleAxisValue", r.PtVisibleAxisValue);
        k.Bool("Ruler.PtVisibleRemark", r.PtVisibleRemark);
        if (full) {
            // Below 0: no axis; a slot past the last keeps the present one.
            int axis = r.PtAxisIndex;
            k.Int("Ruler.PtAxisIndex", axis);
            // With PointAxes at 3, a stored 2 is taken, 5 is ignored and -7 becomes -1.
            if (axis < how.PointAxes) r.PtAxisIndex = axis < 0 ? -1 : axis;
        }
        k.Index("Ruler.PtTextCorner", r.PtTextCorner, 0, 3);
        k.Int("Ruler.PtColor", r.PtColor);
        if (full) k.Bool("Ruler.PtColorAsAxis", r.PtColorAsAxis);
        k.Bool("Ruler.PtTextBgDraw", r.PtTextBgDraw);
    }
    if (!full) return;
    // 0..7 an analogue channel, 8 the synchronisation channel; the types 0..6.
    k.Index("Ruler.AutotuneCh", r.AutotuneCh, 0, 8);
    k.Index("Ruler.AutotuneSig", r.AutotuneSig, 0, 6);
    k.Int("Ruler.AutotunePrm", r.AutotunePrm);
    k.Str("Ruler.AutotuneCaption", r.AutotuneCaption);
    for (auto [key, target] : {std::pair{"Ruler.AutotuneBtVisible", &r.AutotuneBtVisible},
                               std::pair{"Ruler.AutotuneBtDown", &r.AutotuneBtDown}}) {
        // Read into a copy because only abScale and abLock may come from the file; abPrev and
        // abNext keep their present bits. With 9 present and 3 read, the result is (9 & ~6) | (3 &
        // 6) = 11.
        std::uint8_t v = *target;
        k.Set(key, kAutotuneButtonNames, v);
        *target = static_cast<std::uint8_t>((*target & ~kAutotuneKept) | (v & kAutotuneKept));
    }
}

// The chart size turns pixels into fractions; a reader given a different reference size gets the
// boxes at the same relative place.
void WriteRulerKeys(IniFile& ini, std::string_view section, TRulerKeySet set, const TRulerKeys& r,
                    int chartW, int chartH) {
    const bool full = set == TRulerKeySet::Full;
    TWriter w(ini, section);
    w.Bool("Ruler.Visible", r.Visible);
    w.Float("Ruler.StartPosition", r.StartPosition);
    w.Float("Ruler.EndPosition", r.EndPosition);
    w.Float("RulerMin", r.Min);
    w.Float("RulerMax", r.Max);
    for (int i = 0; i < 4; ++i)
        w.Float(std::string("RulerAngle") + kValveNames[i],
                r.ValveAngles[static_cast<std::size_t>(i)]);
    w.Bool("Ruler.CylinderMarking", r.CylinderMarking);
    if (full) w.Str("Ruler.CylinderOrder", r.CylinderOrder);
    w.Bool("Ruler.EnabledValveTimeMove", r.EnabledValveTimeMove);
    for (std::size_t i = 0; i < r.CylinderVisible.size(); ++i)
        w.Bool("Ruler.CylinderVisible" + std::to_string(i), r.CylinderVisible[i]);
    for (std::size_t i = 0; i < r.ValveMomentVisible.size(); ++i)
        w.Bool("Ruler.ValveMomentVisible" + std::to_string(i), r.ValveMomentVisible[i]);
    w.Bool("RulerShowDP", r.ShowDP);
    w.Bool("RulerShowVT", r.ShowVT);
    w.Bool("RulerShowArrow", r.ShowArrow);
    w.Bool("RulerShowIcon", r.ShowIcon);
    w.Bool("Ruler.AbsAngle", r.AbsAngle);
    w.Bool("Ruler.RelAngle", r.RelAngle);
    w.Bool("Ruler.Cylinder", r.Cylinder);
    w.Bool("Ruler.Open", r.Open);
    w.Bool("Ruler.Overlap", r.Overlap);
    w.Bool("Ruler.RangeValid", r.RangeValid);
    w.Bool("Ruler.RangeVvt", r.RangeVvt);
    w.Bool("RulerShowBox", r.ShowBox);
    w.Bool("RulerShowTab", r.ShowTab);
    w.Int("RulerBoxAlign", r.BoxAlign);
    w.Bool("Ruler.PhaseBox", r.PhaseBox);
    w.Bool("Ruler.ImageBox", r.ImageBox);
    if (full) {
        w.Bool("Ruler.RpmAvr", r.RpmAvr);
        w.Bool("Ruler.RpmCyl", r.RpmCyl);
        w.Float("Ruler.SparkAngle", r.SparkAngle);
        w.Int("RulerValveCount", r.ValveCount);
        // Written without the check the reader makes: if one of the three is 0 or less, all three
        // are passed over on the next load.
        w.Int("RulerToothCount", r.ToothCount);
        w.Int("RulerToothSkip", r.ToothSkip);
        w.Int("RulerToothTdp", r.ToothTdp);
    }
    const std::pair<const char*, const TBoxKeys*> boxes[] = {{"Ruler", &r.Ruler},
                                                             {"RulerBox", &r.Box},
                                                             {"RulerTab", &r.Tab},
                                                             {"RulerPhs", &r.Phs},
                                                             {"RulerImg", &r.Img}};
    for (const auto& [prefix, box] : boxes)
        WriteBoxKeys(ini, section, prefix, *box, chartW, chartH);
    w.Float("RulerPhs.StartPosition", r.PhsStart);
    w.Float("RulerPhs.EndPosition", r.PhsEnd);
    w.Bool("RulerPhs.VisibleDp", r.PhsVisibleDp);
    w.Bool("RulerPhs.VisibleName", r.PhsVisibleName);
    w.Set("RulerPhs.SnapRectEdges", kEdgeNames, r.PhsSnapRectEdges);
    w.Float("RulerImg.StartPosition", r.ImgStart);
    w.Float("RulerImg.EndPosition", r.ImgEnd);
    w.Bool("RulerImg.Smooth", r.ImgSmooth);
    w.Int("RulerImg.Transparency", r.ImgTransparency);
    w.Bool("RulerImg.RefPointVisible", r.ImgRefPointVisible);
    w.Set("RulerImg.SnapRectEdges", kEdgeNames, r.ImgSnapRectEdges);
    w.Bool("Ruler.PtVisibleAbsValue", r.PtVisibleAbsValue);
    w.Bool("Ruler.PtVisibleRelValue", r.PtVisibleRelValue);
    w.Bool("Ruler.PtVisibleAxisValue", r.PtVisibleAxisValue);
    w.Bool("Ruler.PtVisibleRemark", r.PtVisibleRemark);
    // An axis of -1 is written as it is and reads back as -1, so "no axis" survives a round trip.
    if (full) w.Int("Ruler.PtAxisIndex", r.PtAxisIndex);
    w.Int("Ruler.PtTextCorner", r.PtTextCorner);
    w.Int("Ruler.PtColor", r.PtColor);
    if (full) w.Bool("Ruler.PtColorAsAxis", r.PtColorAsAxis);
    w.Bool("Ruler.PtTextBgDraw", r.PtTextBgDraw);
    if (!full) return;
    w.Int("Ruler.AutotuneCh", r.AutotuneCh);
    w.Int("Ruler.AutotuneSig", r.AutotuneSig);
    w.Int("Ruler.AutotunePrm", r.AutotunePrm);
    w.Str("Ruler.AutotuneCaption", r.AutotuneCaption);
    // All four names are written as they stand, though ReadRulerKeys takes back only abScale and
    // abLock.
    w.Set("Ruler.AutotuneBtVisible", kAutotuneButtonNames, r.AutotuneBtVisible);
    w.Set("Ruler.AutotuneBtDown", kAutotuneButtonNames, r.AutotuneBtDown);
}

void ReadGridBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                     int chartWidth, int chartHeight, bool loaded, TGridBoxKeys& b) {
    const TKeys k(ini, section);
    // Visible comes first, since the next line must judge the stored state and not the one before
    // the load.
    k.Bool(prefix + ".Visible", b.Visible);
    if (b.Visible) b.Relayout = true;
    // Starting from -1, a missing or out-of-range fraction means no stored place and leaves the
    // pixels untouched; ReadBoxKeys starts from the present place instead.
    double left = -1.0, top = -1.0;
    ReadFraction(ini, section, prefix + ".Left", left);
    ReadFraction(ini, section, prefix + ".Top", top);
    if (left != -1.0 && top != -1.0) {
        b.LeftEx = RoundHalfEven(chartWidth * left);
        b.TopEx = RoundHalfEven(chartHeight * top);
        // Set only when a full place was found, and not cleared otherwise, so an earlier position
        // stays valid.
        b.Positioned = true;
        // Before the first load is complete, the exact fractions are kept too, and a layout is
        // asked for even when the box is hidden.
        if (!loaded) {
            b.PendingLeft = left;
            b.PendingTop = top;
            b.Relayout = true;
        }
    }
    k.Int(prefix + ".Height", b.Height);
    k.Int(prefix + ".Width", b.Width);
    BoxSwitchKeys(k, prefix, b);
}

void WriteGridBoxKeys(IniFile& ini, std::string_view section, const std::string& prefix,
                      const TGridBoxKeys& b, int chartWidth, int chartHeight) {
    TWriter w(ini, section);
    w.Bool(prefix + ".Visible", b.Visible);
    // A box at its corner stores no place, so ReadGridBoxKeys will not mark it Positioned. Both
    // lines must use the same test, because one fraction without the other is ignored.
    w.Float(prefix + ".Left", b.AtCorner ? -1.0 : Fraction(b.LeftEx, chartWidth));
    w.Float(prefix + ".Top", b.AtCorner ? -1.0 : Fraction(b.TopEx, chartHeight));
    w.Int(prefix + ".Width", b.Width);
    w.Int(prefix + ".Height", b.Height);
    BoxSwitchKeys(w, prefix, b);
}

}  // namespace vx
