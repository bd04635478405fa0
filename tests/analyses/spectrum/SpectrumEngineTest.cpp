// The spectrum analyser's run: the window cut out of the chosen range, the checks and their
// texts, the same-request skip, the spectrum of known tones (plain and through the
// simulator's codes and the unpacking), the X values of the source trace through the
// ruler, and the spectrogram's pending mark and its own errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analyses/common/Messages.h"
#include "analyses/spectrum/engine/SpaEngine.h"
#include "core/dsp/FftR2.h"
#include "sim/Tones.h"
#include "tests/analyses/common/SnapshotBuilder.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"

namespace vx {
namespace {

TEST(SpaWindow, LengthChecksDoublingCentringAndEnds) {
    using C = TSpaWindowCheck;
    const struct {
        const char* Name;
        std::int64_t Start, End, Count;
        C Check;
        TSpaWindow Window;
    } cases[] = {
        {"254 is too short", 1000, 1254, 100000, C::TooShort, {}},
        {"256 is the least", 1000, 1256, 100000, C::Ok, {1000, 1256, 256}},
        {"2^20 is the most", 0, 1 << 20, 1 << 21, C::Ok, {0, 1 << 20, 1 << 20}},
        {"2^20 + 2 is too long", 0, (1 << 20) + 2, 1 << 21, C::TooLong, {}},
        {"a reversed range is too long", 2000, 1000, 100000, C::TooLong, {}},
        {"1000 doubles to 1024, 12 beyond each side",
         5000,
         6000,
         100000,
         C::Ok,
         {4988, 6012, 1024}},
        {"1000 in a record of 1000 stays 512 in the middle", 0, 1000, 1000, C::Ok, {244, 756, 512}},
        {"1000 in a record of 1023 stays 512", 10, 1010, 1023, C::Ok, {254, 766, 512}},
        {"at the start: from 0", 0, 1000, 100000, C::Ok, {0, 1024, 1024}},
        {"at the end: up to count", 99000, 100000, 100000, C::Ok, {98976, 100000, 1024}},
        {"528: 512 is above 95 %, no doubling, 8 left out each side",
         1000,
         1528,
         100000,
         C::Ok,
         {1008, 1520, 512}},
        {"970 doubles to 1024, 27 beyond each side", 1000, 1970, 100000, C::Ok, {973, 1997, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpaWindow w;
        ASSERT_EQ(ChooseSpaWindow(c.Start, c.End, c.Count, w), c.Check);
        if (c.Check == C::Ok) {
            EXPECT_EQ(w, c.Window);
        }
    }
}

TEST(SpaWindow, IndicesAreRoundedClampedAndMadeEven) {
    const struct {
        double Sample;  // x as a fraction of 1024 samples over 0..1 s
        std::int64_t Index;
    } cases[] = {
        {101, 100},                             // odd: rounded down to even
        {102.5, 102},                           // halves to even
        {103.5, 104}, {100.4, 100},   {-3, 0},  // clamped
        {2000, 1024}, {1023.5, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sample);
        EXPECT_EQ(SpaIndex(c.Sample / 1024, 0, 1, 1024), c.Index);
    }
    EXPECT_EQ(SpaIndex(0.5, 1, 1, 1024), 0);  // no data range
}

TEST(SpaSpectrum, TonesReadTheirAmplitudesAndDecibels) {
    const double fs = 10000;
    const int N = 8192;
    // 1250 Hz and 3125 Hz fall on bins 1024 and 2560.
    std::vector<double> re = test::Tones(fs, N, 1.5, 2, 1250, 0.5, 3125), im(N, 0.0);
    TSpaSpectrum s;
    ASSERT_TRUE(SpaSpectrum(re, im, fs, false, s));
    ASSERT_EQ(s.X.size(), std::size_t(N / 2));
    EXPECT_DOUBLE_EQ(s.X[1024], 1250);
    EXPECT_NEAR(s.Y[0], 1.5, 1e-9);
    EXPECT_NEAR(s.Y[1024], 2, 1e-9);
    EXPECT_NEAR(s.Y[2560], 0.5, 1e-9);
    EXPECT_NEAR(s.Y[100], 0, 1e-9);
    EXPECT_NEAR(s.Peak, 2, 1e-9);

    re = test::Tones(fs, N, 1.5, 2, 1250, 0.5, 3125);
    std::fill(im.begin(), im.end(), 0.0);
    ASSERT_TRUE(SpaSpectrum(re, im, fs, true, s));
    EXPECT_NEAR(s.Y[1024], 0, 1e-9);
    EXPECT_NEAR(s.Y[2560], 20 * std::log10(0.25), 1e-9);  // -12.04
    EXPECT_NEAR(s.Y[2560], -12.04, 0.005);
    EXPECT_NEAR(s.Y[0], 20 * std::log10(0.75), 1e-9);

    // A bin of exactly zero reads the floor: an all-zero window.
    std::vector<double> zr(256, 0.0), zi(256, 0.0);
    ASSERT_TRUE(SpaSpectrum(zr, zi, fs, true, s));
    EXPECT_EQ(s.Y[0], -100);
    EXPECT_EQ(s.Y[5], -100);
}

// The half-length transform of real values gives the bins the full complex one gives.
TEST(SpaRealFft, BinsAsTheComplexTransformGivesThem) {
    TSpaRealFft fft;
    for (const int N : {8, 256, 4096, 1 << 16, 256}) {
        SCOPED_TRACE(N);
        std::vector<double> v(static_cast<std::size_t>(N));
        for (int i = 0; i < N; ++i) {
            v[static_cast<std::size_t>(i)] = std::sin(i * 0.37) * 3 + (i % 7) * 0.25 - (i % 2);
        }
        std::vector<double> re = v, im(v.size(), 0.0), fr = v, fi(v.size(), 7.0);
        ASSERT_TRUE(FFT(N, false, re.data(), im.data()));
        ASSERT_TRUE(fft.Forward(fr, fi));
        std::vector<double> gr, gi;
        ASSERT_TRUE(fft.Forward(v, gr, gi));
        for (int k = 0; k <= N / 2; ++k) {
            const auto i = static_cast<std::size_t>(k);
            ASSERT_NEAR(fr[i], re[i], 1e-12) << k;
            ASSERT_NEAR(fi[i], im[i], 1e-12) << k;
            ASSERT_EQ(gr[i], fr[i]) << k;
            ASSERT_EQ(gi[i], fi[i]) << k;
        }
        // The magnitudes made on the way are SpaMagnitudes' of those bins, to the bit.
        std::vector<double> hr, hi, y(3, 9.0), mx, my;
        double peak = -1, mpeak = -2;
        ASSERT_TRUE(fft.Forward(v, hr, hi, y, peak));
        EXPECT_EQ(hr, gr);
        EXPECT_EQ(hi, gi);
        SpaMagnitudes(gr, gi, 1000, false, mx, my, mpeak);
        EXPECT_EQ(y, my);
        EXPECT_EQ(peak, mpeak);
    }
    std::vector<double> a(6), b(6);
    EXPECT_FALSE(fft.Forward(a, b));
}

// The half-length inverse gives the real parts of the whole inverse of the mirrored bins,
// whatever bins 0 and N/2 hold as imaginary parts; forward then inverse gives the values.
TEST(SpaRealFft, InverseAsTheMirroredComplexInverseGivesIt) {
    TSpaRealFft fft;
    for (const int N : {8, 16, 256, 4096, 1 << 16, 8}) {
        SCOPED_TRACE(N);
        const auto n = static_cast<std::size_t>(N);
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::sin(i * 0.37) * 3 + (i % 7) * 0.25 - (i % 2);
        std::vector<double> re, im;
        ASSERT_TRUE(fft.Forward(v, re, im));
        // A filter's doing: bins weighed unevenly, and stray imaginary parts on bins 0 and N/2.
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const double g = 1.5 - static_cast<double>(k % 5) * 0.3;
            re[k] *= g;
            im[k] *= g;
        }
        im[0] = 0.25;
        im[n / 2] = -0.5;
        std::vector<double> fr(n), fi(n);
        for (std::size_t k = 0; k <= n / 2; ++k) {
            fr[k] = re[k];
            fi[k] = im[k];
        }
        for (std::size_t k = 1; k < n / 2; ++k) {
            fr[n - k] = re[k];
            fi[n - k] = -im[k];
        }
        ASSERT_TRUE(FFT(N, true, fr.data(), fi.data()));
        ASSERT_TRUE(fft.Inverse(re, im));
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(re[i], fr[i], 1e-12) << i;

        ASSERT_TRUE(fft.Forward(v, re, im));
        ASSERT_TRUE(fft.Inverse(re, im));
        for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(re[i], v[i], 1e-12) << i;
    }
    std::vector<double> a(4), b(4), c(16), d(8);
    EXPECT_FALSE(fft.Inverse(a, b));
    EXPECT_FALSE(fft.Inverse(c, d));
}

// The frequencies are i fs / N to the bit; the peak is found wherever it lies (in the
// last, incomplete group of four, on bin 0 once halved, or among equals).
TEST(SpaMagnitudes, FrequenciesToTheBitAndThePeakAnywhere) {
    for (const double fs : {10000.0, 44100.0 / 3, 1e6 / 7}) {
        std::vector<double> re(64, 0.0), im(64, 0.0), x, y;
        double peak = 0;
        SpaMagnitudes(re, im, fs, false, x, y, peak);
        ASSERT_EQ(x.size(), 32u);
        for (int i = 0; i < 32; ++i) ASSERT_EQ(x[static_cast<std::size_t>(i)], i * fs / 64) << i;
    }
    const struct {
        const char* Name;
        int N;
        std::vector<std::pair<int, double>> Bins;  // re values, the rest 0
        double Peak;
    } cases[] = {
        {"in the last group", 30, {{3, 1}, {14, 2}}, 2},
        {"bin 0 halved and still the largest", 16, {{0, 8}, {5, 3}}, 4},
        {"bin 0 halved below another", 16, {{0, 8}, {7, 5}}, 5},
        {"equal ones", 64, {{9, 2}, {10, 2}, {31, 2}}, 2},
        {"one bin", 2, {{0, 3}}, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> re(static_cast<std::size_t>(c.N), 0.0), im = re, x, y;
        for (const auto& [k, v] : c.Bins) re[static_cast<std::size_t>(k)] = v;
        double peak = -1;
        SpaMagnitudes(re, im, 1000, false, x, y, peak);
        EXPECT_EQ(peak, c.Peak);
        EXPECT_EQ(peak, *std::max_element(y.begin(), y.end()));
    }
}

// dB values without the library's log10: within 1e-12 dB of 20 log10(y / peak) over the
// whole range above the floor (the display shows hundredths), the peak exactly 0, and the
// floor, NaN, zero, negative and infinite ratios as log10 gives them.
TEST(SpaDecibels, WithinATrillionthOfADecibel) {
    std::vector<double> y;
    for (double r = 1e-6; r < 1; r *= 1.0007) y.push_back(r);
    for (int e = -19; e <= 0; ++e) {
        y.push_back(std::ldexp(1.0, e));
        y.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
        y.push_back(std::ldexp(std::sqrt(0.5), e));
        y.push_back(std::nextafter(std::ldexp(std::sqrt(0.5), e), 0.0));
    }
    for (const double r : {1e-5, 0.25, 0.5, 1.0, 1e-5 * (1 + 1e-15), 1e-5 * (1 - 1e-15)})
        y.push_back(r);
    const double peak = 3.75;
    std::vector<double> db = y;
    for (double& v : db) v *= peak;
    const std::vector<double> in = db;
    SpaDecibels(db, peak);
    double worst = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double want = std::max(kSpaDbFloor, 20 * std::log10(in[i] / peak));
        worst = std::max(worst, std::fabs(db[i] - want));
    }
    EXPECT_LE(worst, 1e-12);

    const double inf = INFINITY, nan = NAN;
    const struct {
        double Y, Peak, Db;
    } cases[] = {
        {2, 2, 0},       {0, 2, -100},      {-1, 2, -100},  {nan, 2, -100},
        {1e-9, 2, -100}, {1, 0, inf},       {inf, 2, inf},  {1, nan, -100},
        {1, -2, -100},   {1e-310, 1, -100}, {1, inf, -100}, {1e100, 1e-100, 20 * 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Y << " / " << c.Peak);
        std::vector<double> one{c.Y};
        SpaDecibels(one, c.Peak);
        const double want =
            c.Y > 0 ? std::max(kSpaDbFloor, 20 * std::log10(c.Y / c.Peak)) : kSpaDbFloor;
        if (std::isinf(want)) {
            EXPECT_EQ(one[0], want);
            EXPECT_EQ(one[0], c.Db);
        } else {
            EXPECT_NEAR(one[0], want, 1e-12);
            EXPECT_NEAR(one[0], c.Db, 1e-9);
        }
    }
}

TEST(SpaFreqUnit, HzKhzMhz) {
    const struct {
        double Fs;
        int Exponent;
        double Scaled;
    } cases[] = {{1000, 0, 1000}, {1001, 3, 1.001}, {20000, 3, 20}, {1e6, 3, 1000}, {2e6, 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fs);
        const TSpaFreqUnit u = SpaFreqUnit(c.Fs);
        EXPECT_EQ(u.Exponent, c.Exponent);
        EXPECT_DOUBLE_EQ(u.Scaled, c.Scaled);
    }
}

// The ruler's degrees of every sample: linear through the band's ends without the table,
// and with it the walk gives what the mapping gives sample by sample.
TEST(SpaSourceX, SecondsOrTheRulersDegrees) {
    const double fs = 1000, t0 = 0.05;
    const int N = 256;
    std::vector<double> x;
    SpaSourceX(t0, fs, N, nullptr, x);
    ASSERT_EQ(x.size(), std::size_t(N));
    EXPECT_DOUBLE_EQ(x[0], 0.05);
    EXPECT_NEAR(x[255], 0.05 + 0.255, 1e-12);

    TSpaRuler r;
    r.Visible = true;
    r.StartTime = 0.1;
    r.EndTime = 0.2;
    r.StartPosition = 0.25;
    r.EndPosition = 0.5;
    r.Minimum = 0;
    r.Maximum = 720;
    SpaSourceX(t0, fs, N, &r, x);
    for (const int k : {0, 50, 100, 150, 255}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(x[static_cast<std::size_t>(k)], 7200 * (t0 + k / fs - 0.1), 1e-9);
    }

    // The table: nodes at 0.3 (180 deg) and 0.45 (600 deg), bent against the straight line.
    r.Scale = true;
    r.Positions = {0.3, 0.45};
    r.Degrees = {180, 600};
    SpaSourceX(t0, fs, N, &r, x);
    for (int k = 0; k < N; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NEAR(x[static_cast<std::size_t>(k)], r.SigToValue(t0 + k / fs), 1e-9);
    }
    // At a node its degrees; before the band the first segment extended.
    EXPECT_NEAR(r.SigToValue(0.12), 180, 1e-9);
    EXPECT_NEAR(r.SigToValue(0.18), 600, 1e-9);
    EXPECT_NEAR(r.SigToValue(0.09), -90, 1e-9);
    EXPECT_NEAR(r.SigToValue(0.21), 780, 1e-9);
    EXPECT_EQ(r.TableLength(), 2u);
    EXPECT_DOUBLE_EQ(r.TableSum(), 0.75);
    r.Scale = false;
    EXPECT_EQ(r.TableLength(), 0u);
}

// ---- The run over a snapshot ----

TSpaRuler RulerOver(double from, double to) {
    TSpaRuler r;
    r.Visible = true;
    r.StartTime = from;
    r.EndTime = to;
    r.StartPosition = 0.1;
    r.EndPosition = 0.2;
    r.Maximum = 720;
    return r;
}

TEST(SpaRun, EachCheckFailsWithItsCaptionAndText) {
    using namespace spa_text;
    test::TSnapshotBuilder b({0, 1}, 10000, 0, 400);
    ASSERT_TRUE(b.Ok());
    const TOscSnapshot base = b.Snapshot();
    const double count = base.Header.Samples;
    ASSERT_GT(count, 5000);
    struct TCase {
        const char* Name;
        std::function<void(TOscSnapshot&, TSpaRuler&, TSpaSettings&)> Set;
        const char* Caption;
        std::string Text;
    };
    const auto view = [&](double first, double end) {
        return [=](TOscSnapshot& s, TSpaRuler&, TSpaSettings&) {
            s.ViewMin = first / 10000;
            s.ViewMax = end / 10000;
        };
    };
    const TCase cases[] = {
        {"selection asked, none made",
         [](TOscSnapshot&, TSpaRuler&, TSpaSettings& t) { t.Source = TSpaSourceKind::Selection; },
         kNoSelection, kNoSelectionText},
        {"ruler asked, hidden",
         [](TOscSnapshot&, TSpaRuler& r, TSpaSettings& t) {
             t.Source = TSpaSourceKind::Ruler;
             r.Visible = false;
         },
         kRulerHidden, kRulerHiddenText},
        {"channel switched off in the oscilloscope",
         [](TOscSnapshot& s, TSpaRuler&, TSpaSettings& t) {
             t.ChannelItem = 2;
             s.ChannelOn[1] = false;
         },
         kChannelOff, kChannelOffText},
        {"active channel is the synchronisation channel",
         [](TOscSnapshot& s, TSpaRuler&, TSpaSettings&) { s.ActiveChannel = 8; }, kBadChannel,
         kBadChannelText},
        {"combo item past the analogue channels",
         [](TOscSnapshot&, TSpaRuler&, TSpaSettings& t) { t.ChannelItem = 9; }, kBadChannel,
         kBadChannelText},
        {"channel without data in the record",
         [](TOscSnapshot& s, TSpaRuler&, TSpaSettings& t) {
             t.ChannelItem = 5;
             s.ChannelOn[4] = true;
         },
         kNoData, kNoDataText},
        {"254 samples", view(1000, 1254), kTooShort, kTooShortText},
        {"odd bounds 1001..1257 round down to 1000..1256: 256 is enough", view(1001, 1257), nullptr,
         ""},
        {"odd bounds 1001..1256 round down to 1000..1256", view(1001, 1256), nullptr, ""},
        {"odd bounds 1000..1255 round down to 1000..1254: too short", view(1000, 1255), kTooShort,
         kTooShortText},
        {"view reversed", view(3000, 1000), kTooLong, kTooLongText},
        {"unreadable record",
         [](TOscSnapshot& s, TSpaRuler&, TSpaSettings&) { s.Source.Place = {}; }, kAborted,
         kSupportSentence},
        {"ruler band 0.1..0.2 s",
         [](TOscSnapshot&, TSpaRuler& r, TSpaSettings& t) {
             t.Source = TSpaSourceKind::Ruler;
             r = RulerOver(0.1, 0.2);
         },
         nullptr, ""},
        {"selection 0.1..0.2 s",
         [](TOscSnapshot& s, TSpaRuler&, TSpaSettings& t) {
             t.Source = TSpaSourceKind::Selection;
             s.SelectionActive = true;
             s.SelectionStart = 0.1;
             s.SelectionEnd = 0.2;
         },
         nullptr, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOscSnapshot s = base;
        TSpaRuler ruler = RulerOver(0.1, 0.2);
        TSpaSettings settings;
        c.Set(s, ruler, settings);
        TSpaEngine e;
        TSpaCurve curve;
        const TSpaRunResult r = e.Calculate(s, ruler, settings, curve);
        if (!c.Caption) {
            EXPECT_EQ(r, TSpaRunResult::Done);
            EXPECT_FALSE(e.ErrorTimerRunning());
            EXPECT_FALSE(e.FftY.empty());
            continue;
        }
        EXPECT_EQ(r, TSpaRunResult::Failed);
        EXPECT_EQ(e.FftError().Caption, c.Caption);
        EXPECT_EQ(e.FftError().Text, c.Text);
        // The panel shows when the timer fires, not before.
        EXPECT_TRUE(e.ErrorTimerRunning());
        EXPECT_FALSE(e.FftError().Visible);
        e.ErrorTimerFired();
        EXPECT_TRUE(e.FftError().Visible);
        EXPECT_TRUE(e.FftY.empty());
        EXPECT_EQ(e.LastRequest().Kind, TSpaSourceKind::None);
    }
}

// A good run after an error stops the timer and hides the panel; an error clears the
// series and the request, so the same window then computes again.
TEST(SpaRun, SameWindowComputesOnceAndErrorsForceTheNextRun) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    TOscSnapshot& s = t.Snapshot();
    TSpaEngine e;
    TSpaCurve curve;
    const TSpaRuler ruler;
    TSpaSettings settings;
    t.View(1000, 2000);
    ASSERT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Done);
    EXPECT_EQ(e.Window, (TSpaWindow{988, 2012, 1024}));
    // A view moved by less than a sample gives the same even indices: no run.
    s.ViewMin += 0.3 / 10000;
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Skipped);
    // Another channel's sensor line is not part of the request.
    s.Sensors[0] = {2, 1};
    s.SensorLinear[0] = true;
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Skipped);
    // Its own is.
    s.Sensors[6] = {2, 1};
    s.SensorLinear[6] = true;
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Done);
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Skipped);
    e.ClearRequest();
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Done);

    t.View(1000, 1100);
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Failed);
    EXPECT_TRUE(e.FftX.empty());
    t.View(1000, 2000);
    EXPECT_EQ(e.Calculate(s, ruler, settings, curve), TSpaRunResult::Done);
    EXPECT_FALSE(e.ErrorTimerRunning());
    e.ErrorTimerFired();
    EXPECT_FALSE(e.FftError().Visible);

    // The ruler source remembers its table: a changed table runs again.
    settings.Source = TSpaSourceKind::Ruler;
    TSpaRuler r = RulerOver(0.1, 0.2);
    r.Scale = true;
    r.Positions = {0.15};
    r.Degrees = {360};
    ASSERT_EQ(e.Calculate(s, r, settings, curve), TSpaRunResult::Done);
    EXPECT_EQ(e.Calculate(s, r, settings, curve), TSpaRunResult::Skipped);
    r.Positions = {0.16};
    EXPECT_EQ(e.Calculate(s, r, settings, curve), TSpaRunResult::Done);
    EXPECT_TRUE(e.SrcDegrees);
    EXPECT_NEAR(e.SrcX.front(), r.SigToValue(e.Window.Start / 10000.0), 1e-9);
}

