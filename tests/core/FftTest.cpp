#include "core/dsp/FftR2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace vx {
namespace {

// exp(-2 pi i k / n) for 0 <= k < n, from cos and sin of the first octant as the FFT's
// tables take them.
void Root(int n, int k, double& wr, double& wi) {
    auto octant = [n](int m, double& c, double& s) {  // cos, sin of 2 pi m / n, m <= n/4
        const bool mirror = m > n / 8;
        const double a = 2 * std::numbers::pi * (mirror ? n / 4 - m : m) / n;
        c = mirror ? std::sin(a) : std::cos(a);
        s = mirror ? std::cos(a) : std::sin(a);
    };
    const bool negate = k >= n / 2;
    if (negate) k -= n / 2;
    double c, s;
    if (k < n / 4) {
        octant(k, c, s);
    } else {
        double c1, s1;
        octant(k - n / 4, c1, s1);
        c = -s1;
        s = c1;
    }
    wr = negate ? -c : c;
    wi = negate ? s : -s;
}

// The algorithm as plainly as it can be written: Gold-Rader bit reversal, one radix-2
// stage with twiddle 1 when the count of stages is odd, then radix-4 steps of two
// stages each, twiddles from the table except the 1s of position 0.
void ReferenceFft(int n, bool inverse, double* re, double* im) {
    int stages = 0;
    while ((1 << stages) < n) ++stages;

    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    if (inverse)
        for (int i = 0; i < n; ++i) im[i] = -im[i];

    int st = 1;
    if (stages % 2 == 1) {
        for (int g = 0; g < n; g += 2) {
            const double ar = re[g], ai = im[g];
            re[g] = ar + re[g + 1], im[g] = ai + im[g + 1];
            re[g + 1] = ar - re[g + 1], im[g + 1] = ai - im[g + 1];
        }
        st = 2;
    }
    for (; st < stages; st += 2) {
        const int h = 1 << (st - 1);
        for (int jj = 0; jj < h; ++jj) {
            double w1r, w1i, w2r, w2i, w3r, w3i;
            Root(n, jj * (n / (2 * h)), w1r, w1i);
            Root(n, jj * (n / (4 * h)), w2r, w2i);
            Root(n, 3 * jj * (n / (4 * h)), w3r, w3i);
            for (int g = jj; g < n; g += 4 * h) {
                const int a = g, b = g + h, c = g + 2 * h, d = g + 3 * h;
                // w = exp(-2 pi i jj / 4h) and its square and cube; 1 at jj = 0
                double br = re[b], bi = im[b], cr = re[c], ci = im[c], dr = re[d], di = im[d];
                if (jj != 0) {
                    br = re[b] * w1r - im[b] * w1i, bi = w1i * re[b] + w1r * im[b];
                    cr = re[c] * w2r - im[c] * w2i, ci = w2i * re[c] + w2r * im[c];
                    dr = re[d] * w3r - im[d] * w3i, di = w3i * re[d] + w3r * im[d];
                }
                const double t0r = re[a] + br, t0i = im[a] + bi;
                const double t1r = re[a] - br, t1i = im[a] - bi;
                const double t2r = cr + dr, t2i = ci + di;
                const double t3r = cr - dr, t3i = ci - di;
                re[a] = t0r + t2r, im[a] = t0i + t2i;
                re[c] = t0r - t2r, im[c] = t0i - t2i;
                re[b] = t1r + t3i, im[b] = t1i - t3r;
                re[d] = t1r - t3i, im[d] = t1i + t3r;
            }
        }
    }
    const double f = inverse ? 0.5 : 2.0 / n;
    for (int i = 0; i < n; ++i) {
        re[i] *= f;
        im[i] *= f;
    }
}

// The transform in long double, radix-2, twiddles from cosl and sinl per entry: a
// reference about a thousand times finer than double.
void LongDoubleFft(int n, bool inverse, std::vector<long double>& re,
                   std::vector<long double>& im) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    if (inverse)
        for (int i = 0; i < n; ++i) im[i] = -im[i];
    std::vector<long double> c(n / 2), s(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        c[k] = std::cos(2 * pi * k / n);
        s[k] = -std::sin(2 * pi * k / n);
    }
    for (int half = 1; half < n; half *= 2) {
        const int e = n / (2 * half);
        for (int g = 0; g < n; g += 2 * half) {
            for (int jj = 0; jj < half; ++jj) {
                const int a = g + jj, b = a + half;
                const long double wr = c[jj * e], wi = s[jj * e];
                const long double tr = re[b] * wr - im[b] * wi, ti = re[b] * wi + im[b] * wr;
                re[b] = re[a] - tr, im[b] = im[a] - ti;
                re[a] += tr, im[a] += ti;
            }
        }
    }
    const long double f = inverse ? 0.5L : 2.0L / n;
    for (int i = 0; i < n; ++i) re[i] *= f, im[i] *= f;
}

