// The axis part of the working copy: reading, defaults and applying per axis tool and box.
#include "app/ViewOptions.h"

#include "charts/framework/ChartToolsEx.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"

namespace vx {
namespace {

// Tests the item's bit in the tool's popup mask. Reading and applying both ask it, so a box whose
// menu item is not offered is neither read nor written.
bool Offers(const TAxisControlToolEx& t, axisctl::TBasicMenuItem item) {
    return (t.VisibleBasicPM & axisctl::Item(item)) != 0;
}

}  // namespace

// Returns pointers the chart's tools still own, in ascending InitOrder; a chart without tools
// gives an empty list. Only a strictly smaller neighbour moves forward, so tools with equal
// InitOrder keep their order in the tool list: 2, 0, 1 becomes 0, 2, 1 and then 0, 1, 2.
std::vector<TAxisControlToolEx*> SortedAxisTools(TChart& chart) {
    std::vector<TAxisControlToolEx*> list;
    TChartToolsEx* tools = TChartToolsEx::Find(chart);
    if (!tools) return list;
    for (int i = 0; i < tools->Count(); ++i)
        if (auto* t = dynamic_cast<TAxisControlToolEx*>(tools->GetItem(i))) list.push_back(t);
    // An exchange sort that swaps neighbours only when the later one is smaller.
    for (std::size_t n = list.size(); n > 1; --n)
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (list[i + 1]->InitOrder < list[i]->InitOrder) std::swap(list[i], list[i + 1]);
    return list;
}

TBoxViewOptions ReadAxisBox(const TCustomAxisPrmBox& b) {
    TBoxViewOptions v;
    v.SnapToBounds = b.SnapToBounds;
    v.SnapToChartRect = b.SnapToChartRect;
    v.SnapToRect = b.SnapToRect;
    v.SnapToPoint = b.SnapToPoint;
    v.AutoAnchors = b.AutoAnchors;
    v.Anchors = b.Anchors;
    // The working copy holds locks where the box holds permissions, so both flags are inverted
    // here and inverted again in ApplyAxisBox.
    v.LockPosition = !b.EnabledMove;
    v.LockSize = !b.EnabledSize;
    // clNone stands for a box that follows the chart's colour; ApplyAxisBox turns it back into
    // that switch.
    v.BgColor = b.BgColorAsChart() ? clNone : b.BgColor();
    v.BgTransparency = b.BgTransparency();
    return v;
}

TAxisViewOptions ReadAxis(TAxisControlToolEx* tool) {
    TAxisViewOptions a;
    a.Tool = tool;
    // Without a tool the defaults go back with Tool null, and ApplyAxis and DefaultAxis skip such
    // an entry.
    if (!tool) return a;
    const TAxisControlToolEx& t = *tool;
    a.VisibleGrid = t.VisibleGrid();
    a.VisibleGridMinor = t.VisibleGridMinor();
    a.VisibleLabel = t.VisibleLabel();
    a.VisibleFrame = t.VisibleFrame();
    a.VisibleZoomViewfinder = t.VisibleZoomViewfinder;
    a.VisibleMarker = t.VisibleMarker();
    a.VisibleCaptionBox = t.VisibleCaptionBox();
    a.VisibleSignalBox = t.VisibleSignalBox();
    a.VisibleMarkerBox = t.VisibleMarkerBox();
    a.AxisLayout = t.AxisLayout();
    a.Color = t.Color();
    a.GridTransparency = t.GridTransparency();
    a.SeriesWidth = t.SeriesWidth();
    // Box is recorded only when the box exists and the menu offers it. ApplyAxis later compares
    // this pointer with the tool's box to decide whether the values may be written.
    if (TAxisCaptionBox* b = t.CaptionBox(); b && Offers(t, axisctl::bmCaption)) {
        a.Caption.Box = b;
        a.Caption.VisibleNumber = b->VisibleNumber();
        a.Caption.VisibleCaption = b->VisibleCaption();
        a.Caption.Alignment = b->Alignment();
        a.Caption.View = ReadAxisBox(*b);
    }
    if (TAxisSignalBox* b = t.SignalBox(); b && Offers(t, axisctl::bmSignalBox)) {
        a.Signal.Box = b;
        a.Signal.Options = b->Options();
        a.Signal.ImpLevel = b->ImpLevel();
        a.Signal.View = ReadAxisBox(*b);
    }
    if (TAxisMarkerBox* b = t.MarkerBox(); b && Offers(t, axisctl::bmMarkerBox)) {
        a.Marker.Box = b;
        a.Marker.Options = b->Options();
        a.Marker.View = ReadAxisBox(*b);
    }
    return a;
}

// The reverse of ReadAxisBox: a field added to one has to be added to the other, or an edit of it
// is lost.
void ApplyAxisBox(const TBoxViewOptions& v, TCustomAxisPrmBox& b) {
    b.SnapToBounds = v.SnapToBounds;
    b.SnapToChartRect = v.SnapToChartRect;
    b.SnapToRect = v.SnapToRect;
    b.SnapToPoint = v.SnapToPoint;
    b.AutoAnchors = v.AutoAnchors;
    b.Anchors = v.Anchors;
    b.EnabledMove = !v.LockPosition;
    b.EnabledSize = !v.LockSize;
    if (v.BgColor == clNone) {
        b.SetBgColorAsChart(true);
    } else {
        b.SetBgColorAsChart(false);
        b.SetBgColor(v.BgColor);
    }
    b.SetBgTransparency(v.BgTransparency);
}

// The axis settings are written whatever the popup menu offers; only the three boxes depend on it.
void ApplyAxis(const TAxisViewOptions& a) {
    if (!a.Tool) return;
    TAxisControlToolEx& t = *a.Tool;
    t.SetVisibleGrid(a.VisibleGrid);
    t.SetVisibleGridMinor(a.VisibleGridMinor);
    t.SetVisibleLabel(a.VisibleLabel);
    t.SetVisibleFrame(a.VisibleFrame);
    t.VisibleZoomViewfinder = a.VisibleZoomViewfinder;
    t.SetVisibleMarker(a.VisibleMarker);
    t.SetVisibleCaptionBox(a.VisibleCaptionBox);
    t.SetVisibleSignalBox(a.VisibleSignalBox);
    t.SetVisibleMarkerBox(a.VisibleMarkerBox);
    // The working copy keeps the layout as a plain number; the cast does not check its range, so
    // the value must already be a valid layout.
    t.SetAxisLayout(static_cast<TAxisVLayout>(a.AxisLayout));
    t.SetColor(a.Color);
    t.SetGridTransparency(a.GridTransparency);
    t.SetSeriesWidth(a.SeriesWidth);
    // The pointer comparison keeps values read from one box from landing in another, should the
    // tool hold a different box by now.
    if (TAxisCaptionBox* b = t.CaptionBox();
        b && a.Caption.Box == b && Offers(t, axisctl::bmCaption)) {
        b->SetVisibleNumber(a.Caption.VisibleNumber);
        b->SetVisibleCaption(a.Caption.VisibleCaption);
        b->SetAlignment(static_cast<TCaptionAlignment>(a.Caption.Alignment));
        ApplyAxisBox(a.Caption.View, *b);
    }
    if (TAxisSignalBox* b = t.SignalBox();
        b && a.Signal.Box == b && Offers(t, axisctl::bmSignalBox)) {
        b->SetOptions(a.Signal.Options);
        b->SetImpLevel(static_cast<TSignalImpLevel>(a.Signal.ImpLevel));
        ApplyAxisBox(a.Signal.View, *b);
    }
    if (TAxisMarkerBox* b = t.MarkerBox();
        b && a.Marker.Box == b && Offers(t, axisctl::bmMarkerBox)) {
        b->SetOptions(a.Marker.Options);
        ApplyAxisBox(a.Marker.View, *b);
    }
}

// Changes the working copy alone, from the tool's designed values; the tool itself follows when
// ApplyAxis runs. The settings inside the three boxes are not reset here.
void DefaultAxis(TAxisViewOptions& a) {
    if (!a.Tool) return;
    const TAxisControlToolEx::TDesigned& d = a.Tool->Designed;
    a.VisibleGrid = d.VisibleGrid;
    a.VisibleGridMinor = d.VisibleGridMinor;
    a.VisibleLabel = d.VisibleLabel;
    a.VisibleFrame = d.VisibleFrame;
    a.VisibleZoomViewfinder = d.VisibleZoomViewfinder;
    a.VisibleMarker = d.VisibleMarker;
    a.VisibleCaptionBox = d.VisibleCaptionBox;
    a.VisibleSignalBox = d.VisibleSignalBox;
    a.VisibleMarkerBox = d.VisibleMarkerBox;
    a.AxisLayout = d.AxisLayout;
    a.Color = d.Color;
    a.GridTransparency = d.GridTransparency;
    a.SeriesWidth = d.SeriesWidth;
}

// Resets everything ReadAxisBox fills except BgColor, which is left as it was; DefaultBoxColor
// supplies that value separately.
void DefaultBoxSettings(TBoxViewOptions& v, const TCustomAxisPrmBox& b) {
    const TCustomBoxToolEx::TDefaults& d = b.Defaults();
    v.SnapToBounds = d.SnapToBounds;
    v.SnapToChartRect = d.SnapToChartRect;
    v.SnapToRect = d.SnapToRect;
    v.SnapToPoint = d.SnapToPoint;
    v.AutoAnchors = d.AutoAnchors;
    v.Anchors = d.Anchors;
    v.LockPosition = !d.EnabledMove;
    v.LockSize = !d.EnabledSize;
    v.BgTransparency = d.BgTransparency;
}

// Uses the same clNone convention as ReadAxisBox, so the result can be stored in BgColor and
// passed to ApplyAxisBox.
TColor DefaultBoxColor(const TCustomAxisPrmBox& b) {
    return b.DefaultBgColorAsChart() ? clNone : b.Defaults().BgColor;
}

}  // namespace vx
