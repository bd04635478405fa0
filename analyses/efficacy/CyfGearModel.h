// The ring-gear tab's logic without widgets: where a gear marker box sits on the circle and
// the marker angle a box position gives, the read-outs of the two gear markers (nearest
// tooth with wrap-around, amplitude and deviation interpolated between neighbouring teeth),
// their texts, and the tab's message boxes for the reference file.
#pragma once

#include <array>
#include <string>

#include "analyses/efficacy/engine/CyfGear.h"
#include "toolkit/Color.h"

namespace vx {

// The gear markers start at these angles (degrees, -180 .. 180).
inline constexpr double kGearMarker1Start = -114;
inline constexpr double kGearMarker2Start = 0;

// Offset of a marker box's centre from the circle's centre (screen pixels, y down) for a
// marker angle on a circle of radius r: the box sits on the ray the gear chart draws the
// tooth of that centre angle on (series angle = angle + 180, counter-clockwise).
void GearMarkerOffset(double angle, double r, double& dx, double& dy);
// The marker angle of a box whose centre lies dx, dy from the circle's centre (the inverse
// of GearMarkerOffset), wrapped above 180 by -360.
double GearMarkerAngle(double dx, double dy);

// The crank-sensor picture's markers and the gear markers follow each other while the
// synchronisation button is down. The picture markers' first changes are their own placing
// at creation: they are counted down (the button's tag, 2 at creation) and not followed.
struct TGearMarkerSync {
    int Tag = 2;
    // A picture marker changed with synchronisation on: true when the gear markers follow.
    bool CpsMarkerChanged() {
        if (Tag > 0) {
            --Tag;
            return false;
        }
        return true;
    }
};

// The read-outs of the tab "Венец" (angle mode): whole degrees of the two marker angles and
// their difference; all three empty when either is not a number.
struct TGearAngleReadOut {
    std::string A1, A2, Diff;
};
TGearAngleReadOut GearAngleReadOut(double a1, double a2);

// Which axis tool a right click on the gear chart opens: the amplitude tool within 20 pixels
// of the plot's right edge, the deviation tool within 20 pixels of its left edge, else the
// tooth tool (indexes of kCyfGearAxisNames).
int GearPopupAxis(int x, int plotLeft, int plotRight);

// A right-axis label of the gear chart: the chart value back in signal units, or with no
// amplitude scale a tenth of the left axis' span as the unit.
double GearRightLabelValue(double value, const TCyfAmpScale& s, double leftMin, double leftMax);

// The sensor picture's side beside the circle: clamp(round(R / 10), 10, 30); the rotation
// arrow's radius: 1.2 R, 1.1 R without circle labels.
int GearCpsPictureSide(int radius);
double GearArrowRadius(int radius, bool labels);

// What one marker reads on the gear; NaN where the gear has no data.
struct TGearReading {
    double No = kCyfNaN;   // tooth number
    double Amp = kCyfNaN;  // signal units
    double Dev = kCyfNaN;  // %
};
TGearReading GearReading(const TCyfGear& g, double angle);

// A read-out value (the program's number format): "%.1f" when |x| >= 10 else "%.2f", then " " and
// the unit; "-" for NaN.
std::string GearValueText(double v, const std::string& unit);
// A tooth number as an integer, "-" for NaN.
std::string GearToothText(double v);

// The read-out texts of M1, M2 and M2 - M1 for one value of the gear.
struct TGearReadOut {
    std::string M1 = "-", M2 = "-", Diff = "-";
};
enum class TGearValue { Tooth, Amp, Dev };
TGearReadOut GearReadOut(const TCyfGear& g, double m1, double m2, TGearValue what,
                         const std::string& unit);

// The tab's legend check boxes, in the order of the window's "cbGrCps" keys.
enum TGearCheck : int {
    gcGearTooth,
    gcGearImage,
    gcGearAmp,
    gcGearDev,
    gcCpsTooth,
    gcCpsRpmIdle,
    gcCpsRpmMax,
    gcCpsEtalon,
    kGearCheckCount
};

// Which legend boxes are checked and enabled, and how they follow the analysis and clicks.
struct TCyfGearLegend {
    std::array<bool, kGearCheckCount> Checked{true, true, true, true, true, true, true, true};
    std::array<bool, kGearCheckCount> Enabled{false, false, false, false,
                                              false, false, false, true};

