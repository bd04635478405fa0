#include "charts/pack/ColumnSummary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/general/MinMax.h"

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
        const int len =
            PartitionPointFrom(n, std::min(guess, n), [&](int k) { return px(i + k) == p; });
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
        Take(c, y + (a - from), a, e);
        a = e + 1;
        if (a == c.End) ++cur_;
    }
}

void TColumnSummary::Take(TColumn& c, const double* y, int a, int e) const {
    // The part a..e of a column (y[0] is point a), merged into what the column holds: the
    // first least and greatest value win, as in one pass over the column.
    const int n = e - a + 1;
    double mn, mx;
    const bool numbers = MinMaxOfNumbers(y, n, mn, mx);
    if (mn > mx) return;  // no number at all
    int count = n, firstAt = a, lastAt = e;
    double sum = 0;
    if (!numbers || insignificant_ > 0) {
        // Four sums side by side; NaN counts as nothing.
        double s[4] = {0, 0, 0, 0};
        int k[4] = {0, 0, 0, 0};
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            for (int j = 0; j < 4; ++j) {
                const double v = y[i + j];
                const bool num = v == v;
                s[j] += num ? v : 0;
                k[j] += num ? 1 : 0;
            }
        }
        for (; i < n; ++i) {
            const double v = y[i];
            s[0] += v == v ? v : 0;
            k[0] += v == v ? 1 : 0;
        }
        sum = (s[0] + s[1]) + (s[2] + s[3]);
        count = k[0] + k[1] + k[2] + k[3];
    }
    if (!numbers) {
        while (std::isnan(y[firstAt - a])) ++firstAt;
        while (std::isnan(y[lastAt - a])) --lastAt;
    }
    const int minAt = a + static_cast<int>(std::find(y, y + n, mn) - y);
    const int maxAt = a + static_cast<int>(std::find(y, y + n, mx) - y);
    if (c.Count == 0) {
        c.Min = mn;
        c.Max = mx;
        c.MinAt = minAt;
        c.MaxAt = maxAt;
        c.FirstAt = firstAt;
    } else {
        if (mn < c.Min) {
            c.Min = mn;
            c.MinAt = minAt;
        }
        if (mx > c.Max) {
            c.Max = mx;
            c.MaxAt = maxAt;
        }
    }
    c.LastAt = lastAt;
    c.Sum += sum;
    c.Count += count;
}

bool TColumnSummary::SameForSums(const TStats& low, const TStats& high) const {
    if (!(insignificant_ > 0) || low.Sum == high.Sum) return true;
    // Each end on one side of the mean at both sums, and no closer than the level.
    const auto keeps = [&](double v) {
        const double a = v - low.Sum / low.Count, b = v - high.Sum / high.Count;
        return (a > 0) == (b > 0) && std::fabs(a) >= insignificant_ &&
               std::fabs(b) >= insignificant_;
    };
    return keeps(low.Min) && keeps(low.Max);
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
