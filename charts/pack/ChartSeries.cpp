#include "charts/pack/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "charts/pack/Chart.h"

namespace vx {

void TChartValueList::CalcStats() const {
    if (statsValid_) return;
    double mn = 0, mx = 0;
    bool any = false;
    for (double v : v_) {
        if (std::isnan(v)) continue;
        if (!any) {
            mn = mx = v;
            any = true;
        } else if (v < mn) {
            mn = v;
        } else if (v > mx) {
            mx = v;
        }
    }
    min_ = mn;
    max_ = mx;
    statsValid_ = true;
}

double TChartValueList::MinValue() const {
    CalcStats();
    return min_;
}

double TChartValueList::MaxValue() const {
    CalcStats();
    return max_;
}

int FirstIndexAtOrAfter(std::span<const double> xs, double value) {
    return static_cast<int>(std::lower_bound(xs.begin(), xs.end(), value) - xs.begin());
}

int LastIndexAtOrBefore(std::span<const double> xs, double value) {
    return static_cast<int>(std::upper_bound(xs.begin(), xs.end(), value) - xs.begin()) - 1;
}

TChartSeries::TChartSeries() {
    Pen.Color = clDefault;
}

TChartSeries::~TChartSeries() {
    if (chart_) chart_->DetachSeries(this);
}

void TChartSeries::SetActive(bool value) {
    if (active_ == value) return;
    active_ = value;
    Repaint();
}

void TChartSeries::SetColor(TColor value) {
    colorSet_ = true;
    if (color_ == value) return;
    color_ = value;
    Repaint();
}

TChartAxis* TChartSeries::GetHorizAxis() const {
    if (horizAxis_) return horizAxis_;
    return chart_ ? chart_->BottomAxis() : nullptr;
}

TChartAxis* TChartSeries::GetVertAxis() const {
    if (vertAxis_) return vertAxis_;
    return chart_ ? chart_->LeftAxis() : nullptr;
}

void TChartSeries::SetHorizAxis(TChartAxis* axis) {
    if (horizAxis_ == axis) return;
    horizAxis_ = axis;
    Repaint();
}

void TChartSeries::SetVertAxis(TChartAxis* axis) {
    if (vertAxis_ == axis) return;
    vertAxis_ = axis;
    Repaint();
}

void TChartSeries::Repaint() {
    if (chart_) chart_->Invalidate();
}

void TChartSeries::InsertAt(int index, double x, double y, std::string_view label, TColor color) {
    const auto at = static_cast<std::ptrdiff_t>(index);
    XValues.v_.insert(XValues.v_.begin() + at, x);
    YValues.v_.insert(YValues.v_.begin() + at, y);
    if (!colors_.empty() || color != clDefault) {
        colors_.resize(XValues.v_.size() - 1, clDefault);
        colors_.insert(colors_.begin() + at, color);
    }
    if (!labels_.empty() || !label.empty()) {
        labels_.resize(XValues.v_.size() - 1);
        labels_.insert(labels_.begin() + at, std::string(label));
    }
}

int TChartSeries::Add(double y, std::string_view label, TColor color) {
    return AddXY(Count(), y, label, color);
}

int TChartSeries::AddXY(double x, double y, std::string_view label, TColor color) {
    if (std::isnan(x)) return -1;
    const auto& xs = XValues.v_;
    const int index =
        xs.empty() || x >= xs.back()
            ? Count()
            : static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    InsertAt(index, x, y, label, color);
    XValues.Changed();
    YValues.Changed();
    ValuesChanged(index);
    Repaint();
    return index;
}

void TChartSeries::SortByX() {
    auto& xs = XValues.v_;
    // NaN has no place in a sorted list.
    if (std::any_of(xs.begin(), xs.end(), [](double v) { return std::isnan(v); })) {
        std::vector<std::size_t> keep;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (!std::isnan(xs[i])) keep.push_back(i);
        }
        const auto pick = [&](auto& v) {
            if (v.empty()) return;
            std::remove_reference_t<decltype(v)> out;
            out.reserve(keep.size());
            for (std::size_t i : keep) out.push_back(std::move(v[i]));
            v = std::move(out);
        };
        pick(XValues.v_);
        pick(YValues.v_);
        pick(colors_);
        pick(labels_);
    }
    if (std::is_sorted(xs.begin(), xs.end())) return;
    std::vector<std::size_t> order(xs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
    const auto apply = [&](auto& v) {
        if (v.empty()) return;
        std::remove_reference_t<decltype(v)> out;
        out.reserve(order.size());
        for (std::size_t i : order) out.push_back(std::move(v[i]));
        v = std::move(out);
    };
    apply(XValues.v_);
    apply(YValues.v_);
    apply(colors_);
    apply(labels_);
}

void TChartSeries::AddArrays(std::span<const double> xs, std::span<const double> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    const int oldCount = Count();
    const bool appends = (oldCount == 0 || n == 0 || !(xs[0] < XValues.v_.back())) &&
                         std::is_sorted(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n)) &&
                         std::none_of(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n),
                                      [](double v) { return std::isnan(v); });
    XValues.v_.insert(XValues.v_.end(), xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n));
    YValues.v_.insert(YValues.v_.end(), ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n));
    if (!colors_.empty()) colors_.resize(XValues.v_.size(), clDefault);
    if (!labels_.empty()) labels_.resize(XValues.v_.size());
    if (!appends) SortByX();
    XValues.Changed();
    YValues.Changed();
    ValuesChanged(appends ? oldCount : 0);
    Repaint();
}

