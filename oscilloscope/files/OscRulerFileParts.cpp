/*
 * Moves the ruler's points, box places, phase and image box settings and autotune values between
 * the ruler and the file's records. Places are divided by the chart's size on saving and
 * multiplied by the current chart's size on loading. Values the ruler does not hold itself travel
 * through TRulerWindowValues, which a load changes in place. ApplyFileRulerParts relies on
 * ApplyFileRuler having run, since new points take their visibility from the ruler.
 */
#include "oscilloscope/files/OscRulerFileParts.h"

#include <cmath>

#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerVtToolEx.h"

namespace vx {

namespace {

std::uint8_t Flag(bool b) {
    return b ? 1 : 0;
}

// The cast keeps the division from dropping the fraction: 150 of 600 pixels gives 0.25. A chart
// without size gives 0 instead of a division by zero.
double Fraction(int pixels, int size) {
    return size > 0 ? static_cast<double>(pixels) / size : 0;
}

// The inverse of Fraction for the chart at hand, rounded to the nearest pixel: 0.25 of a chart 800
// wide gives 200.
int Pixels(double fraction, int size) {
    return static_cast<int>(std::lround(fraction * size));
}

TRulerPointRecord PointForSave(const TRulerPoint& p, TChartExtent chart) {
    TRulerPointRecord o;
    o.Left = Fraction(p.Left, chart.Width);
    o.Top = Fraction(p.Top, chart.Height);
    o.ScaleValue = p.RulerValue;
    o.AxisValue = p.AxisValue;
    o.ShowAbs = Flag(p.ShowRulerValue);
    o.ShowRel = Flag(p.ShowRelAngle);
    o.ShowAxis = Flag(p.ShowAxisValue);
    o.ShowRemark = Flag(p.ShowRemark);
    // Stored unchecked; the range is tested when the point is loaded.
    o.Channel = p.AxisChannel;
    o.Remark = p.Remark;
    o.Corner = p.TextCorner;
    o.Color = static_cast<std::int32_t>(p.Color);
    o.DefaultColor = Flag(p.ColorAsAxis);
    o.Background = Flag(p.Filled);
    o.Tag = p.Tag;
    o.DesignInfo = p.DesignInfo;
    return o;
}

void AddFilePoint(TRulerVtToolEx& ruler, const TRulerPointRecord& o, const TRulerApplyEnv& env) {
    // The point is handed to the ruler before its fields are filled and is not deleted here.
    auto* p = new TRulerPoint(&ruler);
    ruler.AddPoint(p);
    // Only channels 0..8 have an axis; anything else stays without one.
    const int channel = o.Channel >= 0 && o.Channel <= 8 ? o.Channel : -1;
    p->AxisChannel = channel;
    p->Left = Pixels(o.Left, env.Chart.Width);
    p->Top = Pixels(o.Top, env.Chart.Height);
    // A channel of 9 has become -1 by now, so ChannelAxis is not asked for it and the point keeps
    // no axis.
    if (channel >= 0 && env.ChannelAxis) p->SetAxis(env.ChannelAxis(channel));
    p->SetVisible(ruler.Visible());
    // Both values are set after the place and the axis, so the file's numbers stand even if
    // setting those changed them.
    p->RulerValue = o.ScaleValue;
    p->AxisValue = o.AxisValue;
    p->ShowRulerValue = o.ShowAbs != 0;
    p->ShowRelAngle = o.ShowRel != 0;
    p->ShowAxisValue = o.ShowAxis != 0;
    p->ShowRemark = o.ShowRemark != 0;
    p->SetRemark(o.Remark);
    // Corners run from 0 to 3; a larger number, such as 7, falls back to corner 1.
    p->TextCorner = o.Corner <= 3 ? o.Corner : 1;
    p->Color = static_cast<TColor>(o.Color);
    p->ColorAsAxis = o.DefaultColor != 0;
    p->Filled = o.Background != 0;
    p->Tag = o.Tag;
    p->DesignInfo = o.DesignInfo;
}

// Does nothing when the ruler lacks the box or the window gave no placing rule, so callers pass
// their pointers untested.
void Restore(const TRulerApplyEnv& env, TCustomBoxToolEx* box, const TBoxPlace& place) {
    if (box != nullptr && env.RestoreBoxPlace) env.RestoreBoxPlace(*box, place);
}

}  // namespace

TBoxPlace BoxPlaceForSave(const TCustomBoxToolEx& box, TChartExtent chart) {
    TBoxPlace o;
    // A hidden box gets -1, which no box at the chart's left or top edge can be confused with, as
    // that one gives 0. The size below is stored as it is, not as a fraction, so it does not grow
    // with the chart.
    const bool shown = box.Visible();
    o.Left = shown ? Fraction(box.LeftEx, chart.Width) : -1.0;
    o.Top = shown ? Fraction(box.TopEx, chart.Height) : -1.0;
    o.Width = box.Width;
    o.Height = box.Height;
    o.EnabledMove = Flag(box.EnabledMove);
    o.EnabledSize = Flag(box.EnabledSize);
    o.AutoAnchors = Flag(box.AutoAnchors);
    o.Anchors = static_cast<std::uint8_t>(box.Anchors);
    o.SnapToChartRect = Flag(box.SnapToChartRect);
    o.SnapToBounds = Flag(box.SnapToBounds);
    o.SnapToPoint = Flag(box.SnapToPoint);
    o.SnapToRect = Flag(box.SnapToRect);
    return o;
}

void AddRulerPlaces(TRulerSave& save, const TRulerVtToolEx& r, TChartExtent chart) {
    TRulerRecord& o = save.Block.Record;
    o.RulerBox = BoxPlaceForSave(r, chart);
    // Without a marker box the record keeps its default place.
    if (const TCustomBoxToolEx* box = r.MarkerBox()) o.MarkerBox = BoxPlaceForSave(*box, chart);
    if (const auto* box = dynamic_cast<const TRulerMarkerBox*>(r.MarkerBox()))
        o.MarkerBoxAlign = static_cast<std::uint8_t>(box->Align());
    // Cleared first, so a second call on the same save does not double the points. Empty entries
    // in the ruler's list are skipped.
    save.Block.Points.clear();
    for (const auto& p : r.Points)
        if (p) save.Block.Points.push_back(PointForSave(*p, chart));
}

TBoxPlace TableBoxForSave(const TRulerVtToolEx& r, TChartExtent chart) {
    // A ruler without a table box gives a default place.
    const TCustomBoxToolEx* box = r.TableBox();
    return box != nullptr ? BoxPlaceForSave(*box, chart) : TBoxPlace{};
}

TRulerBoxes RulerBoxesForSave(const TRulerVtToolEx& r, const TRulerWindowValues& v,
                              TChartExtent chart) {
    TRulerBoxes o;
    o.RangeValid = Flag(r.RangeValid());
    o.RangeVvt = Flag(r.RangeVvt());
    o.VisiblePhaseBox = Flag(r.VisibleSatellite(rsPhaseBox));
    o.VisibleImageBox = Flag(r.VisibleSatellite(rsImageBox));
    o.RpmAvr = Flag(r.RpmAvr());
    o.RpmCyl = Flag(r.RpmCyl());
    o.SparkAngle = r.SparkAngle;
    o.ValveCount = static_cast<std::uint8_t>(v.ValveCount);
    o.ToothCount = v.ToothCount;
    o.ToothSkip = v.ToothSkip;
    o.ToothTdp = v.ToothTdp;
    // The cast gives null both for a missing box and for one of another type; the phase fields
    // then keep the record's defaults. The image box below works the same way.
    if (const auto* box = dynamic_cast<const TRulerPhaseBox*>(r.PhaseBox())) {
        o.PhaseBox = BoxPlaceForSave(*box, chart);
        o.PhaseStart = box->StartPosition();
        o.PhaseEnd = box->EndPosition();
        o.PhaseVisibleDp = Flag(box->VisibleDp());
        o.PhaseVisibleName = Flag(box->VisibleName());
        o.PhaseSnapSides = box->RectSnap;
        o.PhaseBgTransparency = box->BgTransparency();
    }
    if (const auto* box = dynamic_cast<const TRulerImageBox*>(r.ImageBox())) {
        o.ImageBox = BoxPlaceForSave(*box, chart);
        o.ImageStart = box->StartPosition();
        o.ImageEnd = box->EndPosition();
        o.ImageSmooth = Flag(box->Smooth());
        o.ImageTransparency = static_cast<std::uint8_t>(box->Transparency());
        o.ImageRefPointVisible = Flag(box->RefPointVisible());
        o.ImageSnapSides = box->RectSnap;
    }
    return o;
}

TAutotune AutotuneForSave(const TRulerVtToolEx& r, const TRulerWindowValues& v) {
    TAutotune o;
    o.Channel = v.AutotuneChannel;
    o.Signal = v.AutotuneType;
    o.Param = v.AutotuneParam;
    o.Caption = r.AutotuneCaption;
    o.ShownMask = r.AutotuneButtons;
    // Saved whole; the load is what drops the buttons that may not stay pressed.
    o.PressedMask = r.AutotuneButtonsDown;
    return o;
}

bool ApplyFileRulerParts(TRulerVtToolEx& r, const TFileRuler& f, TRulerWindowValues& v,
                         const TRulerApplyEnv& env) {
    // False here means that nothing was changed. The false at the end only says that there was no
    // autotune block, while places and points may well have been applied.
    if (f.Ruler == nullptr) return false;
    const TRulerRecord& o = f.Ruler->Record;
    // Any value but 0 counts as vertical.
    if (auto* box = dynamic_cast<TRulerMarkerBox*>(r.MarkerBox()))
        box->SetAlign(o.MarkerBoxAlign != 0 ? baVertical : baHorizontal);
    Restore(env, &r, o.RulerBox);
    Restore(env, r.MarkerBox(), o.MarkerBox);
    // An earlier generation's ruler block has no points.
    if (f.Earlier == nullptr)
        for (const TRulerPointRecord& p : f.Ruler->Points) AddFilePoint(r, p, env);

    if (f.TableBox != nullptr) Restore(env, r.TableBox(), *f.TableBox);
    // Without this block the ranges, the phase and image boxes and the window's valve and tooth
    // values stay as they are.
    if (const TRulerBoxes* b = f.Boxes) {
        r.SetRangeValid(b->RangeValid != 0);
        r.SetRangeVvt(b->RangeVvt != 0);
        r.SetVisiblePhaseBox(b->VisiblePhaseBox != 0);
        r.SetVisibleImageBox(b->VisibleImageBox != 0);
        r.SetRpmAvr(b->RpmAvr != 0);
        r.SetRpmCyl(b->RpmCyl != 0);
        r.SetSparkAngle(b->SparkAngle);
        v.ValveCount = b->ValveCount;
        // The pattern is taken whole or not at all: 36, 0, 9 is refused for its zero, and a
        // present 60, 2, 20 stays, never a mix of both.
        if (b->ToothCount > 0 && b->ToothSkip > 0 && b->ToothTdp > 0) {
            v.ToothCount = b->ToothCount;
            v.ToothSkip = b->ToothSkip;
            v.ToothTdp = b->ToothTdp;
        }
        if (auto* box = dynamic_cast<TRulerPhaseBox*>(r.PhaseBox())) {
            Restore(env, box, b->PhaseBox);
            // Counted anew from the ruler as now loaded, before the positions are set.
            box->RowCount = static_cast<std::uint8_t>(box->GetRowCount());
            box->SetPositions(b->PhaseStart, b->PhaseEnd);
            box->SetVisibleDp(b->PhaseVisibleDp != 0);
            box->SetVisibleName(b->PhaseVisibleName != 0);
            box->SetSnapSides(b->PhaseSnapSides);
            box->SetBgTransparency(b->PhaseBgTransparency);
        }
        if (auto* box = dynamic_cast<TRulerImageBox*>(r.ImageBox())) {
            Restore(env, box, b->ImageBox);
            box->SetPositions(b->ImageStart, b->ImageEnd);
            box->SetSmooth(b->ImageSmooth != 0);
            box->SetTransparency(b->ImageTransparency);
            box->SetRefPointVisible(b->ImageRefPointVisible != 0);
            box->SetSnapSides(b->ImageSnapSides);
        }
    }
    // The window's values and the ruler's strip are filled from the same block, so both agree
    // after the load.
    if (const TAutotune* a = f.Autotune) {
        v.AutotuneChannel = a->Channel;
        v.AutotuneType = a->Signal;
        v.AutotuneParam = a->Param;
        r.SetAutotuneCaption(a->Caption);
        r.SetAutotuneButtons(a->ShownMask);
        // Only the scale and lock buttons stay pressed.
        r.SetAutotuneButtonsDown(static_cast<TAutotuneButtons>(a->PressedMask & 6));
        return true;
    }
    return false;
}

}  // namespace vx
