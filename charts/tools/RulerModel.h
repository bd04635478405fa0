// The arithmetic of the crank-angle ruler without a chart: the band's two ends kept as
// positions inside the signal (0 and 1 are the ends of the signal), the mapping of signal
// values onto the ruler's own scale (linear, or piecewise through the autotune table), the
// view operations that keep the band on its stretch of signal, and the horizontal layout
// against the pixels of the bottom axis. TRulerToolEx puts it on a chart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/framework/BoxTypes.h"
#include "charts/pack/AxisMath.h"

namespace vx {

enum TRulerFormat : std::uint8_t { rfNorm, rfDegree };
enum TRulerScale : std::uint8_t { rsContinuous, rsPiecewise };

// Two doubles are the same within 1e-12 relative to the smaller one (1e-12 absolute near 0).
bool RulerSameValue(double a, double b);

// What a running drag hands the layout: the box's rectangle before and after the mouse.
struct TRulerDragState {
    bool Sizing = false;
    TEdgesSnap Edges = 0;  // edges a sizing drag moves
    bool Ctrl = false;
    int PrevLeft = 0;
    int PrevRight = 0;
};

class TRulerModel {
public:
    TRulerModel() = default;
    virtual ~TRulerModel() = default;
    TRulerModel(const TRulerModel&) = default;
    TRulerModel& operator=(const TRulerModel&) = default;

    // ---- Scale ----
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    void SetRange(double min, double max);
    void SetMinimum(double value) { SetRange(value, maximum_); }
    void SetMaximum(double value) { SetRange(minimum_, value); }
    TRulerFormat Format() const { return format_; }
    void SetFormat(TRulerFormat value);
    TRulerScale Scale() const { return scale_; }
    // Back to rsContinuous empties the autotune table.
    void SetScale(TRulerScale value);
    // Continuous, no table, no step kept; no repaint. Before a window refills the table.
    void ResetScale();
    const std::string& Dimension() const { return dimension_; }
    void SetDimension(const std::string& value);
    // The piecewise mapping is in effect.
    bool Piecewise() const { return scale_ == rsPiecewise && !AutotuneValues.empty(); }

    // ---- Positions of the band's ends ----
    double StartPosition() const { return startPosition_; }
    double EndPosition() const { return endPosition_; }
    // With repaint off it is SetPositionsRaw.
    void SetPositions(double start, double end, bool repaint = true);
    void SetStartPosition(double value) { SetPositions(value, endPosition_); }
    void SetEndPosition(double value) { SetPositions(startPosition_, value); }
    // The autotune nodes keep their place relative to the band; no repaint.
    void SetPositionsRaw(double start, double end);
    // Width limited to minWidth..1, then the start to 0..1 - width.
    static void FitPositions(double& start, double& end, double minWidth);
    // FitPositions, stored as they are: the table is not remapped, nothing repainted.
    void SetPositionsChecked(double start, double end, double minWidth);

    // ---- Signal range and view ----
    double SigMin() const { return sigMin_; }
    double SigMax() const { return sigMax_; }
    void SetSigRange(double sigMin, double sigMax);
    void SetSigMin(double value) { SetSigRange(value, sigMax_); }
    void SetSigMax(double value) { SetSigRange(sigMin_, value); }
    void ResetSignalRange(double sigMin, double sigMax);
    void SetSignalView(double sigMin, double sigMax, double viewOffset, double viewScale);
    // Keeps the band on the same stretch of the signal when the view changes.
    void MoveView(double sigMin, double sigMax, double viewOffset, double viewScale);
    // While a record grows: the band keeps its signal times.
    void ChangeSignalRange(double sigMin, double sigMax, double viewOffset, double viewScale);
    // A stored ruler: its positions are view-independent and placed into the view.
    void ApplyView(double sigMin, double sigMax, double viewOffset, double viewScale);

    // ---- Mapping ----
    double SigToPos(double x) const;
    double PosToSig(double p) const;
    double SigToValue(double x) const;
    double ValueToSig(double v) const;
    double PosToValue(double p) const;
    double ValueToPos(double v) const;
    // Through the bottom axis's mapping.
    double PixelToPos(const TAxisMap& axis, int px) const { return SigToPos(axis.ToValue(px)); }
    int PosToPixel(const TAxisMap& axis, double p) const { return axis.ToPixel(PosToSig(p)); }
    double PixelToValue(const TAxisMap& axis, int px) const { return SigToValue(axis.ToValue(px)); }
    int ValueToPixel(const TAxisMap& axis, double v) const { return axis.ToPixel(ValueToSig(v)); }

    // The horizontal layout of a paint: while a drag runs the positions follow the pixels
    // left..right (Ctrl on a sizing drag continues the scale), then the pixels follow the
    // positions, the one-shot requests are applied and cleared. left and right come in as
    // the box's edges and go out as the band's.
    void LayoutBand(const TAxisMap& axis, int& left, int& right, const TRulerDragState* drag);

    // ---- State read and written by windows ----
    double CylinderStep = 0;
    // The label step of the latest paint, 0 = none; the next step choice starts from it.
    double LabelStep = 0;
    bool ResetWhenCollapsed = false;
    bool ClampToSignal = false;
    // Ruler values and positions of the autotune nodes, same length, both increasing,
    // values strictly inside Minimum..Maximum.
    std::vector<double> AutotuneValues;
    std::vector<double> AutotunePositions;
    double ViewOffset = 0;
    double ViewScale = 1;

protected:
    // A change that shows: the tool repaints.
    virtual void ModelChanged() {}
    void SetRangeRaw(double min, double max) {
        minimum_ = min;
        maximum_ = max;
    }
    void SetPositionsDirect(double start, double end) {
        startPosition_ = start;
        endPosition_ = end;
    }

private:
    void RelayoutFromPositions(const TAxisMap& axis, int& left, int& right);

    double minimum_ = 0;
    double maximum_ = 100;
    TRulerFormat format_ = rfNorm;
    TRulerScale scale_ = rsContinuous;
    std::string dimension_;
    double startPosition_ = 0.1;
    double endPosition_ = 0.9;
    double sigMin_ = 0;
    double sigMax_ = 1000;
};

}  // namespace vx
