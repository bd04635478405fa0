// The three load maps: intake pressure, exhaust resistance and spark advance over rpm.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {

namespace {

void AddPoint(std::vector<TCpxMapPoint>& points, const TCpxCycle& cy, std::size_t cycle, double y) {
    // A point whose arithmetic gave no number is left out rather than drawn anywhere.
    if (!std::isfinite(y) || !std::isfinite(cy.Rpm)) return;
    points.push_back({cy.Rpm, y, static_cast<std::int32_t>(cycle), cy.LoadClass});
}

}  // namespace

std::optional<TCpxMapRange> ScaleLoadMapChart(const std::vector<TCpxMapPoint>& points,
                                              TCpxMapKind kind) {
    if (points.empty()) return std::nullopt;
    double rpmLo = points.front().Rpm, rpmHi = rpmLo;
    double yLo = points.front().Y, yHi = yLo;
    for (const TCpxMapPoint& p : points) {
        rpmLo = std::min(rpmLo, p.Rpm);
        rpmHi = std::max(rpmHi, p.Rpm);
        yLo = std::min(yLo, p.Y);
        yHi = std::max(yHi, p.Y);
    }
    TCpxMapRange r;
    r.RpmMin = std::max(0.0, RoundTo(rpmLo - 100, 2));
    r.RpmMax = RoundTo(rpmHi + 100, 2);
    const double mid = (yLo + yHi) / 2;
    double half = (yHi - yLo) / 2 * 1.1;
    if (kind != TCpxMapKind::Exhaust) half = std::max(half, 5.0);
    r.YMin = mid - half;
    r.YMax = mid + half;
    if (kind == TCpxMapKind::Exhaust) {
        // The reference line 0.0025 x rpm + 10 stays in view.
        r.YMin = std::min(r.YMin, 0.0025 * r.RpmMin + 9);
        r.YMax = std::max(r.YMax, 0.0025 * r.RpmMax + 11);
    }
    return r;
}

namespace {

// Without the grid held: whether a rebuilt top reaches grid elements lo .. hi (then the
// value is read again through the cache; else the one the accumulation took stands).
class TRebuiltTops {
public:
    explicit TRebuiltTops(const TCpxResults& res) {
        for (const TCpxCycle& cy : res.Cycles)
            if (cy.Rebuilt != 0) tops_.push_back({cy.RebuildStart, cy.RebuildEnd});
        std::sort(tops_.begin(), tops_.end());
        double reach = -1;
        for (const auto& t : tops_) {
            reach = std::max(reach, static_cast<double>(t.second));
            reach_.push_back(reach);
        }
    }
    bool Reach(double lo, double hi) const {
        const auto it =
            std::upper_bound(tops_.begin(), tops_.end(),
                             std::pair<std::int32_t, std::int32_t>{
                                 static_cast<std::int32_t>(std::min(hi, 2e9)), INT32_MAX});
        if (it == tops_.begin()) return false;
        return reach_[static_cast<std::size_t>(it - tops_.begin()) - 1] >= lo;
    }

private:
    std::vector<std::pair<std::int32_t, std::int32_t>> tops_;
    std::vector<double> reach_;
};

// The map's mean or sum of cycle i: the accumulation's take (smoothed or not), or read again
// where a rebuilt top reaches the elements it reads (lo .. hi from the cycle's angle).
template <typename Read>
double StreamValue(const TCpxRun& run, const TRebuiltTops& tops, const TCpxCycle& cy, double taken,
                   double lo, double hi, Read read) {
    if (std::isfinite(cy.Angle) && tops.Reach(cy.Angle + 450 + lo, cy.Angle + 450 + hi))
        return read(*run.GridCache);
    return taken;
}

}  // namespace

