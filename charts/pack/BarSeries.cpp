/*
 * Draws a series as bars and reports the value ranges those bars cover. A bar runs from StackBase
 * to that base plus its own value, and the Y range and the drawing both take the base from there,
 * so they agree. BarSpacing likewise serves both the X range and the drawn width. No base is
 * cached: it is summed anew from the parent chart's series, whose order is therefore the stacking
 * order.
 */
#include "charts/pack/BarSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/pack/Chart.h"

namespace vx {

TBarSeries::TBarSeries() {
    Pen.Color = clBlack;
}

// Values are matched by index, not by X. With 3 and 4 at this index in two earlier stacked series
// on the same axes, a value of 2 is drawn from 7 to 9.
double TBarSeries::StackBase(int index) const {
    const TChart* chart = ParentChart();
    if (MultiBar != mbStacked || !chart) return 0;
    double base = 0;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        const TChartSeries* s = chart->Series(i);
        if (s == this) break;
        const auto* b = dynamic_cast<const TBarSeries*>(s);
        if (!b || !b->Active() || b->MultiBar != mbStacked) continue;
        if (b->GetHorizAxis() != GetHorizAxis() || b->GetVertAxis() != GetVertAxis()) continue;
        if (index < b->Count() && std::isfinite(b->YValues[index])) base += b->YValues[index];
    }
    return base;
}

double TBarSeries::BarSpacing() const {
    double d = std::numeric_limits<double>::infinity();
    for (int i = 1; i < Count(); ++i) {
        const double step = XValues[i] - XValues[i - 1];
        // Equal or descending neighbours are skipped, so X values 1, 1, 3 give 2.
        if (step > 0 && step < d) d = step;
    }
    return std::isfinite(d) ? d : 1;
}

double TBarSeries::MinXValue() const {
    // Half a slot of margin leaves room for a full-width bar centred on the outermost X.
    return XValues.MinValue() - BarSpacing() / 2;
}

double TBarSeries::MaxXValue() const {
    return XValues.MaxValue() + BarSpacing() / 2;
}

double TBarSeries::MinYValue() const {
    // Starting from 0 keeps the zero line in the range even when no bar reaches it.
    double m = 0;
    for (int i = 0; i < Count(); ++i) {
        const double base = StackBase(i), y = YValues[i];
        if (std::isfinite(y)) m = std::min({m, base, base + y});
    }
    return m;
}

double TBarSeries::MaxYValue() const {
    double m = 0;
    for (int i = 0; i < Count(); ++i) {
        const double base = StackBase(i), y = YValues[i];
        if (std::isfinite(y)) m = std::max({m, base, base + y});
    }
    return m;
}

void TBarSeries::DrawValues(TCanvas& canvas) {
    const TChartAxis* h = GetHorizAxis();
    const TChartAxis* v = GetVertAxis();
    if (!h || !v || Count() == 0) return;
    const TAxisMap xmap = h->Map(), ymap = v->Map();
    // The scale is negative when pixels fall as values rise, hence the absolute value. At 20
    // pixels per unit, spacing 1 and 70 percent, a bar is 14 wide.
    const double spacing = std::fabs(xmap.Scale) * BarSpacing();
    const int width = std::max(1, RoundPixel(spacing * std::clamp(BarWidthPercent, 1, 100) / 100));
    // Bars half outside the view still show their visible part.
    const int from = std::max(0, FirstValueIndex() - 1);
    const int to = std::min(LastValueIndex() + 1, Count() - 1);
    canvas.Pen = Pen;
    const TRect clip = canvas.ClipRect();
    for (int i = from; i <= to; ++i) {
        const double y = YValues[i];
        if (!std::isfinite(y)) continue;
        const double base = StackBase(i);
        const int xc = xmap.ToPixel(XValues[i]);
        const int left = xc - width / 2;
        const int a = ymap.ToPixel(base + y), b = ymap.ToPixel(base);
        // Ends far off the plot are cut just beyond it.
        const int top = std::clamp(std::min(a, b), clip.Top - 2, clip.Bottom + 2);
        const int bottom = std::clamp(std::max(a, b), clip.Top - 2, clip.Bottom + 2);
        canvas.Brush = {PointColor(i), bsSolid};
        if (Pen.Style == psClear) {
            canvas.FillRect({left, top, left + width, bottom});
        } else {
            canvas.Rectangle(left, top, left + width, bottom);
        }
    }
}

}  // namespace vx
