/*
 * Stores a series' points and finds the ones in view. Values lie in two lists, with colours and
 * labels beside them that stay empty until needed and otherwise keep one entry per point. X is
 * kept ascending, because insertion and the visible range use binary search. The x list may be a
 * rule of first value and step, a list of its own or one shared with others, so editing methods
 * call OwnValues before they write. Changes to the points end by telling the lists the first index
 * affected, then calling ValuesChanged and repainting.
 */
#include "charts/pack/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "charts/pack/Chart.h"

namespace vx {

// xs must be ascending. Gives xs.size() when all values are smaller; among equal values the first
// is taken, so 2 in {1, 2, 2, 3} gives 1.
int FirstIndexAtOrAfter(std::span<const double> xs, double value) {
    return static_cast<int>(std::lower_bound(xs.begin(), xs.end(), value) - xs.begin());
}

// The counterpart takes the last of equal values, 2 in {1, 2, 2, 3} giving 2, and returns -1 when
// all are greater.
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
    // Set before the equality test, so choosing the colour already in use still counts as a
    // choice.
    colorSet_ = true;
    if (color_ == value) return;
    color_ = value;
    Repaint();
}

// Without an axis of its own the series follows the chart's bottom axis, looked up at each call;
// the result is null when there is no chart either.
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

// fromIndex is the first point that may differ; 0 means the whole series. The lists are told
// before ValuesChanged, so an override finds them up to date.
void TChartSeries::AfterChange(int fromIndex) {
    XValues.Changed(fromIndex);
    YValues.Changed(fromIndex);
    ValuesChanged(fromIndex);
    Repaint();
}

// Callers must have called OwnValues and pass an index from 0 to Count() that keeps x ascending.
// Each parallel list is extended at the same place.
void TChartSeries::InsertAt(int index, double x, double y, std::string_view label, TColor color) {
    const auto at = static_cast<std::ptrdiff_t>(index);
    // An appended x that fits the rule only lengthens it, and no x values need storing.
    if (index == Count() && XValues.ContinuesRule({&x, 1})) {
        XValues.GrowRule(1);
    } else {
        std::vector<double>& xs = XValues.Edit();
        xs.insert(xs.begin() + at, x);
    }
    std::vector<double>& ys = YValues.Edit();
    ys.insert(ys.begin() + at, y);
    // Both value lists have grown by now, so this is the count before the insertion.
    const auto before = static_cast<std::size_t>(Count()) - 1;
    if (!colors_.empty() || color != clDefault) {
        // The first real colour fills in the earlier points: a red third point gives {clDefault,
        // clDefault, red}.
        colors_.resize(before, clDefault);
        colors_.insert(colors_.begin() + at, color);
    }
    if (!labels_.empty() || !label.empty()) {
        labels_.resize(before);
        labels_.insert(labels_.begin() + at, std::string(label));
    }
}

int TChartSeries::Add(double y, std::string_view label, TColor color) {
    // The point count serves as x. If the last x is already greater, the point goes in before it,
    // so use the returned index rather than assuming the end.
    return AddXY(Count(), y, label, color);
}

int TChartSeries::AddXY(double x, double y, std::string_view label, TColor color) {
    // A NaN can't be ordered, so the point is refused with -1.
    if (std::isnan(x)) return -1;
    OwnValues();
    const int n = Count();
    int index = n;
    if (n > 0 && x < XValues[n - 1]) {
        // Appending needs only the comparison with the last x; otherwise search. A new x goes
        // after its equals: 3 into {1, 3, 3, 5} gets index 3.
        index = XValues.Uniform() ? LastIndexAtOrBefore(XValues.Rule(), n, x) + 1
                                  : LastIndexAtOrBefore(XValues.Span(), x) + 1;
    }
    InsertAt(index, x, y, label, color);
    AfterChange(index);
    return index;
}

bool TChartSeries::SortedWithoutNaN(std::span<const double> xs) {
    // One pass finds the usual case: in order, without NaN (a NaN fails the comparison).
    if (xs.empty() || (xs.size() == 1 && !std::isnan(xs[0]))) return true;
    for (std::size_t i = 1; i < xs.size(); ++i) {
        // Negated >= rather than <, because a comparison with NaN is false; equal neighbours pass.
        if (!(xs[i] >= xs[i - 1])) return false;
    }
    return true;
}

