// The arithmetic of the ruler frame every autotune shares: fitting the ruler to points
// one angle step apart, showing the ruler centred in the view, the on-screen check, the
// ranges read, and the view of a step to the next or previous cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

// Equal within max(min(|a|, |b|) * 1e-12, 1e-12).
bool AutotuneSameValue(double a, double b);

// The walk over points with their angles: the ends are placed by interpolation between
// the points around Minimum and Maximum; the points strictly inside become the table. A
// point at exactly Minimum places the start and is no node.
TRulerFit WalkRulerFit(std::span<const double> positions, std::span<const double> angles,
                       const TAutotuneRuler& ruler);

// The present position of the first whole multiple of `step` at or below Minimum
// (counted toward zero), and that multiple.
struct TRulerAnchor {
    double Angle = 0;
    double Position = 0;
};
TRulerAnchor RulerAnchor(const TAutotuneRuler& ruler, double step);

// The index among the candidates whose position is nearest to `position` (the first of
// equals); candidates past the end of positions are ignored.
std::size_t NearestIndex(std::span<const double> positions, double position, std::size_t from,
                         std::size_t to, std::size_t stride = 1);

// The fitted ruler's value at a position: linear between the ends, or through the table.
double FitAngleAt(const TRulerFit& fit, const TAutotuneRuler& ruler, double position);

// Fits the ruler to f >= 2 ascending positions, one per step of `step` degrees. The
// point nearest the present position of the first whole multiple of the step at or
// below Minimum (the last point never) takes that multiple plus `angleOffset`; the
// others follow a step apart. The ends are placed by interpolation between the points
// around Minimum and Maximum; the points strictly inside become the table. Nothing
// when fewer than two points, the scale has no length or the step is not positive.
std::optional<TRulerFit> FitRulerToPoints(std::span<const double> positions, double step,
                                          const TAutotuneRuler& ruler, double angleOffset = 0);

// The ruler shown on a view of the given start and length: its width clamped to
// 0.1 L..L and centred. Returns the new start and end positions.
struct TRulerSpan {
    double Start = 0;
    double End = 0;
};
TRulerSpan CenterRulerInView(const TRulerSpan& ruler, double viewStart, double viewLength);

// In recorder mode the ruler must lie wholly on the chart; in the other modes it may not.
bool RulerOnScreen(double leftPx, double widthPx, double chartWidthPx, bool recorderMode);

// The index range of a series the autotune reads: in recorder mode the indices at the
// bottom axis's ends (rounded, clamped to 0..count - 1), else the whole series. Nothing
// for an empty series.
struct TIndexRange {
    std::size_t First = 0;
    std::size_t Last = 0;
};
std::optional<TIndexRange> AutotuneRange(std::size_t count, bool recorderMode, double x0, double dt,
                                         double axisMin, double axisMax);

// Channel index to synchronisation index and back, with the ratio of their rates.
std::size_t ChannelToSyncIndex(std::size_t i, std::size_t first, std::size_t syncFirst,
                               double ratio);
std::size_t SyncToChannelIndex(std::size_t j, std::size_t first, std::size_t syncFirst,
                               double ratio);

// A step of the autotune by one cycle. s0, s1: the positions of 0 and 720 degrees (the
// ruler's ends for the maxima algorithms); the view as it is now; the ruler's ends.
struct TAutotuneStep {
    bool Ok = false;
    std::string Error;
    double ViewStart = 0;  // the view the autotune runs on
    double ViewLength = 0;
    double Shift = 0;  // what the ruler's ends move by (negative backwards)
    double Q = 0;      // where the cycle started in the old view, as a share of it
    double R = 0;      // the cycle's share of the old view
};
TAutotuneStep PlanAutotuneStep(double s0, double s1, double viewStart, double viewLength,
                               const TRulerSpan& ruler, bool forward);

// After a failed step or without horizontal auto-scale: the view that keeps the cycle
// (now at s0..s1) at its former place and share of the view.
struct TViewSpan {
    double Start = 0;
    double Length = 0;
};
TViewSpan KeepCycleInView(double s0, double s1, const TAutotuneStep& step, double oldLength);

// The channel's vertical view over the samples between two ruler positions (clamped to
// the range read): the lowest and highest value, each 5 % of their span further out;
// zero at their middle or at 0. Nothing when no sample lies between them.
std::optional<TAxisViewRange> SpanView(const TAutotuneContext& ctx, double startPosition,
                                       double endPosition, bool zeroAtMiddle);

// Stretches of more than w samples where above(i) holds, each closed by more than w
// samples where it does not; shorter interruptions do not split a stretch. closed(from,
// run) receives each: its first index and the number of samples above.
void ScanStretches(std::size_t first, std::size_t last, std::int64_t w,
                   const std::function<bool(std::size_t)>& above,
                   const std::function<void(std::size_t from, std::int64_t run)>& closed);

// The view that shows the ruler with an eighth of its width on either side.
TViewSpan ZoomToRuler(const TRulerSpan& ruler);

}  // namespace vx
