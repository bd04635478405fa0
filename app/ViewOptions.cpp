/*
 * Carries the chart's colours, selection look, markers, axes and ruler between the live chart
 * objects and plain option structs. ReadViewOptions fills a working copy from the context, calling
 * ReadRulerOptions for the ruler and ReadAxis for each axis tool, while RulerDefaultOptions fills
 * the same ruler fields from saved defaults instead. ApplyViewOptions writes a copy back with the
 * tools' auto repaint off and invalidates the chart once at the end. The structs keep pointers to
 * the objects they were read from, and the ruler is written through such a pointer, so those
 * objects must outlive the copy.
 */
#include "app/ViewOptions.h"

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx {

namespace {

// Both ruler readers go through here, so current and default switches land in the same fields. A
// switch added to TRulerSwitches needs a line here and a setter call in ApplyRulerOptions, or the
// dialog's copy never carries it.
void TakeSwitches(TRulerOptions& o, const TRulerSwitches& s) {
    o.DeadPointVisible = s.DeadPointVisible;
    o.ValveTimeVisible = s.ValveTimeVisible;
    o.ValveTimeArrow = s.ValveTimeArrow;
    o.ValveTimeIcon = s.ValveTimeIcon;
    o.ValveTimeAbsAngle = s.ValveTimeAbsAngle;
    o.ValveTimeRelAngle = s.ValveTimeRelAngle;
    o.ValveTimeCylinder = s.ValveTimeCylinder;
    o.RangeOpen = s.RangeOpen;
    o.RangeOverlap = s.RangeOverlap;
    o.RangeValid = s.RangeValid;
    o.RangeVvt = s.RangeVvt;
    o.RpmAvr = s.RpmAvr;
    o.RpmCyl = s.RpmCyl;
}

}  // namespace

// A null ruler gives a struct with its initial values and a null Ruler, which ApplyRulerOptions
// takes as nothing to do.
TRulerOptions ReadRulerOptions(TRulerVtToolEx* ruler) {
    TRulerOptions o;
    o.Ruler = ruler;
    if (!ruler) return o;
    TRulerVtToolEx& r = *ruler;
    o.Minimum = r.Minimum();
    o.Maximum = r.Maximum();
    o.OC = r.ValveTimeAngleOC();
    o.OO = r.ValveTimeAngleOO();
    o.CO = r.ValveTimeAngleCO();
    o.CC = r.ValveTimeAngleCC();
    o.CylinderMarking = r.CylinderMarking();
    o.CylinderOrder = r.CylinderOrder();
    for (int i = 0; i < kRulerCylinders; ++i) o.CylinderVisible[i] = r.GetCylinderVisible(i);
    for (int e = 0; e < 4; ++e) o.ValveTimeMarking[e] = r.GetValveTimeMarking(e);
    TakeSwitches(o, r.Switches);
    o.VisibleMarkerBox = r.VisibleSatellite(rsMarkerBox);
    o.VisibleTableBox = r.VisibleSatellite(rsTableBox);
    o.VisiblePhaseBox = r.VisibleSatellite(rsPhaseBox);
    o.VisibleImageBox = r.VisibleSatellite(rsImageBox);
    // The cast yields null when there is no marker box or it is of another type; MarkerBoxAlign
    // then keeps the struct's initial value.
    if (auto* box = dynamic_cast<TRulerMarkerBox*>(r.MarkerBox())) o.MarkerBoxAlign = box->Align();
    o.SparkAngle = r.SparkAngle;
    return o;
}

// Mirrors ReadRulerOptions field by field with the default getters. The two must stay in step: a
// field filled only there would come out of a reset with the struct's initial value rather than
// the ruler's saved default.
TRulerOptions RulerDefaultOptions(TRulerVtToolEx* ruler) {
    TRulerOptions o;
    o.Ruler = ruler;
    if (!ruler) return o;
    TRulerVtToolEx& r = *ruler;
    o.Minimum = r.DefaultMinimum();
    o.Maximum = r.DefaultMaximum();
    o.OC = r.GetDefaultValveTimeAngle(veOC);
    o.OO = r.GetDefaultValveTimeAngle(veOO);
    o.CO = r.GetDefaultValveTimeAngle(veCO);
    o.CC = r.GetDefaultValveTimeAngle(veCC);
    o.CylinderMarking = r.DefaultCylinderMarking();
    o.CylinderOrder = r.DefaultCylinderOrder();
    for (int i = 0; i < kRulerCylinders; ++i) o.CylinderVisible[i] = r.GetDefaultCylinderVisible(i);
    for (int e = 0; e < 4; ++e) o.ValveTimeMarking[e] = r.GetDefaultValveTimeMarking(e);
    TakeSwitches(o, r.DefaultSwitches());
    o.VisibleMarkerBox = r.DefaultVisibleSatellite(rsMarkerBox);
    o.VisibleTableBox = r.DefaultVisibleSatellite(rsTableBox);
    o.VisiblePhaseBox = r.DefaultVisibleSatellite(rsPhaseBox);
    o.VisibleImageBox = r.DefaultVisibleSatellite(rsImageBox);
    if (auto* box = dynamic_cast<TRulerMarkerBox*>(r.MarkerBox()))
        o.MarkerBoxAlign = box->DefaultAlign();
    o.SparkAngle = r.DefaultSparkAngle();
    return o;
}

// The context's pointers may be null one by one, and what belongs to a missing object keeps its
// initial value. The ruler is read before the chart is tested, so its options are filled even
// without a chart.
TViewOptions ReadViewOptions(const TOptionsContext& c) {
    TViewOptions v;
    v.Chart = c.Chart;
    v.Selection = c.Selection;
    v.Marker1 = c.Marker1;
    v.Marker2 = c.Marker2;
    v.Ruler = ReadRulerOptions(c.Ruler);
    if (!c.Chart) return v;
    TChart& chart = *c.Chart;
    v.ChartBg = chart.Color();
    v.ChartFrame = chart.Frame.Color;
    const TChartAxis& x = *chart.BottomAxis();
    // The axis line's colour stands for the labels and tick marks too; their own colours are not
    // read, and applying the copy gives them this one.
    v.AxisX = x.AxisPen.Color;
    v.AxisXName = x.Title.Font.Color;
    v.AxisXGrid = x.Grid.Color;
    v.AxisXGridVisible = x.Grid.Visible;
    // The selection tool wins over the scroll bar as the source of the background and
    // transparency. The scroll bar branch gives no marker colour, so SelectMarker keeps its
    // initial value there.
    if (c.Selection) {
        v.SelectBg = c.Selection->SelectedBrushColor();
        v.SelectMarker = c.Selection->SelectedMarkerColor();
        v.SelectTransparency = c.Selection->SelectedTransparency();
    } else if (c.ScrollBar) {
        v.SelectBg = c.ScrollBar->Model().ZoomRectBrusColor;
        v.SelectTransparency = static_cast<std::uint8_t>(c.ScrollBar->Model().ZoomRectTransparency);
    }
    if (c.Marker1) v.Marker1Color = c.Marker1->Pen().Color;
    if (c.Marker2) v.Marker2Color = c.Marker2->Pen().Color;
    // Entries follow the InitOrder sort, and ApplyViewOptions later applies them in this same
    // sequence.
    for (TAxisControlToolEx* t : SortedAxisTools(chart)) v.Axes.push_back(ReadAxis(t));
    return v;
}

// Writes to the ruler named in the options, not to one from a context, so a struct from either
// ruler reader can be applied as it is.
void ApplyRulerOptions(const TRulerOptions& o) {
    if (!o.Ruler) return;
    TRulerVtToolEx& r = *o.Ruler;
    // Comes before SetRange and the angles, so that these are set on the scale already reset.
    r.ResetScale();
    r.SetRange(o.Minimum, o.Maximum);
    r.SetValveTimeAngles(o.OC, o.OO, o.CO, o.CC);
    r.SetCylinderMarking(static_cast<TCylinderMarking>(o.CylinderMarking));
    r.SetCylinderOrder(o.CylinderOrder);
    for (int i = 0; i < kRulerCylinders; ++i) r.SetCylinderVisible(i, o.CylinderVisible[i]);
    for (int e = 0; e < 4; ++e) r.SetValveTimeMarking(e, o.ValveTimeMarking[e]);
    // Reading takes the switches as one block, but writing goes through a setter for each.
    r.SetDeadPointVisible(o.DeadPointVisible);
    r.SetValveTimeVisible(o.ValveTimeVisible);
    r.SetValveTimeArrow(o.ValveTimeArrow);
    r.SetValveTimeIcon(o.ValveTimeIcon);
    r.SetValveTimeAbsAngle(o.ValveTimeAbsAngle);
    r.SetValveTimeRelAngle(o.ValveTimeRelAngle);
    r.SetValveTimeCylinder(o.ValveTimeCylinder);
    r.SetRangeOpen(o.RangeOpen);
    r.SetRangeOverlap(o.RangeOverlap);
    r.SetRangeValid(o.RangeValid);
    r.SetRangeVvt(o.RangeVvt);
    r.SetVisibleMarkerBox(o.VisibleMarkerBox);
    if (auto* box = dynamic_cast<TRulerMarkerBox*>(r.MarkerBox()))
        box->SetAlign(static_cast<TBoxAlign>(o.MarkerBoxAlign));
    r.SetVisibleTableBox(o.VisibleTableBox);
    r.SetVisiblePhaseBox(o.VisiblePhaseBox);
    r.SetVisibleImageBox(o.VisibleImageBox);
    r.SetRpmAvr(o.RpmAvr);
    r.SetRpmCyl(o.RpmCyl);
    r.SetSparkAngle(o.SparkAngle);
}

void ApplyViewOptions(const TViewOptions& v, const TOptionsContext& c) {
    if (!c.Chart) return;
    TChart& chart = *c.Chart;
    TChartToolsEx& tools = TChartToolsEx::Of(chart);
    // Holds back repainting while many properties change. A return added between here and the
    // matching call at the end would leave auto repaint off.
    tools.SetAutoRepaint(false);

    chart.SetColor(v.ChartBg);
    chart.Frame.Color = v.ChartFrame;
    TChartAxis& x = *chart.BottomAxis();
    // One option colour goes to five places: the axis line, its labels and the three kinds of tick
    // marks. The grid settings below likewise cover both the major and the minor grid.
    x.AxisPen.Color = v.AxisX;
    x.LabelsFont.Color = v.AxisX;
    x.Ticks.Color = v.AxisX;
    x.TicksInner.Color = v.AxisX;
    x.MinorTicks.Color = v.AxisX;
    x.Title.Font.Color = v.AxisXName;
    x.Grid.Color = v.AxisXGrid;
    x.MinorGrid.Color = v.AxisXGrid;
    x.Grid.Visible = v.AxisXGridVisible;
    x.MinorGrid.Visible = v.AxisXGridVisible;

    // The scroll bar and the selection tool are both written when both exist, although reading
    // took the values from only one of them, so their selection looks end up equal.
    if (c.ScrollBar) {
        c.ScrollBar->Model().ZoomRectBrusColor = v.SelectBg;
        c.ScrollBar->Model().ZoomRectTransparency = v.SelectTransparency;
    }
    if (c.Selection) {
        c.Selection->SetSelectedBrushColor(v.SelectBg);
        c.Selection->SetSelectedMarkerColor(v.SelectMarker);
        c.Selection->SetSelectedTransparency(v.SelectTransparency);
    }
    // Changes a copy of the marker's pen and hands it back through SetPen, so the pen's other
    // properties stay as they were. A missing marker is skipped.
    const auto penColor = [](TMarkerToolEx* m, TColor color) {
        if (!m) return;
        TPen pen = m->Pen();
        pen.Color = color;
        m->SetPen(pen);
    };
    penColor(c.Marker1, v.Marker1Color);
    penColor(c.Marker2, v.Marker2Color);

    for (const TAxisViewOptions& a : v.Axes) ApplyAxis(a);
    // Walks the chart's present tools rather than v.Axes, so a tool without an entry in the copy
    // still gets the selection colour and transparency for its zoom rectangle.
    for (TAxisControlToolEx* t : SortedAxisTools(chart)) {
        t->ZoomRectBrusColor = v.SelectBg;
        t->ZoomRectTransparency = v.SelectTransparency;
    }

    // The context only decides whether the ruler part is applied; the ruler written to is the one
    // stored in v.Ruler.
    if (c.Ruler) ApplyRulerOptions(v.Ruler);

    tools.SetAutoRepaint(true);
    chart.Invalidate();
}

}  // namespace vx
