/*
 * Computes what the comparison views draw and print, without touching a widget. CmpCycleSamples
 * tells which samples a cycle needs, and CmpBuildCycleFrame turns those samples into curves over
 * angle. The remaining functions stand alone: they map an angle back to time, refit an axis,
 * format readouts and place panels and controls. An unusable frame or value yields an empty
 * result, NaN or a dash.
 */
#include "analyses/cylinder/compare/CmpViews.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/common/widgets/CylinderColours.h"
#include "core/general/General.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Frames count from 1. N is checked here because the callers use it as a divisor and as an array
// bound.
const TCmpCycle* CycleOf(const CmpResult& r, int frame) {
    if (!r.Valid || r.N < 1 || r.N > kCmpMaxCylinders || frame < 1 ||
        frame > static_cast<int>(r.Cycles.size()))
        return nullptr;
    return &r.Cycles[static_cast<std::size_t>(frame - 1)];
}

// Samples from..to (clamped to first..end) into s, x linear from x0 at `from` to x1 at `to`.
void AddStretch(TCmpFrameSeries& s, const double* values, std::int64_t first, std::int64_t end,
                std::int64_t from, std::int64_t to, double x0, double x1, TColor colour,
                bool coloured) {
    if (to <= from) return;
    // The step comes from the whole stretch, not the clamped part, so samples keep their angle
    // when some are absent. For samples 100 to 200 over 0 to 180 degrees with data from 150, the
    // first point lies at 90.
    const double step = (x1 - x0) / static_cast<double>(to - from);
    const std::int64_t a = std::max(from, first), b = std::min(to, end);
    if (b <= a) return;
    const auto n = static_cast<std::size_t>(b - a);
    s.X.reserve(s.X.size() + n);
    s.Y.reserve(s.Y.size() + n);
    for (std::int64_t j = a; j < b; ++j) {
        s.X.push_back(x0 + step * static_cast<double>(j - from));
        // values[0] is sample number `first`, not sample 0.
        s.Y.push_back(values[j - first]);
    }
    if (coloured) s.Colors.insert(s.Colors.end(), n, colour);
}

}  // namespace

// The range runs from the start of the synchronising cylinder to the end of the one before it in
// cyclic order, which comes last in the cycle. With N = 4 and SyncIndex 1 that is slot 1 to slot
// 0. Slot and window are both covered, so one block of samples serves every view.
std::optional<TCmpSampleRange> CmpCycleSamples(const CmpResult& r, int frame,
                                               std::int64_t sampleCount) {
    const TCmpCycle* c = CycleOf(r, frame);
    if (c == nullptr) return std::nullopt;
    const int n = r.N;
    // The C++ remainder keeps the sign, hence the second step: -1 with n = 4 becomes 3.
    const int s = ((r.SyncIndex % n) + n) % n;
    const int p = (s + n - 1) % n;
    const auto us = static_cast<std::size_t>(s), up = static_cast<std::size_t>(p);
    TCmpSampleRange range;
    range.First =
        std::clamp<std::int64_t>(std::min(c->SlotStart[us], c->WindowStart[us]), 0, sampleCount);
    range.End =
        std::clamp<std::int64_t>(std::max(c->SlotEnd[up], c->WindowEnd[up]), 0, sampleCount);
    if (range.End <= range.First) return std::nullopt;
    return range;
}

void CmpBuildCycleFrame(const CmpResult& r, int frame, const double* values, std::int64_t first,
                        std::int64_t end, bool blendAvr, TColor chartColour, TCmpCycleFrame& out) {
    // Cleared before the checks, so a frame that cannot be built leaves empty curves and not those
    // of the previous one.
    out.Parade = {};
    for (TCmpFrameSeries& s : out.Cylinders) s = {};
    out.Speed = 0;
    const TCmpCycle* c = CycleOf(r, frame);
    if (c == nullptr || values == nullptr || end <= first) return;
    const int n = r.N;
    const int s = ((r.SyncIndex % n) + n) % n;
    for (int i = 0; i < n; ++i) {
        // The parade starts at the synchronising slot and wraps round: from slot 2 of 4 the order
        // is 2, 3, 0, 1.
        const auto k = static_cast<std::size_t>((s + i) % n);
        TColor colour = CylinderColour(r.Order[k]);
        if (blendAvr) colour = BlendColors(colour, chartColour, 70);
        AddStretch(out.Parade, values, first, end, c->SlotStart[k], c->SlotEnd[k], c->AngleStart[k],
                   c->AngleEnd[k], colour, true);
    }
    // Here each slot keeps its own index, and all are laid over the same window angles so that
    // they can be compared.
    for (int k = 0; k < n; ++k) {
        const auto u = static_cast<std::size_t>(k);
        AddStretch(out.Cylinders[u], values, first, end, c->WindowStart[u], c->WindowEnd[u],
                   c->WindowAngle, c->WindowAngleEnd, clBlack, false);
    }
    out.Speed = c->Speed;
}

double CmpTimeAtAngle(const TCmpCycle& c, int n, int viewMode, double x) {
    const auto linear = [x](double a0, double a1, double t0, double t1) {
        // Written as a negated test so that a NaN angle also ends in NaN. A stretch of no width
        // answers with its start time instead of dividing by zero.
        if (!(x >= a0 && x <= a1) || a1 == a0) return a1 == a0 && x == a0 ? t0 : kNaN;
        return t0 + (t1 - t0) * (x - a0) / (a1 - a0);
    };
    if (viewMode != kCmpViewParade)
        return linear(c.WindowAngle, c.WindowAngleEnd, c.WindowTimeStart, c.WindowTimeEnd);
    double t = kNaN;
    for (int k = 0; k < std::clamp(n, 0, kCmpMaxCylinders); ++k) {
        const auto u = static_cast<std::size_t>(k);
        // The search does not stop at the first hit: at an angle shared by two slots the one with
        // the higher index decides.
        if (x >= c.AngleStart[u] && x <= c.AngleEnd[u])
            t = linear(c.AngleStart[u], c.AngleEnd[u], c.TimeStart[u], c.TimeEnd[u]);
    }
    return t;
}

