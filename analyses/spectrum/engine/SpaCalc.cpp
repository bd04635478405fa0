#include "analyses/spectrum/engine/SpaCalc.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/dsp/FftR2.h"

namespace vx {

std::int64_t SpaIndex(double x, double dataMin, double dataMax, std::int64_t count) {
    const double span = dataMax - dataMin;
    if (!(span != 0) || count <= 0) return 0;
    const double i = std::nearbyint((x - dataMin) * static_cast<double>(count) / span);
    // NaN and far-off times land on the ends.
    std::int64_t k = 0;
    if (i >= static_cast<double>(count))
        k = count;
    else if (i > 0)
        k = static_cast<std::int64_t>(i);
    return k & ~std::int64_t{1};
}

TSpaWindowCheck ChooseSpaWindow(std::int64_t start, std::int64_t end, std::int64_t count,
                                TSpaWindow& w) {
    // A reversed range is a huge length, as an unsigned difference would make it.
    if (end < start || end - start > kSpaMaxWindow) return TSpaWindowCheck::TooLong;
    const std::int64_t L = end - start;
    if (L < kSpaMinWindow) return TSpaWindowCheck::TooShort;
    std::int64_t N = std::int64_t{1} << (std::bit_width(static_cast<std::uint64_t>(L)) - 1);
    if (static_cast<double>(N) < 0.95 * static_cast<double>(L) && 2 * N <= count) N *= 2;
    const std::int64_t t = (N - L) / 2;  // toward zero; negative when N < L
    if (start < t) {
        start = 0;
        end = N;
    } else if (count < end + t) {
        start = count - N;
        end = count;
    } else {
        start -= t;
        end = start + N;
    }
    w = {start, end, static_cast<int>(N)};
    return TSpaWindowCheck::Ok;
}

bool SpaSpectrum(std::span<double> re, std::span<double> im, double fs, bool dB,
                 TSpaSpectrum& out) {
    const int N = static_cast<int>(re.size());
    if (im.size() != re.size() || !FFT(N, false, re, im)) return false;
    const int half = N / 2;
    out.X.resize(static_cast<std::size_t>(half));
    out.Y.resize(static_cast<std::size_t>(half));
    for (int i = 0; i < half; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out.X[k] = i * fs / N;
        out.Y[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
    }
    out.Y[0] *= 0.5;
    double peak = out.Y[0];
    for (const double y : out.Y)
        if (y > peak) peak = y;
    out.Peak = peak;
    if (dB)
        for (double& y : out.Y)
            y = y > 0 ? std::max(kSpaDbFloor, 20 * std::log10(y / peak)) : kSpaDbFloor;
    return true;
}

TSpaFreqUnit SpaFreqUnit(double fs) {
    if (fs > 1e6) return {6, fs / 1e6};
    if (fs > 1e3) return {3, fs / 1e3};
    return {0, fs};
}

// ---- Ruler ----

namespace {

struct TNode {
    double P, V;
};

TNode Node(const TSpaRuler& r, std::size_t i) {
    if (i == 0) return {r.StartPosition, r.Minimum};
    if (i > r.Positions.size()) return {r.EndPosition, r.Maximum};
    return {r.Positions[i - 1], r.Degrees[i - 1]};
}

double Along(const TNode& a, const TNode& b, double p) {
    return a.V + (p - a.P) * (b.V - a.V) / std::max(1e-9, b.P - a.P);
}

// The segment (i - 1, i) of the node chain that holds position p; outside the band the
// end segments (also for a table out of order).
std::size_t Segment(const TSpaRuler& r, double p) {
    const std::size_t last = r.Positions.size() + 1;
    if (p <= r.StartPosition) return 1;
    if (p < r.EndPosition)
        for (std::size_t i = 1; i <= last; ++i)
            if (Node(r, i - 1).P <= p && p <= Node(r, i).P) return i;
    return last;
}

}  // namespace

bool TSpaRuler::Piecewise() const {
    return Scale && !Positions.empty() && Positions.size() == Degrees.size();
}

double TSpaRuler::SigToPos(double t) const {
    if (EndTime == StartTime) return StartPosition;
    return StartPosition + (t - StartTime) * (EndPosition - StartPosition) / (EndTime - StartTime);
}

double TSpaRuler::SigToValue(double t) const {
    const double p = SigToPos(t);
    if (!Piecewise())
        return Minimum + (p - StartPosition) * (Maximum - Minimum) /
                             std::max(1e-9, EndPosition - StartPosition);
    const std::size_t i = Segment(*this, p);
    return Along(Node(*this, i - 1), Node(*this, i), p);
}

double TSpaRuler::TableSum() const {
    double sum = 0;
    if (Piecewise())
        for (const double p : Positions) sum += p;
    return sum;
}

void SpaSourceX(double t0, double fs, int N, const TSpaRuler* ruler, std::vector<double>& x) {
    const auto n = static_cast<std::size_t>(std::max(N, 0));
    x.resize(n);
    if (n == 0) return;
    if (!ruler) {
        for (std::size_t k = 0; k < n; ++k) x[k] = t0 + static_cast<double>(k) / fs;
        return;
    }
    if (!ruler->Piecewise()) {
        const double v0 = ruler->SigToValue(t0);
        const double v1 = ruler->SigToValue(t0 + static_cast<double>(n - 1) / fs);
        const double step = n > 1 ? (v1 - v0) / static_cast<double>(n - 1) : 0;
        for (std::size_t k = 0; k < n; ++k) x[k] = v0 + step * static_cast<double>(k);
        return;
    }
    // One walk over the nodes: the samples only move forward.
    const std::size_t last = ruler->Positions.size() + 1;
    std::size_t i = Segment(*ruler, ruler->SigToPos(t0));
    TNode a = Node(*ruler, i - 1), b = Node(*ruler, i);
    for (std::size_t k = 0; k < n; ++k) {
        const double p = ruler->SigToPos(t0 + static_cast<double>(k) / fs);
        while (i < last && p > b.P) {
            ++i;
            a = b;
            b = Node(*ruler, i);
        }
        x[k] = Along(a, b, p);
    }
}

}  // namespace vx
