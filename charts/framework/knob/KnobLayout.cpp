/*
 * Sets out label boxes in fractional pixels and rounds them to whole pixels at the end. Each label
 * first goes just outside its tick; the labels are then sorted into bottom, top and side ones,
 * colliding ones are pushed apart sideways, and side labels are slid down to even out their
 * vertical gaps. The steps share one list and depend on their order: the pushes need the kinds,
 * the gaps need the pushed positions, and the sliding needs the gaps. Labels must come in order of
 * rising angle, so that neighbours in the list are neighbours on the arc.
 */
#include "charts/framework/knob/KnobLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "charts/framework/knob/KnobTypes.h"

namespace vx {

namespace {

constexpr double kPi = std::numbers::pi;

enum class TKind { Side, Bottom, Top };

struct TEntry {
    double x = 0, y = 0, w = 0, angle = 0;
    TKind kind = TKind::Side;
    // Belongs to the pair (i - 1, i), so the first entry never has one; -1 also stands for two
    // labels side by side.
    double gap = -1;  // vertical distance to the previous label when they overlap sideways
};

class TLayout {
public:
    TLayout(const TKnobLabelFrame& f, std::span<const TKnobLabel> labels)
        : f_(f), H_(f.TextHeight), hh_(f.TextHeight / 2), n_(static_cast<int>(labels.size())) {
        for (const TKnobLabel& l : labels) e_.push_back(Place(l));
    }

    std::vector<TPoint> Run() {
        // Classify reads the first entry, so an empty list has to skip the steps.
        if (n_ > 0) {
            Classify();
            Separate();
            Gaps();
            Spread(true);
            Spread(false);
        }
        std::vector<TPoint> out;
        // The 0.001 tips exact halves upward, so 12.5 becomes 13 however Nint treats a half.
        for (const TEntry& e : e_)
            out.push_back({knob::Nint(e.x + 0.001), knob::Nint(e.y + 0.001)});
        return out;
    }

private:
    TEntry& At(int i) { return e_[static_cast<std::size_t>(i)]; }

    // Just outside the tick; a label that would reach into the tick's end circle begins
    // (right half) or ends (left half) at the tick's end instead.
    TEntry Place(const TKnobLabel& l) const {
        TEntry e;
        const double a = l.Angle;
        const bool right = a > kPi;
        e.w = l.Width;
        e.angle = a;
        const double hw = e.w / 2;
        // Distance from the tick's end to the label's centre, in the tick's direction; the right
        // half gets one pixel more.
        const double rho = knob::BoxRadius(a, hw, hh_) + (right ? 1 : 0);
        e.x = l.X2 - std::sin(a) * rho - hw;
        e.y = l.Y2 + std::cos(a) * rho - hh_;
        // px is the label's edge that faces the disc; the middle of that edge is tested against
        // the tick's outer radius.
        const double px = right ? e.x : e.x + e.w;
        const double d = std::hypot(px - f_.CenterX, e.y + hh_ - f_.CenterY);
        if (d < l.Ro) e.x = right ? l.X2 : l.X2 - e.w;
        return e;
    }

    void Classify() {
        const double yBottom = f_.CenterY + f_.BCDiameter / 2.0;
        const double yTop = f_.CenterY - f_.BCDiameter / 2.0;
        // Only the two ends of the arc can be bottom labels, and only when their top lies below
        // the ring.
        if (At(0).y > yBottom) bottoms_.push_back(0);
        if (n_ > 1 && At(n_ - 1).y > yBottom) bottoms_.push_back(n_ - 1);
        int a = 0;
        int b = 0;
        // Finds the highest label a and the runner-up b; a smaller y is higher on the screen.
        for (int i = 0; i < n_; ++i) {
            if (At(i).y < At(a).y) {
                b = a;
                a = i;
            } else if (At(i).y < At(b).y) {
                b = i;
            }
        }
        // Two top labels are two different labels, near the top and at about one height.
        bool two = false;
        if (a != b && std::fabs(At(a).y - At(b).y) <= hh_) {
            double d1 = std::fabs(At(a).angle - kPi);
            double d2 = std::fabs(At(b).angle - kPi);
            // With d1 the nearer to the vertical, offsets of 0.04 and 0.06 make a pair, but 0.01
            // and 0.2 do not. A label exactly at the top gives d1 = 0 and stands alone.
            if (d1 > d2) std::swap(d1, d2);
            two = d1 < 0.05 && d2 < 2 * d1;
        }
        if (At(a).y + hh_ < yTop) {
            tops_.push_back(a);
            if (two) {
                tops_.push_back(b);
                // SeparatePair expects the left label first.
                if (At(b).x < At(a).x) std::swap(tops_[0], tops_[1]);
            }
        }
        for (int i : bottoms_) At(i).kind = TKind::Bottom;
        for (int i : tops_) At(i).kind = TKind::Top;
    }

