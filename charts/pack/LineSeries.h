// Series drawn point by point: a line with optional pointers at its points, and points
// alone. The pointer is shared with the polar series.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/pack/ChartPen.h"
#include "charts/pack/ChartSeries.h"

namespace vx {

enum TSeriesPointerStyle : std::uint8_t { psRectangle, psCircle, psTriangle, psDiamond, psCross };

// The mark at a point: HorizSize and VertSize are half the width and height, so size 2
// covers 5 x 5 pixels (x - 2 .. x + 2).
struct TSeriesPointer {
    bool Visible = false;
    TSeriesPointerStyle Style = psRectangle;
    int HorizSize = 4;
    int VertSize = 4;
    TChartPen Pen;             // outline
    TColor Color = clDefault;  // fill; clDefault = the point's colour

    void Draw(TCanvas& canvas, int x, int y, TColor pointColor) const;
};

class TLineSeries : public TChartSeries {
public:
    TLineSeries();
    TSeriesPointer Pointer;  // off by default

    void DrawValues(TCanvas& canvas) override;
};

class TPointSeries : public TChartSeries {
public:
    TPointSeries();
    TSeriesPointer Pointer;  // on by default

    void DrawValues(TCanvas& canvas) override;
};

}  // namespace vx
