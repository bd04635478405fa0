// The engine-cycle ruler's part of the ruler menu: the phase box's items, the satellite
// switches, the marking submenu with the cylinders in firing order and the valve events,
// and the commands of that submenu.
#include <cstdio>

#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerPopupMenu.h"
#include "charts/tools/RulerVtToolEx.h"

namespace vx {

// The menu is one shared instance, so the items are set for the box it was prepared for: the phase
// box gets its own items, the ruler gets the rest, and other boxes get nothing here.
void TRulerVtToolEx::UpdatePopupMenu() {
    TRulerPopupMenu& m = TRulerPopupMenu::Instance();
    auto item = [&m](int group, int index = -1) -> TMenuItem& { return m.Item(group, index); };
    TCustomBoxToolEx* box = m.Box();
    if (box && box == PhaseBox()) {
        // The loop relies on the groups from rmPhaseDp to rmTransLess being consecutive.
        for (int i = rmPhaseDp; i <= rmTransLess; ++i) item(i).SetVisible(true);
        // The slot is typed as the base box, so the ticks are set only if the box really is a
        // TRulerPhaseBox.
        if (auto* phase = dynamic_cast<TRulerPhaseBox*>(box)) {
            item(rmPhaseDp).SetChecked(phase->VisibleDp());
            item(rmPhaseName).SetChecked(phase->VisibleName());
        }
    }
    if (box != this) return;

    // The handlers stay in the shared menu and may outlive the ruler; the QPointer turns null when
    // the ruler is destroyed, and a click then does nothing.
    QPointer<TRulerVtToolEx> self = this;
    TMenuItem& cylinders = item(rmMarking, rmMarkingCylinder);
    // Captions show cylinder numbers, while ticks and clicks go by position: with the numbers 1,
    // 3, 4, 2 the second item reads 3 and switches position 1. Items from CylinderCount on are
    // filled but hidden. The submenu must not hold more items than the cylinder tables.
    for (int i = 0; i < cylinders.Count(); ++i) {
        TMenuItem& c = *cylinders.Items(i);
        c.OnClick = [self](TMenuItem& it) {
            // The position sits in the low byte of the tag.
            const int position = it.Tag & 255;
            if (self) self->SetCylinderVisible(position, !self->GetCylinderVisible(position));
        };
        c.SetCaption(std::to_string(CylinderNumbers[static_cast<std::size_t>(i)]));
        char hint[96];
        // snprintf cuts a text longer than 95 bytes and still terminates it.
        std::snprintf(hint, sizeof hint, RulerMenuCylinderHintFormat,
                      int(CylinderNumbers[static_cast<std::size_t>(i)]));
        c.Hint = hint;
        c.SetVisible(i < CylinderCount);
        c.SetChecked(CylinderVisible[static_cast<std::size_t>(i)]);
    }
    TMenuItem& valves = item(rmMarking, rmMarkingValveTime);
    for (int e = 0; e < valves.Count(); ++e) {
        TMenuItem& v = *valves.Items(e);
        v.OnClick = [self](TMenuItem& it) {
            const int event = it.Tag & 255;
            // The new state is the reverse of the ruler's own flag, not of the item's tick.
            if (self) self->SetValveTimeMarking(event, !self->GetValveTimeMarking(event));
        };
        v.SetVisible(true);
        v.SetChecked(ValveTimeMarking[static_cast<std::size_t>(e)]);
    }

    item(rmShowTbBox).SetVisible(true);
    item(rmShowPhBox).SetVisible(true);
    item(rmShowImBox).SetVisible(true);
    item(rmShowTbBox).SetChecked(VisibleSatellite(rsTableBox));
    item(rmShowPhBox).SetChecked(VisibleSatellite(rsPhaseBox));
    item(rmShowImBox).SetChecked(VisibleSatellite(rsImageBox));

    item(rmMarking).SetVisible(true);
    for (int i : {0, 1, 3, 5, 6, 7, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21})
        item(rmMarking, i).SetVisible(true);
    // Set after the loop above, so this condition decides whether the cylinders are offered.
    item(rmMarking, rmMarkingCylinder).SetVisible(Marking == cmTotal);

    // The indices are the same ones MenuCommand switches on; a change to one list has to be made
    // in the other as well. Items 3 and 19 are shown above but carry no tick from here.
    const struct {
        int index;
        bool on;
    } checks[] = {
        {0, Marking == cmSingle},
        {1, Marking == cmTotal},
        {5, DeadPointVisible()},
        {6, ValveTimeVisible()},
        {7, EnabledValveTimeMove},
        {9, ValveTimeArrow()},
        {10, ValveTimeIcon()},
        {11, ValveTimeAbsAngle()},
        {12, ValveTimeRelAngle()},
        {13, ValveTimeCylinder()},
        {15, RangeOpen()},
        {16, RangeOverlap()},
        {17, RangeValid()},
        {18, RangeVvt()},
        {20, RpmAvr()},
        {21, RpmCyl()},
    };
    // Radio items: the one switched on is ticked last, so a sibling does not clear it.
    for (const auto& c : checks)
        if (!c.on) item(rmMarking, c.index).SetChecked(false);
    // With Marking at cmSingle, item 1 has been cleared by now and item 0 is ticked here.
    for (const auto& c : checks)
        if (c.on) item(rmMarking, c.index).SetChecked(true);

    // Absolute and relative angle instead of the plain ruler value.
    item(rmRpt, 4).SetVisible(false);
    item(rmRpt, 5).SetVisible(true);
    item(rmRpt, 6).SetVisible(true);
    item(rmAutotune).SetVisible(true);
}

// The high byte is the group and the low byte the index: rmMarking * 256 + 11 reaches case 11 and
// flips the absolute angle. Commands of other groups and unlisted indices are ignored. The
// cylinder and valve-event items act through the OnClick handlers set in UpdatePopupMenu.
void TRulerVtToolEx::MenuCommand(std::uint16_t command) {
    if (command >> 8 != rmMarking) return;
    switch (command & 0xFF) {
        case 0:
            // Items 0 and 1 set a mode instead of flipping it, so choosing the current mode again
            // keeps it.
            SetCylinderMarking(cmSingle);
            break;
        case 1:
            SetCylinderMarking(cmTotal);
            break;
        case 5:
            SetDeadPointVisible(!DeadPointVisible());
            break;
        case 6:
            SetValveTimeVisible(!ValveTimeVisible());
            break;
        case 7:
            // This flag picks the branch in MouseEvent: when on, presses and moves can reach the
            // valve lines; when off, they go straight to the plain ruler.
            EnabledValveTimeMove = !EnabledValveTimeMove;
            break;
        case 9:
            SetValveTimeArrow(!ValveTimeArrow());
            break;
        case 10:
            SetValveTimeIcon(!ValveTimeIcon());
            break;
        case 11:
            SetValveTimeAbsAngle(!ValveTimeAbsAngle());
            break;
        case 12:
            SetValveTimeRelAngle(!ValveTimeRelAngle());
            break;
        case 13:
            SetValveTimeCylinder(!ValveTimeCylinder());
            break;
        case 15:
            SetRangeOpen(!RangeOpen());
            break;
        case 16:
            SetRangeOverlap(!RangeOverlap());
            break;
        case 17:
            SetRangeValid(!RangeValid());
            break;
        case 18:
            SetRangeVvt(!RangeVvt());
            break;
        case 20:
            SetRpmAvr(!RpmAvr());
            break;
        case 21:
            SetRpmCyl(!RpmCyl());
            break;
        default:
            break;
    }
}

}  // namespace vx
