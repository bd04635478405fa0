// The drawn filter: its curve applied to a spectrum and turned back into samples, the
// extension to the spectrum's range, the filter files (with a "Count" larger than the
// file), and the editing of the curve on a manual clock.
#include <gtest/gtest.h>

#include <cmath>

#include "analyses/spectrum/engine/FltEdit.h"
#include "analyses/spectrum/engine/SpaCalc.h"
#include "analyses/spectrum/engine/SpaFilter.h"
#include "platform/IniFile.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

// Drives the filter curve, matching lists of frequencies and gains, from the arithmetic to the
// mouse. The SpaFilter tests call the free functions: samples go through SpaSpectrum and
// ApplySpaCurve and are compared with a signal worked out by hand, while curves go through the
// range extension and the ini text and back. The FltEdit tests need no window: Axes() turns pixels
// into frequency and gain, and TFltEditModel gets its events and the time as plain arguments. Most
// checks are tables of named cases, so a new rule usually means a new row. In the editing tests
// the model keeps state between calls, so the order of steps matters.
constexpr double kFs = 10000;
// A power of two that also puts both test tones on whole bins: the spacing is 10000 / 8192 Hz, so
// 1250 Hz is bin 1024 and 3125 Hz is bin 2560. A tone between bins would spread over its
// neighbours, and a sloping curve would no longer just scale it.
constexpr int kN = 8192;

// The signal through the curve: forward FFT, the curve, inverse.
std::vector<double> Filtered(const std::vector<double>& v, const TSpaCurve& curve) {
    // Copies, because the transform leaves its result in re and im, and ApplySpaCurve then works
    // on those same arrays; the caller's samples stay as they were for the comparison.
    std::vector<double> re = v, im(v.size(), 0.0), out;
    TSpaSpectrum s;
    // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
    // returning a vector can't do.
    EXPECT_TRUE(SpaSpectrum(re, im, kFs, false, s));
    EXPECT_TRUE(ApplySpaCurve(curve, static_cast<int>(v.size()), kFs, re.data(), im.data(), out));
    return out;
}

double MaxError(const std::vector<double>& a, const std::vector<double>& b) {
    // Different lengths give an infinite error, so an output that is empty or too short fails
    // whatever the tolerance.
    double e = a.size() == b.size() ? 0 : INFINITY;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        e = std::max(e, std::fabs(a[i] - b[i]));
    return e;
}

