/*
 * Turns the state of the panel's controls into a settings record and the panel's derived states,
 * without touching a widget. ApplyControlPanel starts from the previous record and overwrites
 * parts of it, so whatever it does not set carries over. Mode and ignition type are settled first,
 * because the channel pair, the polarity labels and the enables depend on them. The cylinder's
 * clamp has to wait for the count that the firing order gives.
 */
#include "analyses/secondary/SecPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/general/General.h"

namespace vx {

TSecPanelState ApplyControlPanel(const TSecPanelInput& in) {
    TSecPanelState out;
    TSecPanelControls& c = out.Controls;
    c = in.Controls;
    c.IgnitionType = std::clamp(c.IgnitionType, 0, 2);
    c.ModeMet = std::clamp(c.ModeMet, 0, 2);
    // DIS is analysed in classic mode only.
    if (in.Change == TSecPanelChange::IgnitionType && c.IgnitionType == kSecIgnitionDis)
        c.ModeMet = kSecModeClassic;
    // After any other change the mode wins and DIS falls back to the classic type. When DIS was
    // just picked from the list, the mode is already classic here and the type stays.
    if (c.ModeMet != kSecModeClassic && c.IgnitionType == kSecIgnitionDis)
        c.IgnitionType = kSecIgnitionClassic;

    TSecSettings& s = out.Settings;
    s = in.Previous;
    s.Mode = static_cast<std::uint8_t>(c.ModeMet);
    s.IgnitionType = static_cast<std::uint8_t>(c.IgnitionType);
    const bool dis = c.IgnitionType == kSecIgnitionDis;
    s.TwoChannels = dis && c.ChNegative != c.ChPositive ? 1 : 0;
    // NaN would pass through std::clamp unchanged, so it is replaced first.
    if (!std::isfinite(c.SparkAngle)) c.SparkAngle = 0;
    c.SparkAngle = std::clamp(c.SparkAngle, 0.0, double(kSecSparkAngleMax));
    s.SparkAngle = c.SparkAngle;

    std::array<std::uint8_t, 12> order{};
    int n = 0;
    // The length is tested before parsing. An invalid order leaves the previous order and cylinder
    // count in the record.
    out.OrderValid =
        c.CylinderOrder.size() <= kSecOrderMax && ParseFiringOrder(c.CylinderOrder, &order, &n);
    if (out.OrderValid) {
        s.FiringOrder = order;
        s.CylinderCount = static_cast<std::uint8_t>(n);
    }

    // The signs stand under the numbers of the order text: each label is as wide as its
    // number and the dash after it.
    if (out.OrderValid && dis) {
        // With the fallback of 7 pixels a character, "1-" takes 7 * 2 + 1 = 15 pixels and "10-"
        // takes 22, so the order 1-3-4-2 puts its labels at LabelsLeft + 0, 15, 30 and 45.
        int x = in.LabelsLeft;
        for (int i = 0; i < n; ++i) {
            const auto u = static_cast<std::size_t>(i);
            const std::string digits = std::to_string(order[u]) + "-";
            const int w =
                (in.TextWidth ? in.TextWidth(digits) : 7 * static_cast<int>(digits.size())) + 1;
            out.LabelVisible[u] = true;
            out.LabelLeft[u] = x;
            out.LabelWidth[u] = w;
            x += w;
        }
    }
    for (std::size_t i = 0; i < 12; ++i) s.Polarity[i] = c.SparkPolar[i] ? 1 : 0;

    out.PositiveEnabled = dis;
    out.TriggerEnabled = c.ModeMet == kSecModeClassic;
    s.NegChannel = static_cast<std::uint8_t>(std::clamp(c.ChNegative, 0, 7));
    s.PosChannel = static_cast<std::uint8_t>(std::clamp(c.ChPositive, 0, 7));
    s.SyncChannel = static_cast<std::uint8_t>(c.ChTrigger);

    // A record without cylinders still gives the valid range 1..1 to the clamp below.
    const int count = std::max<int>(1, s.CylinderCount);
    out.TriggerMax = count;
    c.CylinderTrigger = std::clamp(c.CylinderTrigger, 1, count);
    s.TriggerCylinder = static_cast<std::uint8_t>(c.CylinderTrigger);
    // The index is the cylinder's place in the order: in 1-3-4-2 cylinder 4 gives 2.
    for (int i = 0; i < s.CylinderCount && i < 12; ++i) {
        if (s.FiringOrder[static_cast<std::size_t>(i)] == c.CylinderTrigger) {
            s.TriggerIndex = static_cast<std::uint8_t>(i);
            break;
        }
    }

    out.WasteEnabled = s.TwoChannels != 0 || (in.HasResults && in.Result.TwoChannels != 0);
    out.ContiEnabled =
        s.Mode == kSecModeSequential || (in.HasResults && in.Result.Mode == kSecModeSequential);
    out.CopyToView = !in.HasResults;
    return out;
}

const char* SecTriggerCaption(int mode) {
    return mode == kSecModeClassic ? "Номер цилиндра синхронизации:" : "Номер текущего цилиндра:";
}

std::string SecTriggerHint(int mode) {
    if (mode == kSecModeClassic)
        return "Задайте номер цилиндра, к которому подключен датчик первого цилиндра или "
               "цилиндра \"ближайшего\" к импульсу синхронизации";
    return "Задайте номер цилиндра, к которому в настоящее время подключен ВВ датчик";
}

}  // namespace vx
