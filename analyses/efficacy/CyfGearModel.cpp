/*
 * Computes what the ring-gear tab shows and decides, from plain numbers and the gear's tables,
 * without touching a widget. Marker angles go through GearReading, which finds the nearest tooth
 * and interpolates between neighbours, and GearReadOut turns two such readings into texts. The
 * legend keeps its checked and enabled flags in two arrays, which the tab copies to its boxes
 * after each change. Apart from the reference-file functions, which reach the disk, results depend
 * only on the arguments and the legend's own flags.
 */
#include "analyses/efficacy/CyfGearModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Files.h"
#include "platform/Format.h"

namespace vx {

namespace {

constexpr double kRad = std::numbers::pi / 180;

}  // namespace

// Adding 180 puts angle 0 at the left of the circle, and the minus on dy turns the upward sine
// into screen coordinates. With r = 100, angle 0 gives (-100, 0) and angle 90 gives (0, 100),
// which is below the centre.
void GearMarkerOffset(double angle, double r, double& dx, double& dy) {
    const double a = (angle + 180) * kRad;
    dx = r * std::cos(a);
    dy = -r * std::sin(a);
}

double GearMarkerAngle(double dx, double dy) {
    // Negating dx undoes the half turn of GearMarkerOffset: (0, 100) becomes atan2(100, 0), which
    // is 90 again. The radius cancels out, so a box dragged off the circle still gives an angle.
    double a = std::atan2(dy, -dx) / kRad;
    if (a > 180) a -= 360;
    return a;
}

TGearAngleReadOut GearAngleReadOut(double a1, double a2) {
    TGearAngleReadOut r;
    if (!std::isfinite(a1) || !std::isfinite(a2)) return r;
    const auto whole = [](double v) { return Format("%.0f", {v}) + "°"; };
    r.A1 = whole(a1);
    r.A2 = whole(a2);
    // The difference is rounded by itself, not taken from the two rounded texts: 0.4 and 1.6 read
    // 0° and 2°, but their difference reads 1°.
    r.Diff = whole(a2 - a1);
    return r;
}

int GearPopupAxis(int x, int plotLeft, int plotRight) {
    // The right edge is tested first, so it wins where both zones overlap: with edges at 100 and
    // 130, a click at 115 gives 1.
    if (std::abs(x - plotRight) <= 20) return 1;
    if (std::abs(x - plotLeft) <= 20) return 2;
    return 0;
}

double GearRightLabelValue(double value, const TCyfAmpScale& s, double leftMin, double leftMax) {
    // Chart values are Origin + signal * Scale, so this undoes them: Origin 10 and Scale 2 turn 30
    // back into 10. With Scale 0, a left axis of -5 to 5 has a unit of 1, and the value 0 reads 5.
    if (s.Scale != 0) return (value - s.Origin) / s.Scale;
    return (value - leftMin) / ((leftMax - leftMin) / 10);
}

int GearCpsPictureSide(int radius) {
    // In the default rounding mode nearbyint takes halves to the even number, so a radius of 125
    // gives 12, not 13. Radii of 80 and 400 end at the limits, 10 and 30.
    return std::clamp(static_cast<int>(std::nearbyint(radius / 10.0)), 10, 30);
}

double GearArrowRadius(int radius, bool labels) {
    return (labels ? 1.2 : 1.1) * radius;
}

// The tooth number is taken from the nearest tooth as it stands, while amplitude and deviation are
// blended between the two teeth around the angle. An empty gear or an angle that is not finite
// returns the NaN defaults.
TGearReading GearReading(const TCyfGear& g, double angle) {
    TGearReading r;
    const std::size_t n = g.Teeth.size();
    if (n == 0 || !std::isfinite(angle)) return r;
    // The nearest tooth centre, the angle taken as it is and one turn either way.
    std::size_t best = 0;
    double bestDist = kCyfInf, at = angle;
    // The unshifted angle comes first and the comparison is strict, so a shifted copy wins only
    // when it is really nearer.
    for (const double shift : {0.0, 360.0, -360.0})
        for (std::size_t k = 0; k < n; ++k) {
            const double d = std::fabs(g.Teeth[k].Centre - (angle + shift));
            if (d < bestDist) {
                bestDist = d;
                best = k;
                at = angle + shift;
            }
        }
    r.No = g.Teeth[best].No;
    // The neighbours around the angle: this tooth and the next or the previous one.
    std::size_t lo = best, hi = best;
    double loC = g.Teeth[best].Centre, hiC = loC;
    // Crossing the end of the table moves the neighbour's centre by a turn, which keeps loC <= at
    // <= hiC. With centres every 6 degrees from -177 to 177, angle 179 lies between 177 and -177 +
    // 360 = 183, so f is 2 / 6.
    if (at >= loC) {
        hi = (best + 1) % n;
        hiC = g.Teeth[hi].Centre + (hi == 0 ? 360 : 0);
    } else {
        lo = (best + n - 1) % n;
        loC = g.Teeth[lo].Centre - (best == 0 ? 360 : 0);
    }
    // Coinciding centres would divide by zero, so f stays 0 and the lower tooth's values are used.
    const double f = hiC > loC ? (at - loC) / (hiC - loC) : 0;
    const auto lerp = [&](double a, double b) { return a + f * (b - a); };
    r.Amp = lerp(g.Teeth[lo].Amp, g.Teeth[hi].Amp);
    r.Dev = g.Calibrated ? lerp(g.Teeth[lo].Dev, g.Teeth[hi].Dev) : kCyfNaN;
    return r;
}

std::string GearValueText(double v, const std::string& unit) {
    if (!std::isfinite(v)) return "-";
    // The number of decimals is chosen before rounding, so 9.996 is printed with two and reads
    // 10.00. The absolute value makes -12.34 read -12.3.
    const std::string text = Format(std::fabs(v) >= 10 ? "%.1f" : "%.2f", {v});
    return unit.empty() ? text : text + " " + unit;
}

std::string GearToothText(double v) {
    if (!std::isfinite(v)) return "-";
    return std::to_string(static_cast<long long>(std::llround(v)));
}

// A NaN on either marker also makes the difference NaN, so both texts become "-" while the other
// marker keeps its value.
TGearReadOut GearReadOut(const TCyfGear& g, double m1, double m2, TGearValue what,
                         const std::string& unit) {
    TGearReadOut out;
    if (g.Teeth.empty()) return out;
    const TGearReading a = GearReading(g, m1), b = GearReading(g, m2);
    const auto pick = [what](const TGearReading& r) {
        return what == TGearValue::Tooth ? r.No : what == TGearValue::Amp ? r.Amp : r.Dev;
    };
    const double x = pick(a), y = pick(b);
    if (what == TGearValue::Tooth) {
        out.M1 = GearToothText(x);
        out.M2 = GearToothText(y);
        // Tooth numbers are subtracted without wrapping round the gear: from tooth 58 to tooth 2
        // the difference is -56.
        out.Diff = GearToothText(y - x);
    } else {
        out.M1 = GearValueText(x, unit);
        out.M2 = GearValueText(y, unit);
        out.Diff = GearValueText(y - x, unit);
    }
    return out;
}

void TCyfGearLegend::Clear() {
    for (int b = 0; b < kGearCheckCount; ++b)
        if (b != gcCpsEtalon) Enabled[static_cast<std::size_t>(b)] = true;
    // A tooth box depends on its drawing, so these two lines must follow the loop, which has just
    // enabled both without regard to that.
    Enabled[gcGearTooth] = Checked[gcGearImage];
    Enabled[gcCpsTooth] = Checked[gcCpsRpmIdle];
}

void TCyfGearLegend::DisableAll() {
    for (int b = 0; b < kGearCheckCount; ++b)
        if (b != gcCpsEtalon) Enabled[static_cast<std::size_t>(b)] = false;
}

void TCyfGearLegend::FollowBuild(const TCyfGear& g) {
    // Without an idle picture the flags stay as the last Clear or DisableAll left them.
    if (g.Idle.Count() == 0) return;
    DisableAll();
    Enabled[gcCpsRpmIdle] = true;
    Enabled[gcCpsRpmMax] = g.Max.Count() > 0;
    if (!g.TablesBuilt()) return;
    Enabled[gcGearImage] = true;
    Enabled[gcGearTooth] = Checked[gcGearImage];
    Enabled[gcCpsTooth] = Checked[gcCpsRpmIdle];
    Enabled[gcGearDev] = g.Dev.Count() > 0;
    Enabled[gcGearAmp] = g.Amp.Count() > 0;
}

bool TCyfGearLegend::Click(int box, bool checked, bool results, const TCyfGear& g,
                           bool etalonEmpty) {
    if (box < 0 || box >= kGearCheckCount) return false;
    Checked[static_cast<std::size_t>(box)] = checked;
    const bool picture = box == gcCpsRpmIdle || box == gcCpsRpmMax || box == gcCpsEtalon;
    // Unchecking the last picture curve sets its flag again. The widget has already lost its tick
    // by then, so the caller must copy the flags back to the boxes.
    if (picture && !checked && !Checked[gcCpsRpmIdle] && !Checked[gcCpsRpmMax] &&
        !Checked[gcCpsEtalon])
        Checked[static_cast<std::size_t>(box)] = true;
    // Before there are results, missing tables do not block the tooth boxes, which agrees with the
    // state Clear sets.
    const bool tables = !results || g.TablesBuilt();
    Enabled[gcGearTooth] = Enabled[gcGearImage] && Checked[gcGearImage] && tables;
    Enabled[gcCpsTooth] = Enabled[gcCpsRpmIdle] && Checked[gcCpsRpmIdle] && tables;
    return box == gcCpsEtalon && checked && etalonEmpty;
}

const char* GearPanelName(int box) {
    static constexpr std::array<const char*, kGearCheckCount> kNames = {
        "pnGearTooth", "pnGearImage",  "pnGearAmp",   "pnGearDev",
        "pnCpsTooth",  "pnCpsRpmIdle", "pnCpsRpmMax", "pnCpsEtalon"};
    return box >= 0 && box < kGearCheckCount ? kNames[static_cast<std::size_t>(box)] : "";
}

int GearPanelAxis(int box) {
    static constexpr std::array<int, kGearCheckCount> kAxes = {0, 0, 1, 2, 3, 3, 4, 5};
    return box >= 0 && box < kGearCheckCount ? kAxes[static_cast<std::size_t>(box)] : 0;
}

// The tooth marks share axis 3 with the idle curve, so the test is on the box and not on the axis.
// Double-clicking the deviation while the amplitude is bold moves the bold to flag 2, and a second
// double click clears flags 1 and 2.
void GearPanelDblClick(std::array<bool, 6>& bold, int box) {
    // The series of each chart: the amplitude and deviation, the three picture curves.
    if (box != gcGearAmp && box != gcGearDev && box != gcCpsRpmIdle && box != gcCpsRpmMax &&
        box != gcCpsEtalon)
        return;
    const int axis = GearPanelAxis(box);
    const int first = axis <= 2 ? 1 : 3, last = axis <= 2 ? 2 : 5;
    const bool was = bold[static_cast<std::size_t>(axis)];
    for (int a = first; a <= last; ++a) bold[static_cast<std::size_t>(a)] = !was && a == axis;
}

std::string CpsEtalonDir(const std::string& remembered, const std::string& programFolder) {
    if (!remembered.empty() && DirectoryExists(remembered)) return IncludePath(remembered);
    const std::string folder = IncludePath(programFolder, "Etalon/CPS/");
    // The folder is created as soon as it is asked for, so it remains even when the dialog is then
    // cancelled.
    ForceDir(folder);
    return folder;
}

std::string CpsProposedPath(const std::string& folder, const std::string& dataFile) {
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept. Only
    // the last extension goes: run.01.osc becomes run.01.cps, and a leading dot does not count as
    // an extension.
    std::string name = dataFile.substr(dataFile.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.empty()) name = cyf_gear_text::kUnnamed;
    return IncludePath(folder, name + ".cps");
}

TCpsFileOutcome SaveCpsEtalon(const std::string& path, const TCyfSeries& idle) {
    TCpsFileOutcome r;
    // The count is tested first, so an empty picture reports failure without SaveCpsFile being
    // called.
    r.Ok = idle.Count() > 0 && SaveCpsFile(path, idle);
    if (!r.Ok) {
        r.Caption = cyf_gear_text::kWriteCaption;
        r.Text = Format(cyf_gear_text::kWriteText, {path});
    }
    return r;
}

TCpsFileOutcome OpenCpsEtalon(const std::string& path, TCyfSeries& etalon) {
    TCpsFileOutcome r;
    r.Ok = LoadCpsFile(path, etalon);
    if (!r.Ok) {
        r.Caption = cyf_gear_text::kReadCaption;
        r.Text = Format(cyf_gear_text::kReadText, {path});
    }
    return r;
}

}  // namespace vx