// Returns a new range only when the axis needs one, which avoids rescaling at every small change.
// On an axis of -5 to 5, data of -4.5 to 4.5 would give 4.725 each way, within the tolerance of 1,
// so nothing is returned; data of -1 to 1 give -1.05 to 1.05.
std::optional<TCmpRange> CmpFitRange(TCmpRange cur, double dataMin, double dataMax) {
    const double h = (cur.Max - cur.Min) / 2;
    if (h == 0 || !std::isfinite(h) || !std::isfinite(dataMin) || !std::isfinite(dataMax) ||
        dataMax < dataMin)
        return std::nullopt;
    const double centre = (dataMin + dataMax) / 2;
    double half = 1.05 * (dataMax - dataMin) / 2;
    // Flat data would give an axis of no height: the axis keeps its own around them.
    if (half <= 0) half = std::abs(h);
    const TCmpRange next{centre - half, centre + half};
    const double near = 0.2 * std::abs(h);
    const bool still =
        std::abs(next.Min - cur.Min) <= near && std::abs(next.Max - cur.Max) <= near &&
        dataMin >= std::min(cur.Min, cur.Max) && dataMax <= std::max(cur.Min, cur.Max);
    if (still) return std::nullopt;
    return next;
}

std::string CmpCursorValue(double y) {
    if (!std::isfinite(y)) return "-";
    if (std::abs(y) <= 0.001) return FormatSI(0, nullptr, -3, y, true, " ", 1e-15, false);
    // Larger values get fewer decimals: 12.34 has two, 0.5 has three and 5000 has none. Zero has
    // gone the other way above, so the logarithm is finite.
    const int digit = std::min(static_cast<int>(std::nearbyint(std::log10(std::abs(y)) - 3)), 0);
    return Format("%." + std::to_string(-digit) + "f", {y}, '.');
}

TCmpMarkerTexts CmpMarkerTexts(double m1, double m2, double t1, double t2, bool timeReadout,
                               const std::string& deltaLabel, const std::string& unit) {
    TCmpMarkerTexts t;
    t.Angle1 = FormatAngle("d", m1);
    t.Angle2 = FormatAngle("d", m2);
    t.AngleDelta = FormatAngle("d", m2 - m1);
    // One unknown time is enough to show a dash for the difference.
    t.TimeDelta = std::isnan(t1) || std::isnan(t2)
                      ? std::string("-")
                      : FormatSI(0, nullptr, -3, t2 - t1, true, " ", 1e-15, false) + unit;
    t.Table[0] = "A1=" + t.Angle1;
    t.Table[1] = "A2=" + t.Angle2;
    // The at sign draws the next character in the Symbol font: "D" shows as the delta.
    t.Table[2] = "@" + deltaLabel + (timeReadout ? "T=" + t.TimeDelta : "A=" + t.AngleDelta);
    return t;
}

TCmpPanelRect CmpPanelRect(int i, int n, int width) {
    if (n < 1) return {};
    const double w = width;
    // Edges are rounded, not widths, so neighbours meet without a gap: 100 pixels for three panels
    // give widths of 33, 34 and 33.
    const auto left = static_cast<int>(std::nearbyint(i * w / n));
    const auto right = static_cast<int>(std::nearbyint((i + 1) * w / n));
    return {left, right - left};
}

TCmpControlLayout CmpControlLayout(int panelWidth, bool timeReadout, TCmpListWants wants) {
    TCmpControlLayout l;
    const int whole = timeReadout ? 698 : 664;
    l.Width = std::min(whole, panelWidth - 2);
    int spare = l.Width - 630;
    if (timeReadout) {
        // On a narrow panel C takes the spare pixels before D. At 662 with the time readout 30 are
        // spare, so C is 30 and D is 0.
        l.C = std::min(34, spare);
        spare -= l.C;
    }
    l.D = std::min(34, spare);
    // Lists grow only into space beyond the full layout, the signal list first. At 800 without the
    // time readout 134 pixels are free, so wishes of 100 and 60 become 100 and 34.
    const int room = std::max(0, panelWidth - 2 - whole);
    l.SignalGrowth = std::clamp(wants.Signal, 0, room);
    l.TriggerGrowth = std::clamp(wants.Trigger, 0, room - l.SignalGrowth);
    const int growth = l.SignalGrowth + l.TriggerGrowth;
    l.Width += growth;
    l.SigTypeWidth = l.D + 146 + growth;
    l.MarkerWidth = l.C + 59;
    l.MarkerLeft = l.D + 488 + growth;
    l.SigShiftLeft = l.D + 394 + growth;
    l.SigLenLeft = l.D + 442 + growth;
    l.CalcLeft = l.C + l.D + 552 + growth;
    return l;
}

TCmpTypeLayout CmpTypeLayout(int signalType) {
    TCmpTypeLayout l;
    // Other signal types keep the default trigger width and position of TCmpTypeLayout.
    if (signalType == 2 || signalType == 5) {
        l.TriggerWidth = 91;
        l.CylinderTriggerLeft = 273;
        l.InjectorTrigger = true;
    }
    l.SigWindow = signalType == 0;
    l.SparkAngle = signalType != 1 && signalType != 4;
    return l;
}

}  // namespace vx