TEST(SpaFilter, CurvesAppliedToTones) {
    const std::vector<double> tones = test::Tones(kFs, kN, 1.5, 2, 1250, 0.5, 3125);
    std::vector<double> noisy(kN);
    // The sine falls between bins (0.37 * 8192 / 2 pi is about 482.4) and the sawtooth of period 7
    // adds harmonics, so the energy is spread over the spectrum and an identity curve is tested on
    // far more than two bins.
    for (int i = 0; i < kN; ++i)
        noisy[static_cast<std::size_t>(i)] = std::sin(i * 0.37) * 3 + (i % 7) * 0.25;
    std::vector<double> nyquist(256);
    // Alternating +1 and -1 is the highest frequency the rate can hold: all of its energy sits in
    // bin N/2, here 128 of 256.
    for (std::size_t i = 0; i < nyquist.size(); ++i) nyquist[i] = i % 2 ? -1 : 1;
    // Expected tones are amplitude times the gain on the line. From 1 at 0 Hz to -1 at 5000 Hz the
    // gain at 1250 Hz is 1 - 2 * 0.25 = 0.5, so 2 becomes 1; at 3125 Hz it is -0.25, which counts
    // as 0 and does not invert the tone. The segment 1000..1500 carried on to 3125 Hz gives 2125 /
    // 500 = 4.25, so 0.5 becomes 2.125, and at 0 Hz it gives -2, so the offset goes too.
    const struct {
        const char* Name;
        std::vector<double> In;
        TSpaCurve Curve;
        std::vector<double> Out;
        double Tolerance;
    } cases[] = {
        {"the default curve gives the trace back", noisy, DefaultSpaCurve(0, 5000), noisy, 1e-12},
        {"1 below 2 kHz, 0 above: the 3125 Hz tone goes",
         tones,
         {{0, 2000, 2000, 5000}, {1, 1, 0, 0}},
         test::Tones(kFs, kN, 1.5, 2, 1250),
         1e-9},
        {"a line from 1 down to -1: halved at 1250 Hz, below 0 as 0 at 3125 Hz",
         tones,
         {{0, 5000}, {1, -1}},
         test::Tones(kFs, kN, 1.5, 1, 1250),
         1e-9},
        {"the one segment extended both ways: 0 at 0 Hz, 0.5 at 1250 Hz, 4.25 at 3125 Hz",
         tones,
         {{1000, 1500}, {0, 1}},
         test::Tones(kFs, kN, 0, 1, 1250, 2.125, 3125),
         1e-9},
        {"two first points at one frequency: no line through them, the later gain holds",
         noisy,
         {{0, 0, 5000}, {1, 1, 1}},
         noisy,
         1e-12},
        {"bin N/2 stays as it was: gain 0 keeps the alternating signal",
         nyquist,
         {{0, 5000}, {0, 0}},
         nyquist,
         1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_LE(MaxError(Filtered(c.In, c.Curve), c.Out), c.Tolerance);
    }
    std::vector<double> re(8, 1.0), im(8, 0.0), out;
    // Refused inputs: a curve of one point, which defines no line, and then a length of 6, which
    // is not a power of two. The buffers hold 8 values, so the second call is refused for its
    // length and not for want of room.
    EXPECT_FALSE(ApplySpaCurve({{0}, {1}}, 8, kFs, re.data(), im.data(), out));
    EXPECT_FALSE(ApplySpaCurve(DefaultSpaCurve(0, 1), 6, kFs, re.data(), im.data(), out));
}

TEST(SpaFilter, ExtendedToTheSpectrumsTop) {
    // Range 0..1000: tolerance 1.
    const struct {
        const char* Name;
        TSpaCurve In, Out;
    } cases[] = {
        {"short: a top point with the last gain",
         {{0, 500}, {1, 0.5}},
         {{0, 500, 1000}, {1, 0.5, 0.5}}},
        {"within the tolerance below", {{0, 999.5}, {1, 2}}, {{0, 999.5}, {1, 2}}},
        {"within the tolerance above", {{0, 1000.5}, {1, 2}}, {{0, 1000.5}, {1, 2}}},
        {"beyond: a point on the line at the top",
         {{0, 800, 1200, 2000}, {1, 1, 3, 0}},
         {{0, 800, 1000, 1200, 2000}, {1, 1, 2, 3, 0}}},
        {"beyond, a point near the top already",
         {{0, 1000.8, 1200}, {1, 1, 3}},
         {{0, 1000.8, 1200}, {1, 1, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The extension edits the curve in place, and the table is const.
        TSpaCurve curve = c.In;
        ExtendSpaCurve(curve, 0, 1000);
        EXPECT_EQ(curve, c.Out);
    }
}

TEST(SpaFilter, FilesReadWhatTheyHoldAndNoMore) {
    const TSpaCurve def = DefaultSpaCurve(0, 5000);
    // Count is only an upper limit: pairs absent from the text add nothing. A pair is dropped when
    // its gain is no number or its frequency lies outside 0..5000, so -1 and 5000,1 go while 5000
    // itself stays. Fewer than two pairs left means the default curve. Both a comma and a point
    // are read as the decimal sign, and points are not sorted.
    const struct {
        const char* Name;
        std::string Text;
        // The expected return value: true when the curve came from the text, false when the
        // default took its place.
        bool FromFile;
        TSpaCurve Curve;
    } cases[] = {
        {"no section", "[Other]\r\nCount=2\r\n", false, def},
        {"no Count", "[Flt]\r\nx0=0\r\ny0=1\r\nx1=10\r\ny1=1\r\n", false, def},
        {"Count 1", "[Flt]\r\nCount=1\r\nx0=0\r\ny0=1\r\nx1=10\r\ny1=1\r\n", false, def},
        {"two points",
         "[Flt]\r\nCount=2\r\nx0=0\r\ny0=1\r\nx1=10,5\r\ny1=0.25\r\n",
         true,
         {{0, 10.5}, {1, 0.25}}},
        {"Count 10^9 with two points reads two",
         "[Flt]\r\nCount=1000000000\r\nx0=0\r\ny0=1\r\nx1=10\r\ny1=2\r\n",
         true,
         {{0, 10}, {1, 2}}},
        {"a NaN pair and points out of range are skipped",
         "[Flt]\r\nCount=5\r\nx0=-1\r\ny0=1\r\nx1=10\r\ny1=abc\r\nx2=20\r\ny2=2\r\n"
         "x3=5000,1\r\ny3=1\r\nx4=5000\r\ny4=3\r\n",
         true,
         {{20, 5000}, {2, 3}}},
        {"one usable point", "[Flt]\r\nCount=2\r\nx0=0\r\ny0=1\r\nx1=9000\r\ny1=1\r\n", false, def},
        {"file order kept",
         "[Flt]\r\nCount=2\r\nx0=30\r\ny0=1\r\nx1=10\r\ny1=2\r\n",
         true,
         {{30, 10}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        IniFile ini;
        ini.LoadFromText(c.Text);
        // Starts with three points that no case expects, so anything left over from the caller's
        // curve shows up, on the default path as well.
        TSpaCurve curve{{1, 2, 3}, {4, 5, 6}};
        EXPECT_EQ(ReadSpaCurve(ini, 0, 5000, curve), c.FromFile);
        EXPECT_EQ(curve, c.Curve);
    }
}

TEST(SpaFilter, WritingErasesTheSectionAndReadsBack) {
    test::TempDir dir;
    const std::string path = dir / "a.flt";
    // The old section has an x8 that a three-point curve never overwrites: it disappears only if
    // the whole section is erased first. [Keep] shows that the erasing stops at that section.
    test::TempDir::WriteBytes(path, "[Flt]\r\nCount=9\r\nx8=1\r\ny8=1\r\n[Keep]\r\nA=1\r\n");
    const TSpaCurve curve{{0, 1250.5, 5000}, {1, 0.125, 0}};
    ASSERT_TRUE(SaveSpaCurveFile(path, curve));
    const IniFile ini(path);
    EXPECT_FALSE(ini.ValueExists("Flt", "x8"));
    EXPECT_EQ(ini.ReadInteger("Flt", "Count", 0), 3);
    // Frequencies are written with a decimal comma whatever the machine's locale would print, and
    // the read below has to take it back.
    EXPECT_EQ(ini.ReadString("Flt", "x1", ""), "1250,5");
    EXPECT_EQ(ini.ReadString("Keep", "A", ""), "1");
    TSpaCurve back;
    EXPECT_TRUE(LoadSpaCurveFile(path, 0, 5000, back));
    EXPECT_EQ(back, curve);
    // A failed load still sets the curve: back held the three points just read and now holds the
    // default for the range passed in, 0..100.
    EXPECT_FALSE(LoadSpaCurveFile(dir / "missing.flt", 0, 100, back));
    EXPECT_EQ(back, DefaultSpaCurve(0, 100));
}

// ---- Editing ----

// A plot 0..400 x 0..200 pixels: 0..5000 Hz across, gain 0..2 up.
TFltAxes Axes() {
    TFltAxes a;
    a.FreqToPix = [](double f) { return static_cast<int>(std::lround(f * 400 / 5000)); };
    a.GainToPix = [](double g) { return static_cast<int>(std::lround(200 - g * 100)); };
    a.PixToFreq = [](int x) { return x * 5000.0 / 400; };
    a.PixToGain = [](int y) { return (200 - y) / 100.0; };
    a.Right = 400;
    a.Bottom = 200;
    a.DataMax = 5000;
    return a;
}

TEST(FltEdit, PressesDragsAndDoubleClicksOnAManualClock) {
    // One mouse event and what must hold right after it. Steps of a case share the curve and the
    // model, so each starts from what the one before left.
    struct TStep {
        int Kind, X, Y;
        int AdvanceMs;    // on the clock before the event
        TSpaCurve Curve;  // after it
        bool Handled, Recalc;
    };
    const TSpaCurve start{{0, 2500, 5000}, {1, 1, 1}};  // y 100 across
    // Positions convert through Axes(): a press at (100, 101) inserts 1250 Hz with gain 0.99, the
    // pointer's own place and not the line's gain of 1. Inserting, removing and releasing ask for
    // a recalculation; moving does not. An inner point keeps 0.5 Hz from its neighbours and its
    // gain stays in 0..2. The 300 ms end exactly at 300: a press after 299 is refused, one a
    // millisecond later inserts. They also run after a double click that changed nothing.
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"a press on the line inserts a point and drags it, the release recalculates",
         {{kFltDown, 100, 101, 0, {{0, 1250, 2500, 5000}, {1, 0.99, 1, 1}}, true, true},
          {kFltMove, 120, 51, 0, {{0, 1500, 2500, 5000}, {1, 1.49, 1, 1}}, true, false},
          {kFltUp, 120, 51, 0, {{0, 1500, 2500, 5000}, {1, 1.49, 1, 1}}, true, true}}},
        {"an inner point stops short of its neighbour",
         {{kFltDown, 200, 100, 0, start, true, false},
          {kFltMove, 450, 300, 0, {{0, 4999.5, 5000}, {1, 0, 1}}, true, false},
          {kFltMove, -50, 0, 0, {{0, 0.5, 5000}, {1, 2, 1}}, true, false}}},
        {"the end points move only in gain",
         {{kFltDown, 400, 100, 0, start, true, false},
          {kFltMove, 300, 60, 0, {{0, 2500, 5000}, {1, 1, 1.4}}, true, false},
          {kFltUp, 300, 60, 0, {{0, 2500, 5000}, {1, 1, 1.4}}, true, true},
          {kFltDown, 0, 100, 0, {{0, 2500, 5000}, {1, 1, 1.4}}, true, false},
          {kFltMove, 100, 150, 0, {{0, 2500, 5000}, {0.5, 1, 1.4}}, true, false}}},
        {"a double click on an end does nothing",
         {{kFltDblClick, 0, 100, 0, start, false, false},
          {kFltDblClick, 400, 100, 0, start, false, false}}},
        {"a double click removes an inner point; the line then takes no point for 300 ms",
         {{kFltDblClick, 200, 100, 0, {{0, 5000}, {1, 1}}, true, true},
          {kFltDown, 200, 100, 0, {{0, 5000}, {1, 1}}, false, false},
          {kFltUp, 200, 100, 0, {{0, 5000}, {1, 1}}, false, false},
          {kFltDown, 100, 100, 299, {{0, 5000}, {1, 1}}, false, false},
          {kFltDown, 100, 100, 1, {{0, 1250, 5000}, {1, 1, 1}}, true, true}}},
        {"a point pressed within 300 ms of a double click is not dragged",
         {{kFltDblClick, 0, 100, 0, start, false, false},
          {kFltDown, 200, 100, 100, start, true, false},
          {kFltMove, 300, 50, 0, start, false, false}}},
        {"the right button neither inserts nor drags",
         {{kFltDown, 100, 100, 0, start, false, false}}},
    };
    const TFltAxes axes = Axes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TManualTimers clock;
        TFltEditModel m;
        TSpaCurve curve = start;
        // The button is taken from the case's name: the word "right" anywhere in it makes every
        // step a non-left press. Renaming a case, or using the word in a new one, changes what it
        // tests.
        bool right = std::string(c.Name).find("right") != std::string::npos;
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            SCOPED_TRACE(i);
            const TStep& s = c.Steps[i];
            // Advances add up, so 299 and then 1 put the last press 300 ms after the double click.
            clock.Advance(s.AdvanceMs);
            const TFltEditOutcome o = m.Mouse(curve, axes, s.Kind, !right, s.X, s.Y, clock.Now());
            // Fatal, because the loop below indexes the expected curve by the size of the actual
            // one.
            ASSERT_EQ(curve.X.size(), s.Curve.X.size());
            for (std::size_t k = 0; k < curve.X.size(); ++k) {
                EXPECT_NEAR(curve.X[k], s.Curve.X[k], 1e-9) << k;
                EXPECT_NEAR(curve.Y[k], s.Curve.Y[k], 1e-9) << k;
            }
            EXPECT_EQ(o.Handled, s.Handled);
            EXPECT_EQ(o.Recalc, s.Recalc);
        }
    }
}

TEST(FltEdit, CursorsHintsAndMarkers) {
    const TFltAxes axes = Axes();
    TSpaCurve curve{{0, 2500, 5000}, {1, 1.5, 1}};
    TFltEditModel m;
    // The middle point is at pixel (200, 50), so 3 pixels off both ways still counts as on it. At
    // x 100 the line passes y 75 (1250 Hz, gain 1.25): y 78 is near enough for the line's cursor,
    // y 90 is not.
    EXPECT_EQ(m.Mouse(curve, axes, kFltMove, false, 203, 53, 0).Cursor, kFltCursorPoint);
    EXPECT_EQ(m.Mouse(curve, axes, kFltMove, false, 100, 78, 0).Cursor, kFltCursorLine);
    EXPECT_EQ(m.Mouse(curve, axes, kFltMove, false, 100, 90, 0).Cursor, 0);
    EXPECT_EQ(m.Hint(curve, axes, 200, 50),
              "Переместить точку - щелчок левой кнопкой и перетащить не отпуская кнопку. "
              "Удалить точку - двойной щелчок");
    EXPECT_EQ(m.Hint(curve, axes, 100, 75), "Добавить точку - щелчок левой кнопкой на линии");
    EXPECT_EQ(m.Hint(curve, axes, 100, 150), "");
    const TFltEditOutcome down = m.Mouse(curve, axes, kFltDown, true, 200, 50, 0);
    EXPECT_TRUE(down.Capture);
    EXPECT_EQ(down.Cursor, kFltCursorPoint);
    // While the point is held, the hint gives its own values wherever the pointer is: (0, 0) is
    // far from it.
    EXPECT_EQ(m.Hint(curve, axes, 0, 0), "Частота 2,5 КГц, коэффициент передачи 1,50 ед.");
    // Holding counts as handled only between the press and the release, so the same event gives
    // the opposite answer two lines down.
    EXPECT_TRUE(m.Mouse(curve, axes, kFltHold, true, 200, 50, 0).Handled);
    EXPECT_TRUE(m.Mouse(curve, axes, kFltUp, true, 200, 50, 0).ReleaseCapture);
    EXPECT_FALSE(m.Mouse(curve, axes, kFltHold, true, 200, 50, 0).Handled);

    // Both sides of each step in the marker size: 4 up to 50 visible points, 3 up to 100, 2 up to
    // 128, and from 129 on no markers.
    const struct {
        int Points;
        bool Visible;
        int Size;
    } cases[] = {{3, true, 4},   {50, true, 4},  {51, true, 3},  {100, true, 3},
                 {101, true, 2}, {128, true, 2}, {129, false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Points);
        TSpaCurve many;
        for (int i = 0; i < c.Points; ++i) {
            many.X.push_back(i);
            many.Y.push_back(1);
        }
        // If it were counted, the case of 50 would become 51 and give size 3 instead of 4.
        many.X.push_back(1e9);  // out of the view: not counted
        many.Y.push_back(1);
        m.FitMarkers(many, 0, 1000);
        EXPECT_EQ(m.MarkersVisible, c.Visible);
        EXPECT_EQ(m.MarkerSize, c.Size);
    }
}

}  // namespace
}  // namespace vx
