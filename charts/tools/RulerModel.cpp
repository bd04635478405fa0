/*
 * Keeps a ruler's band as a start and end position, where 0..1 spans the signal range, next to the
 * value scale the band shows, and converts between signal, position and value. A continuous scale
 * is one straight line; a piecewise one bends at the autotune nodes, whose positions are absolute
 * and therefore have to move along with the band. Plain setters compare first and call
 * ModelChanged on a change, while the functions for view changes and layout update the state
 * silently. LayoutBand ties the positions to whole pixels, in the direction that depends on
 * whether a drag is under way.
 */
#include "charts/tools/RulerModel.h"

#include <algorithm>
#include <cmath>

namespace vx {

bool RulerSameValue(double a, double b) {
    // The tolerance is 1e-12 of the smaller magnitude but at least 1e-12: for values near 1e6 it
    // is about 1e-6, near zero it stays at 1e-12.
    return std::fabs(a - b) <= std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
}

// ---- Scale ----

void TRulerModel::SetRange(double min, double max) {
    if (min == minimum_ && max == maximum_) return;
    minimum_ = min;
    maximum_ = max;
    ModelChanged();
}

void TRulerModel::SetFormat(TRulerFormat value) {
    if (value == format_) return;
    format_ = value;
    // A label step chosen for the old format does not carry over to the new one.
    LabelStep = 0;
    ModelChanged();
}

void TRulerModel::SetScale(TRulerScale value) {
    if (value == scale_) return;
    scale_ = value;
    LabelStep = 0;
    if (value == rsContinuous) {
        AutotuneValues.clear();
        AutotunePositions.clear();
    }
    ModelChanged();
}

void TRulerModel::ResetScale() {
    scale_ = rsContinuous;
    LabelStep = 0;
    AutotuneValues.clear();
    AutotunePositions.clear();
}

void TRulerModel::SetDimension(const std::string& value) {
    if (value == dimension_) return;
    dimension_ = value;
    ModelChanged();
}

// ---- Positions ----

void TRulerModel::SetPositions(double start, double end, bool repaint) {
    // Without repaint the positions are set with no comparison and no ModelChanged.
    if (!repaint) {
        SetPositionsRaw(start, end);
        return;
    }
    if (start == startPosition_ && end == endPosition_) return;
    SetPositionsRaw(start, end);
    ModelChanged();
}

void TRulerModel::SetPositionsRaw(double start, double end) {
    if (scale_ == rsPiecewise && !AutotunePositions.empty()) {
        const double oldWidth = endPosition_ - startPosition_;
        // A collapsed band has no place to keep the nodes at; they stay where they are.
        if (oldWidth != 0) {
            // Nodes keep their relative place in the band. When 0.2..0.6 becomes 0.1..0.9, k is 2
            // and a node at 0.4 moves to 0.1 + 0.2 * 2 = 0.5. This needs the old start, so the new
            // positions are stored afterwards.
            const double k = (end - start) / oldWidth;
            for (double& p : AutotunePositions) p = start + (p - startPosition_) * k;
        }
    }
    startPosition_ = start;
    endPosition_ = end;
}

void TRulerModel::FitPositions(double& start, double& end, double minWidth) {
    // The width is settled first, then the start is shifted to make it fit: 0.8..1.2 becomes
    // 0.6..1.0. An end before the start gives a band of minWidth, which must not exceed 1.
    const double w = std::clamp(end - start, minWidth, 1.0);
    start = std::clamp(start, 0.0, 1.0 - w);
    end = start + w;
}

void TRulerModel::SetPositionsChecked(double start, double end, double minWidth) {
    FitPositions(start, end, minWidth);
    startPosition_ = start;
    endPosition_ = end;
}

// ---- Signal range and view ----

void TRulerModel::SetSigRange(double sigMin, double sigMax) {
    if (sigMin == sigMin_ && sigMax == sigMax_) return;
    sigMin_ = sigMin;
    sigMax_ = sigMax;
    ModelChanged();
}

// Returns to the view of the whole signal, offset 0 and scale 1. The band's positions stay, and
// ModelChanged is not called.
void TRulerModel::ResetSignalRange(double sigMin, double sigMax) {
    sigMin_ = sigMin;
    sigMax_ = sigMax;
    ViewOffset = 0;
    ViewScale = 1;
}

void TRulerModel::SetSignalView(double sigMin, double sigMax, double viewOffset, double viewScale) {
    sigMin_ = sigMin;
    sigMax_ = sigMax;
    ViewOffset = viewOffset;
    ViewScale = viewScale;
}

void TRulerModel::MoveView(double sigMin, double sigMax, double viewOffset, double viewScale) {
    // Keeps the band at the same place within the view: with the old view at offset 0, scale 1 and
    // the new one at 0.5, 0.5, a start of 0.2 becomes 0.6. The old ViewOffset and ViewScale are
    // needed for this, so they are replaced last.
    double s = viewOffset + viewScale * (startPosition_ - ViewOffset) / ViewScale;
    double e = viewOffset + viewScale * (endPosition_ - ViewOffset) / ViewScale;
    FitPositions(s, e, 0);
    sigMin_ = sigMin;
    sigMax_ = sigMax;
    SetPositionsRaw(s, e);
    ViewOffset = viewOffset;
    ViewScale = viewScale;
}

void TRulerModel::ChangeSignalRange(double sigMin, double sigMax, double viewOffset,
                                    double viewScale) {
    if (!RulerSameValue(sigMax, sigMax_)) {
        // Keeps the band over the same signal stretch while the minimum is unchanged: if 0..100
        // grows to 0..200, c is 0.5 and 0.4..0.6 becomes 0.2..0.3, still 40..60. The old range
        // must still be in place here.
        const double c = (sigMax_ - sigMin_) / (sigMax - sigMin);
        double s = startPosition_ * c;
        double e = endPosition_ * c;
        FitPositions(s, e, 0);
        SetPositionsRaw(s, e);
    }
    SetSignalView(sigMin, sigMax, viewOffset, viewScale);
}

void TRulerModel::ApplyView(double sigMin, double sigMax, double viewOffset, double viewScale) {
    sigMin_ = sigMin;
    sigMax_ = sigMax;
    // Takes the present positions as fractions of the view, not of the signal: 0.2 in a view at
    // 0.5 with scale 0.5 becomes 0.6. A second call would scale them again; MoveView is the one
    // that starts from an existing view.
    SetPositionsRaw(viewOffset + viewScale * startPosition_, viewOffset + viewScale * endPosition_);
    ViewOffset = viewOffset;
    ViewScale = viewScale;
}

// ---- Mapping ----

double TRulerModel::SigToPos(double x) const {
    return (x - sigMin_) / (sigMax_ - sigMin_);
}

double TRulerModel::PosToSig(double p) const {
    return sigMin_ + (sigMax_ - sigMin_) * p;
}

namespace {

struct TNode {
    double P, V;
};

// The segment of the node chain (start, table..., end) that holds x, where x is read off
// the nodes by key; outside the band the end segments are extended.
template <class Key>
void FindSegment(const TRulerModel& m, double x, double lo, double hi, Key key, TNode& a,
                 TNode& b) {
    // The band's ends serve as nodes 0 and n + 1 around the table, so an empty table still gives
    // one segment. Each autotune value needs a position at the same index.
    const auto node = [&m](std::size_t i) -> TNode {
        const std::size_t n = m.AutotuneValues.size();
        if (i == 0) return {m.StartPosition(), m.Minimum()};
        if (i > n) return {m.EndPosition(), m.Maximum()};
        return {m.AutotunePositions[i - 1], m.AutotuneValues[i - 1]};
    };
    const std::size_t last = m.AutotuneValues.size() + 1;
    if (x <= lo) {
        a = node(0);
        b = node(1);
        return;
    }
    if (x < hi) {
        for (std::size_t i = 1; i <= last; ++i) {
            a = node(i - 1);
            b = node(i);
            // The first match wins, so a point exactly on an inner node belongs to the segment
            // that ends there.
            if (key(a) <= x && x <= key(b)) return;
        }
    }
    // At or beyond the end, or a table out of order: the last segment.
    a = node(last - 1);
    b = node(last);
}

}  // namespace

double TRulerModel::PosToValue(double p) const {
    if (!Piecewise())
        return minimum_ + (p - startPosition_) * (maximum_ - minimum_) /
                              std::max(1e-9, endPosition_ - startPosition_);
    TNode a, b;
    FindSegment(
        *this, p, startPosition_, endPosition_, [](const TNode& n) { return n.P; }, a, b);
    // Linear within the segment: between (0.2, 0) and (0.4, 90), position 0.3 reads 45. The floor
    // of 1e-9 keeps the divisor above zero when two nodes share a position.
    return a.V + (p - a.P) * (b.V - a.V) / std::max(1e-9, b.P - a.P);
}

double TRulerModel::ValueToPos(double v) const {
    // An empty value span has no inverse: the start of the segment stands for all of it.
    if (!Piecewise()) {
        if (maximum_ == minimum_) return startPosition_;
        return startPosition_ +
               (v - minimum_) * (endPosition_ - startPosition_) / (maximum_ - minimum_);
    }
    TNode a, b;
    FindSegment(
        *this, v, minimum_, maximum_, [](const TNode& n) { return n.V; }, a, b);
    if (b.V == a.V) return a.P;
    return a.P + (v - a.V) * (b.P - a.P) / (b.V - a.V);
}

double TRulerModel::SigToValue(double x) const {
    return PosToValue(SigToPos(x));
}

double TRulerModel::ValueToSig(double v) const {
    return PosToSig(ValueToPos(v));
}

// ---- Layout ----

void TRulerModel::RelayoutFromPositions(const TAxisMap& axis, int& left, int& right) {
    // Rounds the ends to pixels and reads the positions back from them, so that the mapping agrees
    // with the band as drawn.
    left = PosToPixel(axis, startPosition_);
    right = PosToPixel(axis, endPosition_);
    SetPositionsRaw(PixelToPos(axis, left), PixelToPos(axis, right));
}

// With a drag, left and right come in as the dragged pixels and determine the positions; without
// one they are just output, taken from the positions.
void TRulerModel::LayoutBand(const TAxisMap& axis, int& left, int& right,
                             const TRulerDragState* drag) {
    if (drag) {
        const int prevWidth = drag->PrevRight - drag->PrevLeft;
        if (drag->Sizing && drag->Ctrl && scale_ == rsContinuous && prevWidth != 0) {
            // The scale keeps its units per pixel and grows or shrinks at the dragged end.
            const double span = maximum_ - minimum_;
            // With a span of 180 over 360 pixels, pulling the left end from 100 to 80 lowers the
            // minimum by 180 * 20 / 360 = 10; pulling the right end out by 40 raises the maximum
            // by 20.
            if (drag->Edges & esLeft)
                minimum_ -= span * (drag->PrevLeft - left) / prevWidth;
            else if (drag->Edges & esRight)
                maximum_ -= span * (drag->PrevRight - right) / prevWidth;
        }
        SetPositionsRaw(PixelToPos(axis, left), PixelToPos(axis, right));
    }
    left = PosToPixel(axis, startPosition_);
    right = PosToPixel(axis, endPosition_);
    // A band with no pixels left is put over the middle 60 percent of the view: offset 0.5 and
    // scale 0.5 give 0.6..0.9. The request holds for one layout, whether or not it was needed.
    if (ResetWhenCollapsed && left >= right) {
        startPosition_ = ViewOffset + 0.2 * ViewScale;
        endPosition_ = ViewOffset + 0.8 * ViewScale;
        RelayoutFromPositions(axis, left, right);
    }
    ResetWhenCollapsed = false;
    if (ClampToSignal) {
        if (endPosition_ > 1) {
            // Shifts the band back by its excess, keeping the width: 0.7..1.2 becomes 0.5..1. If
            // it is wider than the signal, the start is cut to 0.
            startPosition_ += 1 - endPosition_;
            endPosition_ = 1;
            if (startPosition_ < 0) startPosition_ = 0;
            RelayoutFromPositions(axis, left, right);
        } else if (startPosition_ < 0) {
            // The start is negative, so subtracting it moves the end right: -0.1..0.4 becomes
            // 0..0.5. This has to happen before the start is zeroed.
            endPosition_ -= startPosition_;
            startPosition_ = 0;
            if (endPosition_ > 1) endPosition_ = 1;
            RelayoutFromPositions(axis, left, right);
        }
    }
    ClampToSignal = false;
}

}  // namespace vx
