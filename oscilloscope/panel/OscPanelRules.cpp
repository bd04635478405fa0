/*
 * Decides what the oscilloscope panel's keys and channel buttons should do, how spin values are
 * rounded, and what the hints say, leaving it to the caller to carry the decisions out.
 * OscKeyCommand turns a key and a snapshot of the panel's state into an action with an index. The
 * PanelCh functions and ChannelToolbarHint share one button tag and compare it by ranges, so they
 * depend on the order of the pc constants. Nothing is remembered between calls; ChCalcSigPrm is
 * the one that writes through its arguments.
 */
#include "oscilloscope/panel/OscPanelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "charts/tools/AxisControlToolEx.h"
#include "oscilloscope/panel/ChannelSetup.h"

namespace vx {

namespace {

// Other bits of the shift state are masked off, since the key tests compare the modifiers for
// equality.
constexpr TShiftState kMods = ssShift | ssAlt | ssCtrl;

bool IsDigitKey(int key) {
    return key >= '0' && key <= '9';
}
// '1'..'9' are slots 0..8, '0' is slot 9.
int DigitSlot(int key) {
    return key == '0' ? 9 : key - '1';
}

// The pattern must hold exactly one int conversion, with a literal percent sign doubled. Text
// beyond 255 bytes is cut off.
std::string Format(const char* pattern, int a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a);
    return buf;
}

std::string Format(const char* pattern, int a, int b) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// Replaces each %s and turns %% into a single percent sign; other sequences are copied as they
// are. The inserted text is not scanned again, so a percent sign inside it survives.
std::string FormatText(const std::string& pattern, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            if (pattern[i + 1] == 's') {
                out += text;
                ++i;
                continue;
            }
            if (pattern[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace

TOscKeyCommand OscKeyCommand(int key, TShiftState shift, const TOscKeyState& s) {
    const TShiftState m = shift & kMods;
    using A = TOscKeyAction;
    auto cmd = [](A a, int index = 0) { return TOscKeyCommand{a, index}; };
    const bool stopPlay = s.ChartOrBarFocused && s.RulerPlaying;
    // Escape works with whatever modifiers are held, whereas Space stops the ruler only without
    // them.
    if (key == VK_ESCAPE) return stopPlay ? cmd(A::StopRulerPlay) : cmd(A::None);
    if (key == VK_SPACE && m == 0) return stopPlay ? cmd(A::StopRulerPlay) : cmd(A::None);
    if (key == VK_SPACE && m == ssShift) {
        if (s.ActiveTab == 8 || s.ActiveTab < 0 || s.ActiveTab > 9) return {};
        // Tab 8 has no sensor list and was turned away above, so tab 9 takes list index 8 and the
        // indices run 0..8 without a gap.
        return cmd(A::DropSensorList, s.ActiveTab == 9 ? 8 : s.ActiveTab);
    }
    if (IsDigitKey(key) && m == ssCtrl) return cmd(A::SelectTab, DigitSlot(key));
    if (IsDigitKey(key) && m == ssAlt) {
        const int slot = DigitSlot(key);
        // DigitSlot yields 0..9 here, so OnOffMouseDown needs an entry for each of ten slots.
        return s.OnOffMouseDown[static_cast<std::size_t>(slot)] ? cmd(A::ToggleChannel, slot)
                                                                : cmd(A::None);
    }
    // Only tabs 0..7 qualify; tabs 8 and 9 give no action.
    if (key == 'A' && m == ssAlt)
        return s.OnOffMouseDown[0] && s.ActiveTab >= 0 && s.ActiveTab < 8
                   ? cmd(A::OnlyActiveChannel)
                   : cmd(A::None);
    // Alt alone is excluded, so G works plain and with Ctrl or Shift.
    if (key == 'G' && (m & ssAlt) == 0)
        return s.SelectionPresent && s.GenEnabled ? cmd(A::HandToGenerator) : cmd(A::None);
    if (key == 'Z' && m == ssCtrl) return s.HistoryEnabled ? cmd(A::RestoreHistory) : cmd(A::None);
    // The function key codes are consecutive, so VK_F1 + n is key F(n+1). F1, F8 and F12 choose by
    // the exact modifiers, while F2 to F7 and F9 to F11 ignore them.
    switch (key) {
        case VK_F1:
            if (!s.SelectCarEnabled) return {};
            if (m == 0) return cmd(A::DropCarList);
            if (m == ssCtrl) return cmd(A::OpenCarWindow);
            return {};
        case VK_F1 + 1:
            return s.NewEnabled ? cmd(A::ClickNew) : cmd(A::None);
        case VK_F1 + 2:
            return s.OpenEnabled ? cmd(A::ClickOpen) : cmd(A::None);
        case VK_F1 + 3:
            return s.SaveEnabled ? cmd(A::ClickSave) : cmd(A::None);
        case VK_F1 + 4:
        case VK_F1 + 5:
        case VK_F1 + 6: {
            // F5, F6 and F7 become modes 0, 1 and 2, which also index ModeMouseDown.
            const int mode = key - (VK_F1 + 4);
            return s.ModeMouseDown[static_cast<std::size_t>(mode)] ? cmd(A::ToggleMode, mode)
                                                                   : cmd(A::None);
        }
        case VK_F1 + 7:
            if (m == 0) return cmd(A::ToggleControlPanel);
            if (m == ssCtrl) return cmd(A::ToggleMarkerPositionBox);
            return {};
        case VK_F1 + 8:
            return !s.RunDown && s.RunEnabled ? cmd(A::StartRun) : cmd(A::None);
        case VK_F1 + 9:
            return s.RunSingleVisible && s.RunSingleEnabled && !s.RunSingleDown
                       ? cmd(A::StartRunSingle)
                       : cmd(A::None);
        case VK_F1 + 10:
            // The continuous run is tested first, so it is the one stopped if both flags are set.
            if (s.RunDown) return cmd(A::StopRun);
            if (s.RunSingleDown) return cmd(A::StopRunSingle);
            return {};
        case VK_F1 + 11:
            if (m == 0)
                return s.WorkspaceSelectorEnabled ? cmd(A::DropWorkspaceList) : cmd(A::None);
            if (m == ssCtrl) return s.HistoryEnabled ? cmd(A::DropHistoryList) : cmd(A::None);
            if (m == ssShift) return s.HistoryEnabled ? cmd(A::PushHistory) : cmd(A::None);
            return {};
        default:
            return {};
    }
}

bool PanelChActs(int tag, bool axisVisible) {
    if (tag < 0 || tag >= pcButtons) return false;
    // With the axis hidden, only the buttons from pcGrid onwards still act; scaling, shifting and
    // moving need a visible axis.
    return axisVisible || tag >= pcGrid;
}

bool PanelChFormsGroup(int tag, bool ctrl, bool axisEnabledGroup) {
    // A group needs Ctrl, the enabling flag and a tag below pcMoveUp together.
    return ctrl && axisEnabledGroup && tag >= 0 && tag < pcMoveUp;
}

TScaleShift PanelChScaleShift(int tag, TScaleShift v, bool inverted) {
    // An inverted axis reverses the sign of the step, so "up" takes a shift of 0.5 to 0.4 there
    // and to 0.6 on a normal axis. The result is not limited here.
    const double step = inverted ? -0.1 : 0.1;
    switch (tag) {
        case pcZoomOut:
            // A larger Scale draws the signal smaller, which is why zooming out multiplies.
            // Zooming in divides by the same factor and so takes one step back.
            v.Scale *= 1.5;
            break;
        case pcZoomUndo:
            v.Scale = 1;
            break;
        case pcZoomIn:
            v.Scale /= 1.5;
            break;
        case pcShiftUp:
            v.Shift += step;
            break;
        case pcShiftUndo:
            v.Shift = 0.5;
            break;
        case pcShiftDown:
            v.Shift -= step;
            break;
        default:
            break;
    }
    return v;
}

int PanelChMenuItem(int tag) {
    using namespace axisctl;
    // The entries must stay in the order of the tags pcGrid..pcAxisRight, because the tag's
    // distance from pcGrid is the index.
    static constexpr std::array<int, 7> kItems = {bmGrid,      bmLabel,    bmCaption,  bmSignalBox,
                                                  bmMarkerBox, bmAxisLeft, bmAxisRight};
    if (tag < pcGrid || tag > pcAxisRight) return -1;
    return kItems[static_cast<std::size_t>(tag - pcGrid)];
}

std::uint8_t PanelChGroupCopy(int tag) {
    if (tag >= pcZoomOut && tag <= pcZoomIn) return 4;     // Scale
    if (tag >= pcShiftUp && tag <= pcShiftDown) return 1;  // Shift
    return 0;
}

// Both results are updated in place, and each early return leaves the caller's values standing.
// The width is settled first, so a signal unfit for a threshold can still get a new minWidth.
void ChCalcSigPrm(const TSigPrmInput& in, double& threshold, int& minWidth) {
    if (in.Points < 2) return;
    const double dx = in.X1 - in.X0;
    if (!(dx > 0) || !std::isfinite(dx)) return;
    const double rate = 1 / dx;
    // Converts the minimum time into samples: points 0.0001 s apart and a time of 0.002 s give 20.
    const double width = std::round(in.SigPrmTimeMin * rate);
    // The width may only grow, and the upper bound keeps the cast within int.
    if (std::isfinite(width) && width > minWidth && width < 2147483647.0)
        minWidth = static_cast<int>(width);
    const double range = in.SigMax - in.SigMin;
    // For a positive SigAC this test also keeps the clamp below valid, since its lower limit then
    // stays under its upper one.
    if (5 * in.SigAC >= range || std::abs(in.SigAC) <= 1e-12) return;
    // Only level 1 computes a new threshold; otherwise the incoming one is just clamped. With a
    // signal of 0..10, SigDC 4 and SigAC 1 the result is 4 - 2 = 2, inside 1..9.
    if (in.ImpLevel == 1) threshold = in.SigDC - 0.2 * range;
    threshold = std::clamp(threshold, in.SigMin + in.SigAC, in.SigMax - in.SigAC);
}

namespace {

// Gives a step of 1, 2 or 5 times a power of ten from the two leading digits: 137 becomes 13 with
// scale 10 and steps by 10, 250 steps by 20, 730 by 50. The value must be finite, or the loop
// would not end.
double IntegerStep(double v) {
    v = std::abs(v);
    double scale = 1;
    while (v >= 100) {
        v = std::floor(v / 10);
        scale *= 10;
    }
    if (v < 20) return scale;
    if (v < 50) return 2 * scale;
    return 5 * scale;
}

// Brings x into 1..10 and remembers the scale: 0.37 becomes 3.7 with scale 0.1, so the step is
// 0.02.
double FractionStep(double x) {
    double scale = 1;
    // Bounded: values come in above 1e-9 and within the double range.
    for (int i = 0; i < 400 && x < 1; ++i) {
        x *= 10;
        scale /= 10;
    }
    for (int i = 0; i < 400 && x >= 10; ++i) {
        x /= 10;
        scale *= 10;
    }
    if (x < 2) return 0.1 * scale;
    if (x < 5) return 0.2 * scale;
    return 0.5 * scale;
}

// Three decimals, halves to even.
double Round3(double x) {
    // Removes the noise of the division, so that a quotient like 14.9999999 counts as 15 and is
    // not truncated to 14.
    return std::nearbyint(x * 1000) / 1000;
}

}  // namespace

// Moves a value onto a grid whose step grows with its size, then into the limits. A value that is
// not finite is returned untouched and unclamped, which also protects the loop in IntegerStep.
double ChangeButtonSpin(double value, bool down, const TSpinLimits& limits) {
    double v = value;
    if (!std::isfinite(v)) return value;
    if (limits.Integer) {
        const double s = IntegerStep(v);
        const double q = v / s;
        if (q != std::floor(q)) {
            // 137 has step 10 and goes to 130 on a down press and 140 on an up press. If the step
            // is smaller than the increment, a down press rounds up too. Values already on the
            // grid skip this.
            const bool goDown = down && !(s < limits.Increment);
            v = (goDown ? std::floor(q) : std::ceil(q)) * s;
        }
    } else if (std::abs(v) > 1e-9) {
        // The grid is applied to the magnitude and the sign is put back afterwards: 0.37 has step
        // 0.02 and quotient 18.5, giving 0.36 down and 0.38 up. Values within 1e-9 of zero go
        // straight to the clamp.
        const double s = FractionStep(std::abs(v));
        double q = Round3(std::abs(v) / s);
        // Makes the truncation of a down press round up: 18.5 becomes 19.499 and ends at 19, while
        // a whole 18 becomes 18.999 and stays 18.
        if (s < limits.Increment) q += 0.999;
        const double n = down ? std::trunc(q) : std::ceil(q);
        v = (v < 0 ? -1 : 1) * s * n;
    }
    // std::clamp needs ordered limits; if Max lies below Min, the result is Min.
    return std::clamp(v, limits.Min, std::max(limits.Min, limits.Max));
}

TSpinKey KeyPressSpin(char key, const TSpinLimits& limits) {
    // A sign is refused only when both limits are positive; a range starting at 0 still accepts
    // it.
    if ((key == '+' || key == '-') && limits.Min > 0 && limits.Max > 0) return TSpinKey::Drop;
    if (key == '\r' || key == '\n') return TSpinKey::Clamp;
    return TSpinKey::Typed;
}

std::string CaptionAfterLanguageRefresh(const std::string& caption, int slot) {
    const std::string name = DefaultChannelCaption(slot);
    // An empty caption gets the slot's default name, and any other text comes back as it was.
    return caption.empty() || caption == name ? name : caption;
}

std::string RangeKnobHint(int slot, const std::string& unit) {
    if (slot == 8) return "Выберете диапазон входа канала синхронизации " + unit;
    if (slot == 9) return "Выберете размах графика эталона " + unit;
    return "Выберете входной диапазон канала " + unit;
}

std::string CaptionEditHint(int slot) {
    if (slot == 8) return "Задайте название канала синхронизации";
    if (slot == 9) return "Задайте название графика эталона";
    return Format("Задайте название аналогового канала %d", slot + 1);
}

std::string OnOffButtonHint(int slot) {
    if (slot == 9) return "Показать / скрыть график эталона (Alt+0)";
    // The key shown matches DigitSlot: slot 0 is Alt+1 and slot 8 is Alt+9, while slot 9 was
    // handled above as Alt+0.
    return Format("Показать / скрыть график канала (Alt+%d)", slot + 1);
}

std::string ChannelToolbarHint(int tag, const std::string& shortCut) {
    struct TRow {
        const char* Text;
        bool Group;
    };
    // Rows are indexed by button tag and must follow its order. A missing row would compile but
    // leave a null Text, which must not reach std::string.
    static constexpr std::array<TRow, pcButtons> kRows = {{
        {"Уменьшить масштаб вертикальной оси в 1.5 раза (%s)", true},
        {"Установить первоначальный масштаб вертикальной оси (%s)", true},
        {"Увеличить масштаб вертикальной оси в 1.5 раза (%s)", true},
        {"Сместить ноль вверх на 10%% (%s)", true},
        {"Сбросить смещение нуля (%s)", true},
        {"Сместить ноль вниз на 10%% (%s)", true},
        {"Переместить ось вверх (%s)", false},
        {"Переместить ось вниз (%s)", false},
        {"Показать / скрыть сетку (%s)", true},
        {"Показать / скрыть метки оси (%s)", true},
        {"Показать / скрыть название оси и графика (%s)", true},
        {"Показать / скрыть информацию об общих параметрах сигнала (%s)", true},
        {"Показать / скрыть информацию о параметрах сигнала под маркерами (%s)", true},
        {"Разместить ось вдоль левой границы экрана (%s)", true},
        {"Разместить ось вдоль правой границы экрана (%s)", true},
    }};
    if (tag < 0 || tag >= pcButtons) return {};
    const TRow& r = kRows[static_cast<std::size_t>(tag)];
    std::string hint = FormatText(r.Text, shortCut);
    if (r.Group) hint += ". Применить ко всем - удерживайте Ctrl";
    return hint;
}

std::string ChannelIndicatorHint(const std::string& shortCut) {
    return FormatText(
        "Номер текущего активного канала. Всплывающее меню оси - щелчок правой кнопкой (%s)",
        shortCut);
}

std::string RpmAngleCaption(int tag) {
    if (tag <= 0) return {};
    // The 720° of a four-stroke cycle divided by the angle gives the number of cylinders: 180
    // gives 4 and 90 gives 8. The Russian noun changes its ending above 4, hence the two patterns.
    const int n = 720 / tag;
    return Format(n <= 4 ? "%3d° (%d цилиндра)" : "%3d° (%d цилиндров)", tag, n);
}

std::string RpmAngleHint(int tag) {
    if (tag <= 0) return {};
    return Format("Период повторения общих процессов %d-х цилиндрового двигателя", 720 / tag);
}

}  // namespace vx
