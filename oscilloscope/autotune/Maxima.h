// The autotunes that put the ruler's two ends on two maxima of a periodic signal: broad
// maxima as centroids of the stretches above half the swing, or sharp peaks with a 5 %
// hysteresis. The ruler stays linear.
#pragma once

#include <vector>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

enum class TMaximaKind { Mean, Peak };

struct TMaximum {
    double Value = 0;     // height above the range's minimum
    double Position = 0;  // ruler position
};

struct TMaximaScan {
    std::vector<TMaximum> Maxima;
    double Norm = 0;  // what the heights are scored against
};

// The maxima over the context's range, in the order found.
TMaximaScan FindMaxima(const TAutotuneContext& ctx, TMaximaKind kind);

// fullCycleView: also propose the channel's vertical view over the fitted span.
TAutotuneResult AutotuneByMaxima(const TAutotuneContext& ctx, TMaximaKind kind, bool fullCycleView);

}  // namespace vx
