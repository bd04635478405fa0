// The scale of the crank-angle ruler as pure arithmetic: the first step guess from the
// value span (1-2-5 steps for plain numbers, an angle table for degrees), the fit of the
// step to the room the band offers with a hysteresis against the previous paint's step,
// the major ticks with their labels and the minor-tick patterns. Mappings and text widths
// come in as functions, so the plan is tested without a canvas; TRulerToolEx paints it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/tools/RulerModel.h"

namespace vx {

// Rounding of the scale: to the nearest integer, ties to even (NaN gives 0).
int RulerRound(double v);

// The first step for a value span (> 0); for rfDegree code receives the label code of
// FormatAngle ("D" or "d" by magnitude, then "m" and "s" for small spans).
double RulerFirstStep(TRulerFormat format, double span, double magnitude, std::string* code);

// The label text of a value: SI prefixes to one decimal (rfNorm) or an angle (rfDegree).
std::string RulerLabelText(TRulerFormat format, const std::string& code, double v);

// The minor ticks between two labels for a room count n (pixels between labels / 3).
struct TRulerMinorPattern {
    int Ticks = 1;
    int Parts = 2;
    int Lengths[9] = {5};
};
TRulerMinorPattern RulerMinorPattern(int n);

// A segment of the piecewise mapping as the fit sees it: pixel width and value span.
struct TRulerSegment {
    double PrevValue = 0;
    double Value = 0;
    int Pixels = 0;
};

// Fits step to cells label cells over span: halves while there is room for twice the
// labels, doubles while the labels do not fit; a step equal to prevStep changes only when
// the room differs from the need by more than 2.5 cells. Segments of a piecewise scale that
// overlap (vS, vE) double the step further until their labels fit.
double RulerFitStep(double step, double span, int cells, double prevStep, int cellWidth,
                    const std::vector<TRulerSegment>& segments, double vS, double vE);

struct TRulerTick {
    int X = 0;
    double Value = 0;
    bool Labelled = false;
    bool Drawn = false;  // within the band
    std::string Text;
};

struct TRulerMinorTick {
    int X = 0;
    int Length = 3;
};

struct TRulerScaleInput {
    TRulerFormat Format = rfNorm;
    double Minimum = 0;
    double Maximum = 100;
    int BoxLeft = 0;
    int BoxRight = 0;
    int ChartWidth = 0;
    double LabelStep = 0;  // of the previous paint
    std::function<double(int)> PixelToValue;
    std::function<int(double)> ValueToPixel;
    std::function<int(const std::string&)> TextWidth;
    // Piecewise only: the nodes from (start, Minimum) to (end, Maximum) as pixel and value.
    std::vector<std::pair<int, double>> Nodes;
};

struct TRulerScalePlan {
    bool HasScale = false;  // false: band and frame only
    double Step = 0;
    std::string Code;
    int CellWidth = 0;
    int Cells = 0;
    int StepPixels = 0;
    std::vector<TRulerTick> Major;  // every recorded tick, in order
    std::vector<TRulerMinorTick> Minor;
};

TRulerScalePlan PlanRulerScale(const TRulerScaleInput& in);

}  // namespace vx