    // The results cleared: the seven boxes other than the reference curve's enabled, the
    // tooth boxes as their drawings are checked.
    void Clear();
    // The seven disabled.
    void DisableAll();
    // After a pass of the builders: the idle picture disables the seven and enables its own
    // box; the fastest picture, the tooth tables, the amplitudes and the deviation theirs.
    void FollowBuild(const TCyfGear& g);
    // A click that set box to checked. results: the analysis has results. True when the
    // reference curve is to be opened (checked while empty). The last of the three picture
    // curves stays checked.
    bool Click(int box, bool checked, bool results, const TCyfGear& g, bool etalonEmpty);
};

// The designed colours of the six axis tools (kCyfGearAxisNames' order): the gear outline,
// amplitude, deviation, idle picture, fastest picture, reference curve.
inline constexpr std::array<TColor, 6> kGearAxisColors = {clBlack, clBlue,   clRed,
                                                          clGreen, clMaroon, clFuchsia};

// The legend panels' names (the check boxes' names with "pn" for "cb") and their series'
// axis tool (index of kCyfGearAxisNames; the tooth numbers and the gear drawing belong to the
// tooth tool, the tooth marks to the idle picture's).
const char* GearPanelName(int box);
int GearPanelAxis(int box);
// Bold after a double click on a panel: the series of box made bold and the others of its
// chart normal, or all of them normal when it was bold already; the gear drawing has no
// bold state. bold holds a flag per axis tool.
void GearPanelDblClick(std::array<bool, 6>& bold, int box);

// The reference file's message boxes.
namespace cyf_gear_text {
inline constexpr const char* kWriteCaption = "Ошибка записи";
inline constexpr const char* kWriteText =
    "Не удалось произвести запись данных в выбранный файл:\r\n%s\r\nВозможно, недостаточно "
    "свободного пространства на диске.\r\nПожалуйста, увеличьте свободное пространство на диске "
    "или\r\nсохраните файл на другой диск.";
inline constexpr const char* kReadCaption = "Ошибка чтения";
inline constexpr const char* kReadText =
    "Не удалось произвести чтение данных из выбранного файла:\r\n%s\r\nВозможно, файл "
    "поврежден либо занят другим приложением.\r\nПожалуйста, закройте другие приложения и "
    "повторите попытку.";
inline constexpr const char* kFilter = "Сигнал ДПКВ (*.cps)|*.cps|Все файлы|*.*";
inline constexpr const char* kUnnamed = "Безымянный";
inline constexpr const char* kMarkerHint =
    "Для детального просмотра параметров сигнала перемещайте маркер вдоль окружности";
}  // namespace cyf_gear_text

// The folder of the reference-file dialogs: the remembered one while it exists, else
// "Etalon/CPS/" under the program folder, created when missing.
std::string CpsEtalonDir(const std::string& remembered, const std::string& programFolder);
// The file a save proposes: the data file's name (or "Безымянный") with ".cps" in folder.
std::string CpsProposedPath(const std::string& folder, const std::string& dataFile);

// A save of the idle picture or an open into the reference curve: on failure the message
// box's caption and text; a refused file leaves the curve as it was.
struct TCpsFileOutcome {
    bool Ok = false;
    std::string Caption, Text;
};
TCpsFileOutcome SaveCpsEtalon(const std::string& path, const TCyfSeries& idle);
TCpsFileOutcome OpenCpsEtalon(const std::string& path, TCyfSeries& etalon);

}  // namespace vx