// The tones of the simulated unit's channel, through its codes and the unpacking: the
// amplitudes in volts within a code's worth.
TEST(SpaRun, SimulatedTonesThroughTheirCodes) {
    test::TTonesSnapshot t(2);
    ASSERT_TRUE(t.Ok()) << t.Error();
    TOscSnapshot& s = t.Snapshot();
    ASSERT_EQ(s.Header.Rate, 10000);
    const double gain = s.Header.Gain[6], offset = s.Header.Offset[6];
    const double volts = std::fabs(gain);  // per code
    struct TCase {
        std::int64_t First;
        double Hz, Amplitude;
    } cases[] = {{0, kTonesLowHz, kTonesLowAmplitude}, {10000, kTonesHighHz, kTonesHighAmplitude}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hz);
        TSpaEngine e;
        TSpaCurve curve;
        t.View(c.First, c.First + 8192);
        ASSERT_EQ(e.Calculate(s, {}, {}, curve), TSpaRunResult::Done);
        ASSERT_EQ(e.Window.N, 8192);
        const auto bin = static_cast<std::size_t>(c.Hz * 8192 / 10000);
        EXPECT_DOUBLE_EQ(e.FftX[bin], c.Hz);
        EXPECT_NEAR(e.FftY[bin], c.Amplitude * kTonesCodesPerUnit * volts, volts);
        // Bin 0 holds the mean's magnitude.
        EXPECT_NEAR(e.FftY[0],
                    std::fabs((2048 + kTonesOffset * kTonesCodesPerUnit) * gain + offset), volts);
        EXPECT_EQ(e.FftPeak, *std::max_element(e.FftY.begin(), e.FftY.end()));
        EXPECT_EQ(e.SrcY.size(), 8192u);
        EXPECT_DOUBLE_EQ(e.SrcX[1], (c.First + 1) / 10000.0);
    }
}

