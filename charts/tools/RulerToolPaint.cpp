// The painting of the crank-angle ruler: the gradient band, the guides of a drag, the
// frame and the scale planned by PlanRulerScale.
#include <algorithm>
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/tools/RulerScale.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// Colour of one gradient row by linear interpolation: row 0 gives top and row rows - 1 gives
// bottom. With top 200, bottom 160 and 5 rows, row 2 gives 200 - 2 * 40 / 4 = 180. A single row
// takes top, since rows - 1 would divide by zero.
std::uint8_t Channel(double top, double bottom, int row, int rows) {
    const double v = rows > 1 ? top - row * (top - bottom) / (rows - 1) : top;
    return static_cast<std::uint8_t>(std::clamp(RulerRound(v), 0, 255));
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

}  // namespace

void TRulerToolEx::Draw(TChart& chart, TCanvas& canvas) {
    TCustomBoxToolEx::Draw(chart, canvas);
    // PaintScale dereferences MappingAxis() unchecked, so a chart whose axis has no range must
    // stop here.
    if (!ParentChart() || !MappingAxis()) return;
    PaintScale(chart, canvas);
}

void TRulerToolEx::PaintScale(TChart& chart, TCanvas& canvas) {
    const int cw = chart.width();
    const TRect box = BoxRect;
    // L and R bound the part of the band that lies on the chart, while box keeps its real edges
    // for the frame and the scale. A box from -50 to -10 clamps to 0 and 0 and is not painted.
    const int L = std::clamp(box.Left, 0, cw);
    const int R = std::clamp(box.Right, 0, cw);
    if (R - L < 3) return;
    // The clear brush makes the later Rectangle call draw only the frame and leave the gradient
    // visible.
    canvas.Brush = {clWhite, bsClear};
    canvas.Pen = {clBlack, 1, psSolid, pmCopy};

    // Band: a vertical gradient, lighter at the top.
    const TColor bg = BgColor();
    const bool light = ColorBrightness(bg) > 128;
    const TColor top = ColorToRGB(light ? bg : ShiftColor(bg, 64));
    const TColor bottom = ColorToRGB(light ? ShiftColor(bg, -40) : bg);
    for (int r = 0; r < Height; ++r) {
        canvas.Pen.Color = RGB(Channel(GetRValue(top), GetRValue(bottom), r, Height),
                               Channel(GetGValue(top), GetGValue(bottom), r, Height),
                               Channel(GetBValue(top), GetBValue(bottom), r, Height));
        Line(canvas, L, TopEx + r, R, TopEx + r);
    }

    if (Dragging()) {
        const TRect plot = chart.ChartRect();
        canvas.Pen.Color = BlendColors(guideColor_, bg, 50);
        if (L >= plot.Left && L <= plot.Right) Line(canvas, L, plot.Top, L, plot.Bottom);
        if (R >= plot.Left && R <= plot.Right) Line(canvas, R - 1, plot.Top, R - 1, plot.Bottom);
    }

    canvas.Pen.Color = RectTransparency() > 0
                           ? BlendColors(RectColor(), chart.Color(), RectTransparency())
                           : RectColor();
    canvas.Rectangle(box);

    canvas.Font = TFont{};
    canvas.Font.Name = "Arial";
    // A box 20 high asks for height -13; max keeps the value below zero in boxes of 7 pixels or
    // less.
    canvas.Font.SetHeight(-std::max(1, box.Bottom - box.Top - 7));
    canvas.Font.Color = labelColor_;
    const TAxisMap axis = MappingAxis()->Map();
    TRulerScaleInput in;
    in.Format = Format();
    in.Minimum = Minimum();
    in.Maximum = Maximum();
    in.BoxLeft = box.Left;
    in.BoxRight = box.Right;
    in.ChartWidth = cw;
    in.LabelStep = LabelStep;
    in.PixelToValue = [&](int px) { return PixelToValue(axis, px); };
    in.ValueToPixel = [&](double v) { return ValueToPixel(axis, v); };
    // Widths are measured with the font set above, so the font has to be chosen before the plan is
    // made.
    in.TextWidth = [&](const std::string& t) { return canvas.TextWidth(t); };
    // Nodes run from the start through the autotune points to the end, pairing a pixel with a
    // value; AutotunePositions must be at least as long as AutotuneValues.
    if (Piecewise()) {
        in.Nodes.emplace_back(PosToPixel(axis, StartPosition()), Minimum());
        for (std::size_t i = 0; i < AutotuneValues.size(); ++i)
            in.Nodes.emplace_back(PosToPixel(axis, AutotunePositions[i]), AutotuneValues[i]);
        in.Nodes.emplace_back(PosToPixel(axis, EndPosition()), Maximum());
    }
    const TRulerScalePlan plan = PlanRulerScale(in);
    if (!plan.HasScale) return;
    // The step goes back in as in.LabelStep at the next paint; a plan without a scale leaves the
    // former one.
    LabelStep = plan.Step;

    canvas.Pen.Color = tickColor_;
    const int y = box.Bottom - canvas.TextHeight("W") - 4;
    for (const TRulerTick& t : plan.Major) {
        if (!t.Drawn) continue;
        if (t.Labelled) canvas.TextOut(t.X + 2, y, t.Text);
        Line(canvas, t.X, box.Top, t.X, box.Bottom);
    }
    const TColor longTick = BlendColors(tickColor_, bg, 20);
    const TColor shortTick = BlendColors(tickColor_, bg, 40);
    for (const TRulerMinorTick& t : plan.Minor) {
        canvas.Pen.Color = t.Length == 5 ? longTick : shortTick;
        Line(canvas, t.X, box.Bottom - t.Length, t.X, box.Bottom);
    }
}

}  // namespace vx
