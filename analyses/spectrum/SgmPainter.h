// The spectrogram's picture: every cell the view shows, painted into one image of the plot's
// size through the bitmap's pixels (never a rectangle per cell), which the window draws
// onto the chart before the series. Cells keep the painting rules of the chart: edges from
// the centres, clamped one pixel inside the plot, each cell reaching one pixel past its right
// and lower edge so that neighbours leave no gap.
#pragma once

#include "analyses/spectrum/engine/Spectrogram.h"
#include "toolkit/Bitmap.h"

namespace vx {

class TCanvas;
class TChart;

// The axes' ranges the picture spans: X (frame centres) across, frequency up.
struct TSgmView {
    double XMin = 0, XMax = 1;
    double YMin = 0, YMax = 1;
};

// Sizes the image to width x height, fills it with background and paints the visible
// cells. False (the image only filled) without a spectrogram or when an axis has no range.
bool PaintSpectrogram(const TSpectrogram& s, const TSgmView& view, int width, int height,
                      TColor background, TBitmap& image);

// The window's step before the series: the picture for the chart's plot rectangle and
// its bottom and left axes, drawn at the plot's place. False when nothing was drawn.
bool DrawSpectrogram(const TSpectrogram& s, TChart& chart, TCanvas& canvas, TBitmap& image);

}  // namespace vx
