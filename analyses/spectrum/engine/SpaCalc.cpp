#include "analyses/spectrum/engine/SpaCalc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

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

void SpaFrequencies(double fs, int N, std::vector<double>& x) {
    const int half = std::max(N, 0) / 2;
    x.resize(static_cast<std::size_t>(half));
    double* const xp = x.data();
    // Dividing by a power of two only scales: the product with its inverse is the same
    // number, and the loop needs no division.
    if ((N & (N - 1)) == 0) {
        const double inv = 1.0 / N;
        for (int i = 0; i < half; ++i) xp[i] = i * fs * inv;
    } else {
        for (int i = 0; i < half; ++i) xp[i] = i * fs / N;
    }
}

namespace {

// ln r for a positive normal r, within a few 1e-16 of |ln r| + 1e-16: r = 2^e m with m in
// [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.172, summed
// to s^21 (the rest below 1e-17 of ln m). Plain arithmetic and bit moves only, so the loop
// around it runs in vector lanes (the library's log10 is a call per value).
__attribute__((always_inline)) inline double NaturalLog(double r) {
    const auto bits = std::bit_cast<std::uint64_t>(r);
    const std::uint64_t t = bits - 0x3fe6a09e667f3bcdULL;  // less the bits of sqrt(1/2)
    // e + 1024 in the low bits of 2^52, an exact double.
    const std::uint64_t biased = (t + (std::uint64_t{1024} << 52)) >> 52;
    const double e = std::bit_cast<double>(biased | 0x4330000000000000ULL) - (0x1p52 + 1024);
    const double m = std::bit_cast<double>(bits - (t & 0xfff0000000000000ULL));
    const double f = m - 1;
    const double s = f / (2 + f);
    const double z = s * s;
    double p = 1.0 / 21;
    p = p * z + 1.0 / 19;
    p = p * z + 1.0 / 17;
    p = p * z + 1.0 / 15;
    p = p * z + 1.0 / 13;
    p = p * z + 1.0 / 11;
    p = p * z + 1.0 / 9;
    p = p * z + 1.0 / 7;
    p = p * z + 1.0 / 5;
    p = p * z + 1.0 / 3;
    p = p * z + 1.0;
    return e * std::numbers::ln2 + 2 * s * p;
}

constexpr double kDbPerNeper = 20 / std::numbers::ln10;
constexpr double kMaxFinite = std::numeric_limits<double>::max();

// Each y > 0 as max(floor, 20 log10(y / peak)), others the floor; ratios below 1e-6 lie
// under the floor (-120 dB), an infinite one stays infinite, NaN gives the floor, as with
// log10. Selects, no branches: the loop runs in vector lanes.
__attribute__((always_inline)) inline void DecibelsLoop(double* y, std::size_t n, double peak) {
    for (std::size_t i = 0; i < n; ++i) {
        const double v = y[i];
        const double r = v / peak;
        const bool in = (r >= 1e-6) & (r <= kMaxFinite);
        const double d = NaturalLog(in ? r : 1.0) * kDbPerNeper;
        double out = d > kSpaDbFloor ? d : kSpaDbFloor;
        out = in ? out : kSpaDbFloor;
        out = r > kMaxFinite ? r : out;
        y[i] = v > 0 ? out : kSpaDbFloor;
    }
}

void DecibelsPlain(double* y, std::size_t n, double peak) {
    DecibelsLoop(y, n, peak);
}

#if defined(__x86_64__) || defined(__i386__)
#define VX_SPA_AVX2 1
// The same four wide; no fused multiply-adds there either, so the bits are the same.
__attribute__((target("avx2"))) void DecibelsAvx2(double* y, std::size_t n, double peak) {
    DecibelsLoop(y, n, peak);
}
#endif

}  // namespace

void SpaDecibels(std::span<double> y, double peak) {
#if defined(VX_SPA_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return DecibelsAvx2(y.data(), y.size(), peak);
#endif
    DecibelsPlain(y.data(), y.size(), peak);
}

