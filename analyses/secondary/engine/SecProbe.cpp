#include "analyses/secondary/engine/SecProbe.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"

namespace vx {

void TrackSequentialProbe(TSecCalcPrm& prm, bool registrationRunning, bool& panelVisible,
                          std::vector<TSecStep>& steps) {
    const auto show = [&](bool visible) {
        panelVisible = visible;
        steps.push_back({TSecStepKind::ShowSequential, 0, 0, visible});
    };
    TSecWork& w = prm.Work;
    TSecSettings& s = prm.Settings;
    const int n = std::clamp<int>(s.CylinderCount, 1, kSecSlots);
    // The probe goes round the order again and again: after the last lead the first
    // follows, so the frames of every round name the lead the probe is on.
    if (w.PresenceReached) {
        if (w.AbsenceTime > w.ContShowLimit) {
            w.PresenceTime = 0;
            show(registrationRunning);
        }
        if (!w.Moving && w.AbsenceTime > w.AbsenceLimit) {
            w.Moving = 1;
            s.TriggerIndex = static_cast<std::uint8_t>((s.TriggerIndex + 1) % n);
            s.TriggerCylinder = s.FiringOrder[s.TriggerIndex];
            // Every cylinder has been visited once the one before the start is reached: the
            // (n - 1)-th move puts the probe on the last lead of its round, one move less
            // leaves that lead unseen (SecondaryProbe.ARoundIsDoneWhenTheProbeReachesItsLastLead
            // holds both sides).
            if ((s.TriggerIndex + 1) % n == w.StartIndex) w.AllDone = 1;
            steps.push_back(
                {TSecStepKind::ProbeAdvanced, 0, 0, false, s.TriggerIndex, s.TriggerCylinder});
        }
    }
    if (w.PresenceTime > w.ContShowLimit) w.PresenceReached = 1;
    if (w.PresenceTime > w.PresenceLimit) {
        w.Moving = 0;
        show(false);
    }
    if (panelVisible) steps.push_back({TSecStepKind::UpdateSequential});
}

void LayoutContiguousOrder(TContiguousPanel& panel, const TSecSettings& s, int labelWidth,
                           int markerWidth, const TTextWidth& width) {
    const int n = std::clamp<int>(s.CylinderCount, 1, kSecSlots);
    const auto w = [&](std::string_view t) { return width ? width(t) : 0; };
    std::string text;
    std::array<int, kSecSlots> start{}, numberWidth{};
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += "  ";
        const std::string number = std::to_string(s.FiringOrder[static_cast<std::size_t>(i)]);
        start[static_cast<std::size_t>(i)] = w(text);
        numberWidth[static_cast<std::size_t>(i)] = w(number);
        text += number;
    }
    panel.OrderText = text;
    panel.OrderLeft = (labelWidth - w(text)) / 2;
    panel.MarkerX = {};
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        panel.MarkerX[k] = panel.OrderLeft + start[k] + numberWidth[k] / 2 - markerWidth / 2;
    }
}

void UpdateContiguousPanel(TContiguousPanel& panel, const TSecCalcPrm& prm,
                           const TSecOptions& options) {
    const TSecSettings& s = prm.Settings;
    const TSecWork& w = prm.Work;
    const std::size_t index = std::min<std::size_t>(s.TriggerIndex, kSecSlots - 1);
    panel.MarkerText = std::to_string(s.TriggerCylinder);
    panel.MarkerLeft = panel.MarkerX[index];
    const double rate = w.ResultHeader.Rate > 0 ? w.ResultHeader.Rate : 1;
    // Whole seconds, halves to even.
    const auto seconds = [&](std::int64_t samples) {
        return static_cast<int>(std::nearbyint(static_cast<double>(samples) / rate));
    };
    panel.Green = w.Moving != 0;
    if (panel.Green) {
        panel.TimeCaption = "Время присутствия сигнала  ";
        panel.TimerText =
            Format("%d сек  из  %d сек", {seconds(w.PresenceTime), options.TimePresence});
    } else {
        panel.TimeCaption = "Время отсутствия сигнала  ";
        panel.TimerText =
            Format("%d сек  из  %d сек", {seconds(w.AbsenceTime), options.TimeAbsence});
    }
}

}  // namespace vx
