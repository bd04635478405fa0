// The arithmetic of the marker readouts: the interval and its equivalent frequency or
// crankshaft speed, the texts of the two readout modes (markers or selection), the table of
// standard time bases, the view that brings two marker times into sight, and the check marks
// of the crank-angle menu. Plain functions, no widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/Color.h"

namespace vx {

// Standard time bases in seconds, indices 0..20.
inline constexpr std::array<double, 21> kTimeBases = {
    0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5, 1,
    2,      5,     10,    20,    50,   100,  200,  500, 1000, 2000};

// The entry nearest to x; on equal distances the lower index. Any x (NaN too) gives 0..20.
int FindTimeBaseIndex(double x);

// The interval B - A with SI prefix and the time unit ("0 с" for equal times).
std::string IntervalText(double interval, const std::string& dimension);

// The frequency (band 0) or crankshaft speed (other bands) of one period as long as the
// interval; "-" when it cannot be shown: a frequency for |T| outside 1e-6..10 s, a speed
// outside 10..10000 об/мин or with no crank angle (angle <= 0).
std::string EquivalentText(double interval, std::uint8_t band, int rpmAngle,
                           const std::string& frequencyUnit);

// The readouts show the selection instead of the markers.
inline bool MarkerSelectionMode(bool markerOrSelect, bool selected) {
    return markerOrSelect && selected;
}

// The texts of the marker group and the marker-position box in one mode.
struct TMarkerTexts {
    std::string GroupCaption;
    std::string M1Hint, M2Hint, IntervalHint, FrecHint;
    std::string FrecCaption;  // "F=" or "RPM="
    std::string BoxButtonHint;
    bool RpmMenu = false;  // the speed's value carries the crank-angle menu
    TColor BoxBackground = clInfoBk;
};
TMarkerTexts MarkerTexts(bool selectionMode, std::uint8_t band, int rpmAngle);

// The caption and hint of a menu item that shows or hides a readout box.
struct TBoxItemTexts {
    std::string Caption, Hint;
    int Picture = 80;  // in the main image list
};
TBoxItemTexts BoxMenuItemTexts(bool selectionMode);
inline constexpr std::uint16_t kBoxMenuShortCut = 16503;  // Ctrl+F8

// Bringing two marker times into view.
struct TMarkersShowInput {
    bool Running = false;      // a registration runs
    bool DataMode = false;     // the scroll bar shows recorded data
    bool CtrlOrShift = false;  // held at the moment of the call
    std::uint8_t Flags = 0;    // bit 0: zoom onto both times
    bool ZoomOption = false;   // the option of zooming on a double click
    double T1 = 0, T2 = 0;
    double MaxViewLen = 0;  // the longest view
    double ViewLen = 0;     // the present view
};
struct TMarkersShowPlan {
    bool Act = false;
    std::uint8_t Flags = 0;  // as they count (0 with Ctrl or Shift)
    double ViewMin = 0, ViewMax = 0;
};
TMarkersShowPlan PlanMarkersAndShow(const TMarkersShowInput& in);

// The crank-angle menu: the item tags in menu order (full turn, half turn, 2, 3, 4, 6 and 8
// cylinders) and whether item i is checked for angle a; the 2-cylinder item never is, its
// tag being the half turn's.
inline constexpr std::array<int, 7> kRpmAngleTags = {720, 360, 360, 240, 180, 120, 90};
bool RpmAngleItemChecked(int index, int angle);
// The angle the menu marks: the options window's edit while it is shown (clamped to its
// limits and truncated), else the option.
int RpmAngleShown(bool optionsShown, double editValue, double editMin, double editMax, int option);

}  // namespace vx
