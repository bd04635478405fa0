/*
 * Copies a valve-timing ruler's state into a plain key structure and back, and puts a car's timing
 * values onto the ruler. Capture and apply mirror one another: a box's place, snapping and
 * background go through CaptureBox and ApplyBox, the other settings directly. On the way out the
 * ruler's ends are freed of the view's offset and scale; on the way in the view is reset, so the
 * stored ends hold as they are. Applying depends on order: the ruler's own band is placed before
 * the boxes that stick to it.
 */
#include "analyses/cylinder/compare/CmpRuler.h"

#include <algorithm>
#include <cmath>

#include "app/BoxPlace.h"
#include "app/CarPrm.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerSatellite.h"
#include "charts/tools/RulerVtToolEx.h"

namespace vx {

namespace {

// A ruler position as stored: independent of the view the ruler was placed in.
double StoredPosition(const TRulerModel& r, double p) {
    // Undoes position = offset + scale * stored: with an offset of 0.25 and a scale of 0.5,
    // position 0.75 is stored as (0.75 - 0.25) / 0.5 = 1. A scale of 0 cannot be divided by, so
    // the position is then kept unchanged.
    return r.ViewScale != 0 ? (p - r.ViewOffset) / r.ViewScale : p;
}

void CaptureBox(const TCustomBoxToolEx& box, TBoxKeys& k) {
    k.IsAxisBox = false;
    CaptureBoxPlace(box, k);
    k.SnapToPoint = box.SnapToPoint;
    k.SnapToRect = box.SnapToRect;
    k.BgColor = box.BgColor();
    k.BgTransparency = box.BgTransparency();
}

void ApplyBox(TCustomBoxToolEx& box, const TBoxKeys& k) {
    // The flag is raised here but not lowered: keys without Relayout leave it as the box had it.
    if (k.Relayout) box.PositionRestored = true;
    box.SetLeftEx(k.LeftEx);
    box.SetTopEx(k.TopEx);
    box.SetSize(k.Width, k.Height);
    // A satellite keeps to its own size rule, whatever size the keys hold.
    if (auto* satellite = dynamic_cast<TRulerSatelliteBox*>(&box)) {
        // The rule works on the box's own Width and Height, so it runs after the keys' size is set
        // and its result goes back through SetSize. Boxes of another type skip this and keep the
        // keys' size.
        satellite->AdjustSize();
        box.SetSize(satellite->Width, satellite->Height);
    }
    ApplyBoxSwitches(box, k);
    box.SnapToPoint = k.SnapToPoint;
    box.SnapToRect = k.SnapToRect;
    box.SetBgColor(k.BgColor);
    // Limited before the cast: a stored 130 becomes 100 and -5 becomes 0.
    box.SetBgTransparency(static_cast<TTransparency>(std::clamp(k.BgTransparency, 0, 100)));
}

// A box the keys left overlapping the edge of the ruler it sticks to by no more than its
// snap tolerance is put against that edge. Places are fractions of the chart: read against
// a chart of another size than they were written with, a box that touched the ruler
// overlaps it by a few pixels and would no longer ride along with it.
void StickToRuler(const TRulerToolEx& ruler, TCustomBoxToolEx& box) {
    if (!box.SnapToRect) return;
    const int top = ruler.TopEx, bottom = ruler.TopEx + ruler.Height, tol = box.SnapTolerance;
    // With a ruler from 100 to 150 and a tolerance of 10, a box whose top is at 143 moves down to
    // 150, while one at 139 stays. For the upper edge the box's bottom counts: at 106 the box
    // moves up until its bottom is at 100. The lower edge is tried first, so a box that may stick
    // to both sides and fits both tests goes below.
    if ((box.RectSnap & esBottom) && box.TopEx < bottom && box.TopEx >= bottom - tol)
        box.SetTopEx(bottom);
    else if ((box.RectSnap & esTop) && box.TopEx + box.Height > top &&
             box.TopEx + box.Height <= top + tol)
        box.SetTopEx(top - box.Height);
}

}  // namespace

// The ruler is itself a box and is captured like its satellites. A satellite that is absent or of
// another class fails the cast, and its keys then keep whatever the caller had in them.
void CmpRulerBoxesToKeys(const TRulerVtToolEx& r, TRulerKeys& k) {
    CaptureBox(r, k.Ruler);
    if (auto* marker = dynamic_cast<const TRulerMarkerBox*>(r.MarkerBox())) {
        k.BoxAlign = static_cast<int>(marker->Align());
        CaptureBox(*marker, k.Box);
    }
    if (const TCustomBoxToolEx* table = r.TableBox()) CaptureBox(*table, k.Tab);
    if (auto* phase = dynamic_cast<const TRulerPhaseBox*>(r.PhaseBox())) {
        CaptureBox(*phase, k.Phs);
        k.PhsStart = phase->StartPosition();
        k.PhsEnd = phase->EndPosition();
        k.PhsVisibleDp = phase->VisibleDp();
        k.PhsVisibleName = phase->VisibleName();
        k.PhsSnapRectEdges = phase->RectSnap;
    }
    if (auto* image = dynamic_cast<const TRulerImageBox*>(r.ImageBox())) {
        CaptureBox(*image, k.Img);
        k.ImgStart = image->StartPosition();
        k.ImgEnd = image->EndPosition();
        k.ImgSmooth = image->Smooth();
        k.ImgTransparency = image->Transparency();
        k.ImgRefPointVisible = image->RefPointVisible();
        k.ImgSnapRectEdges = image->RectSnap;
    }
}

void CmpRulerToKeys(const TRulerVtToolEx& r, TRulerKeys& k) {
    k.Visible = r.Visible();
    k.StartPosition = StoredPosition(r, r.StartPosition());
    k.EndPosition = StoredPosition(r, r.EndPosition());
    k.Min = r.Minimum();
    k.Max = r.Maximum();
    k.ValveAngles = {r.ValveTimeAngleOC(), r.ValveTimeAngleOO(), r.ValveTimeAngleCO(),
                     r.ValveTimeAngleCC()};
    // Reduced to a flag: a marking other than cmTotal is stored as false and comes back as
    // cmSingle.
    k.CylinderMarking = r.CylinderMarking() == cmTotal;
    k.EnabledValveTimeMove = r.EnabledValveTimeMove;
    for (int i = 0; i < 12; ++i)
        k.CylinderVisible[static_cast<std::size_t>(i)] = r.GetCylinderVisible(i);
    for (int e = 0; e < 4; ++e)
        k.ValveMomentVisible[static_cast<std::size_t>(e)] = r.GetValveTimeMarking(e);
    k.ShowDP = r.DeadPointVisible();
    k.ShowVT = r.ValveTimeVisible();
    k.ShowArrow = r.ValveTimeArrow();
    k.ShowIcon = r.ValveTimeIcon();
    k.AbsAngle = r.ValveTimeAbsAngle();
    k.RelAngle = r.ValveTimeRelAngle();
    k.Cylinder = r.ValveTimeCylinder();
    k.Open = r.RangeOpen();
    k.Overlap = r.RangeOverlap();
    k.RangeValid = r.RangeValid();
    k.RangeVvt = r.RangeVvt();
    k.ShowBox = r.VisibleSatellite(rsMarkerBox);
    k.ShowTab = r.VisibleSatellite(rsTableBox);
    k.PhaseBox = r.VisibleSatellite(rsPhaseBox);
    k.ImageBox = r.VisibleSatellite(rsImageBox);
    CmpRulerBoxesToKeys(r, k);
    const TRulerPointDefaults& pt = r.PointDefaults;
    k.PtVisibleAbsValue = pt.ShowRulerValue;
    k.PtVisibleRelValue = pt.ShowRelAngle;
    k.PtVisibleAxisValue = pt.ShowAxisValue;
    k.PtVisibleRemark = pt.ShowRemark;
    k.PtTextCorner = pt.TextCorner;
    k.PtColor = static_cast<int>(pt.Color);
    k.PtTextBgDraw = pt.Filled;
}

void KeysToCmpRuler(TRulerVtToolEx& r, const TRulerKeys& k) {
    const TToolRepaintHold hold(r.Tools());
    r.ResetWhenCollapsed = true;
    r.ResetScale();
    r.ClearPoints(false);
    r.SetAutotuneCaption({});
    r.SetVisible(k.Visible);
    r.SetPositionsChecked(k.StartPosition, k.EndPosition, 0.1);
    // With offset 0 and scale 1 StoredPosition gives (p - 0) / 1 = p, so a capture made before the
    // view changes again returns the ends the ruler now has.
    r.ViewOffset = 0;
    r.ViewScale = 1;
    // An empty or reversed range in the keys is passed over and the ruler keeps its present one.
    if (k.Min < k.Max) r.SetRange(k.Min, k.Max);
    r.SetValveTimeAngles(k.ValveAngles[0], k.ValveAngles[1], k.ValveAngles[2], k.ValveAngles[3]);
    r.SetCylinderMarking(k.CylinderMarking ? cmTotal : cmSingle);
    r.EnabledValveTimeMove = k.EnabledValveTimeMove;
    for (int i = 0; i < 12; ++i)
        r.SetCylinderVisible(i, k.CylinderVisible[static_cast<std::size_t>(i)]);
    for (int e = 0; e < 4; ++e)
        r.SetValveTimeMarking(e, k.ValveMomentVisible[static_cast<std::size_t>(e)]);
    r.SetDeadPointVisible(k.ShowDP);
    r.SetValveTimeVisible(k.ShowVT);
    r.SetValveTimeArrow(k.ShowArrow);
    r.SetValveTimeIcon(k.ShowIcon);
    r.SetValveTimeAbsAngle(k.AbsAngle);
    r.SetValveTimeRelAngle(k.RelAngle);
    r.SetValveTimeCylinder(k.Cylinder);
    r.SetRangeOpen(k.Open);
    r.SetRangeOverlap(k.Overlap);
    r.SetRangeValid(k.RangeValid);
    r.SetRangeVvt(k.RangeVvt);
    // Showing and placing are separate: a box hidden here still gets its place and settings below,
    // as long as it exists.
    r.SetVisibleMarkerBox(k.ShowBox);
    r.SetVisibleTableBox(k.ShowTab);
    r.SetVisiblePhaseBox(k.PhaseBox);
    r.SetVisibleImageBox(k.ImageBox);
    // Must come before the satellites: StickToRuler measures them against the ruler's TopEx and
    // Height, which would otherwise still be the old ones.
    ApplyBox(r, k.Ruler);
    if (auto* marker = dynamic_cast<TRulerMarkerBox*>(r.MarkerBox())) {
        // The key is a plain integer, so a value that is neither alignment is ignored instead of
        // being cast into the enum.
        if (k.BoxAlign == baHorizontal || k.BoxAlign == baVertical)
            marker->SetAlign(static_cast<TBoxAlign>(k.BoxAlign));
        ApplyBox(*marker, k.Box);
        StickToRuler(r, *marker);
    }
    if (TCustomBoxToolEx* table = r.TableBox()) {
        ApplyBox(*table, k.Tab);
        StickToRuler(r, *table);
    }
    if (auto* phase = dynamic_cast<TRulerPhaseBox*>(r.PhaseBox())) {
        ApplyBox(*phase, k.Phs);
        phase->SetPositions(k.PhsStart, k.PhsEnd);
        phase->SetVisibleDp(k.PhsVisibleDp);
        phase->SetVisibleName(k.PhsVisibleName);
        phase->SetSnapSides(k.PhsSnapRectEdges);
    }
    if (auto* image = dynamic_cast<TRulerImageBox*>(r.ImageBox())) {
        ApplyBox(*image, k.Img);
        image->SetPositions(k.ImgStart, k.ImgEnd);
        image->SetSmooth(k.ImgSmooth);
        image->SetTransparency(k.ImgTransparency);
        image->SetRefPointVisible(k.ImgRefPointVisible);
        image->SetSnapSides(k.ImgSnapRectEdges);
    }
    TRulerPointDefaults& pt = r.PointDefaults;
    pt.ShowRulerValue = k.PtVisibleAbsValue;
    pt.ShowRelAngle = k.PtVisibleRelValue;
    pt.ShowAxisValue = k.PtVisibleAxisValue;
    pt.ShowRemark = k.PtVisibleRemark;
    // The mask keeps the corner within 0 to 3: a stored 6 becomes 2.
    pt.TextCorner = static_cast<std::uint8_t>(k.PtTextCorner & 3);
    pt.Color = static_cast<TColor>(k.PtColor);
    pt.Filled = k.PtTextBgDraw;
}

void CarToCmpRuler(TRulerVtToolEx& r, const TCarPrm& car) {
    {
        // The inner block ends the hold before Repaint is called below.
        const TToolRepaintHold hold(r.Tools());
        if (!car.CylinderOrder.empty()) r.SetCylinderOrder(car.CylinderOrder);
        if (!std::isnan(car.SparkAngle)) r.SetSparkAngle(car.SparkAngle);
        // The index in this array is the event number given to SetValveTimeAngle, so the order OC,
        // OO, CO, CC matters. A NaN angle leaves that event's angle alone without affecting the
        // other three.
        const double angles[] = {car.OC, car.OO, car.CO, car.CC};
        for (int e = 0; e < 4; ++e)
            if (!std::isnan(angles[e])) r.SetValveTimeAngle(e, angles[e]);
        // Values other than 0 and 1 mean the car says nothing here, and the ruler's setting stays.
        if (car.Vvt == 0 || car.Vvt == 1) r.SetRangeVvt(car.Vvt == 1);
    }
    r.Repaint();
}

}  // namespace vx
