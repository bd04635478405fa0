/*
 * Turns a fixed table of sample rates into a knob series. FrecKnobSeries copies the row's value,
 * label, major flag and offsets, and builds the hint from the texts that FrecKnobTextFormat
 * supplies.
 */
#include "charts/framework/knob/KnobPresets.h"

namespace vx {

TValueTextFormat FrecKnobTextFormat() {
    TValueTextFormat f;
    f.Sign = TSeriesSign::ssNatural;
    f.Dimension = "Гц";
    f.HintMain = "Выберете частоту дискретизации Fд = %sГц %s";
    f.HintInvert = "(период Тд = %sс)";
    return f;
}

TSeriesValues FrecKnobSeries() {
    struct Row {
        double value;
        const char* text;
        bool major;
        int offsetX, offsetY;
    };
    // Keep the rows in ascending order: SeriesDescends judges the direction from the two ends, and
    // SnapIndex walks on the assumption that the values between them follow it.
    static constexpr Row kRows[] = {
        {1000, "1К", true, 0, 0},      {2000, "2К", false, 0, 0},     {5000, "5К", false, 0, 0},
        {10000, "10К", true, 0, 0},    {20000, "20К", false, 0, 0},   {50000, "50К", false, 0, 0},
        {100000, "100К", true, 0, 6},  {200000, "200К", false, 0, 0}, {500000, "500К", false, 0, 0},
        {1000000, "1М", true, -1, -1}, {2000000, "2М", false, 0, 0},  {3000000, "3М", false, 0, 0},
        {6000000, "6М", true, 1, -1},
    };
    const TValueTextFormat format = FrecKnobTextFormat();
    TSeriesValues series;
    for (const Row& r : kRows) {
        TSeriesValue item;
        item.Value = r.value;
        item.Text = r.text;
        item.Major = r.major;
        // The label is taken from the table as spelled; the hint alone goes through the formatter.
        item.Hint = FormatValueText(format, true, r.value);
        item.OffsetX = r.offsetX;
        item.OffsetY = r.offsetY;
        series.push_back(std::move(item));
    }
    return series;
}

}  // namespace vx
