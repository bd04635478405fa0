/*
 * Turns the state of the window's controls into a bounded parameter block, chooses the look of the
 * Calc button and translates key presses into actions. The functions keep no state of their own:
 * ReadCalcPrm writes the caller's two blocks, panel for what the controls say now and run for the
 * views. CyfKeyAction looks up Ctrl with a digit in the firing order of the run block it is given,
 * and it only names an action, leaving the caller to carry it out.
 */
#include "analyses/efficacy/CyfPanel.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"

namespace vx {

namespace {

// A blank or non-finite edit gives def as it stands, not limited to the edit's range. Limiting
// comes before rounding so that a huge number still fits the integer: with 0..10000, 1e12 gives
// 10000.
std::int32_t Speed(const TCyfSpeedEdit& e, std::int32_t def) {
    if (!e.Value || !std::isfinite(*e.Value)) return def;
    return static_cast<std::int32_t>(
        std::lround(std::clamp(*e.Value, double(e.Min), double(e.Max))));
}

}  // namespace

TCyfPanelRead ReadCalcPrm(const TCyfPanelControls& c, TCyfPanelPrm& panel, TCyfPanelPrm& run,
                          bool hasResult) {
    TCyfPanelRead out;
    TCyfPanelPrm& p = panel;
    p.Fuel = static_cast<std::uint8_t>(std::clamp(c.Fuel, 0, 1));
    // NaN passes through std::clamp unchanged and has no integer to round to, so a non-finite
    // angle counts as 0.
    const double angle = std::isfinite(c.SparkAngle) ? c.SparkAngle : 0;
    p.SparkAngle = static_cast<std::int32_t>(std::lround(std::clamp(angle, -50.0, 99.0)));

    std::array<std::uint8_t, 12> order{};
    int count = 0;
    // The cylinders the text names, each once ("1-3-4" names three), as the car bar reads it.
    out.OrderValid =
        ParseCylinderList(c.OrderText, &order, &count) && count >= 1 && count <= kCyfMaxCylinders;
    if (out.OrderValid) {
        p.Order = order;
        p.Cylinders = static_cast<std::uint8_t>(count);
    }

    p.CrankRpm = Speed(c.CrankRpm, 300);
    p.IdleRpm = Speed(c.IdleRpm, 800);
    p.WorkRpm = Speed(c.WorkRpm, 1400);
    p.Pattern = c.Pattern.substr(0, 26);
    p.CpsChannel = static_cast<std::uint8_t>(std::clamp(c.CpsItem, 0, 7));
    p.SyncInput = static_cast<std::uint8_t>(std::max(c.TriggerItem, 0));

    // Each phase box naming a switched-on channel adds it once, in the boxes' order.
    p.PhaseCount = 0;
    // The block lives on between calls, so the earlier channels and flags have to be wiped before
    // the boxes are read.
    p.PhaseChannels.fill(0);
    p.PhaseFlags.fill(0);
    for (const int item : c.PhaseItems) {
        // Item 0 stands for no channel and item 1 for channel 0. With all channels on, boxes 3, 0,
        // 3, 1 give channels 2, 0 and a count of 2: the flag set by the first 3 drops the second.
        const int ch = item - 1;
        if (ch < 0 || ch > 7 || !c.ChannelOn[static_cast<std::size_t>(ch)]) continue;
        if (p.PhaseFlags[static_cast<std::size_t>(ch)] != 0) continue;
        p.PhaseFlags[static_cast<std::size_t>(ch)] = 1;
        p.PhaseChannels[static_cast<std::size_t>(p.PhaseCount++)] = ch;
    }

    // An invalid order leaves the earlier count in place, so the count is limited here again and n
    // is at least 1.
    const int n = std::clamp<int>(p.Cylinders, 1, kCyfMaxCylinders);
    out.TriggerMax = n;
    const double trig = std::isfinite(c.CylinderTrigger) ? c.CylinderTrigger : 1;
    p.TriggerCylinder = static_cast<std::uint8_t>(std::lround(std::clamp(trig, 1.0, double(n))));
    out.TriggerCylinder = p.TriggerCylinder;
    // The position counts from 0 within the first n entries: in the order 1-3-4-2, trigger
    // cylinder 4 gives 2.
    const auto at = std::find(p.Order.begin(), p.Order.begin() + n, p.TriggerCylinder);
    if (at != p.Order.begin() + n) p.TriggerPos = static_cast<std::uint8_t>(at - p.Order.begin());

    // A present result keeps the parameters it was computed with.
    if (!hasResult) run = p;
    return out;
}

TCyfCalcLook CyfCalcLook(bool offlineReady, bool down) {
    // Offline readiness outranks down, so the offline look is returned whether or not the button
    // is pressed.
    if (offlineReady)
        return {"Анализ",
                "Выполнить анализ эффективности работы цилиндров на основании ранее полученных "
                "данных (F9). Запустить процесс анализа - щелчок + Ctrl (Ctrl+F9)",
                RGB(80, 80, 144), false};
    if (down)
        return {"Стоп", "Остановить процесс анализа эффективности работы цилиндров (F11)", clRed,
                true};
    return {"Пуск", "Запустить процесс анализа эффективности работы цилиндров (F9)", clGreen, true};
}

TCyfKeyAction CyfKeyAction(int key, TShiftState shift, bool inEdit, const TCyfPanelPrm& run) {
    const TShiftState s = shift & ssKeys;
    // 32..122 are the typing keys; F1..F11 (112..122) fall inside that range but are the
    // window's keys wherever the focus is.
    const bool functionKey = key >= VK_F1 && key <= VK_F1 + 10;
    if (inEdit && key >= 32 && key <= 122 && !functionKey) return {};
    const auto button = [](const char* name) { return TCyfKeyAction{TCyfKey::Button, name, -1}; };
    if (key >= '1' && key <= '8') {
        const int digit = key - '0';
        if (s == ssCtrl) {
            // A count of 0 leaves the loop without a pass. In the order 1-3-4-2, Ctrl+4 gives
            // entry 2, while Ctrl+5 finds nothing and gives -1, still as CylinderToTop and not as
            // None.
            const int n = std::clamp<int>(run.Cylinders, 0, kCyfMaxCylinders);
            for (int pos = 0; pos < n; ++pos)
                if (run.Order[static_cast<std::size_t>(pos)] == digit)
                    return {TCyfKey::CylinderToTop, nullptr, pos};
            return {TCyfKey::CylinderToTop, nullptr, -1};
        }
        if (s == ssAlt) return {TCyfKey::ChannelGraph, nullptr, digit - 1};
        if (s == (ssShift | ssCtrl)) {
            if (digit <= 3) return {TCyfKey::AxisAlign, nullptr, digit - 1};
            return {};
        }
        if (digit <= 2) return {TCyfKey::PhColumn, nullptr, digit - 1};
        return {};
    }
    // The tool buttons' letters are plain (Shift allowed); with Alt, or with Ctrl but for
    // Ctrl+F and Ctrl+I, a letter belongs to the main menu (Ctrl+S, Alt+S, Ctrl+R …).
    if (key >= 'A' && key <= 'Z' &&
        ((s & ssAlt) != 0 || ((s & ssCtrl) != 0 && key != 'F' && key != 'I')))
        return {};
    switch (key) {
        case 'A':
            return button("btAutoScale");
        case 'B':
            return button("btSeriesBold");
        case 'C':
            return button("btCsPanel");
        case 'D':
            return button("btDebug");
        case 'E':
            return button("btPhTab");
        case 'F':
            // Only Ctrl by itself selects RpmToTop: Ctrl+Shift+F passes the letter test above but
            // fails this equality and gives MenuRpm.
            return {s == ssCtrl ? TCyfKey::RpmToTop : TCyfKey::MenuRpm, nullptr, -1};
        case 'G':
            return button("btGearMarkerSynchro");
        case 'H':
            return button("btResultAutoHeight");
        case 'I':
            return {s == ssCtrl ? TCyfKey::SaToTop : TCyfKey::MenuSa, nullptr, -1};
        case 'J':
            return button("btStatPanelAlign");
        case 'L':
            return button("btResultPanel");
        case 'M':
            return button("btMarkerCycle");
        case 'O':
            return button("btCalcSelect");
        case 'P':
            return button("btSeriesPoint");
        case 'R':
            return button("btAxisAlignOriginal");
        case 'S':
            return button("btSeriesSynchro");
        case 'T':
            return button("btAxisLabel");
        case 'V':
            return button("btBarValue");
        case 'W':
            return button("btPhAlign");
        case 'Z':
            return button("btSeriesZeroLine");
        case VK_F1 + 1:
            return {TCyfKey::ClearResult, nullptr, -1};
        case VK_F1 + 7:
            if (s == ssCtrl) return {TCyfKey::MarkerPosBox, nullptr, -1};
            if (s == ssShift) return {TCyfKey::ControlView, nullptr, -1};
            if (s == 0) return {TCyfKey::ControlPanel, nullptr, -1};
            return {};
        // F9 gives the same action whatever modifiers are held, so a caller that treats Ctrl+F9
        // differently has to look at the shift state itself.
        case VK_F1 + 8:
            return {TCyfKey::Calc, nullptr, -1};
        case VK_F1 + 10:
            return {TCyfKey::Stop, nullptr, -1};
        case VK_F1 + 11:
            return {TCyfKey::Splitter, nullptr, -1};
        default:
            return {};
    }
}

}  // namespace vx
