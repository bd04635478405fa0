/*
 * Copies the ruler's settings into a save block and gives a loaded block back to the ruler. Saving
 * only reads the ruler; box places and points are added by other code. Loading follows a fixed
 * order: range and marking, switches, scale table, band positions, the view mapping, and
 * visibility last. ResetFileRuler clears what a load would otherwise leave standing from the
 * previous signal.
 */
#include "oscilloscope/files/OscRulerFile.h"

#include <algorithm>

#include "charts/tools/RulerVtToolEx.h"

namespace vx {

namespace {
std::uint8_t Flag(bool b) {
    return b ? 1 : 0;
}
}  // namespace

TRulerSave RulerForSave(const TRulerVtToolEx& r) {
    TRulerSave s;
    TRulerRecord& o = s.Block.Record;
    o.Visible = Flag(r.Visible());
    o.StartPosition = r.StartPosition();
    o.EndPosition = r.EndPosition();
    o.Minimum = r.Minimum();
    o.Maximum = r.Maximum();
    o.Scale = static_cast<std::uint8_t>(r.Scale());
    o.CylinderMarking = static_cast<std::uint8_t>(r.CylinderMarking());
    o.CylinderOrder = r.CylinderOrder();
    // The record's arrays set the loop lengths here and below, so the ruler must accept every
    // index they have.
    for (std::size_t i = 0; i < o.ValveAngles.size(); ++i)
        o.ValveAngles[i] = r.GetValveTimeAngle(static_cast<int>(i));
    for (std::size_t i = 0; i < o.CylinderShown.size(); ++i)
        o.CylinderShown[i] = Flag(r.GetCylinderVisible(static_cast<int>(i)));
    for (std::size_t i = 0; i < o.ValveEventShown.size(); ++i)
        o.ValveEventShown[i] = Flag(r.GetValveTimeMarking(static_cast<int>(i)));
    o.DeadPointVisible = Flag(r.DeadPointVisible());
    o.ValveTimeVisible = Flag(r.ValveTimeVisible());
    o.ValveTimeArrow = Flag(r.ValveTimeArrow());
    o.ValveTimeAbsAngle = Flag(r.ValveTimeAbsAngle());
    o.ValveTimeRelAngle = Flag(r.ValveTimeRelAngle());
    o.ValveTimeCylinder = Flag(r.ValveTimeCylinder());
    o.RangeOpen = Flag(r.RangeOpen());
    o.RangeOverlap = Flag(r.RangeOverlap());
    o.VisibleMarkerBox = Flag(r.VisibleMarkerBox());
    o.VisibleTableBox = Flag(r.VisibleSatellite(rsTableBox));
    // The table is copied whatever the scale is; a load uses it only for the piecewise scale.
    s.Block.AutotuneValues = r.AutotuneValues;
    s.Block.AutotunePositions = r.AutotunePositions;
    s.ViewOffset = r.ViewOffset;
    s.ViewScale = r.ViewScale;
    return s;
}

void ApplyFileRuler(TRulerVtToolEx& r, const TFileRuler& f) {
    if (f.Ruler == nullptr) return;
    const TRulerRecord& o = f.Ruler->Record;
    r.SetRange(o.Minimum, o.Maximum);
    r.SetCylinderMarking(static_cast<TCylinderMarking>(o.CylinderMarking));
    // A file without a firing order leaves the ruler's present one in force.
    if (!o.CylinderOrder.empty()) r.SetCylinderOrder(o.CylinderOrder);
    for (std::size_t i = 0; i < o.ValveAngles.size(); ++i)
        r.SetValveTimeAngleAt(static_cast<int>(i), o.ValveAngles[i]);
    // A cylinder is only unmarked while another one stays marked: mark first.
    for (std::size_t i = 0; i < o.CylinderShown.size(); ++i)
        if (o.CylinderShown[i] != 0) r.SetCylinderVisible(static_cast<int>(i), true);
    // With only cylinder 0 marked in the ruler and only cylinder 1 in the file, unmarking first
    // would be refused and leave both marked.
    for (std::size_t i = 0; i < o.CylinderShown.size(); ++i)
        if (o.CylinderShown[i] == 0) r.SetCylinderVisible(static_cast<int>(i), false);
    for (std::size_t i = 0; i < o.ValveEventShown.size(); ++i)
        r.SetValveTimeMarking(static_cast<int>(i), o.ValveEventShown[i] != 0);
    r.SetDeadPointVisible(o.DeadPointVisible != 0);
    r.SetValveTimeVisible(o.ValveTimeVisible != 0);
    r.SetValveTimeArrow(o.ValveTimeArrow != 0);
    r.SetValveTimeAbsAngle(o.ValveTimeAbsAngle != 0);
    r.SetValveTimeRelAngle(o.ValveTimeRelAngle != 0);
    r.SetValveTimeCylinder(o.ValveTimeCylinder != 0);
    r.SetRangeOpen(o.RangeOpen != 0);
    r.SetRangeOverlap(o.RangeOverlap != 0);
    r.SetVisibleMarkerBox(o.VisibleMarkerBox != 0);
    r.SetVisibleTableBox(o.VisibleTableBox != 0);
    // The table only with equal counts; positions are placed with the band below.
    const bool table = o.Scale == rsPiecewise && !f.Ruler->AutotuneValues.empty() &&
                       f.Ruler->AutotuneValues.size() == f.Ruler->AutotunePositions.size();
    // Runs with or without a table, so one from an earlier file cannot survive. With 4 values and
    // 3 positions in the file, the scale stays as this call leaves it.
    r.ResetScale();
    if (table) {
        r.AutotuneValues = f.Ruler->AutotuneValues;
        r.AutotunePositions = f.Ruler->AutotunePositions;
        r.SetScale(rsPiecewise);
    }
    r.SetPositionsRaw(o.StartPosition, o.EndPosition);
    // Given a second time because SetScale and SetPositionsRaw may have moved them; ApplyView has
    // to start from the file's own positions.
    if (table) r.AutotunePositions = f.Ruler->AutotunePositions;
    // Band and table positions must both be in place by now, as this call maps them from the
    // file's view to the shown one.
    r.ApplyView(f.DataStart, f.DataEnd, f.ViewStartFrac, f.ViewLengthFrac);
    r.SetVisible(o.Visible != 0);
}

// ApplyFileRulerParts only adds points, so without this clearing the old signal's points would
// stay among the new ones.
void ResetFileRuler(TRulerVtToolEx& r) {
    r.ResetScale();
    r.ClearPoints(false);
    r.AutotuneCaption.clear();
}

}  // namespace vx