// One engine running window after window, with and without the filter and dB, reusing its
// arrays, gives what a fresh engine gives for each of them, to the bit.
TEST(SpaRun, ReusedArraysGiveWhatAFreshEngineGives) {
    test::TTonesSnapshot t(2);
    ASSERT_TRUE(t.Ok()) << t.Error();
    TOscSnapshot& s = t.Snapshot();
    const struct {
        std::int64_t First, End;
        bool Filter, dB, Sgm;
    } runs[] = {
        {0, 8192, false, false, false},  {100, 1124, true, false, false},
        {5000, 9096, false, true, true}, {0, 8192, true, true, false},
        {0, 8192, false, false, false},  {19000, 20000, true, false, true},
        {300, 556, true, true, true},    {0, 16384, false, false, false},
    };
    const TSpaCurve drawn{{0, 1000, 1200, 5000}, {1, 1, 0.25, 0}};
    TSpaEngine kept;
    TSpaCurve keptCurve = drawn;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.First);
        t.View(r.First, r.End);
        TSpaSettings settings;
        settings.FilterOn = r.Filter;
        settings.dB = r.dB;
        settings.SpectrogramPage = r.Sgm;
        kept.ClearRequest();
        ASSERT_EQ(kept.Calculate(s, {}, settings, keptCurve), TSpaRunResult::Done);
        TSpaEngine fresh;
        TSpaCurve freshCurve = drawn;
        ASSERT_EQ(fresh.Calculate(s, {}, settings, freshCurve), TSpaRunResult::Done);
        EXPECT_EQ(kept.Window, fresh.Window);
        EXPECT_EQ(kept.FftX, fresh.FftX);
        EXPECT_EQ(kept.FftY, fresh.FftY);
        EXPECT_EQ(kept.FftPeak, fresh.FftPeak);
        EXPECT_EQ(kept.SrcX, fresh.SrcX);
        EXPECT_EQ(kept.SrcY, fresh.SrcY);
        EXPECT_EQ(kept.Sgm.Colours, fresh.Sgm.Colours);
        EXPECT_EQ(kept.SgmPending, fresh.SgmPending);
        ASSERT_EQ(kept.SrcY.size(), static_cast<std::size_t>(kept.Window.N));
    }
}

