/*
 * Builds the tick values of a knob from its range and geometry, then decides which ticks carry
 * labels. GenerateKnobSeries fills a TWork with derived sizes, estimates how many ticks the linear
 * and decimal rules would need, and picks a rule unless the caller fixed one. The matching
 * generator writes ascending values with integer weights, which are reversed for a falling range.
 * TMajorChooser then reads the weights and the label widths, so values, weights and texts must be
 * in place and in final order before it runs.
 */
#include "charts/framework/knob/KnobSeries.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>
#include <string>

#include "toolkit/TextMetrics.h"

namespace vx {

namespace {

using knob::DegToRad;
using knob::Nint;

// No series comes near this; it only stops a loop that floating point could keep going.
constexpr std::size_t kMaxValues = 100000;

// Multipliers within one decade. A row starts at 1 and stays below 10, because GenerateRow wraps
// to the first entry and multiplies the decade by ten.
constexpr double kRowBase2[] = {1, 2, 5};
constexpr double kRowBase1p5[] = {1, 1.5, 2, 3, 5, 7};
constexpr double kRowBase1p33[] = {1, 1.2, 1.5, 2, 3, 4, 5, 7};
constexpr double kRowBase1p25[] = {1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 7, 8};

std::span<const double> Row(TSeriesStep rule) {
    switch (rule) {
        case TSeriesStep::ssBase1p5:
            return kRowBase1p5;
        case TSeriesStep::ssBase1p33:
            return kRowBase1p33;
        case TSeriesStep::ssBase1p25:
            return kRowBase1p25;
        default:
            return kRowBase2;
    }
}

bool IsRow(TSeriesStep rule) {
    // Depends on the order of the enumerators: the row rules must not be declared before ssBase2,
    // nor the linear and decimal ones after it.
    return rule >= TSeriesStep::ssBase2;
}

// 0 when x and ref agree within a millionth, else the sign of x/ref - 1; a quotient that
// fails counts as above.
int RelCompare(double x, double ref) {
    const double q = x / ref;
    if (ref == 0 || !std::isfinite(q)) return 1;
    const double d = q - 1;
    // The tolerance absorbs drift from repeated addition: 999.9999 against 1000 counts as equal,
    // so a tick that should land on the range end is not added beside it.
    if (std::fabs(d) <= 1e-6) return 0;
    return d > 0 ? 1 : -1;
}

// Rounds up to 2, 5 or 10 times a power of ten. Scaled in the order a recursion on x/10 or
// 10x would take, so the result carries the same rounding.
double NiceStep(double x) {
    if (!(x > 0) || !std::isfinite(x)) return 1;
    int up = 0;
    int down = 0;
    while (x >= 10) {
        x /= 10;
        ++up;
    }
    while (x < 1) {
        x *= 10;
        ++down;
    }
    // For 37 the scaled x is 3.7, which becomes 5 and then 50. An exact power of ten moves up as
    // well: 10 gives 20.
    double r = x <= 2 ? 2 : x <= 5 ? 5 : 10;
    for (; down > 0; --down) r /= 10;
    for (; up > 0; --up) r *= 10;
    return r;
}

// The largest power of ten not above x (x > 0).
double FloorPow10(double x) {
    // Truncation goes towards zero, so below 1 the power can come out one decade too high: 0.03
    // first gives 0.1, which the comparison brings down to 0.01.
    const double p = std::pow(10.0, std::trunc(std::log10(x)));
    return RelCompare(p, x) > 0 ? p / 10 : p;
}

// Quantities shared by the estimates, generators and major chooser. Rt is the radius in pixels at
// which the arc length Arc is measured; MaxTicks allows one tick per 3 pixels of it and Arc6 one
// per 6. With the default geometry Rt is 21, Arc about 95.3, MaxTicks 31.8 and Arc6 15.9. The ends
// satisfy lo < hi, whatever the direction of the knob.
struct TWork {
    double lo = 0, hi = 0, span = 0, decades = 0;
    double Rt = 0, Arc = 0, MaxTicks = 0, Arc6 = 0, decade0 = 0;
};

// An estimate of -1 keeps the rule from being chosen, since ChooseRule starts from a best of 0.
// loR is the low end rounded to a multiple of step and may lie above it.
struct TLinearEstimate {
    double estimate = -1, step = 1, loR = 0;
};

// pLo is the unit of the first decade and top the largest unit GenerateDecimal may grow to; loD is
// the low end rounded to a multiple of pLo.
struct TDecimalEstimate {
    double estimate = 0, pLo = 1, loD = 0, top = 1;
};

TLinearEstimate EstimateLinear(const TWork& w, bool automatic) {
    TLinearEstimate e;
    // Over more than two decades equal steps are not offered to the automatic choice; a caller
    // that asks for ssLinear still gets its step here.
    if (automatic && w.decades > 2) return e;
    e.step = NiceStep(w.span / w.MaxTicks);
    e.estimate = w.span / e.step + 1;
    e.loR = e.step * std::nearbyint(w.lo / e.step);
    return e;
}

TDecimalEstimate EstimateDecimal(const TWork& w) {
    TDecimalEstimate e;
    e.pLo = FloorPow10(w.lo);
    const double pHi = FloorPow10(w.hi);
    e.loD = e.pLo * std::nearbyint(w.lo / e.pLo);
    const double hiD = pHi * std::nearbyint(w.hi / pHi);
    const double h = std::log10(pHi / e.pLo);
    double k = std::trunc(h);
    // The logarithm of an exact ratio can fall just short of an integer, and truncation would then
    // lose a decade: 2.9999999 must count as 3.
    if (std::fabs(h - k) > 0.999) k += 1;  // whole decades
    // Both ends share a decade, so one unit serves the whole range.
    if (k == 0) {
        e.estimate = std::nearbyint((hiD - e.loD) / e.pLo);
        e.top = pHi;
        return e;
    }
    // Ticks up to the top decade: the rest of the first decade, then nine for each full one. From
    // 1 to 3000 that is 9 + 9 * 2 = 27.
    const double base = (10 - std::nearbyint(e.loD / e.pLo)) + 9 * (k - 1);
    // Tries to split the top decade into tenths, fifths and halves of its power, finest first.
    // From 1 to 3000 these need 48, 38 and 32 ticks; a MaxTicks of 31.8 refuses them, and the
    // whole step of 1000 remains with 30.
    for (double f : {0.1, 0.2, 0.5}) {
        const double step = f * pHi;
        const double n = std::nearbyint((w.hi - pHi) / step) + 1;
        if (base + n < w.MaxTicks) {
            e.top = step;
            e.estimate = base + n;
            return e;
        }
    }
    e.top = pHi;
    e.estimate = base + std::nearbyint(hiD / pHi);
    return e;
}

double EstimateRow(const TWork& w, TSeriesStep rule) {
    switch (rule) {
        case TSeriesStep::ssBase2:
            // Tick count if neighbours differ by this ratio on average: six decades at a ratio of
            // 2 give about 19.9.
            return w.decades / std::log10(2.0);
        case TSeriesStep::ssBase1p5:
            return w.decades / std::log10(1.5);
        case TSeriesStep::ssBase1p33:
            return w.decades / std::log10(1.33);
        default:
            return w.decades / std::log10(1.25);
    }
}

// Goes through the rules in a fixed order and keeps the densest that fits, except that a later
// rule may displace a denser one on a wide range. When no estimate fits under MaxTicks the result
// is ssBase2.
TSeriesStep ChooseRule(const TWork& w, const TLinearEstimate& linear,
                       const TDecimalEstimate& decimal) {
    double best = 0;
    TSeriesStep chosen = TSeriesStep::ssBase2;
    for (TSeriesStep rule :
         {TSeriesStep::ssLinear, TSeriesStep::ssDecimal, TSeriesStep::ssBase2,
          TSeriesStep::ssBase1p5, TSeriesStep::ssBase1p33, TSeriesStep::ssBase1p25}) {
        const double estimate = rule == TSeriesStep::ssLinear    ? linear.estimate
                                : rule == TSeriesStep::ssDecimal ? decimal.estimate
                                                                 : EstimateRow(w, rule);
        if (estimate >= w.MaxTicks) continue;
        // For 1 to 100 on the default geometry linear scores 20.8, yet decimal replaces it with 19
        // because that exceeds Arc6. ssBase1p33 then takes over with 16.1 and ssBase1p25 finally
        // with 20.6. An override can thus lower best, which makes the order of the rules matter.
        const bool overrides =
            (rule == TSeriesStep::ssDecimal && w.decades >= std::log10(25.0) &&
             (estimate > w.Arc6 || estimate > 20)) ||
            (IsRow(rule) && w.decades >= std::log10(75.0) && (estimate > w.Arc6 || estimate > 15));
        if (overrides || estimate > best) {
            chosen = rule;
            best = estimate;
        }
    }
    return chosen;
}

// Values in increasing order with their weights.
class TValueList {
public:
    // The weight is the quotient when it is an integer within a thousandth, else 0.
    void Add(double value, double quotient) {
        if (values_.size() >= kMaxValues) return;
        const double r = std::nearbyint(quotient);
        // A quotient of 2.0004 becomes 2000 and gets weight 2; 2.0006 becomes 2001 and gets 0.
        // Weight 0 keeps a fractional value from matching a major pattern.
        const bool whole = std::fabs(std::nearbyint(1000 * quotient) - 1000 * r) < 1;
        values_.push_back(value);
        weights_.push_back(whole ? Nint(r) : 0);
    }
    // Removes value and weight together, since the two vectors are read by the same index.
    void DropLast() {
        if (values_.empty()) return;
        values_.pop_back();
        weights_.pop_back();
    }
    bool Full() const { return values_.size() >= kMaxValues; }
    std::vector<double>& Values() { return values_; }
    std::vector<int>& Weights() { return weights_; }

private:
    std::vector<double> values_;
    std::vector<int> weights_;
};

// Weights count steps from zero, so a weight of 10 stands for ten steps. For 1 to 100 in steps of
// 5, clipped, the values are 1, 5, 10 and so on to 100, with weights 0, 1, 2 up to 20.
void GenerateLinear(const TWork& w, const TLinearEstimate& e, bool clip, TValueList& out) {
    const double step = e.step;
    double cur = e.loR;
    for (std::size_t guard = 0; RelCompare(cur, w.lo) > 0 && guard < kMaxValues; ++guard)
        cur -= step;
    if (clip) {
        out.Add(w.lo, w.lo / step);
        cur += step;
        // A first multiple within half a step of the low end would crowd it and is left out.
        if (cur - step / 2 > w.lo) out.Add(cur, cur / step);
    } else if (std::fabs(cur) < 1e-12) {
        // Zero is not emitted as a value; the low end takes its place.
        out.Add(w.lo, w.lo / step);
        // Past half a step the next multiple is too near and is skipped: with step 5 and a low end
        // of 3 the values go 3, 10, 15.
        if (w.lo > step / 2) cur += step;
    } else {
        out.Add(cur, cur / step);
    }
    for (;;) {
        cur += step;
        if (RelCompare(cur, w.hi) >= 0 || out.Full()) break;
        out.Add(cur, cur / step);
    }
    if (clip) {
        // cur is now the first multiple at or past the high end. If the end lies less than half a
        // step after the previous tick, that tick gives way to it.
        if (cur - step / 2 > w.hi) out.DropLast();
        out.Add(w.hi, w.hi / step);
    } else {
        // Without clipping the series runs on to the first multiple that reaches or passes the
        // high end, so the range stays covered.
        out.Add(cur, cur / step);
    }
}

// Steps by a unit that grows tenfold at each decade until it reaches e.top. A value is weighed in
// the unit that led to it: 10 is reached in ones and weighs 10, 20 is reached in tens and weighs
// 2. PatternStrategy finds the decades by those tens.
void GenerateDecimal(const TWork& w, const TDecimalEstimate& e, bool clip, TValueList& out) {
    double unit = e.pLo;
    double unitBefore = unit;  // the unit of the last advance: weights are counted in it
    double cur = e.loD;
    const auto advance = [&] {
        unitBefore = unit;
        cur += unit;
        // The half unit is slack for rounding: with unit 1, 9 gives 10 and stays, 10 gives 11 and
        // moves on to tens.
        if (cur + unit > 10.5 * unit && unit < e.top) unit = std::min(10 * unit, e.top);
    };
    for (std::size_t guard = 0; RelCompare(cur, w.lo) > 0 && guard < kMaxValues; ++guard)
        cur -= unit;
    if (clip) {
        out.Add(w.lo, w.lo / unitBefore);
        advance();
        if (cur - unit / 2 > w.lo) out.Add(cur, cur / unitBefore);
    } else if (std::fabs(cur) < 1e-12) {
        out.Add(w.lo, w.lo / unitBefore);
        if (w.lo > unit / 2) advance();
    } else {
        out.Add(cur, cur / unitBefore);
    }
    for (;;) {
        advance();
        if (RelCompare(cur, w.hi) >= 0 || out.Full()) break;
        out.Add(cur, cur / unitBefore);
    }
    if (clip) {
        if (cur - unit / 2 > w.hi) out.DropLast();
        out.Add(w.hi, w.hi / unitBefore);
    } else {
        out.Add(cur, cur / unitBefore);
    }
}

void GenerateRow(const TWork& w, std::span<const double> row, bool clip, TValueList& out) {
    const std::size_t m = row.size();
    double decade = w.decade0;
    std::size_t pos = 0;
    // Finds the last row entry not above the low end. For 30 in the row 1, 2, 5 it stops at 20,
    // and the next value is 50.
    if (RelCompare(w.lo, decade) > 0)
        while (pos < m - 1 && RelCompare(w.lo, row[pos + 1] * decade) >= 0) ++pos;
    double cur = row[pos] * decade;
    double prev = cur;
    const auto advance = [&] {
        prev = cur;
        pos = (pos + 1) % m;
        if (pos == 0) decade *= 10;
        cur = row[pos] * decade;
    };
    if (clip) {
        out.Add(w.lo, w.lo / decade);
        advance();
        // Inside a row the weight is the multiplier itself, so 5, 50 and 500 weigh 5, while 1.5
        // weighs 0.
        if ((cur + prev) / 2 > w.lo) out.Add(cur, row[pos]);
    } else {
        out.Add(cur, row[pos]);
    }
    for (;;) {
        advance();
        if (RelCompare(cur, w.hi) >= 0 || out.Full()) break;
        out.Add(cur, row[pos]);
    }
    if (clip) {
        // Gaps are uneven here, so the midpoint replaces the half step. With a high end of 700
        // between 500 and 1000 the midpoint is 750, so 500 is dropped in favour of 700.
        if ((cur + prev) / 2 > w.hi) out.DropLast();
        out.Add(w.hi, w.hi / decade);
    } else {
        out.Add(cur, row[pos]);
    }
}

// Chooses the majors so that the labels fit around the arc.
class TMajorChooser {
public:
    // Keeps references to the parameters, the work data and the series, so it must not outlive
    // them. Widths, separators and angles are stored per item, with the angles spread evenly by
    // index.
    TMajorChooser(const TKnobSeriesParams& p, const TWork& w, double H, TKnobSeries& s)
        : p_(p),
          w_(w),
          H_(H),
          hh_(H / 2),
          items_(s.Items),
          weights_(s.Weights),
          count_(static_cast<int>(s.Items.size())),
          marks_(s.Items.size(), false) {
        const TTextMetrics& metrics = p.Metrics ? *p.Metrics : DefaultTextMetrics();
        double a = DegToRad(p.StartAngle);
        const double delta = count_ > 1 ? DegToRad((p.EndAngle - p.StartAngle) / (count_ - 1)) : 0;
        for (const TSeriesValue& item : items_) {
            widths_.push_back(metrics.TextWidth(p.LabelsFont, item.Text));
            separators_.push_back(item.Text.find(',') != std::string::npos);
            angles_.push_back(a);
            a += delta;
        }
        const double Rl = p.TicksLength + w.Rt + hh_;
        double drop = 0;
        if (p.StartAngle < 180) drop += (std::cos(DegToRad(p.StartAngle)) + 1) * Rl;
        if (p.EndAngle > 180) drop += (std::cos(DegToRad(p.EndAngle)) + 1) * Rl;
        // Estimates how many labels fit when stacked 1.2 text heights apart down both sides of the
        // knob. By default each side drops 50.1 pixels, so 100.2 / 10.8 gives about 9.3.
        fit_ = drop / (1.2 * H_);
        // With room for one label there are no spaces to share the rest out over: skip them
        // all. Any skip beyond the series' length acts alike, so it is kept within that.
        double skip = (count_ - fit_) / (fit_ - 1);
        if (!std::isfinite(skip)) skip = count_ + 1;
        skip_ = std::clamp(skip, -(count_ + 1.0), count_ + 1.0);
    }

