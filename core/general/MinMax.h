// The min/max reduction under every long-signal view: the chart pack's pixel columns and
// the decimated unpacking of long records both run on it.
#pragma once

namespace vx {

// Minimum and maximum of y[0..n), ignoring NaN; (+inf, -inf) when no number is there.
void MinMaxOf(const double* y, int n, double& mn, double& mx);

// As MinMaxOf; false when y held a NaN (which was skipped).
bool MinMaxOfNumbers(const double* y, int n, double& mn, double& mx);

namespace detail {
// The kernels, for tests: the one chosen at start is the widest the processor runs.
enum class MinMaxIsa { Scalar, Sse2, Avx2 };
// False when this processor or build lacks the kernel.
bool MinMaxAvailable(MinMaxIsa isa);
bool MinMaxOfWith(MinMaxIsa isa, const double* y, int n, double& mn, double& mx);
}  // namespace detail

}  // namespace vx
