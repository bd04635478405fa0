// A phase window's four markers (M1, M2 on the time axis, M3, M4 on the phase axis), its
// selection, the grid box of their read-outs with Ctrl+F8 and the bar's menu item, the box's
// keys in the window's section, and what the synchronisation copies between windows.
#include "analyses/efficacy/CyfPhaseMarkers.h"

#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfPhasePoint.h"
#include "analyses/efficacy/engine/CyfPhaseMap.h"
#include "app/BoxPlace.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "toolkit/Menus.h"

namespace vx {

namespace {

constexpr const char* kTimeMarkerHint =
    "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо";
constexpr const char* kAngleMarkerHint =
    "Для детального просмотра параметров сигнала перемещайте маркер вверх-вниз";
constexpr const char* kRpmUnit = "об/мин";
// The grid box's keys in the window's section.
constexpr const char* kMarkerBoxPrefix = "MarkerBox";

// A time that is NaN or infinite becomes "-" before it reaches the formatter, so a missing value
// never shows as a number.
std::string TimeSI(double t) {
    if (!std::isfinite(t)) return "-";
    return FormatSI(0, nullptr, -3, t, true, " ", 1e-15, false).append("с");
}

// The finite check has to come first, since a NaN has no integer to round to; it yields "-"
// without the unit.
std::string RoundedRpm(double v, const std::string& unit) {
    if (!std::isfinite(v)) return "-";
    return IntToStr(RoundHalfEven(v)).append(" ").append(unit);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Texts and times

std::array<std::string, 6> PhaseMarkerCells(double t1, double t2, double a3, double a4) {
    // The order is a contract: callers place text k at column k / 3, row k % 3, so index 4 (A4)
    // lands in column 1, row 1. Both differences are signed, second marker minus first, and turn
    // negative when M2 stands before M1 or M4 below M3.
    return {"T1=" + TimeSI(t1),           "T2=" + TimeSI(t2),
            "@DT=" + TimeSI(t2 - t1),     "A3=" + FormatAngle("d", a3),
            "A4=" + FormatAngle("d", a4), "@DA=" + FormatAngle("d", a4 - a3)};
}

// Built once on the first call and kept for the rest of the run, so the returned reference stays
// valid. The order must match PhaseMarkerCells, or a hint would describe its neighbour's cell.
const std::array<std::string, 6>& PhaseMarkerCellHints() {
    static const std::array<std::string, 6> hints{
        "Значение времени под маркером 1",
        "Значение времени под маркером 2",
        "Интервал времени между маркерами",
        "Значение угла поворота коленчатого вала под маркером 3",
        "Значение угла поворота коленчатого вала под маркером 4",
        "Разность значений углов поворота коленчатого вала между маркерами"};
    return hints;
}

// The difference is taken from the unrounded speeds and rounded on its own, so it can be one off
// the two shown numbers: 1000.4 and 2000.6 read 1000 and 2001, but their difference 1000.2 reads
// 1000. A NaN on either side makes the difference "-" as well.
TPhaseRpmReadOut PhaseRpmReadOut(double rpm1, double rpm2, const std::string& unit) {
    return {RoundedRpm(rpm1, unit), RoundedRpm(rpm2, unit), RoundedRpm(rpm2 - rpm1, unit)};
}

double PhaseAngleTime(const TCyfPhaseData& ph, const TCyfCalcPrm& prm, double period,
                      std::int64_t cycle, double angle) {
    // Without a phase start, saved positions and at least two saved angles there is nothing to
    // look the angle up in, and the result is NaN.
    if (!std::isfinite(ph.Start) || prm.Res.SavedPos.empty() || prm.Res.SavedAngles.size() < 2)
        return kCyfNaN;
    // The tables are asked for a running angle, not one within the cycle: with a start of 30,
    // cycle 2 and angle 90 it is 30 + 2 * 720 + 90 = 1560 degrees.
    const double pos = AngleToPosSaved(
        prm, ph.Start + static_cast<double>(kPhaseDegrees) * static_cast<double>(cycle) + angle);
    // The position found is counted in periods, so it is scaled by the period and moved by the
    // time origin; a position that is not finite is passed on as NaN.
    return std::isfinite(pos) ? pos * period + prm.TimeOrigin : kCyfNaN;
}

TPhaseMarkerJump PhaseMarkerJump(const TCyfPhaseData& ph, const TCyfCalcPrm& prm, double period,
                                 int marker, double m1, double m2, double m3, double m4) {
    TPhaseMarkerJump j;
    // Written as a negated comparison so that a NaN period is refused along with zero and negative
    // ones.
    if (ph.Cycles <= 0 || !(period > 0)) return j;
    // The angles are rounded before they are wrapped, so the times below belong to the tenth of a
    // degree and not to the marker's raw pixel value.
    const double a3 = PhaseAngle0720(RoundTo(m3, -1)), a4 = PhaseAngle0720(RoundTo(m4, -1));
    j.Cycle1 = PhaseCycleAt(ph, m1);
    j.Cycle2 = PhaseCycleAt(ph, m2);
    j.Cycle = marker == 2 || marker == 4 ? j.Cycle2 : j.Cycle1;
    // M3 is looked up in M1's cycle and M4 in M2's. T1 is therefore the moment of M3's angle
    // within that cycle, generally not the time at which M1 itself stands.
    j.T1 = PhaseAngleTime(ph, prm, period, j.Cycle1, a3);
    j.T2 = PhaseAngleTime(ph, prm, period, j.Cycle2, a4);
    // The cycle numbers stay filled in even when a time could not be found, so callers must test
    // Valid before they use T1 or T2.
    j.Valid = std::isfinite(j.T1) && std::isfinite(j.T2);
    return j;
}

// Returns NaN limits when there are no cycles or the boundary table is too short. The table needs
// Cycles + 1 entries because the end of the last cycle is a boundary too.
TPhaseSpan PhaseCyclesAround(const TCyfPhaseData& ph, std::int64_t cycle) {
    TPhaseSpan s;
    if (ph.Cycles <= 0 || ph.CycleTime.size() < static_cast<std::size_t>(ph.Cycles + 1)) return s;
    // Clamping keeps both indices inside the table: with 100 cycles, cycle 50 gives boundaries 45
    // and 55, cycle 3 gives 0 and 8, and cycle 98 gives 93 and 100.
    const std::int64_t first = std::clamp<std::int64_t>(cycle - 5, 0, ph.Cycles);
    const std::int64_t last = std::clamp<std::int64_t>(cycle + 5, 0, ph.Cycles);
    s.Min = ph.CycleTime[static_cast<std::size_t>(first)];
    s.Max = ph.CycleTime[static_cast<std::size_t>(last)];
    return s;
}

// ---------------------------------------------------------------------------------------
// The window's markers

void TfmCyfPhase::BuildMarkers() {
    const auto pair = MakeMarkerPair(*chMain, 0.25, 0.75);
    mrtxM1 = pair[0];
    mrtxM2 = pair[1];
    for (int i = 0; i < 2; ++i) {
        auto* m = new TMarkerToolEx(chMain);
        m->setObjectName(i == 0 ? "mrtxM3" : "mrtxM4");
        m->SetParentChart(chMain);
        m->SetAxis(chMain->LeftAxis());
        m->SetIconSymbol(i == 0 ? '3' : '4');
        // The margin right of the plot holds the rpm axis' handles and labels: the angle
        // markers' handles stand just inside the plot's right edge.
        m->SetIconLayoutRect(mlrInside);
        // The same quarter and three-quarter starting places that M1 and M2 were given above.
        m->SetInitAxisPos(i == 0 ? 0.25 : 0.75);
        (i == 0 ? mrtxM3 : mrtxM4) = m;
    }
    // Taken only now because Markers() copies the four member pointers, which must all be assigned
    // by then.
    const std::array<TMarkerToolEx*, 4> all = Markers();
    for (int k = 0; k < 4; ++k) {
        TMarkerToolEx* m = all[static_cast<std::size_t>(k)];
        m->Hint = k < 2 ? kTimeMarkerHint : kAngleMarkerHint;
        m->OnChange = [this](TMarkerToolEx*) { ChangeMarkerPos(); };
        // k is captured by value and passed on as 1 to 4, the numbering PhaseMarkerJump expects;
        // dblShift_ is read at the moment of the click.
        m->OnDblClick = [this, k](TMarkerToolEx*) {
            if (OnMarkerDblClick) OnMarkerDblClick(*this, k + 1, dblShift_);
        };
    }
    cscbMain->Marker1 = mrtxM1;
    cscbMain->Marker2 = mrtxM2;

    stxMain = new TSelectedToolEx(chMain);
    stxMain->setObjectName("stxMain");
    stxMain->SetParentChart(chMain);
    cscbMain->Binding().SetSelected(stxMain);
    // Reported only while a selection exists, since SelMin and SelMax are passed on as its limits.
    stxMain->OnDblClick = [this](TSelectedToolEx* t) {
        if (t->Selected() && OnSelectionDblClick) OnSelectionDblClick(t->SelMin(), t->SelMax());
    };

    // Column 0 the times of M1, M2 and their interval; column 1 the angles of M3, M4 and
    // their difference. Hidden until Ctrl+F8.
    MarkerPosBox = new TGridBoxToolEx(chMain);
    MarkerPosBox->setObjectName("MarkerPosBox");
    MarkerPosBox->SetParentChart(chMain);
    MarkerPosBox->SetColRow(2, 3);
    MarkerPosBox->SetSize(230, 48);
    const auto& hints = PhaseMarkerCellHints();
    for (int k = 0; k < 6; ++k)
        MarkerPosBox->SetCellHint(k / 3, k % 3, hints[static_cast<std::size_t>(k)]);
    MarkerPosBox->SetVisible(false);
    // Item 2 of the bar's menu shows or hides the grid box.
    cscbMain->PopupCommands().OnPopupMenu = [this](TChartScrollControlBar*) {
        // The window's owner supplies this callback; without it the menu item is left as it is.
        if (!SetupBoxMenuItem) return;
        if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
            SetupBoxMenuItem(*item, MarkerPosBox);
    };
    // Must come after the markers and the grid box are created, because it reads all four markers
    // and writes into the box without testing them.
    UpdateMarkerTexts();
}

std::array<TMarkerToolEx*, 4> TfmCyfPhase::Markers() const {
    return {mrtxM1, mrtxM2, mrtxM3, mrtxM4};
}

std::array<double, 4> TfmCyfPhase::MarkerValues() const {
    return {mrtxM1->Value(), mrtxM2->Value(), mrtxM3->Value(), mrtxM4->Value()};
}

// The texts are renewed before the listener is called, so a handler that reads MarkerCellTexts
// already gets the new values.
void TfmCyfPhase::ChangeMarkerPos() {
    UpdateMarkerTexts();
    if (OnMarkersChanged) OnMarkersChanged(*this);
}

void TfmCyfPhase::UpdateMarkerTexts() {
    const std::array<double, 4> v = MarkerValues();
    const std::array<std::string, 6> cells = PhaseMarkerCells(v[0], v[1], v[2], v[3]);
    MarkerPosBox->BeginUpdate();
    for (int k = 0; k < 6; ++k)
        MarkerPosBox->SetCellText(k / 3, k % 3, cells[static_cast<std::size_t>(k)]);
    MarkerPosBox->EndUpdate();
    // One read-out feeds both the axis tool's marker box and the ShowRpmReadOut callback, so the
    // two agree. The axis tool is tested for null because the grid box's texts do not depend on
    // it.
    const TPhaseRpmReadOut rpm = RpmReadOut(kRpmUnit);
    if (actxRpm) {
        TAxisMarkerBox* box = actxRpm->MarkerBox();
        box->SetValueText(moMarker1, rpm.M1);
        box->SetValueText(moMarker2, rpm.M2);
        box->SetValueText(moMarker12, rpm.Diff);
    }
    if (ShowRpmReadOut) ShowRpmReadOut(rpm);
}

// NaN for an empty curve, which the read-out turns into "-". The index the lookup works with is
// dropped, so each call starts again from 0.
double TfmCyfPhase::RpmAtTime(double time) const {
    if (srRpm->Count() == 0) return kCyfNaN;
    double index = 0;
    return GetSeriesValueAt(*srRpm, index, false, time);
}

TPhaseRpmReadOut TfmCyfPhase::RpmReadOut(const std::string& unit) const {
    return PhaseRpmReadOut(RpmAtTime(mrtxM1->Value()), RpmAtTime(mrtxM2->Value()), unit);
}

// Reads back what the box holds instead of formatting anew; a cell the box cannot deliver stays an
// empty string.
std::array<std::string, 6> TfmCyfPhase::MarkerCellTexts() const {
    std::array<std::string, 6> texts;
    for (int k = 0; k < 6; ++k) {
        TGridBoxCell c;
        if (MarkerPosBox->GetCell(k / 3, k % 3, c)) texts[static_cast<std::size_t>(k)] = c.Text;
    }
    return texts;
}

void TfmCyfPhase::SetMarkerBoxVisible(bool visible) {
    if (MarkerPosBox->Visible() != visible) MarkerPosBox->SetVisible(visible);
}

bool TfmCyfPhase::MarkerBoxVisible() const {
    return MarkerPosBox->Visible();
}

bool TfmCyfPhase::KeyDown(int& key, TShiftState shift) {
    // The function keys have consecutive codes, so F1 + 7 is F8. After the mask Ctrl must be the
    // only bit left: a second modifier covered by ssKeys makes the test fail.
    if (key != VK_F1 + 7 || (shift & ssKeys) != ssCtrl) return false;
    SetMarkerBoxVisible(!MarkerBoxVisible());
    // Clearing the key and returning true both tell the caller that the stroke is used up.
    key = 0;
    return true;
}

// Tells whether a marker, the selection or the visible grid box lies under the pixel, so that a
// double click there can be kept apart from one on the free plot. Hidden markers and an inactive
// selection do not count.
bool TfmCyfPhase::ToolTakesDblClick(int x, int y) const {
    for (const TMarkerToolEx* m : Markers())
        if (m->Visible() && !m->Hidden() && m->OnMarker({x, y})) return true;
    if (stxMain->Selected() && stxMain->HitTest(x, y) != 0) return true;
    if (MarkerPosBox->Visible()) {
        // The right and bottom edges are exclusive: a box from 10 to 240 takes x = 10 to 239.
        const TRect& r = MarkerPosBox->BoxRect;
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    }
    return false;
}

void TfmCyfPhase::SetSelection(double start, double end) {
    const TScrollBarModel& m = cscbMain->Model();
    // Both ends are limited to the bar's data range. A request wholly outside collapses to one
    // point: with data 0..10, the span 12..15 becomes 10..10 and is dropped below.
    const double a = std::clamp(start, m.DataMin, m.DataMax),
                 b = std::clamp(end, m.DataMin, m.DataMax);
    // Refuses empty, reversed and NaN spans alike and leaves the present selection untouched.
    if (!(b > a)) return;
    stxMain->SetDataRange(m.DataMin, m.DataMax);
    stxMain->SetSelection(true, a, b);
    chMain->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Synchronisation

void TfmCyfPhase::CopyMarkersAndViewFrom(const TfmCyfPhase& source) {
    const TAxisControlToolEx& p = *source.actxPhase;
    actxPhase->SetSDS(p.Shift(), p.Drift(), p.Scale());
    const TScrollBarModel& m = source.cscbMain->Model();
    cscbMain->Model().SetView(m.ViewMin, m.ViewMax);
    // The markers keep the values, wherever they stand on this chart.
    const std::array<double, 4> v = source.MarkerValues();
    const std::array<TMarkerToolEx*, 4> mine = Markers();
    for (std::size_t k = 0; k < 4; ++k) {
        TMarkerToolEx* t = mine[k];
        // A marker still waiting for its first placement is switched to placement by value;
        // otherwise its quarter or three-quarter start position could replace the copied value.
        if (t->InitPending != 0) {
            t->InitRePos = mipValue;
            t->InitPending = 2;
        }
        t->SetValue(v[k]);
        // Its pixel's value at the next paint is no change of this window's own.
        t->SkipChange = true;
    }
    // Called directly and not through ChangeMarkerPos, so this step does not raise
    // OnMarkersChanged and one window's copy is not announced as a new change.
    UpdateMarkerTexts();
    chMain->Invalidate();
}

// Takes over the bar's cursor and grid settings and whether the grid box is shown. The view limits
// and marker values are left to CopyMarkersAndViewFrom.
void TfmCyfPhase::CopyBarAndBoxFrom(const TfmCyfPhase& source) {
    TChartScrollControlBar& s = *source.cscbMain;
    const TScrollBarModel& from = s.Model();
    TScrollBarModel& to = cscbMain->Model();
    cscbMain->SetHollowCross(s.HollowCross());
    cscbMain->SetViewfinder(s.Viewfinder());
    to.SetGridStatic(from.GridStatic());
    to.SetGridInc(from.GridInc());
    to.SetGridIncAuto(from.GridIncAuto());
    to.SetGridIncVisible(from.GridIncVisible());
    to.SetMGridVisible(from.MGridVisible());
    to.SetMGridInc(from.MGridInc());
    to.SetMGridIncAuto(from.MGridIncAuto());
    to.SetMGridIncVisible(from.MGridIncVisible());
    SetMarkerBoxVisible(source.MarkerBoxVisible());
    chMain->Invalidate();
}

// Appends copies and removes none of this window's own points first, so a caller that wants an
// exact match has to clear them beforehand. Each copy gets its own fields, so later edits to one
// point do not reach the other.
void TfmCyfPhase::CopyPointsFrom(const TfmCyfPhase& source) {
    for (const TPhasePoint* p : source.Points()) {
        TPhasePoint* copy = AddPoint(0, 0, p->Time, p->Angle);
        copy->F = p->F;
    }
    chMain->Invalidate();
}

// ---------------------------------------------------------------------------------------
// The grid box's keys

void TfmCyfPhase::LoadMarkerBox(const IniFile& ini, bool loaded) {
    // The window's number completes the section name, which keeps the windows' boxes apart;
    // SaveMarkerBox must build the same name and prefix or the place would not be found again.
    LoadBoxPlace(ini, kPhaseSection + std::to_string(number_), *MarkerPosBox, kMarkerBoxPrefix,
                 chMain->width(), chMain->height(), loaded);
}

void TfmCyfPhase::SaveMarkerBox(IniFile& ini) const {
    SaveBoxPlace(ini, kPhaseSection + std::to_string(number_), *MarkerPosBox, kMarkerBoxPrefix);
}

}  // namespace vx
