// The ring-gear tab's logic without widgets: where a gear marker box sits on the circle and
// the marker angle a box position gives, the read-outs of the two gear markers (nearest
// tooth with wrap-around, amplitude and deviation interpolated between neighbouring teeth),
// their texts, and the tab's message boxes for the reference file.
#pragma once

#include <array>
#include <string>

#include "analyses/efficacy/engine/CyfGear.h"

namespace vx {

// The gear markers start at these angles (degrees, -180 .. 180).
inline constexpr double kGearMarker1Start = -114;
inline constexpr double kGearMarker2Start = 0;

// Offset of a marker box's centre from the circle's centre (screen pixels, y down) for a
// marker angle on a circle of radius r: the angle runs from the top of the circle.
void GearMarkerOffset(double angle, double r, double& dx, double& dy);
// The marker angle of a box whose centre lies dx, dy from the circle's centre: atan2 + 90
// in degrees, wrapped above 180 by -360.
double GearMarkerAngle(double dx, double dy);

// What one marker reads on the gear; NaN where the gear has no data.
struct TGearReading {
    double No = kCyfNaN;   // tooth number
    double Amp = kCyfNaN;  // signal units
    double Dev = kCyfNaN;  // %
};
TGearReading GearReading(const TCyfGear& g, double angle);

// A read-out value (the program's number format): "%.1f" when |x| >= 10 else "%.2f", then " " and the unit; "-" for NaN.
std::string GearValueText(double v, const std::string& unit);
// A tooth number as an integer, "-" for NaN.
std::string GearToothText(double v);

// The read-out texts of M1, M2 and M2 - M1 for one value of the gear.
struct TGearReadOut {
    std::string M1 = "-", M2 = "-", Diff = "-";
};
enum class TGearValue { Tooth, Amp, Dev };
TGearReadOut GearReadOut(const TCyfGear& g, double m1, double m2, TGearValue what, const std::string& unit);

// The tab's legend check boxes, in the order of the window's "cbGrCps" keys.
enum TGearCheck : int {
    gcGearTooth, gcGearImage, gcGearAmp, gcGearDev, gcCpsTooth, gcCpsRpmIdle, gcCpsRpmMax, gcCpsEtalon,
    kGearCheckCount
};

// Which legend boxes are checked and enabled, and how they follow the analysis and clicks.
struct TCyfGearLegend {
    std::array<bool, kGearCheckCount> Checked{true, true, true, true, true, true, true, true};
    std::array<bool, kGearCheckCount> Enabled{false, false, false, false, false, false, false, true};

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
