#include "charts/pack/PixelColumns.h"

#include <cmath>
#include <limits>

#include "core/general/MinMax.h"

namespace vx {

namespace {

using TStats = TMinMaxSummary::TStats;

TStats RawStats(const double* y, int n, bool withSum) {
    TStats st;
    MinMaxOf(y, n, st.Min, st.Max);
    if (withSum) {
        for (int k = 0; k < n; ++k) {
            if (!std::isnan(y[k])) {
                st.Sum += y[k];
                ++st.Count;
            }
        }
    }
    return st;
}

void Merge(TStats& a, const TStats& b) {
    if (b.Min < a.Min) a.Min = b.Min;
    if (b.Max > a.Max) a.Max = b.Max;
    a.Sum += b.Sum;
    a.Count += b.Count;
}

TStats Empty() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, -inf, 0, 0};
}

}  // namespace

void TMinMaxSummary::Clear() {
    for (int l = 0; l < kLevels; ++l) {
        mm_[l].clear();
        sc_[l].clear();
    }
}

void TMinMaxSummary::Update(std::span<const double> ys, int from) {
    if (from < 0) from = 0;
    for (int l = 0; l < kLevels; ++l) {
        const int shift = kShift * (l + 1);
        const std::size_t n = ys.size() >> shift;
        const std::size_t b0 = std::min(mm_[l].size(), static_cast<std::size_t>(from) >> shift);
        mm_[l].resize(n);
        sc_[l].resize(n);
        for (std::size_t b = b0; b < n; ++b) {
            TStats st;
            if (l == 0) {
                st = RawStats(ys.data() + (b << kShift), 1 << kShift, true);
            } else {
                st = Empty();
                for (std::size_t k = b << kShift; k < (b + 1) << kShift; ++k) {
                    Merge(st, {mm_[l - 1][k].Min, mm_[l - 1][k].Max, sc_[l - 1][k].Sum,
                               sc_[l - 1][k].Count});
                }
            }
            mm_[l][b] = {st.Min, st.Max};
            sc_[l][b] = {st.Sum, st.Count};
        }
    }
}

void TMinMaxSummary::Prefetch(std::span<const double> ys, int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ys.size()) return;
    // The points and the block entries a column edge at index reads: up to one block of
    // each level on either side.
    const char* y = reinterpret_cast<const char*>(ys.data() + index);
    for (int off = -128; off <= 128; off += 64) __builtin_prefetch(y + off);
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t b = static_cast<std::size_t>(index) >> (kShift * (l + 1));
        if (b >= mm_[l].size()) break;
        const char* m = reinterpret_cast<const char*>(mm_[l].data() + b);
        const char* lo = reinterpret_cast<const char*>(mm_[l].data());
        const char* hi = reinterpret_cast<const char*>(mm_[l].data() + mm_[l].size());
        for (int off = -256; off <= 256; off += 64) {
            if (m + off >= lo && m + off < hi) __builtin_prefetch(m + off);
        }
    }
}

TMinMaxSummary::TStats TMinMaxSummary::Query(std::span<const double> ys, int i, int j,
                                             bool withSum) const {
    TStats st = Empty();
    const double* y = ys.data();
    int k = i;
    const auto size = [](int l) { return 1 << (kShift * (l + 1)); };
    const auto fits = [&](int l) {
        return (k & (size(l) - 1)) == 0 && k + size(l) - 1 <= j &&
               static_cast<std::size_t>(k >> (kShift * (l + 1))) < mm_[l].size();
    };
    const auto take = [&](int l) {
        const auto b = static_cast<std::size_t>(k >> (kShift * (l + 1)));
        if (mm_[l][b].Min < st.Min) st.Min = mm_[l][b].Min;
        if (mm_[l][b].Max > st.Max) st.Max = mm_[l][b].Max;
        if (withSum) {
            st.Sum += sc_[l][b].Sum;
            st.Count += sc_[l][b].Count;
        }
        k += size(l);
    };
    // Points up to the first small block; then up the levels to the largest block that
    // fits, along it, and down again; then the points after the last block.
    const int headEnd = std::min(j, ((k + size(0) - 1) & ~(size(0) - 1)) - 1);
    if (k <= headEnd) {
        Merge(st, RawStats(y + k, headEnd - k + 1, withSum));
        k = headEnd + 1;
    }
    for (int l = 0; l + 1 < kLevels; ++l) {
        while ((k & (size(l + 1) - 1)) != 0 && fits(l)) take(l);
    }
    for (int l = kLevels - 1; l >= 0; --l) {
        while (fits(l)) take(l);
    }
    if (k <= j) Merge(st, RawStats(y + k, j - k + 1, withSum));
    return st;
}

void BuildPixelColumns(std::span<const double> xs, std::span<const double> ys, int first, int last,
                       const TAxisMap& xmap, const TAxisMap& ymap, double insignificant,
                       std::vector<TPixelColumn>& out, const TMinMaxSummary* summary) {
    out.clear();
    const int n = static_cast<int>(std::min(xs.size(), ys.size()));
    if (first < 0) first = 0;
    if (last > n - 1) last = n - 1;
    if (first > last) return;
    const double* x = xs.data();
    const double* y = ys.data();
    const auto px = [&](int i) { return RoundPixel(xmap.ToPixelF(x[i])); };
    if (summary && summary->Covered() < last + 1 - (1 << TMinMaxSummary::kShift)) {
        summary = nullptr;  // out of date: it would not describe these values
    }
    // Mean spacing of the points: the guess of where a column ends.
    const double meanStep = last > first ? (x[last] - x[first]) / (last - first) : 0;
    const bool guess = meanStep > 0 && std::isfinite(meanStep) && xmap.Scale != 0;
    const bool withSum = insignificant > 0;
    // Columns far apart in memory defeat the hardware prefetcher: fetch what the column
    // edge a few columns ahead will read while this one is worked on.
    const double perPixel = guess ? 1 / (std::fabs(xmap.Scale) * meanStep) : 0;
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
        if (ahead && summary && static_cast<long long>(lo) + ahead <= last) {
            summary->Prefetch(ys, lo + ahead);
        }
        TStats st;
        if (summary && lo - i >= 2 << TMinMaxSummary::kShift) {
            st = summary->Query(ys, i, lo, withSum);
        } else {
            st = RawStats(y + i, lo - i + 1, withSum);
        }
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

void PlanColumnStrokes(std::span<const TPixelColumn> columns, std::span<const int> keys,
                       std::vector<TPoint>& points, std::vector<TStrokeRun>& runs) {
    points.clear();
    runs.clear();
    const int n = static_cast<int>(columns.size());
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