    void Choose(TSeriesStep rule, const TLinearEstimate& linear, const TDecimalEstimate& decimal) {
        if (count_ == 0) return;
        if (IsRow(rule))
            RowStrategy(rule);
        else
            PatternStrategy(rule == TSeriesStep::ssDecimal, linear.step, decimal.top);
        // Majors are copied out once a strategy has settled, so it can clear and retry its marks
        // without touching the items.
        for (int i = 0; i < count_; ++i)
            items_[static_cast<std::size_t>(i)].Major = marks_[static_cast<std::size_t>(i)];
    }

private:
    // S is the number of labels the arc is judged to hold for the current marks; NoSeparator tells
    // that no marked label contains a comma.
    struct TScore {
        double S = 0;
        bool NoSeparator = false;
    };

    void Mark(int i) {
        // Patterns may start before the first item and run past the last, so such indices are
        // dropped here. Skipping marked items keeps marked_ equal to the number of set marks.
        if (i < 0 || i >= count_ || marks_[static_cast<std::size_t>(i)]) return;
        marks_[static_cast<std::size_t>(i)] = true;
        ++marked_;
    }
    bool Marked(int i) const { return marks_[static_cast<std::size_t>(i)]; }
    int Weight(int i) const { return weights_[static_cast<std::size_t>(i)]; }
    void Clear() {
        std::fill(marks_.begin(), marks_.end(), false);
        marked_ = 0;
    }

