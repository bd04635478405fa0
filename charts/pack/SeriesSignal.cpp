/*
 * Gives readers one way to a series' full data: each function asks for the series' detail first
 * and falls back to the series' own points. TSignalSeriesList builds on ReadSignal to turn whole
 * lists of series into plain ones.
 */
#include "charts/pack/SeriesSignal.h"

#include <algorithm>
#include <new>

#include "charts/pack/ChartAxis.h"

namespace vx {

namespace {

// A series that is only read, never drawn.
class TPlainSeries final : public TChartSeries {
public:
    void DrawValues(TCanvas&) override {}
};

}  // namespace

int SignalCount(const TChartSeries& series) {
    const TSeriesDetail* d = series.Detail();
    return d ? d->Count() : series.Count();
}

double SignalX(const TChartSeries& series, int i) {
    const TSeriesDetail* d = series.Detail();
    return d ? d->Rule()[i] : series.XValues[i];
}

bool ReadSignal(const TChartSeries& series, int first, int end, std::vector<double>& ys) {
    ys.clear();
    // An empty range also counts as a failure, so callers must treat a signal without samples
    // separately.
    if (first < 0 || end > SignalCount(series) || end <= first) return false;
    try {
        ys.resize(static_cast<std::size_t>(end - first));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (const TSeriesDetail* d = series.Detail()) {
        if (!d->Read(first, end, ys.data())) {
            ys.clear();
            return false;
        }
        return true;
    }
    for (int i = first; i < end; ++i) ys[static_cast<std::size_t>(i - first)] = series.YValues[i];
    return true;
}

std::pair<int, int> SignalVisibleRange(const TChartSeries& series) {
    const TSeriesDetail* d = series.Detail();
    if (!d) return {series.FirstValueIndex(), series.LastValueIndex()};
    const TChartAxis* h = series.GetHorizAxis();
    if (!h) return {0, d->Count() - 1};
    const double lo = std::min(h->Minimum(), h->Maximum());
    const double hi = std::max(h->Minimum(), h->Maximum());
    // With samples at 0, 0.5, 1 and so on, an axis of 1.2..3.1 gives 3 and 6; 1.1..1.3 holds no
    // sample and gives 3 and 2.
    return {FirstIndexAtOrAfter(d->Rule(), d->Count(), lo),
            LastIndexAtOrBefore(d->Rule(), d->Count(), hi)};
}

TSignalSeriesList::TSignalSeriesList(std::span<TChartSeries* const> series) {
    list_.reserve(series.size());
    for (TChartSeries* s : series) {
        const TSeriesDetail* d = s ? s->Detail() : nullptr;
        if (!d) {
            list_.push_back(s);
            continue;
        }
        auto plain = std::make_unique<TPlainSeries>();
        plain->Name = s->Name;
        plain->Title = s->Title;
        std::vector<double> ys;
        // A detail with no samples skips the read, which would fail, and becomes an empty series
        // instead of nullptr.
        if (d->Count() > 0 && !ReadSignal(*s, 0, d->Count(), ys)) {
            list_.push_back(nullptr);
            continue;
        }
        plain->SetValues(d->Rule().First, d->Rule().Step, std::move(ys));
        list_.push_back(plain.get());
        own_.push_back(std::move(plain));
    }
}

TSignalSeriesList::~TSignalSeriesList() = default;

}  // namespace vx
