#include "charts/pack/ColumnSummary.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vx {

void TColumnSummary::Begin(const TUniformX& rule, int count, int first, int last,
                           const TAxisMap& xmap, double insignificant) {
    cols_.clear();
    cur_ = 0;
    rule_ = rule;
    insignificant_ = insignificant;
    first_ = std::max(first, 0);
    last_ = std::min(last, count - 1);
    if (first_ > last_) return;
    // The pixel of a point exactly as the fast line finds it.
    const auto px = [&](int i) { return RoundPixel(xmap.ToPixelF(rule[i])); };
    const double perPixel =
        !xmap.Log && xmap.Scale != 0 && rule.Step > 0 ? 1 / (std::fabs(xmap.Scale) * rule.Step) : 1;
    const int guess = perPixel >= 1 && perPixel < 1e9 ? static_cast<int>(perPixel) : 1;
    int i = first_;
    while (i <= last_) {
        const int p = px(i);
        // Pixels of sorted x are monotonic: the column's points are a run from i.
        const int n = last_ - i + 1;
        const int len = PartitionPointFrom(n, std::min(guess, n),
                                           [&](int k) { return px(i + k) == p; });
        TColumn c;
        c.End = i + std::max(len, 1);
        cols_.push_back(c);
        i = c.End;
    }
}

void TColumnSummary::Feed(int from, const double* y, int n) {
    int a = std::max(from, first_);
    const int b = std::min(from + n - 1, last_);
    while (a <= b && cur_ < cols_.size()) {
        TColumn& c = cols_[cur_];
        const int e = std::min(c.End - 1, b);
        for (int i = a; i <= e; ++i) {
            const double v = y[i - from];
            if (std::isnan(v)) continue;
            if (c.Count == 0) {
                c.Min = c.Max = v;
                c.MinAt = c.MaxAt = c.FirstAt = i;
            } else if (v < c.Min) {
                c.Min = v;
                c.MinAt = i;
            } else if (v > c.Max) {
                c.Max = v;
                c.MaxAt = i;
            }
            c.Sum += v;
            c.LastAt = i;
            ++c.Count;
        }
        a = e + 1;
        if (a == c.End) ++cur_;
    }
}

void TColumnSummary::Finish(std::vector<double>& xs, std::vector<double>& ys) const {
    xs.clear();
    ys.clear();
    xs.reserve(2 * cols_.size());
    ys.reserve(2 * cols_.size());
    for (const TColumn& c : cols_) {
        if (c.Count == 0) continue;
        double mn = c.Min, mx = c.Max;
        if (insignificant_ > 0) {
            const double mean = c.Sum / c.Count;
            if (std::fabs(mn - mean) < insignificant_) mn = mean;
            if (std::fabs(mx - mean) < insignificant_) mx = mean;
        }
        if (c.Count == 1) {
            xs.push_back(rule_[c.FirstAt]);
            ys.push_back(mn);
            continue;
        }
        // Two points of the column's own pixel; a flat column spans its numbers.
        int a = c.MinAt, b = c.MaxAt;
        double va = mn, vb = mx;
        if (a == b) {
            a = c.FirstAt;
            b = c.LastAt;
        } else if (a > b) {
            std::swap(a, b);
            std::swap(va, vb);
        }
        xs.push_back(rule_[a]);
        ys.push_back(va);
        xs.push_back(rule_[b]);
        ys.push_back(vb);
    }
}

}  // namespace vx