    // The first and the last item join when the unmarked run before (after) the marks is
    // long enough.
    void MarkEnds() {
        int first = -1;
        int last = -1;
        double inner = 0;
        for (int i = 0; i < count_; ++i) {
            if (!Marked(i)) continue;
            if (first < 0)
                first = i;
            else
                inner += i - last - 1;
            last = i;
        }
        const int before = first < 0 ? count_ : first;
        const int after = last < 0 ? count_ : count_ - 1 - last;
        const double A = marked_ >= 2 ? inner / (marked_ - 1) : 0;  // more than two runs
        // Clipping takes the smaller limit, so exact range ends get a label more readily. With
        // marks at 3, 6 and 9 of 12 items A is 2 and the runs outside are 3 and 2 long, so a
        // clipped series labels both ends.
        const int limit = Nint(p_.Clip ? std::min(skip_, A) : std::max(skip_, A));
        if (before >= limit && before >= 2) Mark(0);
        if (after >= limit && after >= 2) Mark(count_ - 1);
    }

    TScore FitScore() const {
        TScore r{fit_, false};
        if (count_ < 2) return r;
        r.NoSeparator = true;
        const double Rl0 = p_.TicksLength + w_.Rt;
        bool have = false;
        double prevLeft = 0, prevTop = 0;
        int prevWidth = 0;
        for (int i = 0; i < count_; ++i) {
            if (!Marked(i)) continue;
            const auto k = static_cast<std::size_t>(i);
            if (separators_[k]) r.NoSeparator = false;
            const int width = widths_[k];
            const double hw = width / 2.0;
            const double a = angles_[k];
            const double rho = knob::BoxRadius(a, hw, hh_);
            const double left = p_.CenterX - std::sin(a) * (rho + Rl0) - hw;
            const double top = p_.CenterY + std::cos(a) * (rho + Rl0) - hh_;
            // Only labels that overlap sideways with the previous marked one can cost room. The
            // loss grows as they close in: one text height apart costs a third of a label, level
            // tops a whole one.
            if (have && left + width > prevLeft && left < prevLeft + prevWidth) {
                const double d = std::fabs(top - prevTop) - 1.5 * H_;
                if (d < 0) r.S += d / (1.5 * H_);
            }
            have = true;
            prevLeft = left;
            prevTop = top;
            prevWidth = width;
        }
        if (r.NoSeparator) r.S += 1;
        return r;
    }

