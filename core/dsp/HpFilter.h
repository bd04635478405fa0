// The second-order high-pass of the secondary-ignition analysis: ready designs
// for each sampling rate of the measuring unit, and the biquad that runs one
// over a stream block by block.
#pragma once

#include <array>

namespace vx {

// One design. The denominator is used normalised (1, A1, A2); A0 is kept as 0
// and never read.
struct FilterDesign {
    double Rate;  // sampling rate, Hz
    double B0, B1, B2;
    double A0, A1, A2;
};

constexpr int kFilterDesignCount = 20;

// Ordered by falling rate, 6 MHz down to 60 kHz.
extern const std::array<FilterDesign, kFilterDesignCount> kFilterDesigns;

// The design for a sampling rate: the nearest rate of the table (a tie goes to
// the lower rate); above the table the first design, at or below its lowest
// rate, or for a rate that compares with nothing (NaN), the last.
const FilterDesign& FindFilterDesign(double rate);

// y[n] = B0 x[n] + B1 x[n-1] + B2 x[n-2] - A1 y[n-1] - A2 y[n-2] for n < N, the
// terms taken left to right except the last two: A2 y[n-2] is subtracted before
// A1 y[n-1], so that each output waits on one product and one difference of the
// output before it, not on two differences (the recursion is what bounds the
// filter's speed).
// With both histories ({older, newer} pairs of the stream's last inputs and
// outputs) the block continues the stream and the histories are updated; with
// either one null, the values before the block count as 0 and neither is
// written. N <= 0 (or a null X or Y) does nothing.
void IirFilter(const FilterDesign& design, const double* X, double* Y, int N, double* XHist,
               double* YHist);

}  // namespace vx