// Relative RMS error allowed per stage against the long double transform.
constexpr double kRmsPerStage = 2e-16;

// Each variant this build and processor run, plus the automatic choice.
struct Variant {
    const char* name;
    bool (*fft)(int, bool, double*, double*);
};

template <FftIsa isa>
bool RunWith(int n, bool inv, double* re, double* im) {
    return detail::FFTWith(isa, n, inv, re, im);
}
bool RunAuto(int n, bool inv, double* re, double* im) {
    return FFT(n, inv, re, im);
}

std::vector<Variant> Variants() {
    std::vector<Variant> v{{"auto", RunAuto}};
    const Variant fixed[] = {{"scalar", RunWith<FftIsa::Scalar>},
                             {"sse2", RunWith<FftIsa::Sse2>},
                             {"avx2", RunWith<FftIsa::Avx2>}};
    for (const Variant& f : fixed) {
        double re[4] = {}, im[4] = {};
        if (f.fft(4, false, re, im)) v.push_back(f);
    }
    return v;
}

TEST(FftR2, CosineShowsItsAmplitudeInItsBins) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        std::vector<double> re(8), im(8, 0.0);
        for (int n = 0; n < 8; ++n) re[n] = std::cos(2 * std::numbers::pi * n / 8);
        ASSERT_TRUE(v.fft(8, false, re.data(), im.data()));
        for (int k = 0; k < 8; ++k) {
            const double want = (k == 1 || k == 7) ? 1.0 : 0.0;
            EXPECT_NEAR(re[k], want, 1e-12) << k;
            EXPECT_NEAR(im[k], 0.0, 1e-12) << k;
        }
    }
}

TEST(FftR2, ConstantGivesTwiceItInBinZero) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        std::vector<double> re(16, 1.0), im(16, 0.0);
        ASSERT_TRUE(v.fft(16, false, re.data(), im.data()));
        EXPECT_DOUBLE_EQ(re[0], 2.0);
        for (int k = 1; k < 16; ++k) {
            EXPECT_NEAR(re[k], 0.0, 1e-15) << k;
            EXPECT_NEAR(im[k], 0.0, 1e-15) << k;
        }
    }
}

TEST(FftR2, ForwardThenInverseGivesRealSignalBack) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int n : {4, 8, 64, 1024, 1 << 17}) {
        SCOPED_TRACE(n);
        std::vector<double> x(n), re(n), im(n, 0.0);
        for (double& v : x) v = dist(rng);
        re = x;
        ASSERT_TRUE(FFT(n, false, re.data(), im.data()));
        ASSERT_TRUE(FFT(n, true, re.data(), im.data()));
        for (int i = 0; i < n; ++i) {
            // A few rounding errors per stage, both ways.
            ASSERT_NEAR(re[i], x[i], 1e-13) << i;
            ASSERT_NEAR(im[i], 0.0, 1e-13) << i;
        }
    }
}

TEST(FftR2, InverseLeavesImaginaryPartsConjugated) {
    // 2i in bin 0 is the forward transform of the constant i; the inverse gives
    // back its conjugate, -i, because the result is not conjugated again.
    std::vector<double> re(16, 0.0), im(16, 0.0);
    im[0] = 2.0;
    ASSERT_TRUE(FFT(16, true, re.data(), im.data()));
    for (int k = 0; k < 16; ++k) {
        EXPECT_DOUBLE_EQ(re[k], 0.0);
        EXPECT_DOUBLE_EQ(im[k], -1.0);
    }
}

