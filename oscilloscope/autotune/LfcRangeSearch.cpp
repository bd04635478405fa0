/*
 * Steps through the input ranges, measuring one at a time and using the scale factors to predict
 * what other ranges would show. The search goes on only to ranges not yet measured, so it ends
 * after at most kLfcRanges measurements.
 */
#include "oscilloscope/autotune/LfcRangeSearch.h"

namespace vx {

// Scales the distance from the middle code 128: 178 with a factor twice as large gives 228. The
// result is not clamped, so it may leave 0..255.
double PredictLfcReading(double v, int i, int j, const std::array<double, kLfcRanges>& factor) {
    return (v - 128) * factor[static_cast<std::size_t>(j)] / factor[static_cast<std::size_t>(i)] +
           128;
}

TLfcSearch SearchLfcRange(const std::function<TLfcReading(int)>& measure,
                          const std::function<bool()>& afterMeasurement,
                          const std::array<double, kLfcRanges>& factor) {
    std::array<bool, kLfcRanges> measured{};
    std::array<TLfcReading, kLfcRanges> readings{};
    TLfcSearch out;
    int i = 5;
    const auto predict = [&](int from, int to, bool max) {
        const auto& r = readings[static_cast<std::size_t>(from)];
        return PredictLfcReading(max ? r.Max : r.Min, from, to, factor);
    };
    // The pulses may pass the next, more sensitive range by up to 64 codes.
    const auto takeSmaller = [&] {
        if (i + 1 < kLfcRanges && predict(i, i + 1, true) < 319 && predict(i, i + 1, false) > -64)
            ++i;
    };
    for (;;) {
        const TLfcReading reading = measure(i);
        if (reading.Status != TLfcResult::Ok) {
            out.Result = reading.Status;
            return out;
        }
        readings[static_cast<std::size_t>(i)] = reading;
        measured[static_cast<std::size_t>(i)] = true;
        ++out.Measurements;
        // Set before the cancel check, so a cancelled search still reports it.
        out.Positive = 128 - reading.Min < reading.Max - 128;
        if (afterMeasurement && afterMeasurement()) {
            out.Result = TLfcResult::Cancelled;
            return out;
        }
        if (reading.Max > 253 || reading.Min < 2) {
            if (i == 0) {
                out.Result = TLfcResult::Overload;
                return out;
            }
            --i;
            // A lower range already measured ends the search, if need be one step up again.
            if (!measured[static_cast<std::size_t>(i)]) continue;
            takeSmaller();
            break;
        }
        if (reading.Max <= 223 && reading.Min >= 32) {
            if (i == kLfcRanges - 1) {
                out.Result = TLfcResult::TooSmall;
                return out;
            }
            const int i0 = i;
            ++i;
            // Skips ranges predicted to stay within 32..223, up to a factor ratio of 6. A maximum
            // of 148 predicts 208 at ratio 4 and 228 at ratio 5, so the latter is measured next.
            while (i < kLfcRanges - 1 &&
                   factor[static_cast<std::size_t>(i)] / factor[static_cast<std::size_t>(i0)] <=
                       6 &&
                   predict(i0, i, true) <= 223 && predict(i0, i, false) >= 32)
                ++i;
            if (!measured[static_cast<std::size_t>(i)]) continue;
            break;
        }
        // The range chosen here may be one that was only predicted.
        if (i < kLfcRanges - 1) takeSmaller();
        break;
    }
    out.Result = TLfcResult::Ok;
    out.Index = i;
    return out;
}

}  // namespace vx
