/*
 * Keeps the settings of the engine-cycle ruler and decides when a change calls for a repaint. A
 * setter compares, stores and then calls Changed, often through a Repaint helper that first checks
 * whether anything affected is on show; hidden settings are stored silently. The valve angles lie
 * in one flat array, four events for each firing position, while the step between cylinders is
 * derived from the marking mode and the cylinder count. The hit tests read the pixel positions and
 * rectangles left by the latest paint, so they answer for the picture on screen rather than for
 * settings changed since. Saving and restoring defaults moves the cycle settings as a group and
 * lets the base class handle its own.
 */
#include "charts/tools/RulerVtToolEx.h"

#include <algorithm>

#include "charts/framework/ChartToolsEx.h"
#include "core/general/General.h"

namespace vx {

// The order carries meaning: ShortCut takes the even places as previous and the odd ones as next,
// so a changed key must stay in its place.
TShortCut RulerVtShortCuts[4] = {
    scAlt | VK_LEFT,
    scAlt | VK_RIGHT,
    scCtrl | scAlt | VK_LEFT,
    scCtrl | scAlt | VK_RIGHT,
};

namespace {
const TShortCut* const RulerVtShortCutRefs[4] = {&RulerVtShortCuts[0], &RulerVtShortCuts[1],
                                                 &RulerVtShortCuts[2], &RulerVtShortCuts[3]};
}  // namespace

TRulerVtToolEx::TRulerVtToolEx(QObject* owner) : TRulerToolEx(owner) {
    if (TCustomBoxToolEx* box = MarkerBox()) box->SetWidth(144);
    SetRange(0, 720);
    SetFormat(rfDegree);
    CylinderStep = 180;
    EnabledShortCut = true;
    SetShortCutRefs(RulerVtShortCutRefs, 4);
    RegisterValveLineCursor();
    // A fresh defaults record has all these flags off. Copying the current ones makes a
    // RestoreDefaults without an earlier SaveDefaults bring back the initial marking instead of
    // hiding every cylinder and event.
    defaults_.CylinderVisible = CylinderVisible;
    defaults_.ValveTimeMarking = ValveTimeMarking;
}

// Hands out a copy, so a reader may keep or alter it without touching the ruler. The entries past
// CylinderCount are copied too; a reader has to stop at the count.
bool TRulerVtToolEx::GetCycleInfo(TRulerCycleInfo& info) const {
    info.CylinderCount = CylinderCount;
    for (int k = 0; k < RulerCylinderMax; ++k) {
        info.CylinderNumbers[k] = CylinderNumbers[k];
        info.CylinderVisible[k] = CylinderVisible[k];
    }
    info.ValveAngles = ValveAngles;
    info.MarkAll = Marking == cmTotal;
    info.SparkAngle = SparkAngle;
    info.RangeInColor = RangeInColor();
    info.RangeOutColor = RangeOutColor();
    return true;
}

TRulerVtToolEx::~TRulerVtToolEx() {
    LinePixels.clear();
    LineIndices.clear();
}

// ---- Repaint routines ----

void TRulerVtToolEx::RepaintMarking() {
    // Repaints if anything drawn from the cycle is visible: dead points, event lines, one of the
    // zone kinds, or the phase box, which reads the same data.
    const TRulerSwitches& s = Switches;
    if (s.DeadPointVisible || s.ValveTimeVisible || s.RangeOpen || s.RangeOverlap || s.RangeValid ||
        VisibleSatellite(rsPhaseBox))
        Changed();
}

void TRulerVtToolEx::RepaintDeadPoints() {
    if (Switches.DeadPointVisible) Changed();
}

void TRulerVtToolEx::RepaintValveTime() {
    if (Switches.ValveTimeVisible) Changed();
}

void TRulerVtToolEx::RepaintValveText() {
    // The text colours matter here only while the event lines are shown with at least one of their
    // three texts.
    const TRulerSwitches& s = Switches;
    if (s.ValveTimeVisible && (s.ValveTimeAbsAngle || s.ValveTimeRelAngle || s.ValveTimeCylinder))
        Changed();
}

void TRulerVtToolEx::RepaintRanges() {
    if (Switches.RangeOpen || Switches.RangeOverlap || Switches.RangeValid) Changed();
}

// ---- Firing order and marking ----

void TRulerVtToolEx::SetCylinderMarking(TCylinderMarking value) {
    if (value == Marking) return;
    Marking = value;
    // With all cylinders marked, the 720 degrees are shared evenly: 4 cylinders give 180, 6 give
    // 120 and 5 give 144. The floating-point 720.0 keeps the fraction for counts such as 7.
    CylinderStep = value == cmTotal ? 720.0 / CylinderCount : 180;
    RepaintMarking();
}

void TRulerVtToolEx::SetCylinderOrder(const std::string& value) {
    if (value == cylinderOrder_) return;
    // The text is parsed into locals first, so a bad one leaves numbers, count and step as they
    // were. Refusing a count below 1 also protects the division below.
    std::array<std::uint8_t, RulerCylinderMax> numbers{};
    int count = 0;
    if (!ParseFiringOrder(value, &numbers, &count) || count < 1) return;
    CylinderNumbers = numbers;
    CylinderCount = count;
    CylinderStep = Marking == cmTotal ? 720.0 / count : 180;
    cylinderOrder_ = value;
    RepaintMarking();
}

void TRulerVtToolEx::SetCylinderVisible(int index, bool value) {
    if (index < 0 || index >= RulerCylinderMax || CylinderVisible[index] == value) return;
    CylinderVisible[index] = value;
    // Only the cylinders in use count towards the last marked one, and the clamp keeps the search
    // inside the array. With 4 cylinders and only index 2 marked, clearing index 2 is undone, even
    // if index 7 is still set.
    const int n = std::clamp(CylinderCount, 1, RulerCylinderMax);
    if (std::none_of(CylinderVisible.begin(), CylinderVisible.begin() + n,
                     [](bool v) { return v; })) {
        CylinderVisible[index] = true;
        return;
    }
    // The flags are kept in either mode, but they call for a repaint only when all cylinders are
    // marked.
    if (Marking == cmTotal) RepaintMarking();
}

// ---- Valve timing ----

void TRulerVtToolEx::SetValveTimeAngleAt(int index, double angle) {
    if (index < 0 || index >= static_cast<int>(ValveAngles.size()) || ValveAngles[index] == angle)
        return;
    ValveAngles[index] = angle;
    RepaintMarking();
}

void TRulerVtToolEx::SetValveTimeAngle(int event, double angle) {
    // The second modulo brings negative events into range, since % keeps the sign in C++: -1
    // becomes 3, and 6 becomes 2.
    const int e = ((event % ValveEventCount) + ValveEventCount) % ValveEventCount;
    bool changed = false;
    for (int k = 0; k < RulerCylinderMax; ++k) {
        double& a = ValveAngles[k * ValveEventCount + e];
        if (a == angle) continue;
        a = angle;
        changed = true;
    }
    // One repaint covers all positions, and none is asked for if every position already had this
    // angle.
    if (changed) RepaintMarking();
}

void TRulerVtToolEx::SetValveTimeAngles(double oc, double oo, double co, double cc) {
    const std::array<double, ValveEventCount> v = {oc, oo, co, cc};
    if (std::equal(v.begin(), v.end(), ValveAngles.begin())) return;
    // Repeats the four angles for each position in event order, so oc lands at index 0, 4, 8 and
    // so on.
    for (int k = 0; k < RulerCylinderMax; ++k)
        std::copy(v.begin(), v.end(), ValveAngles.begin() + k * ValveEventCount);
    RepaintMarking();
}

void TRulerVtToolEx::SetValveTimeMarking(int event, bool value) {
    if (event < 0 || event >= ValveEventCount || ValveTimeMarking[event] == value) return;
    ValveTimeMarking[event] = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetSparkAngle(double angle) {
    if (angle == SparkAngle) return;
    SparkAngle = angle;
    if (VisibleSatellite(rsPhaseBox)) Changed();
}

// ---- Switches ----

void TRulerVtToolEx::SetSwitch(bool TRulerSwitches::*field, bool value) {
    // Writes the flag and nothing else. The callers compare, clear the rest of the group and call
    // Changed.
    Switches.*field = value;
}

void TRulerVtToolEx::SetDeadPointVisible(bool value) {
    if (value == Switches.DeadPointVisible) return;
    Switches.DeadPointVisible = value;
    Changed();
}

void TRulerVtToolEx::SetValveTimeVisible(bool value) {
    if (value == Switches.ValveTimeVisible) return;
    Switches.ValveTimeVisible = value;
    Changed();
}

void TRulerVtToolEx::SetValveTimeArrow(bool value) {
    if (value == Switches.ValveTimeArrow) return;
    Switches.ValveTimeArrow = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimeIcon(bool value) {
    if (value == Switches.ValveTimeIcon) return;
    Switches.ValveTimeIcon = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimeAbsAngle(bool value) {
    if (value == Switches.ValveTimeAbsAngle) return;
    Switches.ValveTimeAbsAngle = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimeRelAngle(bool value) {
    if (value == Switches.ValveTimeRelAngle) return;
    Switches.ValveTimeRelAngle = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimeCylinder(bool value) {
    if (value == Switches.ValveTimeCylinder) return;
    Switches.ValveTimeCylinder = value;
    // The cylinder text counts only when all cylinders are marked; in the other mode the switch is
    // stored for later.
    if (Marking == cmTotal) RepaintValveTime();
}

void TRulerVtToolEx::SetZoneSwitch(bool TRulerSwitches::*field, bool value) {
    if (Switches.*field == value) return;
    // Switching a kind on first clears the whole group, and the write must come after that or it
    // would be wiped out. Switching one off leaves the others alone, as they are already off.
    if (value) Switches.RangeOpen = Switches.RangeOverlap = Switches.RangeValid = false;
    SetSwitch(field, value);
    Changed();
}

void TRulerVtToolEx::SetRangeOpen(bool value) {
    SetZoneSwitch(&TRulerSwitches::RangeOpen, value);
}

void TRulerVtToolEx::SetRangeOverlap(bool value) {
    SetZoneSwitch(&TRulerSwitches::RangeOverlap, value);
}

void TRulerVtToolEx::SetRangeValid(bool value) {
    SetZoneSwitch(&TRulerSwitches::RangeValid, value);
}

void TRulerVtToolEx::SetRangeVvt(bool value) {
    if (value == Switches.RangeVvt) return;
    Switches.RangeVvt = value;
    // This switch only changes how the valid zone is planned, so it needs no repaint while that
    // zone is off.
    if (Switches.RangeValid) Changed();
}

void TRulerVtToolEx::SetRpmSwitch(bool TRulerSwitches::*field, bool value) {
    if (Switches.*field == value) return;
    // The two speed labels exclude each other in the same way as the zones: clear both, then set
    // the chosen one.
    if (value) Switches.RpmAvr = Switches.RpmCyl = false;
    SetSwitch(field, value);
    Changed();
}

void TRulerVtToolEx::SetRpmAvr(bool value) {
    SetRpmSwitch(&TRulerSwitches::RpmAvr, value);
}

void TRulerVtToolEx::SetRpmCyl(bool value) {
    SetRpmSwitch(&TRulerSwitches::RpmCyl, value);
}

// ---- Look ----

void TRulerVtToolEx::SetDeadPointPen(const TPen& value) {
    if (value == deadPointPen_) return;
    deadPointPen_ = value;
    RepaintDeadPoints();
}

void TRulerVtToolEx::SetValveTimePenOut(const TPen& value) {
    if (value == penOut_) return;
    penOut_ = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimePenIn(const TPen& value) {
    if (value == penIn_) return;
    penIn_ = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetDeadPointTransparency(TTransparency value) {
    if (value == deadPointTransparency_) return;
    deadPointTransparency_ = value;
    RepaintDeadPoints();
}

void TRulerVtToolEx::SetValveTimeTransparency(TTransparency value) {
    if (value == valveTimeTransparency_) return;
    valveTimeTransparency_ = value;
    RepaintValveTime();
}

void TRulerVtToolEx::SetValveTimeTextBgColor(TColor value) {
    if (value == textBgColor_) return;
    textBgColor_ = value;
    RepaintValveText();
}

void TRulerVtToolEx::SetValveTimeTextRectColor(TColor value) {
    if (value == textRectColor_) return;
    textRectColor_ = value;
    RepaintValveText();
}

void TRulerVtToolEx::SetRangeOutColor(TColor value) {
    if (value == rangeOutColor_) return;
    rangeOutColor_ = value;
    RepaintRanges();
}

void TRulerVtToolEx::SetRangeOutTransparency(TTransparency value) {
    if (value == rangeOutTransparency_) return;
    rangeOutTransparency_ = value;
    RepaintRanges();
}

void TRulerVtToolEx::SetRangeInColor(TColor value) {
    if (value == rangeInColor_) return;
    rangeInColor_ = value;
    RepaintRanges();
}

void TRulerVtToolEx::SetRangeInTransparency(TTransparency value) {
    if (value == rangeInTransparency_) return;
    rangeInTransparency_ = value;
    RepaintRanges();
}

// ---- Autotune strip ----

void TRulerVtToolEx::SetAutotuneCaption(const std::string& value) {
    if (value == AutotuneCaption) return;
    AutotuneCaption = value;
    // Always repaints, because going from an empty caption to a filled one, or back, shows or
    // hides the whole strip.
    Changed();
}

void TRulerVtToolEx::SetAutotuneButtons(TAutotuneButtons value) {
    if (value == AutotuneButtons) return;
    AutotuneButtons = value;
    // Without a caption there is no strip to repaint. The new set is kept and appears when a
    // caption is set, which repaints by itself.
    if (!AutotuneCaption.empty()) Changed();
}

void TRulerVtToolEx::SetAutotuneButtonsDown(TAutotuneButtons value) {
    if (value == AutotuneButtonsDown) return;
    AutotuneButtonsDown = value;
    if (!AutotuneCaption.empty()) Changed();
}

// ---- Defaults ----

void TRulerVtToolEx::SaveDefaults() {
    TCycleDefaults& d = defaults_;
    d.Marking = Marking;
    d.CylinderOrder = cylinderOrder_;
    // Only the four angles of position 0 are kept. Corrections made to single cylinders are not
    // saved, and RestoreDefaults spreads these four over every position.
    std::copy_n(ValveAngles.begin(), ValveEventCount, d.Angles.begin());
    d.SparkAngle = SparkAngle;
    d.CylinderVisible = CylinderVisible;
    d.ValveTimeMarking = ValveTimeMarking;
    d.Switches = Switches;
    TRulerToolEx::SaveDefaults();
}

void TRulerVtToolEx::RestoreDefaults() {
    TChartToolsEx* list = Tools();
    // Remembers whether automatic repainting was on and holds it back during the restore, so
    // half-restored states are not painted. At the end it is switched on again only if it was on
    // before.
    const bool autoRepaint = list ? list->AutoRepaint : true;
    if (list) list->SetAutoRepaint(false);
    const TCycleDefaults& d = defaults_;
    // Set before the order, because SetCylinderOrder reads the marking when it derives the step
    // from a changed order text.
    Marking = d.Marking;
    SetCylinderOrder(d.CylinderOrder);
    for (int k = 0; k < RulerCylinderMax; ++k)
        std::copy(d.Angles.begin(), d.Angles.end(), ValveAngles.begin() + k * ValveEventCount);
    SparkAngle = d.SparkAngle;
    CylinderVisible = d.CylinderVisible;
    ValveTimeMarking = d.ValveTimeMarking;
    Switches = d.Switches;
    TRulerToolEx::RestoreDefaults();
    // The fields above were assigned directly, without Changed, so the repaint has to be noted by
    // hand.
    if (list && Visible()) list->RepaintPending = true;
    if (list && autoRepaint) list->SetAutoRepaint(true);
}

// ---- Keys ----

void TRulerVtToolEx::ShortCut(TShortCut key, bool& handled) {
    // With the ruler disabled, no listener or no caption, the key stays unhandled and is free for
    // others.
    if (!Enabled || !OnAutotuneBtClick || AutotuneCaption.empty()) return;
    int i = 0;
    while (i < 4 && RulerVtShortCuts[i] != key) ++i;
    if (i == 4) return;
    handled = true;
    // Alt+Right is found at 1 and means next, Ctrl+Alt+Left at 2 and means previous. The listener
    // gets only the button, not which of the two key pairs was pressed.
    OnAutotuneBtClick(this, i % 2 == 0 ? abPrev : abNext);
}

// ---- Hit tests ----

int TRulerVtToolEx::LineAt(int x) const {
    // The two lists run in parallel, so the loop stops at the shorter one. For x 100 a line at 98
    // to 102 matches, and where lines lie close together the earliest in the list wins.
    for (std::size_t i = 0; i < LinePixels.size() && i < LineIndices.size(); ++i)
        if (LinePixels[i] >= x - 2 && LinePixels[i] <= x + 2) return LineIndices[i];
    return -1;
}

int TRulerVtToolEx::AutotuneButtonAt(int x, int y) const {
    for (TAutotuneButton b : {abNext, abLock, abScale, abPrev}) {
        // A button must be both enabled now and drawn by the latest paint. One removed since that
        // paint is no longer hit, and one just added is not hit before it has a rectangle.
        if (!(AutotuneButtons & AutotuneBit(b))) continue;
        const TRect& r = AutotuneButtonRects[b];
        if (r.IsEmpty()) continue;
        if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) return b;
    }
    return -1;
}

}  // namespace vx
