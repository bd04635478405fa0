// Reading the signal a series shows at full resolution, whether its points are the signal
// itself or a summary of it with a detail behind (TSeriesDetail in ChartSeries.h).
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "charts/pack/ChartSeries.h"

namespace vx {

// Samples of the signal: the detail's, or the series' points.
int SignalCount(const TChartSeries& series);
// x of sample i (the rule of the detail, else the series' X list).
double SignalX(const TChartSeries& series, int i);
// The values of samples [first, end) into ys (resized; its memory is reused). False, ys
// empty, when the range lies outside the signal or the detail cannot read it.
bool ReadSignal(const TChartSeries& series, int first, int end, std::vector<double>& ys);
// The first and last sample inside the horizontal axis, found as CalcFirstLastVisibleIndex
// finds the visible points (first > last when none). For a series without a detail: its
// FirstValueIndex and LastValueIndex as the last drawing left them.
std::pair<int, int> SignalVisibleRange(const TChartSeries& series);

// The series as their signals, for readers that walk whole lists (exports): each series
// with a detail is stood in for by a plain series of the detail's samples, made here; the
// others are themselves. A detail that cannot be read stands in as nullptr.
class TSignalSeriesList {
public:
    explicit TSignalSeriesList(std::span<TChartSeries* const> series);
    ~TSignalSeriesList();
    std::span<TChartSeries* const> Span() const { return list_; }

private:
    std::vector<TChartSeries*> list_;
    std::vector<std::unique_ptr<TChartSeries>> own_;
};

}  // namespace vx