void TChartSeries::SortByX() {
    // Rules are accepted only with a step of zero or more, so they are ascending already.
    if (XValues.Uniform()) return;
    if (SortedWithoutNaN(XValues.Span())) return;
    OwnValues();
    auto& xs = XValues.Edit();
    YValues.Edit();
    // NaN has no place in a sorted list.
    if (std::any_of(xs.begin(), xs.end(), [](double v) { return std::isnan(v); })) {
        std::vector<std::size_t> keep;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (!std::isnan(xs[i])) keep.push_back(i);
        }
        // The same indices are kept in all four lists, or colours and labels would slip to other
        // points. Empty lists stay empty.
        const auto pick = [&](auto& v) {
            if (v.empty()) return;
            std::remove_reference_t<decltype(v)> out;
            out.reserve(keep.size());
            for (std::size_t i : keep) out.push_back(std::move(v[i]));
            v = std::move(out);
        };
        pick(XValues.Edit());
        pick(YValues.Edit());
        pick(colors_);
        pick(labels_);
    }
    if (std::is_sorted(xs.begin(), xs.end())) return;
    // order[k] is the old index of the point that goes to k: {3, 1, 2} gives {1, 2, 0}. It must be
    // complete before apply moves anything, as the comparison reads xs. The stable sort keeps
    // points of equal x in their order of arrival.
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
    apply(XValues.Edit());
    apply(YValues.Edit());
    apply(colors_);
    apply(labels_);
}

void TChartSeries::AddArrays(std::span<const double> xs, std::span<const double> ys) {
    // Surplus values of the longer array are dropped.
    const std::size_t n = std::min(xs.size(), ys.size());
    xs = xs.first(n);
    ys = ys.first(n);
    OwnValues();
    const int oldCount = Count();
    bool appends = true;
    if (XValues.ContinuesRule(xs)) {
        XValues.GrowRule(static_cast<int>(n));
    } else {
        // Tested before the insertion, while oldCount - 1 is still the last old point. If the new
        // values simply follow, neither sorting nor a full update is needed.
        appends = (oldCount == 0 || n == 0 || !(xs[0] < XValues[oldCount - 1])) &&
                  std::is_sorted(xs.begin(), xs.end()) &&
                  std::none_of(xs.begin(), xs.end(), [](double v) { return std::isnan(v); });
        std::vector<double>& xv = XValues.Edit();
        xv.insert(xv.end(), xs.begin(), xs.end());
    }
    std::vector<double>& yv = YValues.Edit();
    yv.insert(yv.end(), ys.begin(), ys.end());
    // The new points get default entries before SortByX, which reads one entry per point from each
    // non-empty list.
    if (!colors_.empty()) colors_.resize(static_cast<std::size_t>(Count()), clDefault);
    if (!labels_.empty()) labels_.resize(static_cast<std::size_t>(Count()));
    if (!appends) SortByX();
    AfterChange(appends ? oldCount : 0);
}

void TChartSeries::SetValues(std::vector<double> xs, std::vector<double> ys) {
    const std::size_t n = std::min(xs.size(), ys.size());
    xs.resize(n);
    ys.resize(n);
    XValues.Adopt(std::move(xs));
    YValues.Adopt(std::move(ys));
    // Colours and labels belong to the old points and must go before the sort, which would
    // rearrange them by the new indices.
    colors_.clear();
    labels_.clear();
    SortByX();
    AfterChange(0);
}

void TChartSeries::SetValues(double firstX, double stepX, std::vector<double> ys) {
    // A rule needs finite numbers and a step that doesn't fall. Otherwise the x values are written
    // out and go through the sorting overload, so ys follow their x.
    if (!(std::isfinite(firstX) && std::isfinite(stepX) && stepX >= 0)) {
        const TUniformX rule{firstX, stepX};
        std::vector<double> xs(ys.size());
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = rule[static_cast<int>(i)];
        SetValues(std::move(xs), std::move(ys));
        return;
    }
    const int n = static_cast<int>(ys.size());
    XValues.SetRule({firstX, stepX}, n);
    YValues.Adopt(std::move(ys));
    colors_.clear();
    labels_.clear();
    AfterChange(0);
}

void TChartSeries::SetCodes(double firstX, double stepX, std::vector<std::uint16_t> codes,
                            TValueLine line) {
    // Codes stay as 16-bit numbers with the line that turns them into values. If the x rule or the
    // line doesn't qualify, they are decoded to doubles here.
    if (!(std::isfinite(firstX) && std::isfinite(stepX) && stepX >= 0) || !line.Finite()) {
        std::vector<double> ys(codes.size());
        for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = line(codes[i]);
        SetValues(firstX, stepX, std::move(ys));
        return;
    }
    XValues.SetRule({firstX, stepX}, static_cast<int>(codes.size()));
    YValues.AdoptCodes(std::move(codes), line);
    colors_.clear();
    labels_.clear();
    AfterChange(0);
}