    // Pushes i (left) and j (right) apart when they overlap; a side label gives way alone.
    void SeparatePair(int i, int j) {
        TEntry& l = At(i);
        TEntry& r = At(j);
        // Labels collide when they are within one text height vertically and the space between
        // them is under a tenth of their joint widths.
        if (!(std::fabs(l.y - r.y) <= H_ && l.x + 1.1 * l.w + 0.1 * r.w > r.x)) return;
        const double d = l.x + l.w - r.x;
        const bool leftSide = l.kind == TKind::Side;
        const bool rightSide = r.kind == TKind::Side;
        // With widths 20 and 30 and an overlap d of 3, a side label moves 8 alone and leaves a
        // space of 5. Two labels of the same standing move 6.5 each and leave 10.
        if (leftSide != rightSide) {
            const double s = (l.w + r.w) / 10 + d;
            if (leftSide)
                l.x -= s;
            else
                r.x += s;
        } else {
            const double s = (l.w + r.w) / 10 + d / 2;
            l.x -= s;
            r.x += s;
        }
    }

    void Separate() {
        if (bottoms_.size() == 2) SeparatePair(bottoms_[0], bottoms_[1]);
        if (tops_.size() == 2) {
            SeparatePair(tops_[0], tops_[1]);
        } else if (tops_.size() == 1) {
            const int t = tops_[0];
            if (t > 0) SeparatePair(t - 1, t);
            if (t < n_ - 1) SeparatePair(t, t + 1);
        }
    }

    void Gaps() {
        for (int i = 1; i < n_; ++i) {
            TEntry& p = At(i - 1);
            TEntry& e = At(i);
            e.gap = -1;
            // Two neighbours that are both top or bottom labels were already dealt with sideways.
            if (p.kind != TKind::Side && e.kind != TKind::Side) continue;
            const double overlap = p.x > e.x ? e.x + e.w - p.x : p.x + p.w - e.x;
            if (overlap > 0) e.gap = std::fabs(p.y - e.y);
        }
    }

    // Forward: the left half from the first label up; backward: the right half from the
    // last label up.
    void Spread(bool forward) {
        std::vector<int> run;
        // The run stops before the far end of the list, so a forward step can read entry i + 1.
        const int last = forward ? n_ - 1 : 0;
        for (int i = forward ? 0 : n_ - 1; i != last; i += forward ? 1 : -1) {
            const TEntry& e = At(i);
            const bool inHalf = forward ? e.angle <= kPi : e.angle > kPi;
            if (e.kind == TKind::Top || !inHalf) break;
            run.push_back(i);
        }
        double sum = 0;
        int count = 0;
        for (int i : run)
            if (At(i).gap > 0) {
                sum += At(i).gap;
                ++count;
            }
        if (count == 0) return;
        const double avg = sum / count;
        // The target gap is the average one, but at most one and a half text heights, so sparse
        // labels are not dragged far.
        const double T = std::min(1.5 * H_, avg);
        for (int i : run) {
            TEntry& e = At(i);
            if (e.kind == TKind::Bottom) continue;
            const double nextGap = i + 1 < n_ ? At(i + 1).gap : -1;
            // A is the gap to the label above and B the gap to the label below, in both
            // directions; grow refers to the same gap as A.
            const double A = forward ? nextGap : e.gap;
            const double B = forward ? e.gap : nextGap;
            double& grow = forward ? At(i + 1).gap : e.gap;
            double shift = 0;
            if (A > 0 && A < T) {
                // Nothing to keep clear of below: the label drops until A reaches T, but not past
                // the control's bottom edge. The last label instead takes the first one's height
                // when they nearly agree, which keeps both ends level.
                if (B < 0) {
                    shift = T - A;
                    if (!forward && i == n_ - 1 && std::fabs(e.y - At(0).y) <= hh_)
                        shift = At(0).y - e.y;
                    shift = std::min(shift, f_.ControlHeight - e.y - H_);
                } else {
                    // Halfway between its neighbours: A = 6 and B = 10 give a shift of 2.
                    shift = (A + B) / 2 - A;
                }
            } else if (A > 0 && B > avg) {
                shift = B - avg;
            }
            if (shift <= 0) continue;
            // The widened gap is the next label's B, so room won here is passed on up the arc.
            if (A > 0) grow += shift;
            Slide(e, shift, !forward);
        }
    }

    // Down by shift along the circle through the label's centre.
    void Slide(TEntry& e, double shift, bool rightHalf) const {
        // The radius is kept: with r = 50, a centre 40 above the knob's centre is 30 to the side,
        // and at 30 above it is 40 to the side. Past the circle's lowest point there is no
        // solution and x stays.
        const double r = std::hypot(e.x + e.w / 2 - f_.CenterX, e.y + hh_ - f_.CenterY);
        e.y += shift;
        const double dy = f_.CenterY - (e.y + hh_);
        const double q = r * r - dy * dy;
        if (q > 0) e.x = f_.CenterX + (rightHalf ? std::sqrt(q) : -std::sqrt(q)) - e.w / 2;
    }

    const TKnobLabelFrame& f_;
    double H_, hh_;
    int n_;
    std::vector<TEntry> e_;
    std::vector<int> bottoms_, tops_;
};

}  // namespace

std::vector<TPoint> LayoutKnobLabels(const TKnobLabelFrame& frame,
                                     std::span<const TKnobLabel> labels) {
    return TLayout(frame, labels).Run();
}

}  // namespace vx