void BuildIntakeMap(TCpxRun& run, TCpxResults& res) {
    auto& pts = res.Maps.Intake;
    pts.clear();
    const bool stream = run.GridCache && run.StreamCycles.size() == res.Cycles.size();
    const TRebuiltTops tops(res);
    const int smoothed = run.GridBuild && run.GridBuild->Smoothed ? 1 : 0;
    for (std::size_t i = 0; i < res.Cycles.size(); ++i) {
        const TCpxCycle& cy = res.Cycles[i];
        const double m =
            stream ? StreamValue(run, tops, cy, run.StreamCycles[i].Intake[smoothed], -97, -83,
                                 [&](const TCpxGridCache& g) {
                                     return GridWindowMeanOf(g, 5, cy.Angle - 90);
                                 })
                   : GridWindowMean(res.Grid, 5, cy.Angle - 90);
        const double y = (m + 1.01) * 35;
        AddPoint(pts, cy, i, std::isfinite(y) ? std::clamp(y, 0.0, 100.0) : y);
    }
    res.Maps.IntakeRange = ScaleLoadMapChart(pts, TCpxMapKind::Intake);
    res.Maps.ClassShown = run.LoadClassSeen;
}

void BuildExhaustMap(TCpxRun& run, TCpxResults& res) {
    auto& pts = res.Maps.Exhaust;
    pts.clear();
    const bool stream = run.GridCache && run.StreamCycles.size() == res.Cycles.size();
    const TRebuiltTops tops(res);
    const int smoothed = run.GridBuild && run.GridBuild->Smoothed ? 1 : 0;
    for (std::size_t i = 0; i < res.Cycles.size(); ++i) {
        const TCpxCycle& cy = res.Cycles[i];
        // The exhaust stroke's pressure 190..350 degrees after TDC under a half sine.
        const double sum =
            stream ? StreamValue(run, tops, cy, run.StreamCycles[i].Exhaust[smoothed], 178, 362,
                                 [&](const TCpxGridCache& g) { return CpxExhaustSum(g, cy.Angle); })
                   : CpxExhaustSum(res.Grid, cy.Angle);
        const double y = sum * 1.25 + 10;
        AddPoint(pts, cy, i, std::isfinite(y) ? std::clamp(y, 0.0, 100.0) : y);
    }
    res.Maps.ExhaustRange = ScaleLoadMapChart(pts, TCpxMapKind::Exhaust);
    res.Maps.ClassShown = run.LoadClassSeen;
}

void BuildSparkAdvanceMap(TCpxRun& run, TCpxResults& res) {
    auto& pts = res.Maps.SparkAdvance;
    pts.clear();
    res.SparkCycles.clear();
    // A firing order names at most 12 cylinders; the spacing stays a positive angle.
    const int cylinders = run.CylinderCount > 0 ? std::min(run.CylinderCount, 12) : 4;
    const int spacing = 720 / cylinders;
    const auto& cycles = res.Cycles;
    std::size_t from = 0;
    for (const double am : run.MarkAngles) {
        if (!std::isfinite(am)) continue;
        // The nearest cycle after the mark (or up to 20 degrees before it).
        std::size_t best = cycles.size();
        double bestD = 0;
        for (std::size_t i = from; i < cycles.size() && !(cycles[i].Angle > am + 720); ++i) {
            const double d = cycles[i].Angle - am;
            if (d > -20 && (best == cycles.size() || std::fabs(d) < std::fabs(bestD))) {
                best = i;
                bestD = d;
            }
        }
        if (best == cycles.size() || !(std::fabs(bestD) < 720 - spacing / 2)) continue;
        from = best + 1;
        const TCpxCycle& cy = cycles[best];
        double advance = bestD;
        if (run.FlexibleExtender) {
            // A soft hose delays the pressure more the faster the engine turns.
            const double k = cy.Rpm / 1000;
            advance -= std::min(10.0, 6 * k * std::min(1.2, 0.5 * k));
        }
        if (!std::isfinite(advance) || !std::isfinite(cy.Rpm)) continue;
        while (advance > spacing - 40) advance -= spacing;
        pts.push_back({cy.Rpm, advance, static_cast<std::int32_t>(best), cy.LoadClass});
        res.SparkCycles.push_back(static_cast<std::int32_t>(best));
    }
    res.Maps.SparkRange = ScaleLoadMapChart(pts, TCpxMapKind::SparkAdvance);
    res.Maps.ClassShown = run.LoadClassSeen;
}

}  // namespace vx
