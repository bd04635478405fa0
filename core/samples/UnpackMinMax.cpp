// UnpackMinMax: the overview of long records, two values per step of samples.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/general/MinMax.h"
#include "core/samples/Unpack.h"

namespace vx {

namespace {

// The chunk bound of the groups: a group never runs on from one chunk into the next.
constexpr std::int64_t kMinMaxChunk = 1048576;
// Values unpacked at a time over all wanted channels: few enough that they are still in
// the cache when they are reduced.
constexpr std::int64_t kPartValues = 32768;

// The minimum is taken where a value is smaller, the maximum where it is not at least
// the value: a NaN maximum gives way to the next value.
void ReduceInOrder(const double* v, std::int64_t n, double& lo, double& hi) {
    for (std::int64_t j = 0; j < n; ++j) {
        const double x = v[j];
        if (x < lo) lo = x;
        if (!(hi >= x)) hi = x;
    }
}

// Takes a run of a group's values into its minimum and maximum. Over numbers alone the
// vector kernel gives what the value-by-value rule gives; a run with a NaN (only damaged
// coefficients make one) takes the rule itself.
void Reduce(const double* v, std::int64_t n, double& lo, double& hi) {
    double mn, mx;
    if (!MinMaxOfNumbers(v, static_cast<int>(n), mn, mx)) return ReduceInOrder(v, n, lo, hi);
    if (mn < lo) lo = mn;
    if (!(hi >= mx)) hi = mx;
}

}  // namespace

bool UnpackMinMax(const TSignalSource& src, const TUnpackPrm& prm, std::uint32_t step,
                  TUnpackResult& res) {
    res.Clear();
    const std::int64_t first = prm.First, end = prm.End;
    res.FirstDone = first;
    res.EndDone = end;
    res.Count = 0;
    if (step == 0 || end <= first) return false;
    const std::int64_t st = step;
    const std::int64_t chunk = std::max(st * (kMinMaxChunk / st), st);

    // A chunk that lies wholly outside the samples would fail; tell it before sizing the
    // results (this also keeps the arithmetic below far from overflow).
    const TAdcPrm& h = src.Header;
    const std::int64_t samples = h.Samples;
    if (end <= 0 || end > samples + chunk || first <= -chunk || first >= samples) return false;
    const std::int64_t lastStart = first + (end - first - 1) / chunk * chunk;
    if (lastStart >= samples) return false;
    const std::int64_t count = (end - first + st - 1) / st * 2;
    res.Count = count;

    try {
        // Channels the header scans and the request wants, in index order.
        std::array<bool, kAnalogChannels> produce{};
        const int positions = std::min<int>(h.ChannelsOn, kAnalogChannels);
        for (int i = 0; i < positions; ++i) {
            const int c = h.ScanList[i];
            if (c < kAnalogChannels && prm.Wanted[c]) produce[c] = true;
        }
        const auto n = static_cast<std::size_t>(count);
        int wanted = 0;
        for (int c = 0; c < kAnalogChannels; ++c) {
            if (!produce[c]) continue;
            res.Values[c].assign(n, 0.0);  // a range beyond the samples leaves zeros
            ++wanted;
        }

        if (prm.Times) {
            if (!(std::isfinite(h.Rate) && h.Rate > 0)) throw std::runtime_error("Unpack Error");
            const double dt = src.Older() ? 1.0 / h.Rate : SamplePeriod(h.Rate);
            const auto pre = static_cast<std::int64_t>(h.PreTrigger);
            res.Time.resize(n);
            double t = static_cast<double>(first + st / 4 - pre) * dt;
            const double dtStep = dt * static_cast<double>(st) / 2;
            for (double& x : res.Time) {
                x = t;
                t += dtStep;
            }
        }

        // The working request: no synchronisation channel, no times; each part's values
        // land in one scratch array, a slot per wanted channel, reused for every part.
        const std::int64_t part =
            std::min(end - first, std::max<std::int64_t>(1, kPartValues / std::max(wanted, 1)));
        TValues scratch(static_cast<std::size_t>(part * wanted));
        TUnpackPrm work;
        std::array<const double*, kAnalogChannels> slot{};
        for (int c = 0, k = 0; c < kAnalogChannels; ++c) {
            if (!produce[c]) continue;
            work.Wanted[c] = 1;
            work.Buffers[c] = scratch.data() + (k++) * part;
            slot[c] = work.Buffers[c];
        }
        work.Slope = prm.Slope;
        work.SensorOffset = prm.SensorOffset;
        work.Inverse = prm.Inverse;
        TUnpackResult got;

        std::array<double, kAnalogChannels> mn{}, mx{};
        std::int64_t inGroup = 0;  // values of the current group seen so far
        std::size_t pair = 0;      // next pair to write
        const auto resetGroup = [&] {
            mn.fill(std::numeric_limits<double>::infinity());
            mx.fill(-std::numeric_limits<double>::infinity());
            inGroup = 0;
        };
        const auto closeGroup = [&] {
            if (pair + 2 > n) throw std::runtime_error("Unpack Error");
            for (int c = 0; c < kAnalogChannels; ++c)
                if (produce[c]) {
                    res.Values[c][pair] = mn[c];
                    res.Values[c][pair + 1] = mx[c];
                }
            pair += 2;
            resetGroup();
        };
        resetGroup();

        for (std::int64_t cf = first; cf < end;) {
            const std::int64_t ce = std::min(end, cf + chunk);
            // The chunk is unpacked in parts; the groups run on from part to part.
            bool any = false;
            for (std::int64_t sf = cf; sf < ce;) {
                const std::int64_t se = std::min(ce, sf + part);
                work.First = sf;
                work.End = se;
                if (!Unpack(src, work, got)) {
                    if (got.Count > 0 || (sf == cf && se == ce))
                        throw std::runtime_error("Unpack Error");
                    sf = se;  // beyond the samples
                    continue;
                }
                any = true;
                const std::int64_t values = got.Count;
                if (values > se - sf) throw std::runtime_error("Unpack Error");
                // Walk the values group by group; all channels share the group bounds.
                std::int64_t pos = 0;
                while (pos < values) {
                    const std::int64_t take = std::min(st - inGroup, values - pos);
                    for (int c = 0; c < kAnalogChannels; ++c)
                        if (produce[c]) Reduce(slot[c] + pos, take, mn[c], mx[c]);
                    pos += take;
                    inGroup += take;
                    if (inGroup == st) closeGroup();
                }
                sf = se;
            }
            if (!any) throw std::runtime_error("Unpack Error");
            if (inGroup > 0) closeGroup();  // the chunk's last group may be shorter
            cf = ce;
        }
        return true;
    } catch (...) {
        for (auto& v : res.Values) v = {};
        res.Time = {};
        return false;
    }
}

}  // namespace vx
