// The min/max reduction under every long-signal view: the chart pack's pixel columns and
// the decimated unpacking of long records both run on it.
#pragma once

namespace vx {

// Minimum and maximum of y[0..n), ignoring NaN; (+inf, -inf) when no number is there.
void MinMaxOf(const double* y, int n, double& mn, double& mx);

}  // namespace vx
