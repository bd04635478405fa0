#include "charts/pack/PixelColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vx {

namespace {

using TStats = TMinMaxSummary::TStats;

// Without a summary, a range of this many points and more is read in parts on the helper
// threads (fewer: starting them costs more than they save).
constexpr int kPartsFrom = 1 << 20;
constexpr int kParts = 32;  // more parts than threads, so a slow thread holds up little

// The y values as listed: a column's statistics from the summary, or read from the points
// as the summary would answer them (likeSummary), or point by point.
struct TListedYs {
    std::span<const double> ys;
    const TMinMaxSummary* summary;
    bool likeSummary;

    bool HasSummary() const { return summary != nullptr; }
    TListedYs WithoutSummary() const { return {ys, nullptr, likeSummary}; }
    void Prefetch(int index, bool withSum) const { summary->Prefetch(ys, index, withSum); }
    TStats Stats(int i, int j, bool withSum) const {
        if (summary && j - i >= 2 * TMinMaxSummary::kBlock)
            return summary->Query(ys, i, j, withSum);
        if (likeSummary && j - i >= 2 * TMinMaxSummary::kBlock)
            return TMinMaxSummary::QueryPoints(ys, i, j, withSum);
        return TMinMaxSummary::Scan(ys.data() + i, j - i + 1, withSum);
    }
};

// The y values as codes and their line: the same statistics as of the values listed, the
// summary of the codes standing in for the summary of the values.
struct TCodedYs {
    std::span<const std::uint16_t> codes;
    TValueLine line;
    const TCodeSummary* summary;
    bool likeSummary;