// Every length from 4 to 2^16 against the plain algorithm, both directions,
// random complex data. Reports how many values differ in any bit.
TEST(FftR2, MatchesPlainAlgorithmBitForBit) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> dist(-1000, 1000);
    for (const Variant& v : Variants()) {
        for (int L = 2; L <= 16; ++L) {
            const int n = 1 << L;
            for (bool inverse : {false, true}) {
                SCOPED_TRACE(testing::Message() << v.name << " n=" << n << " inv=" << inverse);
                std::vector<double> re(n), im(n);
                for (int i = 0; i < n; ++i) re[i] = dist(rng), im[i] = dist(rng);
                std::vector<double> wr = re, wi = im;
                ReferenceFft(n, inverse, wr.data(), wi.data());
                ASSERT_TRUE(v.fft(n, inverse, re.data(), im.data()));
                double scale = 0, diff = 0;
                int differing = 0;
                for (int i = 0; i < n; ++i) {
                    scale = std::max({scale, std::abs(wr[i]), std::abs(wi[i])});
                    diff = std::max({diff, std::abs(re[i] - wr[i]), std::abs(im[i] - wi[i])});
                    differing += std::memcmp(&re[i], &wr[i], sizeof(double)) != 0;
                    differing += std::memcmp(&im[i], &wi[i], sizeof(double)) != 0;
                }
                EXPECT_LE(diff, 1e-12 * scale);
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

// Accuracy against the long double transform: the relative RMS error over all bins
// stays within a few rounding errors per stage. Twiddles that drift in angle along the
// table (a rotation recurrence) miss this by orders of magnitude at the larger lengths.
TEST(FftR2, ErrorAgainstLongDoubleStaysNearRounding) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> dist(-1, 1);
    double worst = 0;
    for (int L = 2; L <= 17; ++L) {
        const int n = 1 << L;
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " inv=" << inverse);
            std::vector<double> re(n), im(n);
            for (int i = 0; i < n; ++i) re[i] = dist(rng), im[i] = dist(rng);
            std::vector<long double> lr(re.begin(), re.end()), li(im.begin(), im.end());
            LongDoubleFft(n, inverse, lr, li);
            ASSERT_TRUE(FFT(n, inverse, re.data(), im.data()));
            long double err = 0, norm = 0;
            for (int i = 0; i < n; ++i) {
                const long double dr = re[i] - lr[i], di = im[i] - li[i];
                err += dr * dr + di * di;
                norm += lr[i] * lr[i] + li[i] * li[i];
            }
            const double rms = static_cast<double>(std::sqrt(err / norm));
            worst = std::max(worst, rms / L);
            EXPECT_LE(rms, kRmsPerStage * L);
        }
    }
    RecordProperty("worst_rms_per_stage", testing::PrintToString(worst));
}

TEST(FftR2, LargeLengthsMatchPlainAlgorithm) {
    // Lengths past the cache-block size, down to one and to two column passes;
    // the plain kernel and the vector ones must agree there too.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (int L : {17, 21}) {
        const int n = 1 << L;
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) x[i] = dist(rng), y[i] = dist(rng);
        std::vector<double> wr = x, wi = y;
        ReferenceFft(n, false, wr.data(), wi.data());
        for (const Variant& v : Variants()) {
            SCOPED_TRACE(testing::Message() << v.name << " n=" << n);
            std::vector<double> re = x, im = y;
            ASSERT_TRUE(v.fft(n, false, re.data(), im.data()));
            EXPECT_EQ(std::memcmp(re.data(), wr.data(), n * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(im.data(), wi.data(), n * sizeof(double)), 0);
        }
    }
}

TEST(FftR2, ThreadsFirstUsingALengthTogetherGetTheSameResult) {
    // 2^19 is used by no other test, so its tables are built under contention.
    const int n = 1 << 19;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> dist(-1, 1);
    std::vector<double> re(n), im(n);
    for (int i = 0; i < n; ++i) re[i] = dist(rng), im[i] = dist(rng);
    std::vector<std::vector<double>> outRe(4, re), outIm(4, im);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { FFT(n, false, outRe[t].data(), outIm[t].data()); });
    for (std::thread& t : threads) t.join();
    ReferenceFft(n, false, re.data(), im.data());
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(outRe[t], re) << t;
        EXPECT_EQ(outIm[t], im) << t;
    }
}

TEST(FftR2, RefusesBadLengthsAndTouchesNothing) {
    std::vector<double> re(64, 3.0), im(64, 4.0);
    for (int n : {-8, -1, 0, 1, 2, 3, 6, 12, 48, 63, 0x40000001, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(FFT(n, false, re.data(), im.data()));
        EXPECT_FALSE(FFT(n, true, std::span<double>(re), std::span<double>(im)));
    }
    EXPECT_FALSE(FFT(8, false, nullptr, im.data()));
    EXPECT_FALSE(FFT(8, false, re.data(), nullptr));
    // A span shorter than N.
    EXPECT_FALSE(FFT(64, false, std::span<double>(re).first(32), std::span<double>(im)));
    EXPECT_FALSE(FFT(64, false, std::span<double>(re), std::span<double>(im).first(63)));
    EXPECT_TRUE(std::all_of(re.begin(), re.end(), [](double v) { return v == 3.0; }));
    EXPECT_TRUE(std::all_of(im.begin(), im.end(), [](double v) { return v == 4.0; }));
    EXPECT_TRUE(FFT(64, false, std::span<double>(re), std::span<double>(im)));
}

}  // namespace
}  // namespace vx