void SpaMagnitudes(std::span<const double> re, std::span<const double> im, double fs, bool dB,
                   std::vector<double>& x, std::vector<double>& y, double& peak) {
    const int N = static_cast<int>(re.size());
    const int half = N / 2;
    SpaFrequencies(fs, N, x);
    y.resize(static_cast<std::size_t>(half));
    if (half == 0) {
        peak = 0;
        return;
    }
    double* const yp = y.data();
    const double* const rp = re.data();
    const double* const ip = im.data();
    for (int i = 0; i < half; ++i) yp[i] = std::sqrt(rp[i] * rp[i] + ip[i] * ip[i]);
    yp[0] *= 0.5;
    // The largest in four lanes, each from y[0] on: NaN is never larger, so lanes and
    // the single pass agree (a NaN y[0] stays the peak in both).
    double p[4] = {yp[0], yp[0], yp[0], yp[0]};
    int i = 1;
    for (; i + 4 <= half; i += 4)
        for (int l = 0; l < 4; ++l) p[l] = yp[i + l] > p[l] ? yp[i + l] : p[l];
    for (; i < half; ++i) p[0] = yp[i] > p[0] ? yp[i] : p[0];
    peak = p[0];
    for (int l = 1; l < 4; ++l)
        if (p[l] > peak) peak = p[l];
    if (dB) SpaDecibels(y, peak);
}

bool SpaSpectrum(std::span<double> re, std::span<double> im, double fs, bool dB,
                 std::vector<double>& x, std::vector<double>& y, double& peak) {
    const int N = static_cast<int>(re.size());
    if (im.size() != re.size() || !FFT(N, false, re, im)) return false;
    SpaMagnitudes(re, im, fs, dB, x, y, peak);
    return true;
}

namespace {

bool RealFftLength(std::size_t N) {
    return N >= 8 && (N & (N - 1)) == 0 && N <= (std::size_t{1} << 30);
}

}  // namespace

void TSpaRealFft::Prepare(std::size_t N) {
    // The tables' size too: a transform whose tables went to another (moved) makes them anew.
    if (n_ == static_cast<int>(N) && cos_.size() == N / 4 + 1) return;
    cos_.resize(N / 4 + 1);
    sin_.resize(N / 4 + 1);
    for (std::size_t k = 0; k <= N / 4; ++k) {
        const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N);
        cos_[k] = std::cos(a);
        sin_[k] = std::sin(a);
    }
    n_ = static_cast<int>(N);
}

bool TSpaRealFft::Forward(std::span<double> re, std::span<double> im) {
    const std::size_t N = re.size();
    if (!RealFftLength(N) || im.size() != N) return false;
    // Even values as the real parts, odd ones as the imaginary parts (in place: each read
    // lies at or beyond the writes so far).
    for (std::size_t n = 0; n < N / 2; ++n) {
        const double a = re[2 * n], b = re[2 * n + 1];
        re[n] = a;
        im[n] = b;
    }
    return Bins<false>(re, im, nullptr, nullptr);
}

bool TSpaRealFft::Forward(std::span<const double> values, std::vector<double>& re,
                          std::vector<double>& im) {
    const std::size_t N = values.size();
    if (!RealFftLength(N)) return false;
    Split(values, re, im);
    return Bins<false>(re, im, nullptr, nullptr);
}

bool TSpaRealFft::Forward(std::span<const double> values, std::vector<double>& re,
                          std::vector<double>& im, std::vector<double>& y, double& peak) {
    const std::size_t N = values.size();
    if (!RealFftLength(N)) return false;
    Split(values, re, im);
    y.resize(N / 2);
    return Bins<true>(re, im, y.data(), &peak);
}

void TSpaRealFft::Split(std::span<const double> values, std::vector<double>& re,
                        std::vector<double>& im) {
    const std::size_t N = values.size();
    re.resize(N);
    im.resize(N);
    for (std::size_t n = 0; n < N / 2; ++n) {
        re[n] = values[2 * n];
        im[n] = values[2 * n + 1];
    }
}

template <bool Magnitudes>
bool TSpaRealFft::Bins(std::span<double> re, std::span<double> im, double* y, double* peak) {
    const std::size_t N = re.size();
    const std::size_t M = N / 2;
    Prepare(N);
    if (!FFT(static_cast<int>(M), false, re.data(), im.data())) return false;
    // Bins k and M - k from the pair Z[k], Z[M - k] (Z[M] is Z[0]); the half-length
    // transform's 2/M scale makes the 2/N of the whole one with the factor 0.5.
    double p = 0;
    for (std::size_t k = 0; k <= M / 2; ++k) {
        const std::size_t j = k == 0 ? 0 : M - k;
        const double zrk = re[k], zik = im[k], zrj = re[j], zij = im[j];
        const double er = (zrk + zrj) / 2, ei = (zik - zij) / 2;
        const double orr = (zik + zij) / 2, oi = -(zrk - zrj) / 2;
        const double c = cos_[k], s = sin_[k];
        const double tr = c * orr + s * oi, ti = c * oi - s * orr;
        re[k] = 0.5 * (er + tr);
        im[k] = 0.5 * (ei + ti);
        const std::size_t m = M - k;
        re[m] = 0.5 * (er - tr);
        im[m] = -0.5 * (ei - ti);
        if constexpr (Magnitudes) {
            // Read back: at k = M/2 the second pair of writes is the one that stands.
            const double yk = std::sqrt(re[k] * re[k] + im[k] * im[k]);
            if (k == 0) {
                y[0] = yk * 0.5;  // the mean
                p = y[0];
                continue;  // bin M has no magnitude here
            }
            const double ym = std::sqrt(re[m] * re[m] + im[m] * im[m]);
            y[k] = yk;
            y[m] = ym;
            // NaN is never larger: a NaN mean stays the peak, other NaNs are passed over.
            p = yk > p ? yk : p;
            p = ym > p ? ym : p;
        }
    }
    if constexpr (Magnitudes) *peak = p;
    return true;
}