void TChartSeries::SetValues(std::vector<double> xs, std::vector<double> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    XValues.v_ = std::move(xs);
    YValues.v_ = std::move(ys);
    colors_.clear();
    labels_.clear();
    SortByX();
    XValues.Changed();
    YValues.Changed();
    ValuesChanged(0);
    Repaint();
}

void TChartSeries::SetYValue(int index, double y) {
    if (index < 0 || index >= Count()) return;
    YValues.v_[static_cast<std::size_t>(index)] = y;
    YValues.Changed();
    ValuesChanged(index);
    Repaint();
}

void TChartSeries::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    const auto at = static_cast<std::ptrdiff_t>(index);
    XValues.v_.erase(XValues.v_.begin() + at);
    YValues.v_.erase(YValues.v_.begin() + at);
    if (!colors_.empty()) colors_.erase(colors_.begin() + at);
    if (!labels_.empty()) labels_.erase(labels_.begin() + at);
    XValues.Changed();
    YValues.Changed();
    ValuesChanged(index);
    Repaint();
}

void TChartSeries::Clear() {
    XValues.v_.clear();
    YValues.v_.clear();
    colors_.clear();
    labels_.clear();
    XValues.Changed();
    YValues.Changed();
    first_ = 0;
    last_ = -1;
    ValuesChanged(0);
    Repaint();
}

TColor TChartSeries::ValueColor(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) return clDefault;
    return colors_[static_cast<std::size_t>(index)];
}

void TChartSeries::SetValueColor(int index, TColor color) {
    if (index < 0 || index >= Count()) return;
    if (colors_.empty()) {
        if (color == clDefault) return;
        colors_.assign(static_cast<std::size_t>(Count()), clDefault);
    }
    colors_[static_cast<std::size_t>(index)] = color;
    Repaint();
}

std::string_view TChartSeries::XLabel(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= labels_.size()) return {};
    return labels_[static_cast<std::size_t>(index)];
}

TColor TChartSeries::PointColor(int index) const {
    const TColor c = ValueColor(index);
    return c == clDefault ? color_ : c;
}

void TChartSeries::CalcFirstLastVisibleIndex() {
    const TChartAxis* h = GetHorizAxis();
    if (!h || !DrawsOnAxes()) {
        first_ = 0;
        last_ = Count() - 1;
        return;
    }
    const double lo = std::min(h->Minimum(), h->Maximum());
    const double hi = std::max(h->Minimum(), h->Maximum());
    first_ = FirstIndexAtOrAfter(XValues.Span(), lo);
    last_ = LastIndexAtOrBefore(XValues.Span(), hi);
}

}  // namespace vx
