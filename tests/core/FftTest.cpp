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

// The algorithm as plainly as it can be written: tables by rotation, Gold-Rader
// bit reversal, one radix-2 stage after another, fixed twiddles by hand.
void ReferenceFft(int n, bool inverse, double* re, double* im) {
    const double r = 0.707106781186548;
    std::vector<double> c(n / 2), s(n / 2);
    c[0] = 1;
    s[0] = 0;
    c[1] = std::cos(2 * std::numbers::pi / n);
    s[1] = -std::sqrt(1 - c[1] * c[1]);
    for (int k = 2; k < n / 2; ++k) {
        c[k] = c[1] * c[k - 1] - s[k - 1] * s[1];
        s[k] = s[1] * c[k - 1] + c[1] * s[k - 1];
    }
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

    int e = n;
    for (int st = 1; st <= stages; ++st) {
        e /= 2;
        const int half = 1 << (st - 1), span = 2 * half, q = half / 4;
        for (int jj = 0; jj < half; ++jj) {
            for (int g = jj; g < n; g += span) {
                const int u = g + half;
                const double xr = re[u], xi = im[u];
                double tr, ti;
                if (jj == 0) {
                    tr = xr, ti = xi;
                } else if (st >= 2 && jj == half / 2) {
                    tr = xi, ti = -xr;
                } else if (st >= 3 && jj == q) {
                    tr = (xr + xi) * r, ti = (xi - xr) * r;
                } else if (st >= 3 && jj == half - q) {
                    tr = (xr - xi) * -r, ti = (xr + xi) * -r;
                } else {
                    const double wr = c[jj * e], wi = s[jj * e];
                    tr = xr * wr - xi * wi;
                    ti = wi * xr + wr * xi;
                }
                re[u] = re[g] - tr;
                im[u] = im[g] - ti;
                re[g] = re[g] + tr;
                im[g] = im[g] + ti;
            }
        }
    }
    const double f = inverse ? 0.5 : 2.0 / n;
    for (int i = 0; i < n; ++i) {
        re[i] *= f;
        im[i] *= f;
    }
}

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
            // The recurrence's twiddles drift a little in angle as N grows
            // (about 1e-8 at 2^17), so the round trip is exact only up to that.
            ASSERT_NEAR(re[i], x[i], 1e-12 * n) << i;
            ASSERT_NEAR(im[i], 0.0, 1e-12 * n) << i;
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