TEST(SpaRun, SpectrogramPendingComputedOrRefused) {
    using namespace spa_text;
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    TOscSnapshot& s = t.Snapshot();
    TSpaCurve curve;
    TSpaEngine e;
    TSpaSettings settings;
    t.View(0, 1024);
    ASSERT_EQ(e.Calculate(s, {}, settings, curve), TSpaRunResult::Done);
    EXPECT_TRUE(e.SgmPending);
    EXPECT_TRUE(e.Sgm.Empty());

    settings.SpectrogramPage = true;
    e.ClearRequest();
    ASSERT_EQ(e.Calculate(s, {}, settings, curve), TSpaRunResult::Done);
    EXPECT_FALSE(e.SgmPending);
    EXPECT_EQ(e.Sgm.Frames(), 5);
    EXPECT_EQ(e.FreqUnit.Exponent, 3);
    EXPECT_DOUBLE_EQ(e.Sgm.BinFreqs[64], 1.25);
    // Frame centres: X of samples 256, 384, ...
    EXPECT_DOUBLE_EQ(e.Sgm.FrameTimes[1], e.SrcX[384]);
    EXPECT_FALSE(e.SgmError().Visible);

    // 256 samples: a spectrum, and the spectrogram's own panel at once.
    t.View(0, 256);
    ASSERT_EQ(e.Calculate(s, {}, settings, curve), TSpaRunResult::Done);
    EXPECT_EQ(e.FftY.size(), 128u);
    EXPECT_TRUE(e.Sgm.Empty());
    EXPECT_TRUE(e.SgmError().Visible);
    EXPECT_EQ(e.SgmError().Caption, kTooShort);
    EXPECT_EQ(e.SgmError().Text, kSgmTooShortText);
    EXPECT_FALSE(e.FftError().Visible);
}