    // Offsets of a major pattern's level within its period (level 0: the base index alone).
    static std::span<const int> Offsets(bool p10, int level, bool fives) {
        // A level n adds n marks to the base, and the span is cut to n so that the zero padding of
        // the short rows stays out of use.
        static constexpr int kP10[][4] = {{5}, {3, 7}, {2, 5, 8}, {2, 4, 6, 8}};
        // In steps of 5 the offsets 4 and 8 land on 20 and 40, where 3 and 7 would give 15 and 35.
        static constexpr int kP10Fives[] = {4, 8};
        static constexpr int kP9[][3] = {{4}, {3, 6}, {2, 4, 6}};
        if (level <= 0) return {};
        const auto n = static_cast<std::size_t>(level);
        if (p10) {
            if (level == 2 && fives) return kP10Fives;
            return level <= 4 ? std::span<const int>(kP10[level - 1], n) : std::span<const int>();
        }
        return level <= 3 ? std::span<const int>(kP9[level - 1], n) : std::span<const int>();
    }

    // Marks a repeating pattern and thins it level by level until the labels fit. The pattern is
    // anchored on the first item whose weight is a multiple of 10, else of 5, else of 2; without
    // one nothing is marked.
    void PatternStrategy(bool decimal, double step, double top) {
        int start = -1;
        for (int b : {10, 5, 2}) {
            for (int i = 0; i < count_ && start < 0; ++i)
                if (Weight(i) > 0 && Weight(i) % b == 0) start = i;
            if (start >= 0) break;
        }
        if (start < 0) return;
        const bool fives = !decimal && Nint(step / FloorPow10(step)) == 5;
        const int d = decimal ? Nint(top / FloorPow10(top)) : 0;
        // Backs up one period so that items before the anchor get their marks too. For 1 to 1000
        // in decades the anchor is 10 at index 9, and the pattern starts from 1 at index 0.
        if (start > 0) start -= decimal ? 9 : 10;
        for (int level = decimal ? 3 : 4; level >= 0; --level) {
            bool p10 = !decimal;
            for (int pos = start; pos < count_;) {
                Mark(pos);
                for (int offset : Offsets(p10, level, fives)) Mark(pos + offset);
                pos += p10 ? 10 : 9;
                // Past the decades of nine, a top decade in finer steps runs in tens.
                if (decimal && !p10 && pos + 1 >= 0 && pos + 1 < count_ && Weight(pos + 1) > 0 &&
                    Weight(pos + 1) != 2 && d != 5)
                    p10 = true;
            }
            MarkEnds();
            const TScore score = FitScore();
            if (marked_ < score.S || level == 0) {
                // A fitting pattern of level 2 or 3 with a comma in its labels must also leave
                // room to spare. Eight marks at level 3 give t = 6, so fit_ has to exceed 12;
                // otherwise a sparser level is tried.
                const double t =
                    level == 3 || level == 2 ? std::ceil(level / (level + 1.0) * marked_) : 0;
                if (0.5 * fit_ > t || score.NoSeparator) return;
            }
            Clear();
        }
    }

