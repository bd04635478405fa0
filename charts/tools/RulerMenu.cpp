// The ruler menu prepared for the box that was right-clicked, and the commands of its items
// as the ruler of that box executes them.
#include <algorithm>

#include "charts/tools/AxisPopupMenus.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/RulerSatellite.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

// The place in this table is the item index less 2 in the rmAnchors group, both when the checks
// are set and when a command flips a side, so a new order here would tie the items to other sides.
constexpr TAnchors kAnchorBits[4] = {akLeft, akTop, akRight, akBottom};
// Upper end of the clamp in the transparency commands, in the units of BgTransparency.
constexpr int kMaxMenuTransparency = 80;

// Entries of Points can be null, so the size of the list says nothing; a list holding just null
// entries counts as having no points.
bool HasPoints(const TRulerToolEx& ruler) {
    return std::any_of(ruler.Points.begin(), ruler.Points.end(),
                       [](const auto& p) { return !p.isNull(); });
}

}  // namespace

// The menu is one shared instance that still carries the state of the box it was last shown for.
// That is why items are hidden and unchecked explicitly here, and not just shown. SetBox comes
// with it because HandleMenuCommand reads the target box back from the menu.
void PrepareRulerMenu(TRulerToolEx& ruler, TCustomBoxToolEx& box) {
    TRulerPopupMenu& m = TRulerPopupMenu::Instance();
    m.SetBox(&box);
    // The shared menu keeps this callback after the call returns, possibly longer than the ruler
    // lives. The guarded pointer turns null when the ruler is destroyed, and a late command is
    // then dropped.
    QPointer<TRulerToolEx> owner = &ruler;
    m.OnCommand = [owner](std::uint16_t command) {
        if (owner) owner->HandleMenuCommand(command);
    };
    const bool isMarker = &box == ruler.MarkerBox();
    const bool isRuler = &box == &ruler;
    const bool isSatellite = isMarker || &box == ruler.TableBox() || &box == ruler.PhaseBox();
    auto item = [&m](int group, int index = -1) -> TMenuItem& { return m.Item(group, index); };

    item(rmAlignHr).SetVisible(isMarker);
    item(rmAlignVr).SetVisible(isMarker);
    // Loops over the ids from rmPhaseDp to rmTransLess, so whatever is inserted between them in
    // the enum is hidden too. HandleMenuCommand still carries out these commands if a hook shows
    // the items again.
    for (int i = rmPhaseDp; i <= rmTransLess; ++i) item(i).SetVisible(false);
    item(rmShowMrBox).SetVisible(isRuler);
    for (int i = rmShowTbBox; i <= rmShowImBox; ++i) item(i).SetVisible(false);
    if (auto* marker = dynamic_cast<TRulerMarkerBox*>(&box); isMarker && marker) {
        item(rmAlignHr).SetChecked(marker->Align() == baHorizontal);
        item(rmAlignVr).SetChecked(marker->Align() == baVertical);
    }
    if (isRuler) item(rmShowMrBox).SetChecked(ruler.VisibleMarkerBox());

    item(rmMarking).SetVisible(false);
    item(rmList).SetVisible(false);
    item(rmRpt).SetVisible(isRuler);
    if (isRuler) {
        const bool points = HasPoints(ruler);
        // Items 0 and 1 are a pair of which one shows at a time: enabling when the points are off,
        // disabling when they are on.
        item(rmRpt, 0).SetVisible(!ruler.EnabledPoints());
        item(rmRpt, 1).SetVisible(ruler.EnabledPoints());
        item(rmRpt, 2).SetVisible(true);
        for (int i = 0; i <= 2; ++i) item(rmRpt, i).SetEnabled(points);
        item(rmRpt, 4).SetVisible(true);
        // Hidden here, yet their checks are still set below, so they are right if a hook makes
        // them visible. Items 4 and 5 mirror the same default, ShowRulerValue.
        item(rmRpt, 5).SetVisible(false);
        item(rmRpt, 6).SetVisible(false);
        for (int i : {7, 8, 9, 11, 12}) item(rmRpt, i).SetVisible(true);
        const TRulerPointDefaults& d = ruler.PointDefaults;
        item(rmRpt, 4).SetChecked(d.ShowRulerValue);
        item(rmRpt, 5).SetChecked(d.ShowRulerValue);
        item(rmRpt, 6).SetChecked(d.ShowRelAngle);
        item(rmRpt, 7).SetChecked(d.ShowRemark);
        item(rmRpt, 8).SetChecked(d.ShowAxisValue);
        item(rmRpt, 12).SetChecked(d.ColorAsAxis);
    }
    item(rmAutotune).SetVisible(false);

    item(rmAnchors).SetVisible(isSatellite);
    item(rmSnap, 2).SetVisible(isSatellite);
    item(rmRulerSetup).SetVisible(isRuler);

    item(rmLockMove).SetChecked(!box.EnabledMove);
    item(rmLockSize).SetChecked(!box.EnabledSize);
    item(rmAnchors, 0).SetChecked(box.AutoAnchors);
    // Side k sits at item k + 2, so the four sides take items 2 to 5. With automatic anchors they
    // are greyed and unchecked, while box.Anchors keeps its bits and shows again once the
    // automatic mode is off.
    for (int k = 0; k < 4; ++k) {
        TMenuItem& a = item(rmAnchors, k + 2);
        a.SetEnabled(!box.AutoAnchors);
        a.SetChecked(!box.AutoAnchors && (box.Anchors & kAnchorBits[k]));
    }
    item(rmSnap, 0).SetChecked(box.SnapToBounds);
    item(rmSnap, 1).SetChecked(box.SnapToChartRect);
    item(rmSnap, 2).SetChecked(box.SnapToRect);

    // The hooks run last so that they can override the states set above; OnPopupMenu runs after
    // UpdatePopupMenu and has the final word.
    ruler.UpdatePopupMenu();
    if (ruler.OnPopupMenu) ruler.OnPopupMenu(&ruler);
}