// With the filter on, the curve is extended to the spectrum's range and the source trace is
// the filtered signal; off, the samples themselves.
TEST(SpaRun, FilterOnFiltersTheSourceTrace) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    TOscSnapshot& s = t.Snapshot();
    t.View(0, 4096);
    TSpaEngine e;
    TSpaSettings settings;
    TSpaCurve curve{{0, 100}, {1, 0}};  // passes the mean only, ends far below the top
    ASSERT_EQ(e.Calculate(s, {}, settings, curve), TSpaRunResult::Done);
    const std::vector<double> raw = e.SrcY;
    settings.FilterOn = true;
    e.ClearRequest();
    ASSERT_EQ(e.Calculate(s, {}, settings, curve), TSpaRunResult::Done);
    ASSERT_EQ(curve.Count(), 3u);
    EXPECT_DOUBLE_EQ(curve.X[2], e.FftX.back());
    EXPECT_EQ(curve.Y[2], 0);
    double mean = 0;
    for (const double v : raw) mean += v;
    mean /= static_cast<double>(raw.size());
    ASSERT_EQ(e.SrcY.size(), raw.size());
    for (std::size_t k = 0; k < raw.size(); k += 97) {
        ASSERT_NEAR(e.SrcY[k], mean, 1e-3) << k;
    }
}

}  // namespace
}  // namespace vx
