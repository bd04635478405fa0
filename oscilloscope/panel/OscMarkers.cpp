/*
 * Turns two marker times, the readout mode and the crank angle into the strings, plans and check
 * marks that the marker readouts display. Each function works from its arguments and constant
 * tables alone, so no call depends on an earlier one. An interval runs through IntervalText for
 * its length and EquivalentText for its inverse, both formatting through FormatSi3, while
 * MarkerTexts picks the wording around those numbers.
 */
#include "oscilloscope/panel/OscMarkers.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"

namespace vx {

namespace {

std::string FormatSi3(double value) {
    return FormatSI(0, nullptr, -3, value, true, " ", 1e-15, false);
}

// Replaces the first %s with arg; a pattern without one comes back unchanged.
std::string Format1(const char* pattern, const std::string& arg) {
    std::string s(pattern);
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

}  // namespace

int FindTimeBaseIndex(double x) {
    if (std::isnan(x)) return 0;
    int best = 0;
    // The strict comparison keeps the lower index on a tie: 3.5 is 1.5 away from both 2 and 5 and
    // stays at index 11, which is 2.
    for (int i = 1; i < static_cast<int>(kTimeBases.size()); ++i)
        if (std::fabs(x - kTimeBases[static_cast<std::size_t>(i)]) <
            std::fabs(x - kTimeBases[static_cast<std::size_t>(best)]))
            best = i;
    // An infinite x is equally far from every entry.
    if (std::isinf(x) && x > 0) best = static_cast<int>(kTimeBases.size()) - 1;
    return best;
}

std::string IntervalText(double interval, const std::string& dimension) {
    return FormatSi3(interval) + dimension;
}

std::string EquivalentText(double interval, std::uint8_t band, int rpmAngle,
                           const std::string& frequencyUnit) {
    // Dropping the sign lets the two markers stand in either order.
    const double t = std::fabs(interval);
    if (!std::isfinite(t)) return "-";
    if (band != 0) {
        if (rpmAngle <= 0 || t <= 1e-6) return "-";
        // One period spans rpmAngle degrees of the crank, so t * 360 / rpmAngle is the time of a
        // full turn: 0.02 s at 180° gives 0.04 s and 1500 turns a minute. Rounding comes before
        // the range test, so 9.6 counts as 10.
        const double n = std::nearbyint(60 / (t * 360 / rpmAngle));
        if (!(n >= 10 && n <= 10000)) return "-";
        return std::to_string(static_cast<int>(n)) + " об/мин";
    }
    // Both limits are themselves shown, and a zero interval stops here before the division.
    if (t < 1e-6 || t > 10) return "-";
    return FormatSi3(1 / t) + frequencyUnit;
}

TMarkerTexts MarkerTexts(bool selectionMode, std::uint8_t band, int rpmAngle) {
    TMarkerTexts t;
    // w1 completes the frequency hint and w2 the speed hint, so the mode must be settled before
    // the band is looked at.
    std::string w1, w2;
    if (selectionMode) {
        t.GroupCaption = " Выделенный участок ";
        t.M1Hint = "Начало выделенного участка";
        t.M2Hint = "Окончание выделенного участка";
        t.IntervalHint = "Длительность выделенного участка";
        w1 = "выделенного участка";
        w2 = "длительности выделенного участка";
        t.BoxBackground = 0x00FFF0F0;
        t.BoxButtonHint =
            "Показать / скрыть на рабочем экране блок с информацией о границах выделенного "
            "участка (Ctrl+F8)";
    } else {
        t.GroupCaption = " Положение маркеров ";
        t.M1Hint = "Значение времени под маркером 1";
        t.M2Hint = "Значение времени под маркером 2";
        t.IntervalHint = "Интервал времени между маркерами";
        w1 = "между маркерами";
        w2 = "интервалу времени между маркерами";
        t.BoxBackground = clInfoBk;
        t.BoxButtonHint =
            "Показать / скрыть на рабочем экране блок с информацией о положении маркеров "
            "(Ctrl+F8)";
    }
    if (band != 0) {
        t.FrecCaption = "RPM=";
        t.FrecHint =
            Format1("Эквивалентное значение частоты вращение КВ соответствующие %s для ", w2) +
            std::to_string(rpmAngle) + "°";
        t.RpmMenu = true;
    } else {
        t.FrecCaption = "F=";
        t.FrecHint = Format1("Эквивалентное значение частоты %s", w1);
    }
    return t;
}

TBoxItemTexts BoxMenuItemTexts(bool selectionMode) {
    if (selectionMode)
        return {"Выделенный участок", "Показать / скрыть информацию о границах выделенного участка",
                136};
    return {"Положение маркеров", "Показать / скрыть информацию о положении маркеров", 80};
}

TMarkersShowPlan PlanMarkersAndShow(const TMarkersShowInput& in) {
    TMarkersShowPlan p;
    // The plan returned here has Act false and a view of 0..0, so a caller must test Act before
    // using the limits.
    if (in.Running || !in.DataMode || !std::isfinite(in.T1) || !std::isfinite(in.T2)) return p;
    p.Act = true;
    // Ctrl or Shift clears the whole set of flags, which also sends the call to the centring
    // branch below.
    p.Flags = in.CtrlOrShift ? 0 : in.Flags;
    const double d = std::fabs(in.T1 - in.T2);
    if ((p.Flags & 1) != 0 && in.ZoomOption && !(d > in.MaxViewLen)) {
        // The 1.2 leaves a margin around both times: 2 and 3 with a limit of 10 give a view of
        // 1.9..3.1. A distance of 9 would need 10.8 and is cut to 10.
        const double s = std::min(d * 1.2, in.MaxViewLen);
        p.ViewMin = (in.T1 + in.T2 - s) / 2;
        p.ViewMax = (in.T1 + in.T2 + s) / 2;
    } else {
        // Without zooming the view keeps its length and is centred on T1; T2 has no influence.
        p.ViewMin = in.T1 - in.ViewLen / 2;
        p.ViewMax = in.T1 + in.ViewLen / 2;
    }
    return p;
}

bool RpmAngleItemChecked(int index, int angle) {
    if (index < 0 || index >= static_cast<int>(kRpmAngleTags.size()) || index == 2) return false;
    return kRpmAngleTags[static_cast<std::size_t>(index)] == angle;
}

int RpmAngleShown(bool optionsShown, double editValue, double editMin, double editMax, int option) {
    if (!optionsShown || std::isnan(editValue)) return option;
    // Clamping precedes the cast, and the fraction is dropped, not rounded: 179.9 gives 179.
    return static_cast<int>(std::trunc(std::clamp(editValue, editMin, editMax)));
}

}  // namespace vx
