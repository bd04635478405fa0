/*
 * Turns analysis values into colours, read-out texts and zoom limits, keeping no state between
 * calls. The window's drawing code colours the map and its legend through PwrGradeColour, prints
 * the texts of PwrChargeReadout, and applies the zooms to the cranking chart.
 */
#include "analyses/electrical/PwrCharts.h"

#include <algorithm>
#include <cmath>

#include "platform/Format.h"

namespace vx {

// A grade outside 5..9 gives white.
std::int32_t PwrGradeColour(int grade) {
    switch (grade) {
        case 5:
            return 0x0080FF;
        case 6:
            return 0x20D0FF;
        case 7:
            return 0x80FFFF;
        case 8:
            return 0x80FFC0;
        case 9:
            return 0x80FF80;
        default:
            return 0xFFFFFF;
    }
}

std::vector<std::string> PwrChargeReadout(const TPwrChargeChart& chart, bool labels) {
    std::vector<std::string> texts;
    // DrawChargeReadout pairs the texts with its own colours by this order, so both lists must
    // change together.
    const struct {
        const TPwrPoints* Points;
        const char* Label;
        double Value;
    } rows[] = {{&chart.Load, "Нагрузка:", chart.RippleLoad},
                {&chart.Work, "Средние:", chart.RippleWork},
                {&chart.Idle, "ХХ:", chart.RippleIdle}};
    for (const auto& r : rows) {
        if (r.Points->Empty()) continue;
        // Volts to whole millivolts: 0.0426 gives 43.
        const std::string value =
            IntToStr(static_cast<std::int64_t>(std::nearbyint(r.Value * 1000)));
        std::string text = " ";
        if (labels) text += r.Label;
        text += value;
        text += "мВ ";
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string PwrMapHint(const TPwrState& s, double temperature, double charge) {
    // The map has a node per 2 degrees and per 5 %: 20 degrees and 63 % give t = 10 and j = 13, so
    // Map[25][9]. The clamps keep the indexes within 0..30 and 0..16, while the text shows the
    // values as passed.
    const int t = std::clamp(static_cast<int>(std::nearbyint(temperature / 2)), -15, 15);
    const int j = std::clamp(static_cast<int>(std::nearbyint(charge / 5)), 4, 20);
    const int grade = s.Map[static_cast<std::size_t>(t + 15)][static_cast<std::size_t>(j - 4)];
    return Format("T = %.0f %s; C = %.0f %s; P = %.0f",
                  {temperature, "°", charge, "%", static_cast<double>(std::max(0, grade - 4))});
}

std::string PwrCrankCursorText(const std::string& x, double current, double voltage) {
    return "X = " + x + " с" + Format("; I = %.0f %s; U = %.1f %s", {current, "A", voltage, "В"});
}

std::string PwrChargeCursorText(const std::string& x, double voltage) {
    return "X = " + x + " мс" + Format("; U = %.2f %s", {voltage, "В"});
}

std::string PwrGlowCursorText(const std::string& x, double current) {
    return "X = " + x + " с" + Format("; I = %.1f %s", {current, "A"});
}

bool PwrRelayZoom(const TPwrResult& r, double axisMin, TPwrZoom& out) {
    // Written this way round, the test refuses NaN as well as zero.
    if (!(r.RelayTime > 0)) return false;
    // With an axis minimum of -50 and a relay current of 200 the maximum is 250, the same margin
    // above as below.
    out.AxisMax = r.RelayCurrent - axisMin;
    // A RelayTime of 20 gives a view from -0.03 to 0.004, mostly before zero.
    out.ViewMin = -0.0015 * r.RelayTime;
    out.ViewMax = 0.0002 * r.RelayTime;
    return true;
}

TPwrZoom PwrInrushZoom(double currentAxisMax) {
    return {currentAxisMax, -0.01, 0.02};
}

}  // namespace vx
