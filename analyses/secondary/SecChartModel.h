// The main chart of the secondary-ignition window without its widgets: the layout of the
// 26 axes, the 24 value boxes and the cylinder panel for a view and the settings, the plan
// of a frame's drawing (which frame, window and channel each slot shows), the geometry of a
// drawn slot, the boxes' values and texts and the vertical fit. The widget (SecChart.h)
// only applies what these give.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "analyses/secondary/engine/SecCalcPrm.h"
#include "toolkit/Color.h"

namespace vx {

inline constexpr int kSecAxisTools = 26;  // tags: 0 all main, 1..12 main of a position,
                                          // 13 all waste, 14..25 waste of a position
inline constexpr int kSecAxisCpx = 0;
inline constexpr int kSecAxisCwx = 13;
inline constexpr int kSecBoxCount = 24;  // 0..11 main boxes, 12..23 waste boxes
inline constexpr std::uint8_t kSecNoSlot = 255;

enum TSecViewMode : int { svParade = 0, svCompact = 1, svRaster = 2, svOverlay = 3 };

inline double SecNaN() {
    return std::numeric_limits<double>::quiet_NaN();
}

// The axis tools' stacking order: each position's main and waste axes are neighbours.
int SecAxisInitOrder(int tag);
inline int SecMainAxis(int slot) {
    return 1 + slot;
}
inline int SecWasteAxis(int slot) {
    return 14 + slot;
}
// Component names of the axis tools (actxCpx, actxCp1.., actxCwx, actxCw1..) and the
// value boxes (btxCp1.., btxCw1..), as the workspace keys name them.
std::string SecAxisName(int tag);
std::string SecBoxName(int box);
// Main and waste colours of cylinder number 1..12 (waste: the main colour 40 % to white).
TColor SecMainColour(int cylinder);
TColor SecWasteColour(int cylinder);

// What the layout reads.
struct TSecViewInput {
    TSecSettings Settings;
    int ViewMode = svParade;
    bool WasteSpark = false, ContiSpark = false;
    std::array<bool, kSecSlots> CylinderVisible{true, true, true, true, true, true,
                                                true, true, true, true, true, true};
    bool HasResults = false;
    std::int64_t CurrentFrame = 0, FrameCount = 0;
};

struct TSecAxisLayout {
    bool Visible = false;
    TColor Color = clBlack;
    std::string Caption;
    bool Band = false;  // Start..End set here (overlay); otherwise the tool aligns them
    double Start = 0, End = 100;
    bool Right = false;  // the axis on the right side
    bool Grid = true;
};

struct TSecBoxLayout {
    bool Visible = false;
    TColor FrameColor = clBlack;
};

struct TSecPanelLayout {
    bool Visible = false;
    std::string Caption;  // the panel's own text (not classic mode)
    bool CheckVisible = false;
    std::string CheckCaption;
    TColor Color = clBtnFace;
    TColor TextColor = clBlack;
};

struct TSecLayout {
    bool AllCylinders = false, WasteShown = false;
    std::uint8_t MarkedSlot = kSecNoSlot;
    int SelectedSlot = 0;     // TriggerIndex within 0..n-1
    int ViewMode = svParade;  // after the fallback of raster and overlay
    bool RasterEnabled = true, OverlayEnabled = true;
    std::array<bool, kSecSlots> CylinderVisible{};  // after the tick of the first one
    // Without a result: the fixed X range and the slots' offsets.
    bool FixedRange = false;
    double RangeMin = 0, RangeMax = 0;
    std::array<double, kSecSlots> SlotOffset{};
    std::array<TSecAxisLayout, kSecAxisTools> Axes;
    std::uint8_t Align = 0;  // AlignAxis action for the visible axes (0: bands given)
    std::array<TSecBoxLayout, kSecBoxCount> Boxes;
    std::array<TSecPanelLayout, kSecSlots> Panels;
    bool PanelsShare = true;  // the visible panels share the width; else the selected fills it
    std::array<bool, kSecSlots> HistoryActive{};
};

TSecLayout SecApplyView(const TSecViewInput& in);

// The pixel span [left, right) of cylinder panel j within the panel's width.
std::pair<int, int> SecPanelSpan(const TSecLayout& l, int j, int n, int width);

// The cylinder check box at slot index was clicked (its new state already in visible):
// true when the view is to be laid out again. The last ticked box of the n shown is
// ticked again.
bool SecCylinderClick(std::array<bool, kSecSlots>& visible, int index, int n);

// ---- Value boxes ----
// Width of a box of this height: large boxes 0.66, small ones by the caption's characters.
int SecBoxWidth(int height, bool large, const std::string& caption);
// "-" for NaN, else "%.0f", "%.1f" or "%.2f" by size with a point, a blank and the unit.
std::string SecBoxValueText(double v, const std::string& unit);
// "В" with the SI prefix of a sensor exponent (exponent / 3 clamped to -4..4).
std::string SecVoltUnit(int exponent);

// The six values per slot (NaN: not determined).
struct TSecBoxValues {
    std::array<double, kSecSlots> Breakdown, Burn, BurnTime, StorageMs, StorageDeg, StoragePct;
    TSecBoxValues() { Clear(); }
    void Clear();
};
// Fills slot from its cycle (cycle index into cycles; rate in Hz).
void SecFillBoxValues(TSecBoxValues& v, int slot, const std::vector<TSparkCycle>& cycles,
                      std::int64_t cycle, double rate, double degFactor, double pctFactor);

// ---- Vertical fit ----
struct TSecRange {
    double Min = 0, Max = 0;
};
// The tool's range after a fit to wanted with span s: kept while both ends lie within
// 0.2 s outside the wanted ends.
TSecRange SecKeepRange(TSecRange current, TSecRange wanted, double s);

// ---- Frame drawing ----
struct TSecSlotPlan {
    bool Filled = false;
    std::int64_t Frame = -1;  // 0-based frame the slot's pulse comes from
    int Channel = 0;          // 0 -negative, 1 positive, 2 positive - negative
    bool WasteCurve = false;
    int WasteChannel = 0;
    std::int64_t Start = 0, End = 0;  // the sample window [Start, End)
};

struct TSecFramePlan {
    bool Valid = false;     // the frame index lies within 1..count
    int ShownSlot = 0;      // the slot of the frame (its Cylinder; 0 in classic mode)
    bool OneFetch = false;  // classic mode: one fetch from slot 0's start to slot n-1's end
    std::array<TSecSlotPlan, kSecSlots> Slots;
};

// frame: 1-based index into frames.
TSecFramePlan SecPlanFrame(const TSecViewInput& in, const TSecLayout& l,
                           const TSecFrameList& frames, std::int64_t frame);

// Maps a chart X of a drawn slot back to true degrees and signal time.
struct TSecSlotScale {
    bool Valid = false;
    double X0 = 0, X1 = 0, Deg0 = 0, Deg1 = 0, Time0 = 0, Time1 = 0;
};

// How one slot is drawn from the fetched range [fetchFirst, fetchEnd).
struct TSecSlotDraw {
    std::int64_t First = 0, Count = 0;  // samples drawn
    double XStart = 0, XStep = 0;
    double Offset = SecNaN();  // display X of the slot's spark
    TSecSlotScale Scale;
};
// frame: the slot's frame; ref: the frame and slot whose degrees the raster and overlay use.
TSecSlotDraw SecSlotGeometry(int view, const TSecFrame& frame, int slot, const TSecFrame& ref,
                             int refSlot, std::int64_t sparkPosition, std::int64_t fetchFirst,
                             std::int64_t fetchEnd);

// Time of chart X (NaN when no slot is drawn); in the compact parade X becomes true degrees.
double SecMapChartX(const std::array<TSecSlotScale, kSecSlots>& scales, int view, double& x);
// Time of chart X by the first drawn slot (raster and overlay, where every slot shares the
// X range); NaN when none is drawn.
double SecDisplayToTime(const std::array<TSecSlotScale, kSecSlots>& scales, double x);

// Y of a sample by channel.
inline double SecChannelValue(int channel, double neg, double pos) {
    return channel == 0 ? -neg : channel == 1 ? pos : pos - neg;
}

}  // namespace vx