void ShowRulerMenu(TRulerToolEx& ruler, TCustomBoxToolEx& box, TPoint screen) {
    PrepareRulerMenu(ruler, box);
    TRulerPopupMenu::Instance().Menu().PopupNonModal(screen, TPM_LEFTALIGN, {});
}

// A handler replaces the built-in menu entirely. Otherwise the menu is prepared for MenuSatellite,
// or for the ruler itself when that is null. The vx:: prefix is needed because this member hides
// the free function of the same name.
void TRulerToolEx::ShowRulerMenu(TPoint screen) {
    if (OnShowRulerMenu) {
        OnShowRulerMenu(this, screen);
        return;
    }
    vx::ShowRulerMenu(*this, MenuSatellite ? *MenuSatellite : *this, screen);
}

// A command carries its group in the high byte and the item index in the low byte: 0x0503 is group
// 5, index 3.
void TRulerToolEx::HandleMenuCommand(std::uint16_t command) {
    TCustomBoxToolEx* box = TRulerPopupMenu::Instance().Box();
    const int group = command >> 8;
    const int index = command & 0xFF;
    const bool ctrl = (KeyboardShiftState() & ssCtrl) != 0;
    // The commands of a box do nothing once the box is gone.
    const bool boxCommand = (group >= rmAlignHr && group <= rmShowMrBox) ||
                            (group >= rmLockMove && group <= rmSnap && group != rmSeparator2);
    // The transparency, lock, hide and anchor cases use box without a check of their own, so a
    // group that does this has to lie within the ranges above. Point and setup commands act on the
    // ruler and run without a box.
    if (boxCommand && !box) return;
    // A point default toggled, and with Ctrl copied into every point.
    auto toggleDefault = [this, ctrl](bool TRulerPointDefaults::*d, bool TRulerPoint::*p) {
        PointDefaults.*d = !(PointDefaults.*d);
        if (!ctrl) return;
        // Points take the new default instead of each flipping its own flag, so points with mixed
        // settings end up alike.
        for (auto& point : Points)
            if (point) (*point).*p = PointDefaults.*d;
        Repaint();
    };
    switch (group) {
        case rmAlignHr:
        case rmAlignVr:
            if (auto* marker = dynamic_cast<TRulerMarkerBox*>(box))
                marker->SetAlign(group == rmAlignHr ? baHorizontal : baVertical);
            break;
        case rmPhaseDp:
            if (auto* phase = dynamic_cast<TRulerPhaseBox*>(box))
                phase->SetVisibleDp(!phase->VisibleDp());
            break;
        case rmPhaseName:
            if (auto* phase = dynamic_cast<TRulerPhaseBox*>(box))
                phase->SetVisibleName(!phase->VisibleName());
            break;
        case rmTransMore:
        case rmTransLess: {
            // Calculated in int so that a step below zero can be clamped: 3 - 5 gives 0, and 78 +
            // 5 gives 80.
            const int step = group == rmTransMore ? 5 : -5;
            const int value =
                std::clamp(int(box->BgTransparency()) + step, 0, kMaxMenuTransparency);
            box->SetBgTransparency(static_cast<TTransparency>(value));
            break;
        }
        case rmShowMrBox:
            SetVisibleMarkerBox(!VisibleMarkerBox());
            break;
        case rmShowTbBox:
        case rmShowPhBox:
        case rmShowImBox: {
            // The slot is the distance from rmShowMrBox, so these menu ids and the values of
            // TRulerSatellite must keep the same order.
            const auto slot = static_cast<TRulerSatellite>(group - rmShowMrBox);
            SetVisibleSatellite(slot, !VisibleSatellite(slot));
            break;
        }
        case rmRpt:
            switch (index) {
                case 0:
                    SetEnabledPoints(true);
                    break;
                case 1:
                    SetEnabledPoints(false);
                    break;
                case 2:
                    ClearPoints(true);
                    break;
                case 4:
                case 5:
                    toggleDefault(&TRulerPointDefaults::ShowRulerValue,
                                  &TRulerPoint::ShowRulerValue);
                    break;
                case 6:
                    toggleDefault(&TRulerPointDefaults::ShowRelAngle, &TRulerPoint::ShowRelAngle);
                    break;
                case 7:
                    toggleDefault(&TRulerPointDefaults::ShowRemark, &TRulerPoint::ShowRemark);
                    break;
                case 8:
                    toggleDefault(&TRulerPointDefaults::ShowAxisValue, &TRulerPoint::ShowAxisValue);
                    break;
                case 11: {
                    // The dialog gets a copy; when it is cancelled or not installed, the default
                    // and the points keep their colour.
                    TColor c = PointDefaults.Color;
                    if (!axisctl::SelectColorDialog || !axisctl::SelectColorDialog(c)) break;
                    PointDefaults.Color = c;
                    if (!ctrl) break;
                    for (auto& point : Points)
                        if (point) point->Color = c;
                    Repaint();
                    break;
                }
                case 12:
                    toggleDefault(&TRulerPointDefaults::ColorAsAxis, &TRulerPoint::ColorAsAxis);
                    break;
                case 13:
                    if (OnRptSetup) OnRptSetup(this, nullptr);
                    break;
                default:
                    break;
            }
            break;
        case rmLockMove:
            box->EnabledMove = !box->EnabledMove;
            break;
        case rmLockSize:
            box->EnabledSize = !box->EnabledSize;
            break;
        case rmHideBlock:
            if (box == MarkerBox())
                SetVisibleMarkerBox(!VisibleMarkerBox());
            else if (box == TableBox())
                SetVisibleTableBox(!VisibleSatellite(rsTableBox));
            else if (box == PhaseBox())
                SetVisiblePhaseBox(!VisibleSatellite(rsPhaseBox));
            else
                box->SetVisible(!box->Visible());
            break;
        case rmAnchors:
            // Index 0 switches the automatic mode; 2 to 5 flip one side's bit by exclusive or, so
            // index 3 flips akTop and leaves the other sides alone. Other indices do nothing.
            if (index == 0)
                box->AutoAnchors = !box->AutoAnchors;
            else if (index >= 2 && index <= 5)
                box->Anchors = static_cast<TAnchors>(box->Anchors ^ kAnchorBits[index - 2]);
            break;
        case rmSnap:
            if (index == 0) {
                box->SnapToBounds = !box->SnapToBounds;
            } else if (index == 1) {
                box->SnapToChartRect = !box->SnapToChartRect;
            } else if (index == 2) {
                if (auto* sat = dynamic_cast<TRulerSatelliteBox*>(box))
                    sat->SetSnapToRect(!sat->SnapToRect);
            }
            break;
        case rmRulerSetup:
            if (OnRulerSetup) OnRulerSetup(this);
            break;
        default:
            // Groups without a case go on with the whole command, group and index still packed
            // together.
            MenuCommand(command);
            break;
    }
}

}  // namespace vx
