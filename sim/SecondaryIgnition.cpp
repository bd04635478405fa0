/*
 * Synthesises a record of secondary ignition voltage together with its synchronisation marks and
 * the results an analysis should find in it. MakeSecondaryIgnition first lays out the spark times,
 * then draws each spark's wave from SecondaryVoltsAt into the negative or positive channel, then
 * adds noise and the optional inversion. The expected breakdowns are searched for last, because
 * they are read from the finished samples, noise included.
 */
#include "sim/SecondaryIgnition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/EngineSource.h"
#include "sim/Generators.h"

namespace vx {

double SparkInterval(double rpm, int cylinders) {
    // A cycle of 720 degrees lasts 120 / rpm seconds: at 800 rpm that is 150 ms, or 37.5 ms
    // between the sparks of four cylinders.
    return 120.0 / rpm / std::max(1, cylinders);
}

// Sums two independent parts: the spark that began `since` seconds ago and the switch-on of the
// next one, `untilNext` seconds ahead. A negative `since` leaves the first part out.
double SecondaryVoltsAt(double since, double untilNext, const SecondaryIgnition& p, bool charge) {
    double v = 0;
    if (since >= 0) {
        // The breakdown falls in a third of its width, then settles on the burn level.
        const double fall = p.BreakdownWidth / 3;
        // A quarter of the remaining two thirds, so four time constants pass by the end of the
        // breakdown width and about 2 % of the step down to the burn level is left.
        const double settle = (p.BreakdownWidth - fall) / 4;
        if (since < fall)
            v = p.BreakdownKv * since / fall;
        else if (since < p.BurnTime)
            v = p.BurnKv + (p.BreakdownKv - p.BurnKv) * std::exp(-(since - fall) / settle);
        else if (since < p.BurnTime + p.BurnEndWidth)
            v = p.BurnEndKv * std::sin(std::numbers::pi * (since - p.BurnTime) / p.BurnEndWidth);
        else {
            const double r = since - p.BurnTime - p.BurnEndWidth;
            // After ten decay constants the ringing is below 0.005 % of its amplitude and is cut
            // to zero.
            if (r < 10 * p.RingDecay)
                v = -p.RingKv * std::sin(2 * std::numbers::pi * p.RingHz * r) *
                    std::exp(-r / p.RingDecay);
        }
    }
    // A half sine that starts Dwell before the spark and lasts ChargeWidth, so it is zero at both
    // ends.
    if (charge && untilNext > p.Dwell - p.ChargeWidth && untilNext <= p.Dwell)
        v += p.ChargeKv * std::sin(std::numbers::pi * (p.Dwell - untilNext) / p.ChargeWidth);
    return v;
}

double SecondaryCode(double kv) {
    return 2048 - kSecondaryCodesPerKv * kv;
}

SecondaryRecord MakeSecondaryIgnition(const SecondaryIgnition& p) {
    SecondaryRecord out;
    const auto n = static_cast<std::size_t>(std::max(0.0, std::round(p.Rate * p.Seconds)));
    out.Neg.assign(n, 0.0);
    if (p.DisPair) out.Pos.assign(n, 0.0);
    out.Sync.assign(n, kMarkRest);
    const bool charge = p.Rpm <= kSecondaryChargeRpm;
    out.Expected.BurnTime = p.BurnTime;
    out.Expected.Dwell = charge ? p.Dwell : 0;
    // The buffers already have their size and resting values here, so unusable settings give a
    // flat record with no expected sparks.
    if (!(p.Rate > 0) || !(p.Rpm > 0) || n == 0) return out;
    const int cylinders = std::max(1, p.Cylinders);

    // The spark times, one interval stretched.
    const double interval = SparkInterval(p.Rpm, cylinders);
    std::vector<double> times;
    // Runs one interval past the end of the record, so that the switch-on of a spark just beyond
    // it is still drawn.
    for (double t = p.FirstSpark; t < p.Seconds + interval;) {
        times.push_back(t);
        const int next = static_cast<int>(times.size());
        // `next` is the index of the spark about to be placed. That spark comes late and the
        // following ones shift with it: a Stretch of 0.2 makes a 37.5 ms gap 45 ms. Index 0 has no
        // gap before it and is not affected.
        t += next == p.StretchedSpark ? interval * (1 + p.Stretch) : interval;
    }
    std::vector<bool> fires(times.size(), !p.NoiseOnly);
    for (const int k : p.Dropped)
        if (k >= 0 && static_cast<std::size_t>(k) < fires.size())
            fires[static_cast<std::size_t>(k)] = false;

    // Each spark's own breakdown voltage.
    SecondaryIgnition spark = p;
    spark.Dropped.clear();
    // Seeded differently from the trace noise, which uses p.Seed itself, so the two do not draw
    // the same sequence.
    NoiseSource spread(p.Seed ^ 0x5eedb4ea4d0f5a9cULL);
    for (std::size_t k = 0; k < times.size(); ++k) {
        // Drawn before the test for dropped sparks, so dropping one leaves the breakdown voltages
        // of the others unchanged.
        spark.BreakdownKv = p.BreakdownKv * (1 + p.BreakdownSpread * spread.Gaussian());
        const int position = static_cast<int>(k % static_cast<std::size_t>(cylinders));
        // Cylinder 1's mark is written even when its spark is dropped or the record is noise only.
        if (position == 0) {
            const std::int64_t from = SampleAt(times[k], p.Rate);
            const std::int64_t to = std::min<std::int64_t>(static_cast<std::int64_t>(n),
                                                           SampleAt(times[k] + kMarkWidth, p.Rate));
            for (std::int64_t i = from; i < to; ++i)
                out.Sync[static_cast<std::size_t>(i)] = kMarkDip;
        }
        if (!fires[k]) continue;
        const bool positive = p.DisPair && position < static_cast<int>(p.Polarity.size()) &&
                              p.Polarity[static_cast<std::size_t>(position)] == '+';
        std::vector<double>& ch = positive ? out.Pos : out.Neg;
        const double sign = positive ? -1 : 1;
        // This spark's part: from its switch-on to the end of the ringing or the next spark.
        const double next = k + 1 < times.size() ? times[k + 1] : times[k] + interval;
        const double start = times[k] - p.Dwell - p.ChargeWidth;
        const std::int64_t a = std::max<std::int64_t>(0, SampleAt(start, p.Rate));
        // Ends where the next spark's part begins, so successive parts meet without overlapping
        // and no sample gets two sparks.
        const std::int64_t b = std::min<std::int64_t>(
            static_cast<std::int64_t>(n), SampleAt(next - p.Dwell - p.ChargeWidth, p.Rate));
        for (std::int64_t i = a; i < b; ++i) {
            const double t = static_cast<double>(i) / p.Rate;
            const double since = t - times[k];
            // Before the spark only the switch-on part is asked for, from it on only the spark
            // part; the -1 stands for the part left out.
            ch[static_cast<std::size_t>(i)] +=
                sign * (since >= 0 ? SecondaryVoltsAt(since, -1, spark, false)
                                   : SecondaryVoltsAt(-1, times[k] - t, spark, charge));
        }
    }
    AddNoise(out.Neg, Noise{NoiseKind::Gaussian, p.NoiseKv, p.Seed});
    // A seed of its own, so that the noise does not cancel when the two channels are subtracted.
    if (p.DisPair) AddNoise(out.Pos, Noise{NoiseKind::Gaussian, p.NoiseKv, p.Seed + 1});
    if (p.Inverted)
        for (double& v : out.Neg) v = -v;

    // What the analysis should find: the breakdown's raw minimum of each spark.
    for (std::size_t k = 0; k < times.size(); ++k) {
        if (!fires[k]) continue;
        const std::int64_t at = SampleAt(times[k], p.Rate);
        const std::int64_t end = SampleAt(times[k] + p.BreakdownWidth, p.Rate);
        // A spark whose breakdown is cut off by either end of the record is not expected. Entries
        // therefore count the sparks that can be found, and Positions tells which cylinder each
        // belongs to.
        if (at < 0 || end > static_cast<std::int64_t>(n)) continue;
        const int position = static_cast<int>(k % static_cast<std::size_t>(cylinders));
        std::int64_t best = at;
        double low = 0;
        for (std::int64_t i = at; i < end; ++i) {
            const auto I = static_cast<std::size_t>(i);
            // The spike as the analysis sees it: the negative channel minus the positive.
            const double x =
                (p.DisPair ? out.Neg[I] - out.Pos[I] : out.Neg[I]) * (p.Inverted ? -1 : 1);
            // The first sample is taken whatever its sign, so the minimum does not start from the
            // 0 above.
            if (i == at || x < low) {
                low = x;
                best = i;
            }
        }
        out.Expected.Sparks.push_back(best);
        out.Expected.Positions.push_back(position);
        out.Expected.Breakdown.push_back(low);
    }
    return out;
}

}  // namespace vx
