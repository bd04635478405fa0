// The valve-timing ruler's keys and those of the movable boxes, shared by the windows that
// show the ruler: the oscilloscope keeps every key in "Osc", the cylinder comparison the
// common set in "Cmp". Plain values with their reads and writes; nothing here touches a
// widget (the windows bind the ruler tool to them).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "toolkit/Color.h"

namespace vx {

class IniFile;

// A movable box stored under a prefix (ruler and axis boxes). Visible and Placed are the
// box's state, not keys; the reader also reports what the box must do at its next layout.
struct TBoxKeys {
    bool IsAxisBox = false;
    bool Visible = false;
    bool Placed = false;  // an axis box that was put somewhere
    int LeftEx = 0, TopEx = 0, Width = 20, Height = 20;
    bool EnabledMove = true, EnabledSize = true, AutoAnchors = true;
    std::uint8_t Anchors = 1 | 2;  // akLeft | akTop
    bool SnapToChartRect = true, SnapToBounds = true, SnapToPoint = false, SnapToRect = true;
    bool BgColorAsChart = true;  // axis boxes only
    TColor BgColor = clInfoBk;
    int BgTransparency = 0;

    // Set by the reader.
    bool Relayout = false;
    double PendingLeft = std::numeric_limits<double>::quiet_NaN();
    double PendingTop = std::numeric_limits<double>::quiet_NaN();

    // The keys' values only, not what the reader noted.
    bool operator==(const TBoxKeys& o) const;
};

// Which box keys a read takes: place and size, the move and snap switches, the colours.
struct TBoxKeyParts {
    bool Place = true, Look = true, Colors = true;
};

// Box fractions are read against refWidth x refHeight; loadedBefore: an axis box's stored
// place is not its initial one.
void ReadBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                 TBoxKeyParts parts, int refWidth, int refHeight, bool loadedBefore, TBoxKeys& b);
// A box that is not placed is written at -1, -1.
void WriteBoxKeys(IniFile& ini, std::string_view section, const std::string& prefix,
                  const TBoxKeys& b, int chartWidth, int chartHeight);

// The shorter key set of a grid box (the marker-position box and the analyses' boxes).
struct TGridBoxKeys {
    bool Visible = false;
    int LeftEx = 0, TopEx = 0, Width = 72, Height = 15;
    bool EnabledMove = true, EnabledSize = true, AutoAnchors = true;
    std::uint8_t Anchors = 4 | 8;
    bool SnapToChartRect = true, SnapToBounds = true;
    // A box never placed (it waits for its corner of the plot): its place is written as
    // none (-1), so that it is read back as waiting, not put at the chart's corner.
    bool AtCorner = false;

    // Set by the reader.
    bool Relayout = false;
    bool Positioned = false;  // both fractions were stored: the default corner is dropped
    double PendingLeft = std::numeric_limits<double>::quiet_NaN();
    double PendingTop = std::numeric_limits<double>::quiet_NaN();
};

// The grid box's keys (loaded: the window has been laid out, so the stored place applies to
// the chart's size now). A box at its corner is written at -1, -1.
void ReadGridBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                     int chartWidth, int chartHeight, bool loaded, TGridBoxKeys& b);
void WriteGridBoxKeys(IniFile& ini, std::string_view section, const std::string& prefix,
                      const TGridBoxKeys& b, int chartWidth, int chartHeight);

struct TRulerKeys {
    bool Visible = false;
    double StartPosition = 0, EndPosition = 100;
    double Min = 0, Max = 720;
    std::array<double, 4> ValveAngles{};  // OC, OO, CO, CC of cylinder 0
    bool CylinderMarking = false;
    std::string CylinderOrder;
    bool EnabledValveTimeMove = false;
    std::array<bool, 12> CylinderVisible{};
    std::array<bool, 4> ValveMomentVisible{};
    bool ShowDP = true, ShowVT = true, ShowArrow = true, ShowIcon = true;
    bool AbsAngle = false, RelAngle = false, Cylinder = false;
    bool Open = false, Overlap = false, RangeValid = false, RangeVvt = false;
    bool ShowBox = false, ShowTab = false;
    int BoxAlign = 0;
    bool PhaseBox = false, ImageBox = false;
    bool RpmAvr = false, RpmCyl = false;
    double SparkAngle = 0;
    int ValveCount = 0;
    int ToothCount = 0, ToothSkip = 0, ToothTdp = 0;
    TBoxKeys Ruler, Box, Tab, Phs, Img;
    double PhsStart = 0, PhsEnd = 100;
    bool PhsVisibleDp = true, PhsVisibleName = true;
    std::uint8_t PhsSnapRectEdges = 0;
    double ImgStart = 0, ImgEnd = 100;
    bool ImgSmooth = false;
    int ImgTransparency = 0;
    bool ImgRefPointVisible = false;
    std::uint8_t ImgSnapRectEdges = 0;
    bool PtVisibleAbsValue = true, PtVisibleRelValue = true, PtVisibleAxisValue = true,
         PtVisibleRemark = true;
    int PtAxisIndex = -1;
    int PtTextCorner = 0;
    int PtColor = 0;
    bool PtColorAsAxis = true, PtTextBgDraw = true;
    int AutotuneCh = 0, AutotuneSig = 0, AutotunePrm = 0;
    std::string AutotuneCaption;
    std::uint8_t AutotuneBtVisible = 0, AutotuneBtDown = 0;
    bool operator==(const TRulerKeys&) const = default;
};

// Full: every key (the oscilloscope). Common: without the keys only the oscilloscope keeps
// (firing order, spark angle, speed read-outs, valve and tooth counts, the point's axis and
// colour source, autotune).
enum class TRulerKeySet { Full, Common };

struct TRulerKeyRead {
    TRulerKeySet Set = TRulerKeySet::Full;
    TBoxKeyParts BoxParts;
    bool PointKeys = true;  // the reference point's display keys
    bool LoadedBefore = false;
    int RefWidth = 0, RefHeight = 0;  // the chart size box fractions are read against
    int PointAxes = 0;                // axis slots a point may follow (Full)
};

// A missing key keeps the value r holds; a value that is not finite or out of range too.
void ReadRulerKeys(const IniFile& ini, std::string_view section, const TRulerKeyRead& how,
                   TRulerKeys& r);
void WriteRulerKeys(IniFile& ini, std::string_view section, TRulerKeySet set, const TRulerKeys& r,
                    int chartWidth, int chartHeight);

}  // namespace vx
