#include "analyses/spectrum/SgmPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"

namespace vx {

namespace {

// Pixel of value v on an axis of n pixels (first pixel at min), clamped one pixel inside.
int Pixel(double v, double min, double max, int n, bool upward) {
    const double p = (v - min) * (n - 1) / (max - min);
    const double clamped = std::clamp(p, 1.0, static_cast<double>(std::max(n - 2, 1)));
    const int px = static_cast<int>(std::lround(clamped));
    return upward ? n - 1 - px : px;
}

// For each pixel of an axis the cell painted there (-1 none): cells in order, each from
// its lower edge's pixel to one past its upper edge's, later cells over earlier ones.
std::vector<int> CellOfPixel(std::span<const double> centres, double min, double max, int n,
                             bool upward) {
    std::vector<int> cell(static_cast<std::size_t>(n), -1);
    const std::vector<double> edges = SgmCellEdges(centres, min, max);
    const TSgmCellRange r = SgmVisibleCells(edges, min, max);
    for (int i = r.First; i <= r.Last; ++i) {
        int a = Pixel(edges[static_cast<std::size_t>(i)], min, max, n, upward);
        int b = Pixel(edges[static_cast<std::size_t>(i) + 1], min, max, n, upward);
        // One pixel past the far edge: to the right across, downward up the frequency axis.
        if (upward) {
            std::swap(a, b);
            b = std::min(b + 1, n - 1);
        } else {
            b = std::min(b + 1, n - 1);
        }
        for (int p = a; p <= b; ++p) cell[static_cast<std::size_t>(p)] = i;
    }
    return cell;
}

// 0x00BBGGRR to the bitmap's 4 bytes B, G, R, 0 read as one little-endian word.
std::uint32_t PixelWord(std::uint32_t c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

bool PaintSpectrogram(const TSpectrogram& s, const TSgmView& v, int width, int height,
                      TColor background, TBitmap& image) {
    image.SetSize(std::max(width, 0), std::max(height, 0));
    image.Fill(background);
    if (s.Empty() || image.Empty() || v.XMax == v.XMin || v.YMax == v.YMin) return false;
    const std::vector<int> frameOf = CellOfPixel(s.FrameTimes, v.XMin, v.XMax, width, false);
    const std::vector<int> binOf = CellOfPixel(s.BinFreqs, v.YMin, v.YMax, height, true);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        const int k = binOf[static_cast<std::size_t>(y)];
        if (k < 0) continue;
        std::uint8_t* line = image.ScanLine(y);
        std::memcpy(row.data(), line, row.size() * 4);
        for (int x = 0; x < width; ++x) {
            const int i = frameOf[static_cast<std::size_t>(x)];
            if (i >= 0)
                row[static_cast<std::size_t>(x)] =
                    PixelWord(s.Colours[static_cast<std::size_t>(i) * kSgmBins +
                                        static_cast<std::size_t>(k)]);
        }
        std::memcpy(line, row.data(), row.size() * 4);
    }
    return true;
}

bool DrawSpectrogram(const TSpectrogram& s, TChart& chart, TCanvas& canvas, TBitmap& image) {
    const TRect r = chart.ChartRect();
    const TChartAxis& x = *chart.BottomAxis();
    const TChartAxis& y = *chart.LeftAxis();
    const TSgmView view{x.Minimum(), x.Maximum(), y.Minimum(), y.Maximum()};
    TColor back = chart.BackColor == clNone ? chart.Color() : chart.BackColor;
    if (!PaintSpectrogram(s, view, r.Right - r.Left + 1, r.Bottom - r.Top + 1, back, image))
        return false;
    canvas.Draw(r.Left, r.Top, image);
    return true;
}

}  // namespace vx