    void RowStrategy(TSeriesStep rule) {
        // Every n from 3 up marks the same set, so starting higher would end the same way.
        int n = std::clamp(Nint(fit_ / (w_.decades + 1)), 0, 3);
        for (;;) {
            Clear();
            static constexpr int kOne[] = {1}, kOneFive[] = {1, 5}, kOneThree[] = {1, 3},
                                 kOneTwoFive[] = {1, 2, 5};
            const std::span<const int> set =
                n <= 1   ? std::span<const int>(kOne)
                : n == 2 ? (rule == TSeriesStep::ssBase2 ? std::span<const int>(kOneFive)
                                                         : std::span<const int>(kOneThree))
                         : std::span<const int>(kOneTwoFive);
            for (int v : set)
                for (int i = 0; i < count_; ++i)
                    if (!Marked(i) && Weight(i) == v) Mark(i);
            MarkEnds();
            const double S = FitScore().S;
            // Each retry lowers n, and at 0 neither condition holds, so the loop ends. Passes 1
            // and 0 use the same set, which means the decades alone are accepted even when they do
            // not fit.
            const bool retry = (marked_ >= S && n != 0) ||
                               (n == 2 && rule != TSeriesStep::ssBase2 && marked_ >= fit_ - 1);
            if (!retry) return;
            --n;
        }
    }