bool TSpaRealFft::Inverse(std::span<double> re, std::span<double> im) {
    const std::size_t N = re.size();
    if (!RealFftLength(N) || im.size() != N) return false;
    const std::size_t M = N / 2;
    Prepare(N);
    // The spectrum of N real values is X and its mirror image; the N/2 values z = x[2m] +
    // i x[2m+1] have the spectrum Z[k] = E[k] + i O[k], where E[k] = X[k] + conj X[M - k]
    // and O[k] = (X[k] - conj X[M - k]) exp(2 pi i k / N) (the scales cancel: the inverse's
    // 0.5 over M values is the whole one's over N with the factor 2 these sums carry). Bins 0
    // and M count with their real parts only, as in the real part of the whole inverse.
    const double x0 = re[0], xm = re[M];
    re[0] = x0 + xm;
    im[0] = x0 - xm;
    for (std::size_t k = 1; k <= M / 2; ++k) {
        const std::size_t j = M - k;
        const double xr = re[k], xi = im[k], yr = re[j], yi = im[j];
        const double ar = xr + yr, ai = xi - yi, dr = xr - yr, di = xi + yi;
        const double c = cos_[k], s = sin_[k];
        const double br = dr * c - di * s, bi = dr * s + di * c;
        re[k] = ar - bi;
        im[k] = ai + br;
        // At j the twiddle is (-c, s) and the roles of X[k] and X[j] swap.
        if (j != k) {
            re[j] = ar + bi;
            im[j] = br - ai;
        }
    }
    // The inverse conjugates its input, not its result: z comes out conjugated.
    if (!FFT(static_cast<int>(M), true, re.data(), im.data())) return false;
    // From the top down each write lies above every value still to be read.
    for (std::size_t m = M; m-- > 0;) {
        const double a = re[m], b = -im[m];
        re[2 * m] = a;
        re[2 * m + 1] = b;
    }
    return true;
}

bool SpaSpectrum(std::span<double> re, std::span<double> im, double fs, bool dB,
                 TSpaSpectrum& out) {
    return SpaSpectrum(re, im, fs, dB, out.X, out.Y, out.Peak);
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

double TSpaRuler::ValueToSig(double v) const {
    double p = StartPosition;
    if (!Piecewise()) {
        if (Maximum != Minimum)
            p = StartPosition + (v - Minimum) * (EndPosition - StartPosition) / (Maximum - Minimum);
    } else {
        // The segment whose degrees hold v; outside them the end segments.
        const std::size_t last = Positions.size() + 1;
        std::size_t i = last;
        if (v <= Minimum) {
            i = 1;
        } else {
            for (std::size_t k = 1; k <= last; ++k)
                if (v <= Node(*this, k).V) {
                    i = k;
                    break;
                }
        }
        const TNode a = Node(*this, i - 1), b = Node(*this, i);
        p = b.V != a.V ? a.P + (v - a.V) * (b.P - a.P) / (b.V - a.V) : a.P;
    }
    if (EndPosition == StartPosition) return StartTime;
    return StartTime + (p - StartPosition) * (EndTime - StartTime) / (EndPosition - StartPosition);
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
    // An int counter (N is one) converts to double in vector lanes.
    double* const xp = x.data();
    if (!ruler) {
        for (int k = 0; k < N; ++k) xp[k] = t0 + k / fs;
        return;
    }
    if (!ruler->Piecewise()) {
        const double v0 = ruler->SigToValue(t0);
        const double v1 = ruler->SigToValue(t0 + static_cast<double>(n - 1) / fs);
        const double step = n > 1 ? (v1 - v0) / static_cast<double>(n - 1) : 0;
        for (int k = 0; k < N; ++k) xp[k] = v0 + step * k;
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
