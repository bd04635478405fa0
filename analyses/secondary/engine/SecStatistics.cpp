// The frames' values per cylinder into the statistics series, and the misfire rule: a
// spark interval longer than the one extrapolated from the two before it by more than
// FailCycleTime is a misfire of the cylinder that fired before it.
#include "analyses/secondary/engine/SecStatistics.h"

#include <algorithm>
#include <limits>

namespace vx {

namespace {

// Separates three outcomes: no cycle in the slot, a missing spark, and a measured cycle. T can be
// nonzero only for the last.
struct TSlotValues {
    bool Used = true;  // the frame has a cycle in the slot
    bool Missing = false;
    std::int64_t T = 0;  // samples to the next cycle; 0 when unknown
};

// The slot's cycle into the history lines (only the storage line with Full).
TSlotValues FillCylinderValues(const TSecCalcPrm& prm, TSecStatistics& st, std::int64_t c, int slot,
                               double x, const TSecStatRequest& rq) {
    const std::vector<TSparkCycle>& cycles = prm.Results.Cycles;
    TSlotValues v;
    if (c < 0 || c >= static_cast<std::int64_t>(cycles.size())) {
        v.Used = false;
        return v;
    }
    const TSparkCycle& cy = cycles[static_cast<std::size_t>(c)];
    if (cy.Kind == skMissing) {
        v.Missing = true;
        return v;
    }
    // The newest cycle has no successor yet, so T stays 0 and its dwell in degrees or percent is
    // left out.
    if (c + 1 < static_cast<std::int64_t>(cycles.size()))
        v.T = cycles[static_cast<std::size_t>(c) + 1].Position - cy.Position;
    const double rate = prm.Work.ResultHeader.Rate;
    const auto s = static_cast<std::size_t>(slot);
    // Only storage depends on the unit, so a Full pass must not add the other quantities a second
    // time.
    if (!rq.Full) {
        // Measured voltages are negative and are stored with the sign turned; a value of zero or
        // above adds no point.
        if (cy.BreakdownVoltage < 0) st.Lines[spBreakdown][s].push_back({x, -cy.BreakdownVoltage});
        if (cy.BurnVoltage < 0) st.Lines[spBurnVoltage][s].push_back({x, -cy.BurnVoltage});
        if (cy.BurnSamples > 0 && rate > 0)
            st.Lines[spBurnTime][s].push_back({x, cy.BurnSamples / rate * 1000});
    }
    if (cy.DwellSamples >= 1) {
        const double dwell = cy.DwellSamples;
        // With 1500 dwell samples at 500,000 per second, T = 7500 and four classic cylinders, the
        // units give 3 ms, 18 degrees (factor 90) or 20 percent.
        switch (rq.Unit) {
            case TStorageUnit::Ms:
                if (rate > 0) st.Lines[spStorage][s].push_back({x, dwell / rate * 1000});
                break;
            case TStorageUnit::Degrees:
                if (v.T > 0)
                    st.Lines[spStorage][s].push_back(
                        {x, dwell * prm.Work.DwellDegFactor / static_cast<double>(v.T)});
                break;
            case TStorageUnit::Percent:
                if (v.T > 0)
                    st.Lines[spStorage][s].push_back(
                        {x, dwell * prm.Work.DwellPctFactor / static_cast<double>(v.T)});
                break;
        }
    }
    return v;
}

// After either kind the neighbouring positions are no longer consecutive sparks, so no interval
// may be predicted across it.
bool Breaks(std::uint8_t kind) {
    return kind == skMissing || kind == skLost;
}

// An empty line leaves Valid false and the values 0. The infinite start values let the first point
// set both limits.
TSecBar BarOf(const TStatSeries& line) {
    TSecBar b;
    if (line.empty()) return b;
    b.Valid = true;
    b.Min = std::numeric_limits<double>::infinity();
    b.Max = -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (const TStatPoint& p : line) {
        b.Min = std::min(b.Min, p.Y);
        b.Max = std::max(b.Max, p.Y);
        sum += p.Y;
    }
    b.Mean = sum / static_cast<double>(line.size());
    return b;
}

}  // namespace

// The change is taken relative to the new speed: 1000 to 1030 is 0.029, rising; 2000 to 1980 is
// -0.010, falling. The same drop of 20 from 1200 stays steady, as falling needs more than 1400
// before. The first frame has no predecessor and counts as steady.
int MisfireClass(const TStatSeries& rpm, std::int64_t frame) {
    if (frame == 0 || rpm.size() < 2) return kMisfireSteady;
    const double now = rpm[rpm.size() - 1].Y, before = rpm[rpm.size() - 2].Y;
    if (!(now > 0)) return kMisfireSteady;
    const double d = (now - before) / now;
    if (d > 0.025) return kMisfireRising;
    if (d < -0.0075 && before > 1400) return kMisfireFalling;
    return kMisfireSteady;
}

// A misfire at rising speed is always counted, the other two classes only with their option. The
// frame's speed must already be in the misfire panel's line, which FillStatistics ensures by
// adding it first.
void CountMisfire(TSecStatistics& st, std::int64_t frame, int slot, const TSecStatOptions& o) {
    const int cls = MisfireClass(st.RpmLines[spMisfire], frame);
    const bool counted = cls == kMisfireRising || (cls == kMisfireSteady && o.FailRpmIdle) ||
                         (cls == kMisfireFalling && o.FailRpmDown);
    if (!counted) return;
    const auto s = static_cast<std::size_t>(slot);
    TStatSeries& line = st.Lines[spMisfire][s];
    // The height is the running count, so the line's size plus one is the next value.
    line.push_back({static_cast<double>(frame + 1), static_cast<double>(line.size() + 1)});
    ++st.MisfireBars[static_cast<std::size_t>(cls)][s];
}

bool FillStatistics(TSecCalcPrm& prm, TSecStatistics& st, const TSecStatRequest& rq) {
    bool lastShares = false;
    TSecResults& res = prm.Results;
    const std::vector<TSparkCycle>& cycles = prm.Results.Cycles;
    const auto pos = [&](std::int64_t c) { return cycles[static_cast<std::size_t>(c)].Position; };
    const auto kind = [&](std::int64_t c) { return cycles[static_cast<std::size_t>(c)].Kind; };
    const double rate = prm.Work.ResultHeader.Rate;
    const int n = std::clamp<int>(prm.Settings.CylinderCount, 1, kSecSlots);
    const bool classic = prm.Settings.Mode == kSecModeClassic;
    // A Full pass rebuilds the storage lines from frame 0, so the old points must go first or they
    // would appear twice.
    if (rq.Full)
        for (TStatSeries& line : st.Lines[spStorage]) line.clear();
    const auto frames = static_cast<std::int64_t>(res.Frames.size());
    // A normal pass continues behind the frames already shown; the clamp keeps the start within
    // the frames that exist.
    const std::int64_t from = rq.Full ? 0 : std::clamp<std::int64_t>(res.FramesShown, 0, frames);
    for (std::int64_t j = from; j < frames; ++j) {
        const TSecFrame& f = res.Frames[static_cast<std::size_t>(j)];
        const auto x = static_cast<double>(j + 1);
        if (!rq.Full) {
            for (TStatSeries& line : st.RpmLines) line.push_back({x, f.Rpm});
            st.StatRpmAvr.push_back({x, f.Rpm});
        }
        // Outside classic mode a frame contributes the one cylinder it names. There is no interval
        // prediction here, so only a missing spark counts as a misfire.
        if (!classic) {
            const int slot = std::min<int>(f.Cylinder, kSecSlots - 1);
            const TSlotValues v = FillCylinderValues(
                prm, st, f.CycleIndex[static_cast<std::size_t>(slot)], slot, x, rq);
            if (!rq.Full && v.Used && v.Missing) CountMisfire(st, j, slot, rq.Options);
            continue;
        }
        std::array<double, kSecSlots> dev{};
        bool everySlot = true;
        for (int i = 0; i < n; ++i) {
            const std::int64_t c = f.CycleIndex[static_cast<std::size_t>(i)];
            const TSlotValues v = FillCylinderValues(prm, st, c, i, x, rq);
            if (rq.Full) continue;
            bool misfire = false, got = false;
            // The two intervals before the slot's own belong to the same chain: no missing
            // spark among them and no loss between them. An interval of no length predicts
            // nothing (the slot is left out rather than divided by).
            if (!v.Missing && v.T > 0 && c >= 2 && !Breaks(kind(c - 1)) && !Breaks(kind(c - 2))) {
                // The next interval is extrapolated by the last ratio, J = G * G / F. With F =
                // 10,000 and G = 10,500, J is 11,025; T = 11,600 is 5.2 percent longer and a
                // misfire at the default limit of 0.05.
                const auto F = static_cast<double>(pos(c - 1) - pos(c - 2));
                const auto G = static_cast<double>(pos(c) - pos(c - 1));
                if (F > 0 && G > 0) {
                    const double J = G * G / F;
                    const double T = static_cast<double>(v.T);
                    const double d = (T - J) / J;
                    misfire = d > rq.Options.FailCycleTime;
                    const double xs = x + static_cast<double>(i) / n;
                    const auto s = static_cast<std::size_t>(i);
                    st.StatT[s].push_back({xs, (T - G) / rate * 1000});
                    st.StatD[s].push_back({xs, d * 100});
                    if (misfire)
                        st.StatF[s].push_back({xs, static_cast<double>(st.StatF[s].size() + 1)});
                    // n intervals make one engine cycle of two revolutions: 500,000 samples per
                    // second, four cylinders and T = 15,000 give 1000 rpm.
                    st.StatRpm.push_back({xs, rate * 120 / n / T});
                    dev[s] = d * 100;
                    got = true;
                }
            }
            everySlot = everySlot && got;
            // The misfire goes to slot i, whose spark opens the overlong interval. An unused slot
            // never counts.
            if (v.Used && (v.Missing || misfire)) CountMisfire(st, j, i, rq.Options);
        }
        // The shares compare the cylinders with each other, so one slot without a prediction
        // excludes the whole frame.
        if (rq.Full || !everySlot) continue;
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            // Each share is 100 / n plus the slot's part of the deviation: 2, 0, 0, -2 percent
            // over four cylinders give 25.5, 25, 25 and 24.5.
            dev[static_cast<std::size_t>(i)] = dev[static_cast<std::size_t>(i)] / n + 100.0 / n;
            sum += dev[static_cast<std::size_t>(i)];
        }
        // Shares that sum to nothing say nothing about the unevenness.
        if (sum == 0) continue;
        // Scaling by the sum makes each frame add 100 in total, so all frames weigh the same.
        for (int i = 0; i < n; ++i)
            st.Unevenness[static_cast<std::size_t>(i)] +=
                dev[static_cast<std::size_t>(i)] * 100 / sum;
        if (j == frames - 1) lastShares = true;
    }
    // The bars are computed anew from the whole lines. The fifth panel, the misfire count, has
    // none.
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < kSecSlots; ++i)
            st.Bars[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)] =
                BarOf(st.Lines[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)]);
    if (!rq.Full) {
        res.FramesShown = res.FrameCount;
        // Live with 120 frames covers 71 to 120, otherwise 1 to 120. A single frame leaves the
        // range as it was.
        if (res.FrameCount > 1) {
            st.RangeLast = res.FrameCount;
            st.RangeFirst =
                rq.Live ? std::max<std::int64_t>(1, res.FrameCount - kLiveStatFrames + 1) : 1;
        }
    }
    return lastShares;
}

}  // namespace vx
