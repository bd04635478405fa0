/*
 * Picks a ready high-pass design for a sampling rate and runs it as a second-order recursion over
 * blocks of samples. A caller looks up the design for its stream's rate, then passes it in with
 * each block. Nothing is kept here between calls: continuity rests on the history pairs the caller
 * owns, so a stream needs its own pairs and its blocks in order.
 */
#include "core/dsp/HpFilter.h"

namespace vx {

// Inverse Chebyshev high-pass, 20 dB stopband from 500 Hz, bilinear with the
// edge pre-warped, numerator scaled to B0 = B2 = 1. These values are binding.
const std::array<FilterDesign, kFilterDesignCount> kFilterDesigns{{
    {6000000, 1, -1.9999998629221603, 1, 0, -1.9984290672049774, 0.9984304369071981},
    {3000000, 1, -1.9999994516886193, 1, 0, -1.9968578639082124, 0.996863338415929},
    {2000000, 1, -1.9999987662993233, 1, 0, -1.9952863937533976, 0.9952987017260281},
    {1750000, 1, -1.9999983886358002, 1, 0, -1.9946128257535372, 0.9946288960632523},
    {1500000, 1, -1.9999978067541768, 1, 0, -1.9937146603730702, 0.9937365240366981},
    {1250000, 1, -1.9999968417257605, 1, 0, -1.992457086580397, 0.992488550483119},
    {1000000, 1, -1.9999950651957703, 1, 0, -1.9905704184103845, 0.9906195344535276},
    {750000, 1, -1.9999912270118954, 1, 0, -1.98742516685819, 0.9875123472482078},
    {500000, 1, -1.9999802607587276, 1, 0, -1.981131749452768, 0.9813272902552609},
    {400000, 1, -1.9999691574069753, 1, 0, -1.976409248111298, 0.9767140618951787},
    {300000, 1, -1.9999451686139018, 1, 0, -1.9685340488733303, 0.9690738175154552},
    {250000, 1, -1.9999210426452807, 1, 0, -1.9622302116752333, 0.96300504245067},
    {200000, 1, -1.9998766286766565, 1, 0, -1.952768838719317, 0.9539738259157737},
    {150000, 1, -1.9997806714492519, 1, 0, -1.9369866915633533, 0.9391121559640745},
    {125000, 1, -1.9996841643472278, 1, 0, -1.92435098836406, 0.9273925233361664},
    {100000, 1, -1.9995064994875542, 1, 0, -1.9053846121184614, 0.9100925427879469},
    {90000, 1, -1.9993907342320338, 1, 0, -1.8948427980688431, 0.9006247999650583},
    {80000, 1, -1.9992288876157982, 1, 0, -1.8816622601437434, 0.8889325425653948},
    {70000, 1, -1.9989928129987418, 1, 0, -1.8647130624988333, 0.8741297182033151},
    {60000, 1, -1.9986290650498988, 1, 0, -1.8421148375063554, 0.8547897207818435},
}};

const FilterDesign& FindFilterDesign(double rate) {
    if (rate > kFilterDesigns.front().Rate) return kFilterDesigns.front();
    for (int i = 1; i < kFilterDesignCount; ++i) {
        const FilterDesign& lower = kFilterDesigns[i];
        // The falling order makes the first lower entry and its predecessor bracket the rate:
        // 460000 stops at 400000 and takes 500000, 40000 away against 60000. An exact 400000 is
        // passed here and taken as the higher one next round, at distance 0.
        if (lower.Rate < rate) {
            const FilterDesign& higher = kFilterDesigns[i - 1];
            return higher.Rate - rate < rate - lower.Rate ? higher : lower;
        }
    }
    return kFilterDesigns.back();
}

void IirFilter(const FilterDesign& design, const double* X, double* Y, int N, double* XHist,
               double* YHist) {
    if (N <= 0 || X == nullptr || Y == nullptr) return;
    const bool history = XHist != nullptr && YHist != nullptr;
    double x2 = 0, x1 = 0, y2 = 0, y1 = 0;  // x[n-2], x[n-1], y[n-2], y[n-1]
    if (history) {
        x2 = XHist[0];
        x1 = XHist[1];
        y2 = YHist[0];
        y1 = YHist[1];
    }
    const double b0 = design.B0, b1 = design.B1, b2 = design.B2;
    const double a1 = design.A1, a2 = design.A2;
    for (int n = 0; n < N; ++n) {
        // Read before Y[n] is stored, so X and Y may be the same array.
        const double x = X[n];
        // With the 60 kHz design and zero history, inputs 1, 1 give 1, then 1 - 1.9986 + 1.8421 =
        // 0.8435.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a2 * y2 - a1 * y1;
        Y[n] = y;
        // The older value moves first; otherwise both would hold the newest sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
    // Correct even for one sample: {p, q} followed by x becomes {q, x}.
    if (history) {
        XHist[0] = x2;
        XHist[1] = x1;
        YHist[0] = y2;
        YHist[1] = y1;
    }
}

}  // namespace vx
