/*
 * Works out, in pixels, what the ruler has to paint for an engine cycle, without painting anything
 * itself. PlanRulerMarks empties the result and hands it to a short-lived TPlanner, whose Run
 * takes the visible value range from the band and then adds zones, dead point and event lines,
 * speed labels and the autotune strip as the switches ask. Each repeating mark is stepped through
 * the visible range by its period, and a pixel test then drops what falls outside.
 * CombineZoneFills is a separate step that turns overlapping translucent zones into fills that do
 * not overlap.
 */
#include "charts/tools/RulerMarking.h"

#include <algorithm>
#include <cmath>

#include "charts/tools/RulerScale.h"
#include "core/general/General.h"

namespace vx {

namespace {

// A loop over cycles never runs longer than this: a scale stretched far beyond its view
// would otherwise spin over values that all fall outside the band.
constexpr int kMaxSteps = 10000;

bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// Holds references to the input and the result, so it must not outlive the call that made it.
// Scale and Cycle have to be set: the constructor already dereferences Cycle. Run fills vLeft_,
// vRight_ and step_, which the other steps rely on.
class TPlanner {
public:
    TPlanner(const TRulerMarkInput& in, TRulerMarks& out)
        : in_(in), out_(out), cycle_(*in.Cycle), sw_(in.Cycle->Switches) {}

    void Run();

private:
    double PixelToValue(int px) const { return in_.Scale->PixelToValue(in_.Axis, px); }
    int ValueToPixel(double v) const { return in_.Scale->ValueToPixel(in_.Axis, v); }
    bool Collapsed() const { return in_.Box.Right - in_.Box.Left < 2; }
    // With cmSingle Run visits position 0 only, and its visibility flag is not asked.
    bool Marked(int k) const { return cycle_.Marking == cmSingle || cycle_.CylinderVisible[k]; }
    double Angle(int k, int e) const { return cycle_.ValveAngles[k * ValveEventCount + e]; }

    void Zones(int k);
    void Zone(bool intake, double a, double b);
    void Lines(std::vector<TRulerLineMark>& list, int index, int kind, double period, double start);
    void Slots(TRulerLineMark& m, int k) const;
    void Speeds(double period);
    void Strip();