void TChartSeries::SetValues(std::shared_ptr<TChartSharedValues> xs, std::vector<double> ys) {
    // Sorting in place would reorder the list for its other users, so an unsorted one is copied.
    if (xs && !SortedWithoutNaN(xs->Span())) {
        SetValues(xs->Values(), std::move(ys));  // a sorted copy of its own
        return;
    }
    XValues.Share(std::move(xs));
    YValues.Adopt(std::move(ys));
    colors_.clear();
    labels_.clear();
    AfterChange(0);
}

void TChartSeries::SetValues(std::shared_ptr<TChartSharedValues> xs,
                             std::shared_ptr<TChartSharedValues> ys) {
    if (xs && !SortedWithoutNaN(xs->Span())) {
        SetValues(xs->Values(), ys ? ys->Values() : std::vector<double>());
        return;
    }
    XValues.Share(std::move(xs));
    YValues.Share(std::move(ys));
    colors_.clear();
    labels_.clear();
    AfterChange(0);
}

// Run before any edit, so that a shared list isn't changed through this series. Lists are cut to
// Count(): with 3 points and 5 shared x values the last two go, and an append lands directly after
// the last point.
void TChartSeries::OwnValues() {
    if (!XValues.Shared() && !YValues.Shared()) return;
    const auto n = static_cast<std::size_t>(Count());
    if (XValues.Shared()) XValues.Edit().resize(n);
    if (YValues.Shared()) YValues.Edit().resize(n);
}

void TChartSeries::SetYValue(int index, double y) {
    if (index < 0 || index >= Count()) return;
    OwnValues();
    YValues.Edit()[static_cast<std::size_t>(index)] = y;
    // X is untouched, so only the y list is told, not both as in AfterChange.
    YValues.Changed(index);
    ValuesChanged(index);
    Repaint();
}

void TChartSeries::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    OwnValues();
    const auto at = static_cast<std::ptrdiff_t>(index);
    // Removing the last point leaves the rule valid; removing another breaks the even spacing and
    // needs a list.
    if (XValues.Uniform() && index == Count() - 1) {
        XValues.GrowRule(-1);
    } else {
        std::vector<double>& xs = XValues.Edit();
        xs.erase(xs.begin() + at);
    }
    std::vector<double>& ys = YValues.Edit();
    ys.erase(ys.begin() + at);
    if (!colors_.empty()) colors_.erase(colors_.begin() + at);
    if (!labels_.empty()) labels_.erase(labels_.begin() + at);
    AfterChange(index);
}

void TChartSeries::Clear() {
    XValues.Adopt({});
    YValues.Adopt({});
    colors_.clear();
    labels_.clear();
    detail_.reset();
    // 0 and -1 form an empty range, so a loop from first_ to last_ does nothing.
    first_ = 0;
    last_ = -1;
    AfterChange(0);
}

std::vector<double> TChartSeries::TakeYValues() {
    // Shared values must be copied first, or the move would empty the list for its other users.
    OwnValues();
    std::vector<double> ys = std::move(YValues.Edit());
    Clear();
    return ys;
}

TColor TChartSeries::ValueColor(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) return clDefault;
    return colors_[static_cast<std::size_t>(index)];
}

void TChartSeries::SetValueColor(int index, TColor color) {
    if (index < 0 || index >= Count()) return;
    if (colors_.empty()) {
        // Setting the default on a series without colours changes nothing, so no list is created.
        if (color == clDefault) return;
        colors_.assign(static_cast<std::size_t>(Count()), clDefault);
    }
    colors_[static_cast<std::size_t>(index)] = color;
    Repaint();
}

void TChartSeries::SetValueColors(std::vector<TColor> colors) {
    colors.resize(static_cast<std::size_t>(Count()), clDefault);
    colors_ = std::move(colors);
    Repaint();
}

// The view points into labels_ and is valid only until the labels change.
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
    // An inverted axis has its minimum above its maximum.
    const double lo = std::min(h->Minimum(), h->Maximum());
    const double hi = std::max(h->Minimum(), h->Maximum());
    if (XValues.Uniform()) {
        first_ = FirstIndexAtOrAfter(XValues.Rule(), Count(), lo);
        last_ = LastIndexAtOrBefore(XValues.Rule(), Count(), hi);
    } else {
        // The x list can be longer than the point count, so the search is limited to real points.
        // If none is in view first_ ends up above last_: {1, 2, 10, 11} seen from 4 to 8 gives 2
        // and 1.
        const std::span<const double> xs = XValues.Span().first(static_cast<std::size_t>(Count()));
        first_ = FirstIndexAtOrAfter(xs, lo);
        last_ = LastIndexAtOrBefore(xs, hi);
    }
}

}  // namespace vx
