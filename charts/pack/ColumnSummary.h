// A long evenly spaced signal reduced to the few points that draw it the same on a fast
// line: per pixel column its least and greatest value, as two points in the order they
// occur. The values are fed in pieces, so the signal itself is never held whole; the
// drawing of a view then costs memory of its width, not of its length.
#pragma once

#include <vector>

#include "charts/pack/AxisMath.h"
#include "charts/pack/UniformX.h"

namespace vx {

class TColumnSummary {
public:
    // Points first..last of count on the rule, drawn with xmap (the fast line draws a view
    // from the point before it to the point after it: pass those). insignificant is the
    // fast line's level: a column end closer than that to the column mean is moved to the
    // mean here, so the summary is drawn with the level 0.
    void Begin(const TUniformX& rule, int count, int first, int last, const TAxisMap& xmap,
               double insignificant);
    // The values of points [from, from + n); pieces come in order, parts outside
    // first..last are passed over.
    void Feed(int from, const double* y, int n);
    // The points: x listed (from the rule, so each falls into its column's pixel), y the
    // column's ends. One point for a column of one number; a column without a number
    // gives none.
    void Finish(std::vector<double>& xs, std::vector<double>& ys) const;
    // Pixel columns of the points given to Begin.
    int Columns() const { return static_cast<int>(cols_.size()); }
    // Column k holds points [ColumnFirst(k), ColumnEnd(k)).
    int ColumnFirst(int k) const {
        return k == 0 ? first_ : cols_[static_cast<std::size_t>(k) - 1].End;
    }
    int ColumnEnd(int k) const { return cols_[static_cast<std::size_t>(k)].End; }

    // What a column holds: its least and greatest number and where each first occurs, the
    // sum and count of its numbers, its first and last number.
    struct TStats {
        double Min = 0, Max = 0, Sum = 0;
        int Count = 0;
        int MinAt = 0, MaxAt = 0, FirstAt = 0, LastAt = 0;
    };
    // Column k as worked out elsewhere (from a summary of the signal) instead of fed.
    void SetColumn(int k, const TStats& s) {
        static_cast<TStats&>(cols_[static_cast<std::size_t>(k)]) = s;
    }
    // Whether a column is drawn the same for every sum from low's to high's (the two alike
    // but for their sums), so that a column whose sum is known only within bounds may be
    // set with either: the insignificance level moves an end to the mean only when the end
    // lies closer to it, and the mean follows the sum one way.
    bool SameForSums(const TStats& low, const TStats& high) const;

private:
    struct TColumn : TStats {
        int End = 0;  // one past its last point
    };
    void Take(TColumn& c, const double* y, int a, int e) const;

    TUniformX rule_;
    int first_ = 0, last_ = -1;
    double insignificant_ = 0;
    std::vector<TColumn> cols_;  // kept between views: a redraw allocates nothing
    std::size_t cur_ = 0;
};

}  // namespace vx