    const TRulerMarkInput& in_;
    TRulerMarks& out_;
    const TRulerCycle& cycle_;
    const TRulerSwitches& sw_;
    double vLeft_ = 0, vRight_ = 0;
    double step_ = 0;
};

void TPlanner::Run() {
    const int cw = in_.ChartWidth;
    // One pixel more on each side keeps marks that sit exactly on the band's edges; the clamp
    // keeps the lookup within the chart.
    vLeft_ = PixelToValue(std::clamp(in_.Box.Left - 1, 0, cw));
    vRight_ = PixelToValue(std::clamp(in_.Box.Right + 1, 0, cw));
    step_ = in_.Scale->CylinderStep;
    out_.LabelCharHeight = std::max(1, in_.Box.Bottom - in_.Box.Top - 7);
    const int n = cycle_.Marking == cmSingle ? 1 : std::clamp(cycle_.CylinderCount, 1, 12);

    for (int k = 0; k < n; ++k)
        if (Marked(k)) Zones(k);
    // Lines divides by its period, so a step of 0 must not get there. Index -1 and kind 0 mark a
    // line that belongs to no event.
    if (sw_.DeadPointVisible && step_ > 0) Lines(out_.DeadPoints, -1, 0, step_, 0);
    if (sw_.ValveTimeVisible) {
        for (int k = 0; k < n; ++k) {
            if (!Marked(k)) continue;
            for (int e = 0; e < ValveEventCount; ++e) {
                if (!cycle_.ValveTimeMarking[e]) continue;
                // The index packs position and event into one number; Lines divides by
                // ValveEventCount to get the position back.
                Lines(out_.Events, k * ValveEventCount + e, e < 2 ? 1 : -1, 720,
                      ValveEventValue(e, Angle(k, e), k, step_));
            }
        }
    }
    // The average takes precedence when both switches are on. Per cylinder, the 720 degrees are
    // shared out: 4 cylinders give a label every 180.
    if (sw_.RpmAvr)
        Speeds(720);
    else if (sw_.RpmCyl)
        Speeds(720.0 / std::clamp(cycle_.CylinderCount, 1, 12));
    if (!in_.AutotuneCaption.empty()) Strip();
}

// The first switch that is on wins: open, overlap, valid. The bounds of the open ranges are the
// same four formulas as in ValveEventValue, so change them together or the zones part from the
// event lines. Example for position 1 with step 180, OC 40 and CO 10: the first zone runs from 180
// - 40 + 180 = 320 to 360 + 10 + 180 = 550.
void TPlanner::Zones(int k) {
    const double o = k * step_;
    const double oc = Angle(k, veOC), oo = Angle(k, veOO), co = Angle(k, veCO), cc = Angle(k, veCC);
    if (sw_.RangeOpen) {
        Zone(false, 180 - oc + o, 360 + co + o);
        Zone(true, 360 - oo + o, 540 + cc + o);
    } else if (sw_.RangeOverlap) {
        Zone(true, 360 - oo + o, 360 + o);
        Zone(false, 360 + o, 360 + co + o);
    } else if (sw_.RangeValid) {
        Zone(false, 130 + o, 160 + o);
        Zone(false, 170 + o, 195 + o);
        if (sw_.RangeVvt)
            Zone(true, 380 + o, 400 + o);
        else
            Zone(true, 370 + o, 390 + o);
        Zone(true, 560 + o, 600 + o);
    }
}

// Repeats the range a..b every 720. trunc rounds towards zero, so on negative values it can skip a
// repeat that still reaches into view, and the two corrections fetch it: with a = 140, b = 550 and
// vLeft_ = -400, s is first 140, but the repeat before it ends at -170, so s becomes -580.
void TPlanner::Zone(bool intake, double a, double b) {
    const double len = b - a;
    double s = a + 720 * std::trunc((vLeft_ - a) / 720);
    double e = b + 720 * std::trunc((vRight_ - b) / 720);
    if (s + len - 720 > vLeft_) s -= 720;
    if (e - len + 720 < vRight_) e += 720;
    const TRect& box = in_.Box;
    const TRect& plot = in_.Plot;
    for (int i = 0; s <= e && i < kMaxSteps && !Collapsed(); ++i, s += 720) {
        const int x1 = ValueToPixel(s), x2 = ValueToPixel(s + len);
        // One end in the band and one end in the plot are enough, limits included; the pixels are
        // stored unclipped.
        const bool inBand = Within(x1, box.Left, box.Right) || Within(x2, box.Left, box.Right);
        const bool inPlot = Within(x1, plot.Left, plot.Right) || Within(x2, plot.Left, plot.Right);
        if (inBand && inPlot) out_.Zones.push_back({x1, x2, intake});
    }
}

void TPlanner::Lines(std::vector<TRulerLineMark>& list, int index, int kind, double period,
                     double start) {
    // Truncation can leave a value outside the view at either end, which the pixel test drops:
    // start 140 and vLeft_ = 800 give first = 140, left of the band, and the next is 860. Each
    // value is computed from first, not by adding up, so rounding errors do not accumulate.
    const double first = start + period * std::trunc((vLeft_ - start) / period);
    const double last = start + period * std::trunc((vRight_ - start) / period);
    const TRect& box = in_.Box;
    double v = first;
    for (int i = 0; v <= last && i < kMaxSteps && !Collapsed(); ++i, v = first + i * period) {
        const int x = ValueToPixel(v);
        if (x < box.Left || x > box.Right) continue;
        // During a box drag the guide lines are drawn at the band's edges.
        if (in_.BoxDragging && (std::abs(x - box.Left) <= 1 || std::abs(x - box.Right) <= 1))
            continue;
        TRulerLineMark m;
        m.X = x;
        m.Value = v;
        m.Index = index;
        m.Kind = kind;
        // Only event lines go into the two parallel lists, where the same position means the same
        // line; they must grow together.
        if (kind != 0) {
            out_.LinePixels.push_back(x);
            out_.LineIndices.push_back(index);
            Slots(m, index / ValveEventCount);
        }
        list.push_back(std::move(m));
    }
}

// Icon, texts and arrow, each in the room left below the band, else above it.
void TPlanner::Slots(TRulerLineMark& m, int k) const {
    // Room is handed out from the plot's outer edge towards the band: whatever is placed moves the
    // limit inwards, so icon, texts and arrow do not overlap. The order of the three blocks
    // therefore decides who goes without when space is short.
    const TRect& box = in_.Box;
    int topLimit = in_.Plot.Top, bottomLimit = in_.Plot.Bottom;
    int above = box.Top - topLimit, below = bottomLimit - box.Bottom;
    const int x = m.X;

    if (sw_.ValveTimeIcon && in_.IconHeight > 0) {
        const int h = in_.IconHeight;
        // An icon takes one and a half times its height: 16 pixels need 24 and start 20 above the
        // lower limit, which leaves 4 free beneath.
        const int need = RulerRound(1.5 * h);
        int iy = 0;
        bool placed = true;
        if (below >= need) {
            iy = bottomLimit - RulerRound(1.25 * h);
            below -= need;
            bottomLimit -= need;
        } else if (above >= need) {
            iy = topLimit + RulerRound(0.25 * h);
            above -= need;
            topLimit += need;
        } else {
            placed = false;
        }
        if (placed && iy > 0) {
            m.Icon = true;
            m.IconAt = {x - in_.IconWidth / 2, iy};
        }
    }

    const bool showCyl = sw_.ValveTimeCylinder && cycle_.Marking == cmTotal;
    if (sw_.ValveTimeAbsAngle || sw_.ValveTimeRelAngle || showCyl) {
        const int th = in_.TextHeight(RulerEventCharHeight);
        int count = 0;
        if (sw_.ValveTimeAbsAngle) m.Texts[count++] = " " + FormatAngle("d", m.Value) + " ";
        if (sw_.ValveTimeRelAngle && step_ > 0) {
            // The signed distance to the nearest multiple of the step: 320 with step 180 leaves
            // 140, more than 90, so it reads -40.
            double rel = (m.Value / step_ - std::trunc(m.Value / step_)) * step_;
            if (std::fabs(rel) > step_ / 2) rel = rel > 0 ? rel - step_ : rel + step_;
            m.Texts[count++] = " " + FormatAngle("d", rel) + " ";
        }
        if (showCyl) {
            const std::string c = std::to_string(cycle_.CylinderNumbers[k]);
            m.Texts[count] = count > 0 ? " [" + c + "] " : " " + c + " ";
            ++count;
        }
        const int lines = count * th;
        // One spare line height, half on each side of the block: two lines of 12 need 36 and start
        // 30 above the lower limit.
        const int need = lines + th;
        int w = 0;
        std::array<int, 3> widths{};
        for (int i = 0; i < count; ++i) {
            widths[i] = in_.TextWidth(m.Texts[i], RulerEventCharHeight);
            w = std::max(w, widths[i]);
        }
        const int tx = x - w / 2;
        int ty = 0;
        bool placed = true;
        if (below >= need) {
            ty = bottomLimit - RulerRound(0.5 * th + lines);
            below -= need;
            bottomLimit -= need;
        } else if (above >= need) {
            ty = topLimit + RulerRound(0.5 * th);
            above -= need;
            topLimit += need;
        } else {
            placed = false;
        }
        if (placed && ty > 0) {
            m.TextCount = count;
            m.TextStep = th;
            m.TextRect = {tx, ty, tx + w, ty + lines + 2};
            for (int i = 0; i < count; ++i) m.TextX[i] = x - widths[i] / 2;
        } else {
            // The texts were written before the room was known, so they are taken back when the
            // block finds no place.
            for (auto& t : m.Texts) t.clear();
        }
    }

    if (sw_.ValveTimeArrow) {
        int ay = 0;
        // Centres a span of 7 pixels in what is left between the band and the blocks already
        // placed: with 21 free below, it starts 7 under the band.
        if (below >= 14)
            ay = box.Bottom + (below - 7) / 2;
        else if (above > 13)
            ay = box.Top - (above + 7) / 2;
        if (ay > 0) {
            m.Arrow = true;
            m.ArrowY = ay;
        }
    }
}

// Labels each period that starts in the band with the speed over it. For a view that starts below
// zero trunc lands to the right of the edge, so a steps back once, but not below the scale's
// minimum. A label is dropped when the speed is 0 or the text does not fit within both its period
// and the band.
void TPlanner::Speeds(double period) {
    const double p = period;
    double a = p * std::trunc(vLeft_ / p);
    double b = p * std::trunc(vRight_ / p);
    if (a > vLeft_ && a - p >= in_.Scale->Minimum()) a -= p;
    if (b < vRight_) b += p;
    const TRect& box = in_.Box;
    const int cw = in_.ChartWidth;
    const int f = out_.LabelCharHeight;
    for (int i = 0; a <= b && i < kMaxSteps && !Collapsed(); ++i, a += p) {
        const double t1 = in_.Scale->ValueToSig(a), t2 = in_.Scale->ValueToSig(a + p);
        const int x1 = std::clamp(in_.Axis.ToPixel(t1), 0, cw);
        const int x2 = std::clamp(in_.Axis.ToPixel(t2), 0, cw);
        const int rpm = RulerSpeedRpm(t2 - t1, p);
        if (rpm == 0) continue;
        std::string text = std::to_string(rpm);
        const int tw = in_.TextWidth(text, f) + 4;
        if (x2 - x1 >= tw && box.Left <= x1 && x1 + tw <= box.Right)
            out_.Speeds.push_back({{x1, box.Bottom - 1, x1 + tw, box.Bottom + f + 2},
                                   {x1 + 2, box.Bottom - 1},
                                   std::move(text)});
    }
}

// Right-aligned on the band's top edge, and left out entirely if caption and buttons do not fit.
// Buttons are one pixel wider than their spacing and so share borders: with r = 500, a caption of
// 60 and three buttons of 15, the caption spans 395 to 455 and the buttons 454 to 470, 469 to 485
// and 484 to 500.
void TPlanner::Strip() {
    const int f = out_.LabelCharHeight;
    const int cw = in_.TextWidth(in_.AutotuneCaption, f) + 4;
    const int bs = f + 2;
    int shown = 0;
    for (int b = abPrev; b <= abNext; ++b)
        shown += (in_.AutotuneButtons & AutotuneBit(static_cast<TAutotuneButton>(b))) != 0;
    const int bw = bs * shown;
    const int l = std::clamp(in_.Box.Left, 0, in_.ChartWidth);
    const int r = std::clamp(in_.Box.Right, 0, in_.ChartWidth);
    if (r - l < cw + bw) return;
    TRulerStripMark& s = out_.Strip;
    s.Shown = true;
    const int x0 = r - (bw + cw);
    s.Top = in_.Box.Top - f - 2;
    s.Bottom = in_.Box.Top + 1;
    s.ButtonSize = bs;
    s.CaptionRect = {x0, s.Top, x0 + cw, s.Bottom};
    s.CaptionAt = {x0 + 2, s.Top};
    int bx = x0 + cw - 1;
    for (int b = abPrev; b <= abNext; ++b) {
        if (!(in_.AutotuneButtons & AutotuneBit(static_cast<TAutotuneButton>(b)))) continue;
        s.Buttons[b] = {bx, s.Top, bx + bs + 1, s.Bottom};
        bx += bs;
    }
}

}  // namespace

TRulerCycle::TRulerCycle() {
    // Every cylinder row starts with the same default angles.
    for (int k = 0; k < RulerCylinderMax; ++k)
        for (int e = 0; e < ValveEventCount; ++e)
            ValveAngles[k * ValveEventCount + e] = DefaultValveAngles[e];
    CylinderVisible.fill(true);
    ValveTimeMarking.fill(true);
}

// OC and OO count back from their reference angle, CO and CC forward from theirs. veOC with angle
// 40, position 2 and step 180 gives 180 - 40 + 360 = 500.
double ValveEventValue(int event, double angle, int position, double cylinderStep) {
    const double o = position * cylinderStep;
    switch (event) {
        case veOC:
            return 180 - angle + o;
        case veOO:
            return 360 - angle + o;
        case veCO:
            return 360 + angle + o;
        default:
            return 540 + angle + o;
    }
}

// dt is the time in seconds for period degrees: 0.03 over 180 is 0.06 per turn, so 1000. Returns
// 0, meaning no speed, for results outside 10 to 10000; the negated comparisons send NaN the same
// way.
int RulerSpeedRpm(double dt, double period) {
    if (!(dt != 0) || !(period > 0)) return 0;
    const double rpm = std::nearbyint(60 / (dt * 360 / period));
    if (!(rpm >= 10 && rpm <= 10000)) return 0;
    return static_cast<int>(rpm);
}

// Cuts the zones at all their edges, so that the set of covering zones is constant within a
// stretch: 10 to 30 and 20 to 40 give 10 to 20, 20 to 30 and 30 to 40. Empty and fully transparent
// zones are ignored. The order of the input matters, as later zones blend over earlier ones.
std::vector<TRulerZoneFill> CombineZoneFills(const std::vector<TRulerZoneFill>& zones) {
    std::vector<int> edges;
    for (const auto& z : zones) {
        if (z.X2 <= z.X1 || z.Transparency >= 100) continue;
        edges.push_back(z.X1);
        edges.push_back(z.X2);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<TRulerZoneFill> out;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int x1 = edges[i], x2 = edges[i + 1];
        const TRulerZoneFill* only = nullptr;
        int count = 0;
        // A pixel p becomes p * a + b after the blends in order, per channel.
        double a = 1;
        std::array<double, 3> b{};
        for (const auto& z : zones) {
            if (z.X2 <= z.X1 || z.Transparency >= 100 || z.X1 > x1 || z.X2 < x2) continue;
            only = &z;
            ++count;
            const double k = std::max(0, z.Transparency) / 100.0;
            a *= k;
            const std::array<double, 3> c = {double(GetRValue(z.Color)), double(GetGValue(z.Color)),
                                             double(GetBValue(z.Color))};
            for (int ch = 0; ch < 3; ++ch) b[ch] = b[ch] * k + c[ch] * (1 - k);
        }
        if (count == 0) continue;
        // A lone zone keeps its exact colour and transparency, free of rounding.
        if (count == 1) {
            out.push_back({x1, x2, only->Color, only->Transparency});
            continue;
        }
        // Turns the chain of blends into one equal fill. Two zones at 50 with red 200, then 100,
        // give a = 0.25 and b = 100, so transparency 25 and red 100 / 0.75 = 133. Leaving at 100
        // also avoids dividing by zero.
        const int t = RulerRound(a * 100);
        if (t >= 100) continue;
        const double keep = 1 - t / 100.0;
        std::array<std::uint8_t, 3> c{};
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = static_cast<std::uint8_t>(std::clamp(RulerRound(b[ch] / keep), 0, 255));
        out.push_back({x1, x2, RGB(c[0], c[1], c[2]), t});
    }
    return out;
}

void PlanRulerMarks(const TRulerMarkInput& in, TRulerMarks& out) {
    // Reset before the checks, so that incomplete input yields an empty plan and not the previous
    // one.
    out = TRulerMarks{};
    if (!in.Scale || !in.Cycle || !in.TextWidth || !in.TextHeight) return;
    TPlanner(in, out).Run();
}

}  // namespace vx