    const TKnobSeriesParams& p_;
    const TWork& w_;
    double H_, hh_;
    TSeriesValues& items_;
    const std::vector<int>& weights_;
    int count_;
    std::vector<bool> marks_;
    int marked_ = 0;
    std::vector<int> widths_;
    std::vector<bool> separators_;
    std::vector<double> angles_;
    double fit_ = 0, skip_ = 0;
};

}  // namespace

TKnobSeries GenerateKnobSeries(const TKnobSeriesParams& p) {
    TKnobSeries s;
    // The negated comparisons also turn away NaN.
    if (!(p.ValueDown > 0) || !(p.ValueUp > 0) || p.ValueDown == p.ValueUp ||
        p.StartAngle == p.EndAngle)
        return s;
    TWork w;
    w.lo = std::min(p.ValueDown, p.ValueUp);
    w.hi = std::max(p.ValueDown, p.ValueUp);
    w.span = w.hi - w.lo;
    w.decades = std::log10(w.hi / w.lo);
    w.Rt = p.BCDiameter / 2.0 + p.TicksSpace;
    w.Arc = DegToRad(p.EndAngle - p.StartAngle) * w.Rt;
    w.MaxTicks = w.Arc / 3;
    w.Arc6 = w.Arc / 6;
    // An EndAngle below StartAngle makes the arc negative and ends here with an empty series.
    if (!(w.MaxTicks >= 1) || !std::isfinite(w.hi) || !std::isfinite(w.decades)) return s;
    w.decade0 = FloorPow10(w.lo);

    const bool automatic = p.Step == TSeriesStep::ssAuto;
    // Both estimates are made even when the rule is given, because the generators and the major
    // patterns take their step and top from them.
    const TLinearEstimate linear = EstimateLinear(w, automatic);
    const TDecimalEstimate decimal = EstimateDecimal(w);
    s.Rule = automatic ? ChooseRule(w, linear, decimal) : p.Step;

    TValueList list;
    if (s.Rule == TSeriesStep::ssLinear)
        GenerateLinear(w, linear, p.Clip, list);
    else if (s.Rule == TSeriesStep::ssDecimal)
        GenerateDecimal(w, decimal, p.Clip, list);
    else
        GenerateRow(w, Row(s.Rule), p.Clip, list);

    // The generators only ascend, so a falling range is turned round here. Weights turn with the
    // values, and this comes before the majors because label positions follow the index.
    if (p.ValueDown > p.ValueUp) {
        std::reverse(list.Values().begin(), list.Values().end());
        std::reverse(list.Weights().begin(), list.Weights().end());
    }
    s.Weights = std::move(list.Weights());
    s.Items.resize(list.Values().size());
    for (std::size_t i = 0; i < s.Items.size(); ++i) {
        s.Items[i].Value = list.Values()[i];
        s.Items[i].Text = FormatValueText(p.Format, false, s.Items[i].Value);
    }
    // A font without height is taken as one pixel high, so the label room stays finite.
    const double H = std::max(p.TextHeight, 1.0);
    TMajorChooser(p, w, H, s).Choose(s.Rule, linear, decimal);
    return s;
}

}  // namespace vx
