/*
 * Moves settings both ways between the live oscilloscope tools and the plain key structures they
 * are kept in. The ToKeys functions read a tool and fill keys; their KeysTo counterparts write
 * keys back, and many of those steps depend on the parts mask the caller passes. The ruler and its
 * boxes share one capture and apply pair for place, snapping and background, so a property added
 * to one side needs the other too. Values from a car reach the same ruler by a separate route that
 * skips whatever the car leaves unset. The last functions tie channel slots to the sensor items of
 * the tabs.
 */
#include "oscilloscope/OscSettingsBind.h"

#include <algorithm>
#include <cmath>

#include "app/CarList.h"
#include "app/CarPrm.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscAxisAlign.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/ruler/OscRuler.h"

namespace vx {

namespace {

// One shared bit is enough, so a bit argument made of several flags would ask for at least one of
// them, not for all.
bool Has(TOscSettingsParts parts, TOscSettingsParts bit) {
    return (parts & bit) != 0;
}

// The mask is 6. KeysToRuler takes these two bits from the keys and, through the complement,
// leaves the other bits of the ruler as they are.
constexpr TAutotuneButtons kKeptButtons = 2 | 4;  // abScale, abLock

// The four ruler boxes in key order after the ruler itself.
struct TRulerBoxes {
    TCustomBoxToolEx* Marker;
    TCustomBoxToolEx* Table;
    TRulerPhaseBox* Phase;
    TRulerImageBox* Image;
};

// The pointers are borrowed from the ruler. Phase and Image are null when the box is absent or of
// another class, so callers test each pointer before use. The ruler is const here but the boxes
// are not: KeysToRuler writes through them.
TRulerBoxes BoxesOf(const TRulerVtToolEx& r) {
    return {r.MarkerBox(), r.TableBox(), dynamic_cast<TRulerPhaseBox*>(r.PhaseBox()),
            dynamic_cast<TRulerImageBox*>(r.ImageBox())};
}

// A ruler position as stored: independent of the view the ruler was placed in.
double StoredPosition(const TRulerModel& r, double p) {
    // Undoes position = stored * ViewScale + ViewOffset. With offset 100 and scale 2, position 500
    // is stored as (500 - 100) / 2 = 200. A zero scale cannot be divided by, so the position is
    // then stored as it stands.
    return r.ViewScale != 0 ? (p - r.ViewOffset) / r.ViewScale : p;
}

}  // namespace

// ---- Boxes ----

void CapturePlainBox(const TCustomBoxToolEx& box, TOscBoxKeys& k) {
    k.IsAxisBox = false;
    CaptureBoxPlace(box, k);
    k.SnapToPoint = box.SnapToPoint;
    k.SnapToRect = box.SnapToRect;
    k.BgColor = box.BgColor();
    k.BgTransparency = box.BgTransparency();
}

// Applies up to three independent groups, each under its own flag: place and size, switches and
// snapping, background. With none of the flags set the box is left as it was.
void ApplyPlainBox(TCustomBoxToolEx& box, const TOscBoxKeys& k, TOscSettingsParts parts) {
    if (Has(parts, osp::spChannels)) {
        // The flag is only ever raised here: keys without Relayout leave an earlier true in place.
        if (k.Relayout) box.PositionRestored = true;
        box.SetLeftEx(k.LeftEx);
        box.SetTopEx(k.TopEx);
        box.SetSize(k.Width, k.Height);
    }
    if (Has(parts, osp::spAxisLook)) {
        ApplyBoxSwitches(box, k);
        box.SnapToPoint = k.SnapToPoint;
        box.SnapToRect = k.SnapToRect;
    }
    // A workspace load leaves the background alone even when the colour flag is set as well.
    if (Has(parts, osp::spAxisColors) && !Has(parts, osp::spWorkSpace)) {
        box.SetBgColor(k.BgColor);
        // Clamped before the cast, so a stored 130 becomes 100 and -5 becomes 0 instead of
        // reaching the box type out of range.
        box.SetBgTransparency(static_cast<TTransparency>(std::clamp(k.BgTransparency, 0, 100)));
    }
}

// ---- Ruler ----

void RulerToKeys(const TOscRuler& ruler, TOscRulerKeys& k) {
    // The main ruler must exist: it is dereferenced unchecked here and in the other ruler
    // functions.
    const TRulerVtToolEx& r = *ruler.rvtxMain;
    k.Visible = r.Visible();
    // Both ends go through StoredPosition, so the keys do not depend on the view offset and scale
    // in force now. KeysToRuler relies on this when it sets the offset to 0 and the scale to 1.
    k.StartPosition = StoredPosition(r, r.StartPosition());
    k.EndPosition = StoredPosition(r, r.EndPosition());
    k.Min = r.Minimum();
    k.Max = r.Maximum();
    k.ValveAngles = {r.ValveTimeAngleOC(), r.ValveTimeAngleOO(), r.ValveTimeAngleCO(),
                     r.ValveTimeAngleCC()};
    // Stored as a flag: true stands for cmTotal, and false is read back as cmSingle.
    k.CylinderMarking = r.CylinderMarking() == cmTotal;
    k.CylinderOrder = r.CylinderOrder();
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
    k.RpmAvr = r.RpmAvr();
    k.RpmCyl = r.RpmCyl();
    k.SparkAngle = r.SparkAngle;
    k.ValveCount = ruler.RulerValveCount;
    k.ToothCount = ruler.RulerToothCount;
    k.ToothSkip = ruler.RulerToothSkip;
    k.ToothTdp = ruler.RulerToothTdp;

    const TRulerBoxes boxes = BoxesOf(r);
    // BoxAlign keeps the caller's value when the marker box is missing or of another class. The
    // same holds below for the keys of every absent box.
    if (auto* marker = dynamic_cast<const TRulerMarkerBox*>(boxes.Marker))
        k.BoxAlign = static_cast<int>(marker->Align());
    // The ruler is itself a box, so its own place and look go through the same function as those
    // of its satellites.
    CapturePlainBox(r, k.Ruler);
    if (boxes.Marker) CapturePlainBox(*boxes.Marker, k.Box);
    if (boxes.Table) CapturePlainBox(*boxes.Table, k.Tab);
    if (boxes.Phase) {
        CapturePlainBox(*boxes.Phase, k.Phs);
        k.PhsStart = boxes.Phase->StartPosition();
        k.PhsEnd = boxes.Phase->EndPosition();
        k.PhsVisibleDp = boxes.Phase->VisibleDp();
        k.PhsVisibleName = boxes.Phase->VisibleName();
        k.PhsSnapRectEdges = boxes.Phase->RectSnap;
    }
    if (boxes.Image) {
        CapturePlainBox(*boxes.Image, k.Img);
        k.ImgStart = boxes.Image->StartPosition();
        k.ImgEnd = boxes.Image->EndPosition();
        k.ImgSmooth = boxes.Image->Smooth();
        k.ImgTransparency = boxes.Image->Transparency();
        k.ImgRefPointVisible = boxes.Image->RefPointVisible();
        k.ImgSnapRectEdges = boxes.Image->RectSnap;
    }
    const TRulerPointDefaults& pt = r.PointDefaults;
    k.PtVisibleAbsValue = pt.ShowRulerValue;
    k.PtVisibleRelValue = pt.ShowRelAngle;
    k.PtVisibleAxisValue = pt.ShowAxisValue;
    k.PtVisibleRemark = pt.ShowRemark;
    // -1 records that new points have no axis. The index is stored, not the pointer, and
    // KeysToRuler looks the axis up again in the window.
    k.PtAxisIndex = pt.Axis != nullptr ? pt.AxisChannel : -1;
    k.PtTextCorner = pt.TextCorner;
    k.PtColor = static_cast<int>(pt.Color);
    k.PtColorAsAxis = pt.ColorAsAxis;
    k.PtTextBgDraw = pt.Filled;
    k.AutotuneCh = ruler.RulerAutotuneChannel;
    k.AutotuneSig = ruler.RulerAutotuneType;
    k.AutotuneCaption = r.AutotuneCaption;
    // All button bits are stored, steps and play included; the selection is made on loading.
    k.AutotuneBtVisible = r.AutotuneButtons;
    k.AutotuneBtDown = r.AutotuneButtonsDown;
}

// Clears the state of the previous run first, then writes the values, the boxes, the point
// defaults and the autotune choice. Most ruler values are written whatever parts says; the mask
// governs the boxes' place and look, the choice of the default car and the point defaults.
void KeysToRuler(TfmOsc& window, TOscRuler& ruler, const TOscRulerKeys& k,
                 TOscSettingsParts parts) {
    TRulerVtToolEx& r = *ruler.rvtxMain;
    // The ends are checked again at the next layout; nothing of the last autotune stays.
    r.ResetWhenCollapsed = true;
    r.ClampToSignal = true;
    r.ResetScale();
    r.ClearPoints(false);
    ruler.StopRulerPlay();
    ruler.AutotuneSignalSpan = {};

    r.SetVisible(k.Visible);
    r.SetPositionsChecked(k.StartPosition, k.EndPosition, 0.1);
    r.ViewOffset = 0;
    r.ViewScale = 1;
    // An empty or reversed range, such as 0 to 0, is skipped and the ruler keeps the range it has.
    if (k.Min < k.Max) r.SetRange(k.Min, k.Max);
    r.SetValveTimeAngles(k.ValveAngles[0], k.ValveAngles[1], k.ValveAngles[2], k.ValveAngles[3]);
    r.SetCylinderMarking(k.CylinderMarking ? cmTotal : cmSingle);
    r.SetCylinderOrder(k.CylinderOrder);
    if (parts & (osp::spAll | osp::spWorkSpace))
        if (TCarListUnit* cars = ruler.CarList ? ruler.CarList() : nullptr)
            cars->SelectDefaultCar();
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
    r.SetVisibleMarkerBox(k.ShowBox);
    r.SetVisibleTableBox(k.ShowTab);
    r.SetVisiblePhaseBox(k.PhaseBox);
    r.SetVisibleImageBox(k.ImageBox);
    r.SetRpmAvr(k.RpmAvr);
    r.SetRpmCyl(k.RpmCyl);
    r.SetSparkAngle(k.SparkAngle);
    // Zero or less counts as no stored value and leaves the current count.
    if (k.ValveCount > 0) ruler.RulerValveCount = k.ValveCount;
    // The three tooth numbers are taken together or not at all: 60, 2 and 0 change nothing, so the
    // ruler never mixes a new count with an old skip.
    if (k.ToothCount > 0 && k.ToothSkip > 0 && k.ToothTdp > 0) {
        ruler.RulerToothCount = k.ToothCount;
        ruler.RulerToothSkip = k.ToothSkip;
        ruler.RulerToothTdp = k.ToothTdp;
    }
    const TRulerBoxes boxes = BoxesOf(r);
    // The alignment is stored as a plain int, so only the two known values are cast to the enum;
    // any other leaves the box as it is.
    if (auto* marker = dynamic_cast<TRulerMarkerBox*>(boxes.Marker);
        marker != nullptr && (k.BoxAlign == baHorizontal || k.BoxAlign == baVertical))
        marker->SetAlign(static_cast<TBoxAlign>(k.BoxAlign));
    ApplyPlainBox(r, k.Ruler, parts);
    if (boxes.Marker) ApplyPlainBox(*boxes.Marker, k.Box, parts);
    if (boxes.Table) ApplyPlainBox(*boxes.Table, k.Tab, parts);
    if (boxes.Phase) {
        ApplyPlainBox(*boxes.Phase, k.Phs, parts);
        boxes.Phase->SetPositions(k.PhsStart, k.PhsEnd);
        boxes.Phase->SetVisibleDp(k.PhsVisibleDp);
        boxes.Phase->SetVisibleName(k.PhsVisibleName);
        boxes.Phase->SetSnapSides(k.PhsSnapRectEdges);
    }
    if (boxes.Image) {
        ApplyPlainBox(*boxes.Image, k.Img, parts);
        boxes.Image->SetPositions(k.ImgStart, k.ImgEnd);
        boxes.Image->SetSmooth(k.ImgSmooth);
        boxes.Image->SetTransparency(k.ImgTransparency);
        boxes.Image->SetRefPointVisible(k.ImgRefPointVisible);
        boxes.Image->SetSnapSides(k.ImgSnapRectEdges);
    }
    if (Has(parts, osp::spAll)) {
        TRulerPointDefaults& pt = r.PointDefaults;
        pt.ShowRulerValue = k.PtVisibleAbsValue;
        pt.ShowRelAngle = k.PtVisibleRelValue;
        pt.ShowAxisValue = k.PtVisibleAxisValue;
        pt.ShowRemark = k.PtVisibleRemark;
        // The index is checked against the channel count before the window is asked, and the
        // window may still give no axis.
        TAxisControlToolEx* axis = k.PtAxisIndex >= 0 && k.PtAxisIndex < kOscChannels
                                       ? window.ChannelAxis(k.PtAxisIndex)
                                       : nullptr;
        pt.Axis = axis;
        // Follows the pointer found, not the stored index: if channel 3 has no axis, this becomes
        // -1 and the two fields still agree.
        pt.AxisChannel = axis != nullptr ? k.PtAxisIndex : -1;
        // Keeps the corner within 0 to 3; a stored 5 becomes 1.
        pt.TextCorner = static_cast<std::uint8_t>(k.PtTextCorner & 3);
        pt.Color = static_cast<TColor>(k.PtColor);
        pt.ColorAsAxis = k.PtColorAsAxis;
        pt.Filled = k.PtTextBgDraw;
    }
    ruler.RulerAutotuneChannel = static_cast<std::uint8_t>(k.AutotuneCh);
    ruler.RulerAutotuneType = static_cast<std::uint8_t>(k.AutotuneSig);
    r.SetAutotuneCaption(k.AutotuneCaption);
    // Only the scale and lock buttons come from a file: steps and play are the run's own.
    const TAutotuneButtons keep = static_cast<TAutotuneButtons>(~kKeptButtons);
    // Joins the ruler's own bits with the two stored ones. With 13 on the ruler and 3 in the keys,
    // 13 & ~6 gives 9, 3 & 6 gives 2, and the result is 11: bit 4 is dropped, bit 2 added, and the
    // stored bit 1 ignored.
    r.SetAutotuneButtons(static_cast<TAutotuneButtons>((r.AutotuneButtons & keep) |
                                                       (k.AutotuneBtVisible & kKeptButtons)));
    r.SetAutotuneButtonsDown(static_cast<TAutotuneButtons>((r.AutotuneButtonsDown & keep) |
                                                           (k.AutotuneBtDown & kKeptButtons)));
    // Comes last, once the channel, type, caption and buttons are all in place.
    ruler.UpdateRulerAutotuneHints();
}

// Overlays a car's data on the ruler. An empty order, a NaN angle or a count of zero or less means
// the car does not give that value, and the ruler keeps its own.
void CarToRuler(TOscRuler& ruler, const TCarPrm& car) {
    TRulerVtToolEx& r = *ruler.rvtxMain;
    {
        // The inner braces end this hold before the Repaint below, so the changes are drawn
        // together.
        const TToolRepaintHold hold(r.Tools());
        if (!car.CylinderOrder.empty()) r.SetCylinderOrder(car.CylinderOrder);
        if (!std::isnan(car.SparkAngle)) r.SetSparkAngle(car.SparkAngle);
        if (car.ValveCount > 0) ruler.RulerValveCount = car.ValveCount;
        if (car.ToothCount > 0 && car.ToothSkip > 0 && car.ToothTdp > 0) {
            ruler.RulerToothCount = car.ToothCount;
            ruler.RulerToothSkip = car.ToothSkip;
            ruler.RulerToothTdp = car.ToothTdp;
        }
        // The order must match the index SetValveTimeAngle takes, which is also the order of
        // ValveAngles in the keys. Each angle is tested by itself, and since only NaN means unset,
        // an angle of 0 is applied.
        const double angles[] = {car.OC, car.OO, car.CO, car.CC};
        for (int e = 0; e < 4; ++e)
            if (!std::isnan(angles[e])) r.SetValveTimeAngle(e, angles[e]);
        // Three states: 0 switches the range off, 1 switches it on, and any other number leaves
        // it.
        if (car.Vvt == 0 || car.Vvt == 1) r.SetRangeVvt(car.Vvt == 1);
    }
    r.Repaint();
}

void RulerImageToKeys(const TOscRuler& ruler, TOscSettings& s) {
    const auto* box = dynamic_cast<const TRulerImageBox*>(ruler.rvtxMain->ImageBox());
    if (box == nullptr) return;
    // An empty folder does not overwrite the stored one, whereas the recent list is replaced even
    // when empty.
    if (!box->DialogFolder().empty()) s.RulerEtalonDir = box->DialogFolder();
    s.RulerRecent = box->RecentList();
}

void KeysToRulerImage(TOscRuler& ruler, const TOscSettings& s, TOscSettingsParts parts) {
    auto* box = dynamic_cast<TRulerImageBox*>(ruler.rvtxMain->ImageBox());
    if (box == nullptr || !Has(parts, osp::spAll)) return;
    box->SetDialogFolder(s.RulerEtalonDir);
    box->SetRecentList(s.RulerRecent);
}

// ---- Reference picture ----

void EtalonToKeys(const TOscEtalon& etalon, TOscSettings& s) {
    const TImgBoxToolEx& box = *etalon.ibtxEtalon;
    s.EtalonRefPoint = box.RefPointVisible();
    s.EtalonSmooth = box.Smooth();
    s.EtalonTransparency = box.Transparency();
    s.EtalonEnabledMove = box.EnabledMove;
    s.EtalonEnabledSize = box.EnabledSize;
    if (!box.DialogFolder().empty()) s.EtalonFileDir = box.DialogFolder();
    s.EtalonRecent = box.RecentList();
}

// The folder and recent list come only with spAll; the picture's look and its move and size
// switches come with a workspace too.
void KeysToEtalon(TOscEtalon& etalon, const TOscSettings& s, TOscSettingsParts parts) {
    TImgBoxToolEx& box = *etalon.ibtxEtalon;
    if (Has(parts, osp::spAll)) {
        box.SetDialogFolder(s.EtalonFileDir);
        box.SetRecentList(s.EtalonRecent);
    }
    if (parts & (osp::spAll | osp::spWorkSpace)) {
        box.SetRefPointVisible(s.EtalonRefPoint);
        box.SetSmooth(s.EtalonSmooth);
        box.SetTransparency(s.EtalonTransparency);
        box.EnabledMove = s.EtalonEnabledMove;
        box.EnabledSize = s.EtalonEnabledSize;
        // The tab's controls follow the box.
        etalon.ChangeImgBox();
    }
}

// ---- Axis-position presets ----

void PresetsToKeys(const TOscAxisAlign& align, TOscSettings& s) {
    s.AlignUserFile = align.Presets.File;
    s.AlignUserTitle = align.Presets.Title;
}

void KeysToPresets(TOscAxisAlign& align, const TOscSettings& s, TOscSettingsParts parts) {
    if (!Has(parts, osp::spAll)) return;
    align.Presets.File = s.AlignUserFile;
    align.Presets.Title = s.AlignUserTitle;
    // Called after both arrays are replaced, so the hints are rebuilt from the new presets.
    align.UpdateAxisPresetHints();
}

// ---- Sensor items ----

int SensorItemOfSlot(int slot) {
    // Analog slots map to themselves and the reference slot to the item right after them. Any
    // other slot gives -1, which SelectSlotSensor takes as nothing to do.
    if (slot >= 0 && slot < kAnalogChannels) return slot;
    if (slot == kChEtalon) return kAnalogChannels;
    return -1;
}

// A null id keeps the item's present selection, and setUp then decides whether the channel is
// configured from it here. Slots without an item are ignored.
void SelectSlotSensor(TfmOsc& window, TChannelTabs& tabs, int slot, const std::string* id,
                      bool setUp) {
    const int k = SensorItemOfSlot(slot);
    if (k < 0) return;
    TSensorItem* item = tabs.siSensor[static_cast<std::size_t>(k)];
    if (item == nullptr) return;
    // A loaded-before window hears the item's change and sets the channel up itself.
    if (id != nullptr) item->SetSensorID(*id);
    // The item may hold an ID while its sensor record has none; both must be filled before the
    // channel is touched.
    if (!setUp || item->ID().empty() || item->Sensor().ID.empty()) return;
    // Controls are indexed by slot but the tabs by item, and the two can differ for the reference
    // channel. The sensor is stored before the setup call that follows.
    window.Controls.Ch[static_cast<std::size_t>(slot)].Sensor = item->Sensor();
    tabs.SetupChannelFromSensor(k);
}

}  // namespace vx
