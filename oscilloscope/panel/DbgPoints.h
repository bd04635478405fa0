// Marks that signal processing and analyses put on the oscilloscope chart: a small filled
// circle at (time, value) on a channel's axis with an optional label, grouped by a key so
// that a routine removes or hides only its own. They belong to the current signal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"

namespace vx {

// The fill colour that stands for the chart's background.
inline constexpr TColor kDbgChartColor = 0x1FFFFFFF;

struct TDbgPoint {
    std::uint8_t Channel = 0;  // 0..7 analogue, 8 synchronisation, 9 reference
    std::int32_t Key = 0;
    double Time = 0;
    double Value = 0;
    std::string Text;
    TColor Color = clRed;
    std::uint8_t Corner = 0;  // label: 0 above left, 1 above right, 2 below right, 3 below left
    bool Visible = true;
};

// Where a mark is drawn, or nothing when its circle would touch the plot's border.
struct TDbgLayout {
    TRect Circle;
    bool HasLabel = false;
    TRect Label;  // the filled box; the text starts at its top left
    std::uint8_t Corner = 0;
};
std::optional<TDbgLayout> LayoutDbgPoint(int x, int y, const TRect& plot, bool hasLabel,
                                         int labelWidth, int labelHeight, std::uint8_t corner);

class TDbgPoints {
public:
    // Each returns whether the chart must be repainted.
    bool Add(std::uint8_t channel, std::string text, bool visible, std::int32_t key,
             std::uint8_t corner, TColor color, double value, double time);
    // Key -1 clears every mark; another key its own marks only.
    bool Clear(std::int32_t key);
    bool SetVisible(std::int32_t key, bool visible);

    const std::vector<TDbgPoint>& Points() const { return points_; }

    // Draws the visible marks; toX maps a time to a pixel, toY a channel's value.
    void Draw(TCanvas& canvas, const TRect& plot, TColor chartColor,
              const std::function<int(double)>& toX,
              const std::function<int(std::uint8_t channel, double value)>& toY) const;

private:
    std::vector<TDbgPoint> points_;
};

}  // namespace vx
