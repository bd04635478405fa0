// Reduction of a long series to one vertical stroke per pixel column, and the plan of the
// strokes and joining lines that draw it. Pure functions: the fast line series feeds them
// and hands the plan to the canvas; the tests check them directly.
#pragma once

#include <span>
#include <vector>

#include "charts/pack/AxisMath.h"
#include "charts/pack/CodeSummary.h"
#include "charts/pack/MinMaxSummary.h"
#include "charts/pack/UniformX.h"
#include "toolkit/Geometry.h"

namespace vx {

// The points whose x values round to one horizontal pixel. Top <= Bottom in pixels.
struct TPixelColumn {
    int X = 0;
    int Top = 0;
    int Bottom = 0;
    int FirstIndex = 0;  // the column's first point (its colour on per-point colours)
    friend bool operator==(const TPixelColumn&, const TPixelColumn&) = default;
};

// The columns of points first..last (xs sorted ascending, so the columns come in screen
// order for either direction of the axis). For each column the smallest and largest y
// give its ends; with insignificant > 0 an end closer than that to the column mean is
// moved to the mean. A column whose y values are all NaN is left out. Each column costs a
// search for its last point, guided by the mean point spacing (so a few probes for evenly
// spaced points), and one pass over its y values, or over the summary's blocks when one
// is given that covers them (with sums, when insignificant > 0). Without a summary,
// likeSummary reads the points as a summary of the whole of ys would answer (the sums added
// in its order), so the columns are those the summary gives, to the bit; a long range is
// then read in parts on the helper threads.
void BuildPixelColumns(std::span<const double> xs, std::span<const double> ys, int first, int last,
                       const TAxisMap& xmap, const TAxisMap& ymap, double insignificant,
                       std::vector<TPixelColumn>& out, const TMinMaxSummary* summary = nullptr,
                       bool likeSummary = false);
// The same for evenly spaced points (x read from the rule, never from memory): the same
// columns as for their values listed.
void BuildPixelColumns(const TUniformX& xs, std::span<const double> ys, int first, int last,
                       const TAxisMap& xmap, const TAxisMap& ymap, double insignificant,
                       std::vector<TPixelColumn>& out, const TMinMaxSummary* summary = nullptr,
                       bool likeSummary = false);

// The same for values kept as codes and their line: the columns of the values listed, to
// the bit. likeSummary: the values listed would be drawn as their summary answers (a list
// long enough to keep one), so the sums are added in its order, from the summary of the
// codes when one is given (with sums, when insignificant > 0) or from the codes.
void BuildPixelColumns(const TUniformX& xs, std::span<const std::uint16_t> codes, TValueLine line,
                       int first, int last, const TAxisMap& xmap, const TAxisMap& ymap,
                       double insignificant, std::vector<TPixelColumn>& out,
                       const TCodeSummary* summary = nullptr, bool likeSummary = false);

// One polyline of the plan: Points[Begin, End), drawn with the line conventions of the
// canvas (last pixel left out). Key is the colour key of the column that starts it.
struct TStrokeRun {
    int Begin = 0;
    int End = 0;
    int Column = 0;
    friend bool operator==(const TStrokeRun&, const TStrokeRun&) = default;
};

// The strokes of columns in order. Each column but the last is drawn with respect to the
// next: when their ranges overlap, its own stroke top..bottom inclusive; otherwise, when
// it lies higher, a stroke from top to bottom and a joining line to the next column's top;
// when it lies lower, from bottom to top and a line to the next column's bottom (a stroke
// of one pixel is only the start of its joining line). The last column is drawn as its
// own stroke, inclusive, so a series that falls into one or two columns still shows.
// keys (empty, or one per column): a run never spans two different keys, so each run
// can be drawn in one colour.
void PlanColumnStrokes(std::span<const TPixelColumn> columns, std::span<const int> keys,
                       std::vector<TPoint>& points, std::vector<TStrokeRun>& runs);

}  // namespace vx
