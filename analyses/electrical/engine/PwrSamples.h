// The steps read the samples through a view, the same code for both forms the context
// keeps them in: a plain pointer to doubles, or codes looked up in their values.
#pragma once

#include <cstdint>

#include "analyses/common/CodeView.h"
#include "analyses/electrical/engine/PwrContext.h"

namespace vx {

// Calls f(I, U) with views of the context's current and voltage, and returns its result.
template <typename F>
decltype(auto) WithPwrSamples(const TPwrContext& c, F&& f) {
    if (c.Coded)
        return f(TCodeView{c.ICoded.Codes.data(), c.ICoded.Value.data()},
                 TCodeView{c.UCoded.Codes.data(), c.UCoded.Value.data()});
    return f(c.I.data(), c.U.data());
}

// RangeMean and RobustMean over a view.
template <typename V>
double RangeMeanOf(V v, std::int64_t first, std::int64_t end, double* sum = nullptr) {
    double s = 0;
    for (std::int64_t k = first; k < end; ++k) s += v[k];
    if (sum != nullptr) *sum = s;
    return s / static_cast<double>(end - first);
}

template <typename V>
double RobustMeanOf(V v, std::int64_t first, std::int64_t end, double& keptFraction, double band) {
    const std::int64_t total = end - first;
    double sum = 0;
    const double m = RangeMeanOf(v, first, end, &sum);
    double m2 = m;
    std::int64_t kept = total;
    double lo = m - band, hi = m + band;
    for (std::int64_t k = first; k < end; ++k) {
        const double x = v[k];
        if (x < lo || x > hi) {
            sum -= x;
            if (--kept == 0) break;
            m2 = sum / static_cast<double>(kept);
            lo = m2 - band;
            hi = m2 + band;
        }
    }
    keptFraction = static_cast<double>(kept) / static_cast<double>(total);
    return 4 * kept >= total ? m2 : m;
}

}  // namespace vx