    bool HasSummary() const { return summary != nullptr; }
    TCodedYs WithoutSummary() const { return {codes, line, nullptr, likeSummary}; }
    void Prefetch(int index, bool) const { summary->Prefetch(codes, index); }
    TStats Stats(int i, int j, bool withSum) const {
        if (summary && j - i >= 2 * TMinMaxSummary::kBlock)
            return summary->Query(codes, line, i, j, withSum);
        if (likeSummary && j - i >= 2 * TMinMaxSummary::kBlock)
            return TCodeSummary::QueryPoints(codes, line, i, j, withSum);
        return TCodeSummary::Scan(codes, line, i, j, withSum);
    }
};

// The columns of points first..last (first starting a column, last ending one) over x
// values read through xs (a list or the rule of evenly spaced values), appended to out.
template <class Xs, class Ys>
void ColumnsOf(const Xs& x, const Ys& ys, int first, int last, const TAxisMap& xmap,
               const TAxisMap& ymap, double insignificant, std::vector<TPixelColumn>& out) {
    const auto px = [&](int i) { return RoundPixel(xmap.ToPixelF(x[i])); };
    const bool withSum = insignificant > 0;
    // Mean spacing of the points: the guess of where a column ends.
    const double meanStep = last > first ? (x[last] - x[first]) / (last - first) : 0;
    const bool guess = meanStep > 0 && std::isfinite(meanStep) && xmap.Scale != 0;
    // Columns far apart in memory defeat the hardware prefetcher: fetch what the column
    // edge a few columns ahead will read while this one is worked on.
    // (Not on a logarithmic x scale, whose points per pixel vary along the axis.)
    const double perPixel = guess && !xmap.Log ? 1 / (std::fabs(xmap.Scale) * meanStep) : 0;
    const int ahead = perPixel > 64 && perPixel < 1e8 ? static_cast<int>(4 * perPixel) : 0;

    int i = first;
    while (i <= last) {
        const int p = px(i);
        // The last point of pixel p: the pixels of sorted x are monotonic, so the points of
        // one pixel are consecutive. Start from the point where the pixel's edge should fall
        // for evenly spaced points, then gallop and bisect.
        int lo = i, hi = last + 1;
        int g = i + 1;
        if (guess) {
            const double edge = xmap.ToValue(p + (xmap.Scale > 0 ? 0.5 : -0.5));
            const double steps = (edge - x[i]) / meanStep;
            g = steps < 1 ? i + 1 : (steps >= last - i ? last : i + static_cast<int>(steps));
        }
        if (g <= last && px(g) == p) {
            lo = g;
        } else if (g <= last) {
            hi = g;
            // Back from the guess towards i.
            for (int step = 1;; step *= 2) {
                const int k = g - step;
                if (k <= lo) break;
                if (px(k) == p) {
                    lo = k;
                    break;
                }
                hi = k;
                if (step > (1 << 29)) break;
            }
        }
        if (hi == last + 1) {
            for (int step = 1;; step *= 2) {
                const long long k = static_cast<long long>(lo) + step;
                if (k > last) break;
                if (px(static_cast<int>(k)) != p) {
                    hi = static_cast<int>(k);
                    break;
                }
                lo = static_cast<int>(k);
                if (step > (1 << 29)) break;
            }
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (px(mid) == p) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        if (ahead && ys.HasSummary() && static_cast<long long>(lo) + ahead <= last) {
            ys.Prefetch(lo + ahead, withSum);
        }
        const TStats st = ys.Stats(i, lo, withSum);
        double mn = st.Min, mx = st.Max;
        if (mn <= mx) {
            if (withSum && st.Count > 0) {
                const double mean = st.Sum / st.Count;
                if (std::fabs(mn - mean) < insignificant) mn = mean;
                if (std::fabs(mx - mean) < insignificant) mx = mean;
            }
            const int a = ymap.ToPixel(mn);
            const int b = ymap.ToPixel(mx);
            out.push_back({p, a < b ? a : b, a < b ? b : a, i});
        }
        i = lo + 1;
    }
}

template <class Xs, class Ys>
void Columns(const Xs& x, int n, Ys ys, int first, int last, const TAxisMap& xmap,
             const TAxisMap& ymap, double insignificant, std::vector<TPixelColumn>& out) {
    out.clear();
    if (first < 0) first = 0;
    if (last > n - 1) last = n - 1;
    if (first > last) return;
    if (ys.summary && (ys.summary->Covered() < last + 1 - TMinMaxSummary::kBlock ||
                       (insignificant > 0 && !ys.summary->HasSums()))) {
        ys.summary = nullptr;  // out of date: it would not describe these values
    }
    const auto px = [&](int i) { return RoundPixel(xmap.ToPixelF(x[i])); };
    // Room for every column at once: grown step by step, a long series' columns would touch
    // twice their memory the first time it is drawn.
    out.reserve(static_cast<std::size_t>(
        std::min<long long>({std::llabs(static_cast<long long>(px(last)) - px(first)) + 1,
                             last - first + 1, 1 << 16})));
    if (ys.HasSummary() || last - first < kPartsFrom) {
        ColumnsOf(x, ys, first, last, xmap, ymap, insignificant, out);
        return;
    }
    // Parts that start where a column starts give the columns of the whole, in order: the
    // pixels of sorted x never go back, so a column's points are consecutive.
    int starts[kParts + 1];
    starts[0] = first;
    starts[kParts] = last + 1;
    for (int k = 1; k < kParts; ++k) {
        const int g = std::max(
            starts[k - 1],
            first + static_cast<int>(static_cast<long long>(last - first + 1) * k / kParts));
        if (g <= first || g > last) {
            starts[k] = std::min(std::max(g, first), last + 1);
            continue;
        }
        // The first point at or after g in another column than the point before g.
        const int p = px(g - 1);
        int lo = g - 1, hi = last + 1;  // px(lo) == p; hi: past the column or the end
        for (long long step = 1;; step *= 2) {
            const long long k2 = static_cast<long long>(g) - 1 + step;
            if (k2 > last) break;
            if (px(static_cast<int>(k2)) != p) {
                hi = static_cast<int>(k2);
                break;
            }
            lo = static_cast<int>(k2);
        }
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (px(mid) == p) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        starts[k] = hi;
    }
    std::vector<TPixelColumn> parts[kParts];
    TMinMaxSummary::ForEachPart(kParts, [&](std::size_t k) {
        const int a = starts[k], b = starts[k + 1] - 1;
        if (a <= b) {
            ColumnsOf(x, ys.WithoutSummary(), a, b, xmap, ymap, insignificant, parts[k]);
        }
    });
    for (const std::vector<TPixelColumn>& p : parts) out.insert(out.end(), p.begin(), p.end());
}

}  // namespace

void BuildPixelColumns(std::span<const double> xs, std::span<const double> ys, int first, int last,
                       const TAxisMap& xmap, const TAxisMap& ymap, double insignificant,
                       std::vector<TPixelColumn>& out, const TMinMaxSummary* summary,
                       bool likeSummary) {
    Columns(xs.data(), static_cast<int>(std::min(xs.size(), ys.size())),
            TListedYs{ys, summary, likeSummary}, first, last, xmap, ymap, insignificant, out);
}

void BuildPixelColumns(const TUniformX& xs, std::span<const double> ys, int first, int last,
                       const TAxisMap& xmap, const TAxisMap& ymap, double insignificant,
                       std::vector<TPixelColumn>& out, const TMinMaxSummary* summary,
                       bool likeSummary) {
    Columns(xs, static_cast<int>(ys.size()), TListedYs{ys, summary, likeSummary}, first, last, xmap,
            ymap, insignificant, out);
}

void BuildPixelColumns(const TUniformX& xs, std::span<const std::uint16_t> codes, TValueLine line,
                       int first, int last, const TAxisMap& xmap, const TAxisMap& ymap,
                       double insignificant, std::vector<TPixelColumn>& out,
                       const TCodeSummary* summary, bool likeSummary) {
    Columns(xs, static_cast<int>(codes.size()), TCodedYs{codes, line, summary, likeSummary}, first,
            last, xmap, ymap, insignificant, out);
}

void PlanColumnStrokes(std::span<const TPixelColumn> columns, std::span<const int> keys,
                       std::vector<TPoint>& points, std::vector<TStrokeRun>& runs) {
    points.clear();
    runs.clear();
    const int n = static_cast<int>(columns.size());
    points.reserve(3 * static_cast<std::size_t>(n) + 1);  // at most three points a column
    const bool keyed = static_cast<int>(keys.size()) == n;
    bool open = false;  // the last run may still grow
    // Starts a piece at p: continues the open run when the pen is already there and the
    // colour key is the same, else opens a new run.
    const auto startAt = [&](int column, TPoint p) {
        const bool sameKey = !keyed || runs.empty() || keys[runs.back().Column] == keys[column];
        if (open && sameKey && points.back() == p) return;
        // Otherwise a new run; where the colour changes at the pen position, it starts at the
        // joint, which the old run left out, so that pixel is drawn once.
        runs.push_back({static_cast<int>(points.size()), static_cast<int>(points.size()), column});
        points.push_back(p);
        runs.back().End = static_cast<int>(points.size());
        open = true;
    };
    const auto lineTo = [&](TPoint p) {
        if (points.back() == p) return;
        points.push_back(p);
        runs.back().End = static_cast<int>(points.size());
    };
    for (int k = 0; k < n; ++k) {
        const TPixelColumn& c = columns[k];
        if (k == n - 1) {
            // Its own stroke, from whichever end the pen stands at.
            if (open && c.Top != c.Bottom && points.back() == TPoint{c.X, c.Bottom}) {
                startAt(k, {c.X, c.Bottom});
                lineTo({c.X, c.Top - 1});
            } else {
                startAt(k, {c.X, c.Top});
                lineTo({c.X, c.Bottom + 1});
            }
            open = false;
            break;
        }
        const TPixelColumn& d = columns[k + 1];
        const bool overlap = d.Top < c.Bottom && c.Top < d.Bottom;
        if (overlap) {
            startAt(k, {c.X, c.Top});
            lineTo({c.X, c.Bottom + 1});
            open = false;  // the pen ends below the stroke, where nothing continues
        } else if (c.Top + c.Bottom < d.Top + d.Bottom) {
            startAt(k, {c.X, c.Top});
            lineTo({c.X, c.Bottom});
            lineTo({d.X, d.Top});
        } else {
            startAt(k, {c.X, c.Bottom});
            lineTo({c.X, c.Top});
            lineTo({d.X, d.Bottom});
        }
    }
    // A run of one point draws nothing.
    std::erase_if(runs, [](const TStrokeRun& r) { return r.End - r.Begin < 2; });
}

}  // namespace vx
