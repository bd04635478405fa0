/*
 * Plans the labels and ticks of a ruler band from plain numbers and three functions for mapping
 * and text width. PlanRulerScale takes a first step from RulerFirstStep, measures sample labels to
 * get a cell width, lets RulerFitStep halve or double the step to suit the number of cells, and
 * then lays out the major and finally the minor ticks. Early returns leave HasScale false, with
 * what was worked out so far in the plan. The step of the previous paint comes in as LabelStep,
 * which keeps the choice from flipping back and forth.
 */
#include "charts/tools/RulerScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/framework/BoxGeometry.h"
#include "core/general/General.h"

namespace vx {

namespace {

// Thresholds and steps are paired by index and fall together, so an entry added to one table needs
// its partner in the other.
constexpr double kDegreeThresholds[13] = {11520, 5760, 2880, 1440, 720, 360, 180,
                                          90,    45,   30,   12,   6,   3};
constexpr double kDegreeSteps[13] = {960, 480, 240, 120, 60, 30, 15, 6, 3, 2, 1, 0.5, 0.25};

// Steps the label loops may take before they give up on a range no step fits.
constexpr int kStepLimit = 2000;

double Trunc(double v) {
    return std::trunc(v);
}

}  // namespace

int RulerRound(double v) {
    return RoundEven(v);
}

double RulerFirstStep(TRulerFormat format, double span, double magnitude, std::string* code) {
    if (format == rfNorm) {
        // s walks down through 10, 5, 2 and 1 times a power of ten while the next smaller value
        // still suits the span. A span of 300 goes 1000, 500, 200 and returns 10, about 30 labels
        // before the fit.
        double s = std::pow(10.0, std::ceil(std::log10(span)));
        const double limit = s / 1000;
        while (s >= limit) {
            if (!(0.75 * s > span)) break;
            s /= 2;
            if (!(0.7 * s > span)) break;
            s /= 2.5;
            if (!(0.75 * s > span)) break;
            s /= 2;
        }
        return s / 20;
    }
    if (code) {
        code->clear();
        if (magnitude >= 3600)
            code->push_back('D');
        else if (magnitude >= 1)
            code->push_back('d');
        if (span < 15) code->push_back('m');
        if (span < 0.25) code->push_back('s');
    }
    if (span < 0.75 * kDegreeThresholds[12]) {
        // Arc seconds: 3600, 1800, 600, 300, 60, 30, 10, 5, 1.
        const double x = span * 3600;
        // The same walk in seconds of arc, dividing by 2, 3, 2 and 5 in turn. Half a degree is
        // 1800 seconds: s stops at 1800 and the step is 0.025 degrees.
        double s = 3600;
        while (s > 1) {
            if (!(s * 45 / 60 > x)) break;
            s /= 2;
            if (!(s * 20 / 30 > x)) break;
            s /= 3;
            if (!(s * 7.5 / 10 > x)) break;
            s /= 2;
            if (!(s * 3 / 5 > x)) break;
            s /= 5;
        }
        return s / 20 / 3600;
    }
    double k = 1;
    double x = span;
    // Spans beyond the table are scaled down by thousands and the step scaled back: 100000 is
    // looked up as 100, finds step 3 and returns 3000.
    while (x > 1.25 * kDegreeThresholds[0] && k < 1e9) {
        x /= 1000;
        k *= 1000;
    }
    // A span of 360 is below 1.25 * 360 but not below 1.25 * 180, so it gets step 15. The bound on
    // i makes the last entry serve whatever is smaller.
    int i = 0;
    while (i < 12 && 1.25 * kDegreeThresholds[i] > x) ++i;
    return kDegreeSteps[i] * k;
}

std::string RulerLabelText(TRulerFormat format, const std::string& code, double v) {
    if (format == rfDegree) return FormatAngle(code, v);
    // "0 " below the threshold; other numbers keep the separator too when they have no prefix.
    return FormatSI(0, nullptr, -1, v, true, " ", 1e-15, false);
}

// Thirty pixels between labels give n 10 and a tick at each tenth, the longer one in the middle.
// Below 7 only 5 and 4 have patterns of their own; the rest get a single half-way tick.
TRulerMinorPattern RulerMinorPattern(int n) {
    if (n >= 7) return {9, 10, {3, 3, 3, 3, 5, 3, 3, 3, 3}};
    if (n == 5) return {4, 5, {3, 3, 3, 3}};
    if (n == 4) return {3, 4, {3, 5, 3}};
    return {1, 2, {5}};
}

// A span of 360 at step 30 makes 12 labels; 30 cells are more than twice that, so the step becomes
// 15. If 30 was also the previous step, 26 cells keep it, as 23.5 is not above 24, while 27 cells
// halve it once.
double RulerFitStep(double step, double span, int cells, double prevStep, int cellWidth,
                    const std::vector<TRulerSegment>& segments, double vS, double vE) {
    for (int guard = 0; guard < kStepLimit && cells > RulerRound(2 * span / step); ++guard) {
        if (RulerSameValue(step, prevStep)) {
            if (cells - 2.5 > 2 * span / step) step /= 2;
            break;
        }
        step /= 2;
    }
    for (int guard = 0; guard < kStepLimit && cells < RulerRound(span / step); ++guard) {
        if (RulerSameValue(step, prevStep)) {
            if (cells + 2.5 < span / step) step *= 2;
            break;
        }
        step *= 2;
    }
    if (cellWidth <= 0) return step;
    for (const TRulerSegment& s : segments) {
        if (!(s.PrevValue < vE && s.Value > vS)) continue;
        const int m = RulerRound(static_cast<double>(s.Pixels) / cellWidth);
        // A segment with room for fewer than two cells has no say in the step.
        if (m < 2) continue;
        const double dv = s.Value - s.PrevValue;
        for (int guard = 0; guard < kStepLimit; ++guard) {
            const double need = dv / step;
            if (!std::isfinite(need) || !(m < RulerRound(need))) break;
            if (RulerSameValue(step, prevStep) && m + 1.5 > need) break;
            // The step only grows here, so a segment fitted earlier still fits after a later one
            // has been handled.
            step *= 2;
        }
    }
    return step;
}

TRulerScalePlan PlanRulerScale(const TRulerScaleInput& in) {
    TRulerScalePlan plan;
    const int cw = in.ChartWidth;
    const int L = std::clamp(in.BoxLeft, 0, std::max(cw, 0));
    const int R = std::clamp(in.BoxRight, 0, std::max(cw, 0));
    const bool leftIn = in.BoxLeft >= 0 && in.BoxLeft <= cw;
    const bool rightIn = in.BoxRight >= 0 && in.BoxRight <= cw;
    const double vS = leftIn ? in.Minimum : in.PixelToValue(L);
    const double vE = rightIn ? in.Maximum : in.PixelToValue(R);
    // With just one end of the band in the chart, the first guess uses the chart's whole value
    // span or the ruler's whole range, whichever is smaller. The fit below works with the part in
    // view again.
    double span = leftIn != rightIn
                      ? std::min(in.PixelToValue(cw) - in.PixelToValue(0), in.Maximum - in.Minimum)
                      : vE - vS;
    const double magnitude = std::max(std::fabs(vS), std::fabs(vE));
    // A scale needs a positive, finite span; an empty or reversed one shows the band alone.
    if (!(span > 0) || !std::isfinite(span) || !std::isfinite(magnitude)) return plan;

    double step = RulerFirstStep(in.Format, span, magnitude, &plan.Code);
    span = vE - vS;
    if (!(span > 0) || !std::isfinite(span) || !(step > 0) || !std::isfinite(step)) return plan;
    const auto text = [&](double v) { return RulerLabelText(in.Format, plan.Code, v); };

    // A few labels near both ends stand in for all of them. They are taken at the first step,
    // because the fit needs the cell width before the final step is known.
    const double a = Trunc(vS / step + 0.1 * step) * step;
    const double b = Trunc(vE / step - 0.1 * step) * step;
    int widest = 0;
    for (double v : {b - step, a + step, b, a}) widest = std::max(widest, in.TextWidth(text(v)));
    // Labels without width would leave no cell to count with.
    const int W = std::max(1, RulerRound(1.5 * widest));
    const int N = RulerRound(static_cast<double>(R - L) / W);
    std::vector<TRulerSegment> segments;
    for (std::size_t i = 1; i < in.Nodes.size(); ++i)
        segments.push_back({in.Nodes[i - 1].second, in.Nodes[i].second,
                            in.Nodes[i].first - in.Nodes[i - 1].first});
    step = RulerFitStep(step, span, N, in.LabelStep, W, segments, vS, vE);
    plan.CellWidth = W;
    plan.Cells = N;

    // Trunc goes toward zero, so with a positive vS the first tick can lie left of the band and is
    // recorded with Drawn false. limit stops half a step short of the last multiple, leaving that
    // one to the room checks below: for 0..360 at step 30 limit is 345, the loop ends at 330 and
    // 360 is handled apart.
    const double first = Trunc(vS / step) * step;
    const double limit = Trunc(vE / step) * step - step / 2;
    const int stepPx = in.ValueToPixel(step) - in.ValueToPixel(0);
    plan.Step = step;
    plan.StepPixels = stepPx;
    // Steps under a pixel and mappings that run backwards end here, with Step and StepPixels
    // already filled in.
    if (stepPx < 1 || !std::isfinite(first) || !std::isfinite(limit)) return plan;
    plan.HasScale = true;

    const auto labelTick = [&](int x, bool labelled, double v) {
        TRulerTick t;
        t.X = x;
        t.Value = v;
        t.Drawn = L <= x && x <= R;
        t.Labelled = labelled;
        if (labelled) t.Text = text(v);
        plan.Major.push_back(std::move(t));
    };
    double v = first;
    if (in.ValueToPixel(first) + in.TextWidth(text(first)) < R) {
        for (int guard = 0; v <= limit && guard < kStepLimit; ++guard) {
            labelTick(in.ValueToPixel(v), true, v);
            const double next = v + step;
            if (next == v) break;  // the step is lost in the magnitude
            v = next;
        }
    }
    const int x = in.ValueToPixel(v);
    // The last tick may lack room for its label, in which case it is kept bare as long as it stays
    // clear of the band's end.
    if (x + in.TextWidth(text(v)) + 2 < R)
        labelTick(x, true, v);
    else if (x + 3 < R)
        labelTick(x, false, v);

    // The tick in front of the first label, so that its interval gets minor ticks too.
    std::vector<int> pixels;
    pixels.push_back(plan.Major.empty() ? in.ValueToPixel(limit) : plan.Major.front().X - stepPx);
    for (const TRulerTick& t : plan.Major) pixels.push_back(t.X);
    const auto minor = [&](int mx, int length) {
        // Ticks are computed past both ends of the band and cut off here.
        if (mx >= L + 2 && mx <= R - 2) plan.Minor.push_back({mx, length});
    };
    if (in.Nodes.empty()) {
        const TRulerMinorPattern p = RulerMinorPattern(RulerRound(stepPx / 3.0));
        for (int px : pixels)
            for (int j = 0; j < p.Ticks; ++j)
                minor(px + RulerRound(static_cast<double>(j + 1) * stepPx / p.Parts), p.Lengths[j]);
    } else {
        // The interval that starts at a label takes its tick count from the distance
        // between that label and the one before it.
        double tickValue = plan.Major.empty() ? first : plan.Major.front().Value;
        TRulerMinorPattern p = RulerMinorPattern(RulerRound(stepPx / 3.0));
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The last entry has no successor and keeps the pattern of the interval before it.
            if (i + 1 < pixels.size())
                p = RulerMinorPattern(RulerRound((pixels[i + 1] - pixels[i]) / 3.0));
            // Each tick is mapped from its value, so the spacing follows a bend inside the
            // interval.
            for (int j = 0; j < p.Ticks; ++j)
                minor(in.ValueToPixel(tickValue + (j + 1) * step / p.Parts), p.Lengths[j]);
            tickValue += step;
        }
    }
    return plan;
}

}  // namespace vx
