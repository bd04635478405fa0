/*
 * Cuts a trace into overlapping frames, transforms each and keeps one level and one colour per
 * frame and bin. ComputeSpectrogram wraps Compute, which fills the axes, then the levels, then the
 * colours, and lets AutoRange pick the frequency range last, because each step reads what the one
 * before it stored. The lookups and the cell helpers work on that finished result; levels and
 * colours share one index, frame times 256 plus bin.
 */
#include "analyses/spectrum/engine/Spectrogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "core/dsp/FftR2.h"
#include "core/general/General.h"

namespace vx {

namespace {

// The platform's relative comparison of doubles.
bool SameLevel(double a, double b) {
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

// The table is built on the first call and shared by later ones. It divides by the frame length,
// not the length less one, so entry 0 is 0 and entry 256 is 1.
const std::array<double, kSgmFrame>& Hann() {
    static const std::array<double, kSgmFrame> w = [] {
        std::array<double, kSgmFrame> a{};
        for (int j = 0; j < kSgmFrame; ++j)
            a[static_cast<std::size_t>(j)] =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / kSgmFrame);
        return a;
    }();
    return w;
}

std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// Bins are compared by their sums over all frames, which ranks them as their means would. The
// range runs from the lowest to the highest bin above the threshold, and weaker bins between them
// do not split it.
void AutoRange(TSpectrogram& s, bool dB) {
    const int F = s.Frames();
    std::array<double, kSgmBins> sums{};
    for (int i = 0; i < F; ++i) {
        const double* row = s.Levels.data() + static_cast<std::size_t>(i) * kSgmBins;
        for (int k = 0; k < kSgmBins; ++k) sums[static_cast<std::size_t>(k)] += row[k];
    }
    int peak = 0;
    for (int k = 1; k < kSgmBins; ++k)
        if (sums[static_cast<std::size_t>(k)] > sums[static_cast<std::size_t>(peak)]) peak = k;
    const double top = sums[static_cast<std::size_t>(peak)];
    // A sum 20 * F lower means 20 dB lower on average over F frames; a tenth of the sum is the
    // linear counterpart.
    const double threshold = dB ? top - 20.0 * F : 0.1 * top;
    int low = peak, high = peak;
    for (int k = 0; k <= peak; ++k)
        if (sums[static_cast<std::size_t>(k)] > threshold) {
            low = k;
            break;
        }
    for (int k = kSgmBins - 1; k >= peak; --k)
        if (sums[static_cast<std::size_t>(k)] > threshold) {
            high = k;
            break;
        }
    // Content within one or two bins (a pure tone, a low firing frequency in bin 0) still
    // gets a range to zoom to: at least kSgmAutoMinBins wide, kept within the bins.
    while (high - low < kSgmAutoMinBins) {
        if (high < kSgmBins - 1) ++high;
        // The width is tested again so that the range does not grow past 4 steps. A lone peak in
        // bin 10 becomes 8..12, one in bin 0 becomes 0..4, and one in bin 255 becomes 251..255.
        if (high - low < kSgmAutoMinBins && low > 0) --low;
    }
    s.AutoLow = s.BinFreqs[static_cast<std::size_t>(low)];
    s.AutoHigh = s.BinFreqs[static_cast<std::size_t>(high)];
}

bool Compute(std::span<const double> values, double fsScaled, std::span<const double> x, bool dB,
             TSpectrogram& out) {
    // The cap keeps the count within an int, whatever the span's size.
    const int N = static_cast<int>(std::min<std::size_t>(values.size(), 1u << 30));
    if (N < kSgmFrame || x.size() < values.size()) return false;
    const int F = SgmFrameCount(N);
    const auto cells = static_cast<std::size_t>(F) * kSgmBins;
    out.FrameTimes.resize(static_cast<std::size_t>(F));
    out.BinFreqs.resize(kSgmBins);
    out.Levels.resize(cells);
    out.Colours.resize(cells);
    // The centre is sample i * 128 + 256, which exists because each frame lies wholly inside the N
    // samples.
    for (int i = 0; i < F; ++i)
        out.FrameTimes[static_cast<std::size_t>(i)] =
            x[static_cast<std::size_t>(i) * kSgmHop + kSgmFrame / 2];
    for (int k = 0; k < kSgmBins; ++k)
        out.BinFreqs[static_cast<std::size_t>(k)] = k * fsScaled / kSgmFrame;

    const auto& w = Hann();
    std::array<double, kSgmFrame> re{}, im{};
    double* level = out.Levels.data();
    for (int i = 0; i < F; ++i) {
        const double* frame = values.data() + static_cast<std::size_t>(i) * kSgmHop;
        for (std::size_t j = 0; j < kSgmFrame; ++j) re[j] = dB ? frame[j] * w[j] : frame[j];
        // The transform works in place, so im still holds the previous frame's result.
        im.fill(0);
        if (!FFT(kSgmFrame, false, re.data(), im.data())) return false;
        for (std::size_t k = 0; k < kSgmBins; ++k)
            level[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        // Bin 0 has no mirror twin in the upper half, so the 2/N scale of the transform counts it
        // twice.
        level[0] *= 0.5;
        level += kSgmBins;
    }
    if (dB) {
        // P is the largest level, the 0 dB reference: a cell at a tenth of it gets -20, one at a
        // thousandth would get -60 and is held at -50. A level of 0 takes the floor without
        // reaching the logarithm.
        double P = out.Levels.front();
        for (const double v : out.Levels) P = std::max(P, v);
        for (double& v : out.Levels)
            v = v > 0 ? std::max(kSgmDbFloor, 20 * std::log10(v / P)) : kSgmDbFloor;
    }
    const auto [lo, hi] = std::minmax_element(out.Levels.begin(), out.Levels.end());
    const double min = *lo, max = *hi;
    // Without a spread between min and max there is no colour map. A window of zeros in dB ends
    // here, as all its cells sit at the floor.
    if (SameLevel(min, max)) return false;
    for (std::size_t c = 0; c < cells; ++c) out.Colours[c] = SgmColour(out.Levels[c], min, max);
    AutoRange(out, dB);
    return true;
}

}  // namespace

void TSpectrogram::Clear() {
    FrameTimes.clear();
    BinFreqs.clear();
    Levels.clear();
    Colours.clear();
    AutoLow = AutoHigh = 0;
}

void TSpectrogram::Release() {
    FrameTimes = {};
    BinFreqs = {};
    Levels = {};
    Colours = {};
    AutoLow = AutoHigh = 0;
}

int SgmFrameCount(int N) {
    // The shift by 7 divides by the hop of 128. For N = 1000 it gives (488 >> 7) + 1 = 4 frames;
    // the last ends at sample 896 and the rest is not used.
    return N < kSgmFrame ? 0 : ((N - kSgmFrame) >> 7) + 1;
}

bool ComputeSpectrogram(std::span<const double> values, double fsScaled, std::span<const double> x,
                        bool dB, TSpectrogram& out) {
    // The arrays keep their memory for the next computation; a failure releases them.
    out.AutoLow = out.AutoHigh = 0;
    bool ok = false;
    try {
        ok = Compute(values, fsScaled, x, dB, out);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // A failure can come after some arrays are filled, so they are emptied for Empty() to hold.
    if (!ok) out.Release();
    return ok;
}

std::uint32_t SgmColour(double v, double min, double max) {
    const double mid = (min + max) / 2;
    if (std::isnan(v)) v = min;
    std::uint32_t colour = 0;
    // Each byte is interpolated by itself. With min -50 and max 0, level -12.5 lies halfway from
    // mid to high: red 247.5 rounds to 248, green is 120 and blue 0, together 0x0078F8.
    for (const int shift : {0, 8, 16}) {
        double c;
        if (v > mid) {
            const double c2 = Channel(kSgmColourMid, shift), c3 = Channel(kSgmColourHigh, shift);
            c = c2 + (v - mid) * (c3 - c2) / (max - mid);
        } else {
            const double c1 = Channel(kSgmColourLow, shift), c2 = Channel(kSgmColourMid, shift);
            // When min equals max the division would be 0 / 0, so the low colour is taken.
            c = mid == min ? c1 : c1 + (v - min) * (c2 - c1) / (mid - min);
        }
        c = std::nearbyint(c);
        const std::uint32_t byte = c >= 255 ? 255u : c > 0 ? static_cast<std::uint32_t>(c) : 0u;
        colour |= byte << shift;
    }
    return colour;
}

double SgmValueAt(const TSpectrogram& s, double freq, double x) {
    if (s.Empty()) return std::numeric_limits<double>::quiet_NaN();
    const int i = NearestIndex(s.FrameTimes, x);
    const int k = NearestIndex(s.BinFreqs, freq);
    if (i < 0 || k < 0) return std::numeric_limits<double>::quiet_NaN();
    return s.Levels[static_cast<std::size_t>(i) * kSgmBins + static_cast<std::size_t>(k)];
}

std::optional<std::uint32_t> SgmColourAt(const TSpectrogram& s, double freq, double x) {
    if (s.Empty()) return std::nullopt;
    const int i = NearestIndex(s.FrameTimes, x);
    const int k = NearestIndex(s.BinFreqs, freq);
    const std::size_t c = static_cast<std::size_t>(i) * kSgmBins + static_cast<std::size_t>(k);
    // A negative index has wrapped in c by now, but it is turned away here before c is used.
    if (i < 0 || k < 0 || c >= s.Colours.size()) return std::nullopt;
    return s.Colours[c];
}

bool SgmAutoScaleSDS(bool down, double low, double high, double axisMin, double axisMax,
                     double shift, TSgmSDS& out) {
    if (low == high) return false;
    if (down) {
        const double span = axisMax - axisMin;
        out.Scale = std::max(span != 0 ? (high - low) / span : 1.0, 0.1);
        // For the range 1000..2000 on an axis 0..5000 the scale is 0.2 and the drift (3000 - 5000)
        // / 2 = -1000, the way from the axis' centre to the range's.
        out.Drift = (high + low - axisMax) / 2;
        out.Shift = shift;
    } else {
        out = {};
    }
    return true;
}

std::vector<double> SgmCellEdges(std::span<const double> c, double axisMin, double axisMax) {
    const std::size_t n = c.size();
    if (n == 0) return {};
    if (n == 1) return {axisMin, axisMax};
    std::vector<double> e(n + 1);
    e[0] = c[0] - (c[1] - c[0]) / 2;
    // Centres 1, 2, 4 give the edges 0.5, 1.5, 3, 5.
    for (std::size_t i = 1; i < n; ++i) e[i] = (c[i - 1] + c[i]) / 2;
    e[n] = c[n - 1] + (c[n - 1] - c[n - 2]) / 2;
    return e;
}

TSgmCellRange SgmVisibleCells(std::span<const double> edges, double min, double max) {
    TSgmCellRange r;
    const int cells = static_cast<int>(edges.size()) - 1;
    bool seen = false;
    for (int i = 0; i < cells; ++i) {
        // Touching counts as visible: with edges 0, 1, 2, 3 and a view of 1..2 all three cells are
        // in.
        const bool in = edges[static_cast<std::size_t>(i)] <= max &&
                        edges[static_cast<std::size_t>(i) + 1] >= min;
        if (in) {
            if (!seen) r.First = i;
            r.Last = i;
            seen = true;
        } else if (seen) {
            break;
        }
    }
    return r;
}

}  // namespace vx
