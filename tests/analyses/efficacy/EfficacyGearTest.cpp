// The ring gear of the efficacy analysis: the picture's resampling, the amplitude scale,
// the .cps reference file, the gear tables of the generator's wheels analysed end to end
// by the engine, and the tab: its drawing, markers, axis tools and legend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "analyses/common/widgets/MarkerSymbols.h"
#include "analyses/efficacy/CyfChartModel.h"
#include "analyses/efficacy/CyfGearModel.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfLegendPanel.h"
#include "analyses/efficacy/engine/CyfGear.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtBridge.h"

namespace vx {
namespace {

// ---- The picture ----

// A wheel of 60 even teeth, `perTooth` samples each, the sample value its position.
struct TLinearWheel {
    explicit TLinearWheel(int perTooth) {
        for (int k = 0; k <= 60; ++k) A.push_back(6.0 * k);
        for (int k = 0; k < 200; ++k) P.push_back(static_cast<double>(k * perTooth));
        t.A = A;
        t.P = P;
        t.Base = 0;
        t.Count = static_cast<std::int64_t>(P.size());
    }
    TCpsReader Reader() const {
        return [this](std::int64_t first, std::int64_t end, std::vector<double>& out) {
            ++reads;
            out.clear();
            for (std::int64_t i = first; i < end; ++i) out.push_back(static_cast<double>(i));
            return true;
        };
    }
    std::vector<double> A, P;
    TToothTables<double> t;
    mutable int reads = 0;
};

TEST(CyfGearPictureTest, TheStepFollowsTheSampleDensity) {
    const double q = 360.0 / 60 + 180;  // 186
    struct Row {
        std::int64_t S;
        std::int32_t T;
        double step;
    } rows[] = {
        {static_cast<std::int64_t>(30 * q) + 1, 60, 0.2},
        {static_cast<std::int64_t>(30 * q), 60, 0.5},
        {static_cast<std::int64_t>(12 * q) + 1, 60, 0.5},
        {static_cast<std::int64_t>(12 * q), 60, 1},
        {static_cast<std::int64_t>(2 * q) + 1, 60, 1},
        {static_cast<std::int64_t>(2 * q), 60, 0},  // not more samples than degrees
        {360, 60, 0},                               // six samples per tooth: sample by sample
        {361, 60, 0},
        {421, 60, 1},
        {5000, 0, 0},  // no wheel
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(CpsPictureStep(r.S, q, r.T), r.step) << r.S << " " << r.T;
}

TEST(CyfGearPictureTest, ResampledPointsAreBucketMeansAndSparseSignalsGoSampleBySample) {
    const double q = 186, c = 400;
    struct Row {
        int perTooth;
        double step;
    } rows[] = {{5, 0}, {10, 1}, {40, 0.5}, {200, 0.2}};
    for (const Row& r : rows) {
        const TLinearWheel w(r.perTooth);
        TCyfSeries s;
        ASSERT_TRUE(BuildCpsPicture(s, w.t, c, q, 1000000, 60, w.Reader(), false)) << r.perTooth;
        const double perDegree = r.perTooth / 6.0;
        const double first = std::nearbyint((c - q) * perDegree);
        if (r.step == 0) {
            // Every sample, x its angle from the centre.
            ASSERT_EQ(s.Count(),
                      static_cast<std::size_t>(std::nearbyint((c + q) * perDegree) - first + 1));
            for (std::size_t i = 0; i < s.Count(); ++i) {
                EXPECT_DOUBLE_EQ(s.Y[i], first + static_cast<double>(i));
                EXPECT_NEAR(s.X[i], (first + static_cast<double>(i)) / perDegree - c, 1e-9);
            }
            continue;
        }
        ASSERT_EQ(s.Count(), static_cast<std::size_t>(std::nearbyint(2 * q / r.step)))
            << r.perTooth;
        for (std::size_t k = 0; k < s.Count(); ++k) {
            EXPECT_NEAR(s.X[k], -q + r.step / 2 + static_cast<double>(k) * r.step, 1e-9);
            // The mean of the samples from the previous boundary up to this one.
            const double lo = std::nearbyint((c - q + static_cast<double>(k) * r.step) * perDegree);
            const double hi =
                std::nearbyint((c - q + static_cast<double>(k + 1) * r.step) * perDegree);
            const double mean = hi > lo ? (lo + hi - 1) / 2 : lo;
            EXPECT_NEAR(s.Y[k], mean, 1e-9) << r.perTooth << " point " << k;
        }
    }
}

TEST(CyfGearPictureTest, InvertedEdgesAndAFailedReadGiveNoPicture) {
    const TLinearWheel w(5);
    TCyfSeries s;
    ASSERT_TRUE(BuildCpsPicture(s, w.t, 400, 186, 1000000, 60, w.Reader(), true));
    EXPECT_LT(s.Y.front(), 0);
    EXPECT_DOUBLE_EQ(s.Y.front(), -std::nearbyint(214 * 5 / 6.0));
    // The range is held inside the recorded samples.
    ASSERT_TRUE(BuildCpsPicture(s, w.t, 400, 186, 400, 60, w.Reader(), false));
    EXPECT_DOUBLE_EQ(s.Y.back(), 399);
    const TCpsReader failing = [](std::int64_t, std::int64_t, std::vector<double>&) {
        return false;
    };
    EXPECT_FALSE(BuildCpsPicture(s, w.t, 400, 186, 1000000, 60, failing, false));
    EXPECT_EQ(s.Count(), 0u);
}

// ---- The amplitude scale ----

TEST(CyfGearScaleTest, TopStepAndLevels) {
    struct Row {
        std::vector<double> amps;
        std::vector<std::uint8_t> gap;
        double mean, kept, top, step;
    } rows[] = {
        // r = 3 > 2.5: whole steps of d; the growth loop to 1.2 x 3 = 3.6 -> 4.
        {{3, 3, 3}, {0, 0, 0}, 3, 3, 4, 1},
        // r = 1.2 <= 2.5: fifths; 1.2 x 1.2 = 1.44 -> 1.6 (through 1.4).
        {{1.2, 1.2}, {0, 0}, 1.2, 1.2, 1.6, 0.2},
        // Below 1: d is 0.1, r = 4.5 -> top 5, grown to 6 (1.2 x 0.45 = 0.54).
        {{0.45, 0.45}, {0, 0}, 0.45, 0.45, 0.6, 0.1},
        // A gap tooth far above the mean leaves it; the top comes from 1.2 x the largest kept.
        {{1, 1, 1, 1, 4}, {0, 0, 0, 0, 1}, 1, 1, 1.2, 0.2},
        // The same tooth not at the gap stays in the mean and gives the top itself.
        {{1, 1, 1, 1, 4}, {0, 0, 0, 0, 0}, 1.6, 4, 5, 1},
        // A gap tooth inside 0.8 .. 1.2 x the mean stays.
        {{1, 1, 1.1}, {0, 0, 1}, 3.1 / 3, 1.1, 1.4, 0.2},
        // Only gap teeth: never fewer than one is kept.
        {{1, 5}, {1, 1}, 5, 5, 6, 1},
    };
    for (const Row& r : rows) {
        const TCyfAmpScale s = CyfAmpScale(r.amps, r.gap, -10, 10);
        SCOPED_TRACE(r.amps.back());
        EXPECT_NEAR(s.Mean, r.mean, 1e-12);
        EXPECT_NEAR(s.LargestKept, r.kept, 1e-12);
        EXPECT_NEAR(s.Top, r.top, 1e-9);
        EXPECT_NEAR(s.Step, r.step, 1e-12);
        EXPECT_NEAR(s.Scale, 20 / s.Top, 1e-12);
        EXPECT_DOUBLE_EQ(s.Origin, -10);
        EXPECT_NEAR(s.Levels[0], -10 + s.Scale * r.mean, 1e-9);
        EXPECT_NEAR(s.Levels[1], -10 + s.Scale * 0.9 * r.mean, 1e-9);
        EXPECT_NEAR(s.Levels[2], -10 + s.Scale * 1.1 * r.mean, 1e-9);
    }
}

// ---- The reference file ----

std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/analyses/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Head(std::int32_t n) {
    std::string b(kCpsMagic);
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<char>((static_cast<std::uint32_t>(n) >> (8 * k)) & 0xFF));
    return b;
}

TEST(CyfCpsFileTest, GoldenBytesRoundTripThroughTheFile) {
    TCyfSeries s;
    s.X = {-1.5, 0, 2.25};
    s.Y = {0.5, -1, 3};
    const std::string golden = ReadData("ThreePoints.cps");
    ASSERT_EQ(golden.size(), 61u);
    EXPECT_EQ(EncodeCps(s), golden);
    const test::TempDir dir;
    const std::string path = dir / "idle.cps";
    ASSERT_TRUE(SaveCpsFile(path, s));
    EXPECT_EQ(test::TempDir::ReadBytes(path), golden);
    TCyfSeries back;
    ASSERT_TRUE(LoadCpsFile(path, back));
    EXPECT_EQ(back.X, s.X);
    EXPECT_EQ(back.Y, s.Y);
    // Bytes after the y block are not read.
    TCyfSeries tail;
    ASSERT_TRUE(DecodeCps(golden + "xyz", tail));
    EXPECT_EQ(tail.Y, s.Y);
}

TEST(CyfCpsFileTest, BadFilesAreRefusedAndLeaveTheCurveAlone) {
    const std::string golden = ReadData("ThreePoints.cps");
    std::string wrongMagic = golden;
    wrongMagic[0] = 'W';
    const std::string shortY = golden.substr(0, golden.size() - 1);
    const std::string huge = Head(0x7FFFFFFF) + std::string(7, '\0');  // a 20-byte file
    const std::string negative = Head(-3) + golden.substr(13);
    const std::string cases[] = {Head(0), wrongMagic, shortY, huge, negative, "VEXOR", ""};
    for (const std::string& bytes : cases) {
        TCyfSeries kept;
        kept.X = {7};
        kept.Y = {8};
        EXPECT_FALSE(DecodeCps(bytes, kept)) << bytes.size();
        EXPECT_EQ(kept.X, std::vector<double>{7});
        EXPECT_EQ(kept.Y, std::vector<double>{8});
    }
    EXPECT_EQ(huge.size(), 20u);
    TCyfSeries s;
    EXPECT_FALSE(LoadCpsFile("/nonexistent/folder/x.cps", s));
}

TEST(CyfCpsFileTest, AFailedSaveLeavesTheOldFile) {
    const test::TempDir dir;
    TCyfSeries s;
    s.X = {1};
    s.Y = {2};
    // A folder that is a plain file.
    test::TempDir::WriteBytes(dir / "plain", "x");
    EXPECT_FALSE(SaveCpsFile(dir / "plain/a.cps", s));
    if (::geteuid() != 0) {
        const std::string ro = dir / "ro";
        ASSERT_EQ(::mkdir(ro.c_str(), 0700), 0);
        test::TempDir::WriteBytes(ro + "/a.cps", "old");
        ASSERT_EQ(::chmod(ro.c_str(), 0500), 0);
        EXPECT_FALSE(SaveCpsFile(ro + "/a.cps", s));
        EXPECT_EQ(test::TempDir::ReadBytes(ro + "/a.cps"), "old");
        ::chmod(ro.c_str(), 0700);
    }
}

// ---- The generator's wheels end to end ----

struct TGearRun {
    TCyfGear Gear;
    std::vector<std::string> Lines;
    bool Calibrated = false;
};

// The analysis of a record and the gear it builds; with selectFrom > 0 only the part from
// there (s) to the end is analysed.
TGearRun Analyse(const CrankSignal& sig, double rate, double selectFrom = 0) {
    TGearRun run;
    const test::TCyfRecord rec(sig.Volts, sig.Sync, rate);
    EXPECT_TRUE(rec.Ok());
    TResultList list;
    TCyfEngine e(list);
    rec.SetUp(e);
    if (selectFrom > 0) {
        e.Input.Options.CalcSelect = true;
        e.Input.Snapshot.SelectionActive = true;
        e.Input.Snapshot.SelectionStart = selectFrom;
        e.Input.Snapshot.SelectionEnd = e.Input.Snapshot.DataMax;
    }
    // The gear is built in the final pass, once the TDC is found; the calibration is the
    // crank chain's as that pass left it, before the summary lets the chain go.
    if (e.PrepareCalc(true)) {
        TProgressSink none;
        e.CalcRecord(none);
        const TMarkCpsPrm& m = e.Crank()->Mark();
        run.Calibrated = m.TdcFound && m.Calibrated;
        e.FinishAnalysis();
    }
    run.Gear = e.Gear();
    run.Lines = list.Lines();
    return run;
}

TGearRun Analyse(const CrankConfig& cfg, double seconds) {
    return Analyse(GenerateCrank(cfg, seconds), cfg.Rate);
}

// The efficacy record's engine with a smaller compression ripple: the gear calibration fits
// a constant deceleration, and the ripple is what limits how well it measures a pitch.
CrankConfig GearEngine() {
    CrankConfig c = test::EfficacyEngine(100000);
    for (SpeedSegment& s : c.Profile) s.Ripple = 0.01;
    return c;
}

std::string Text(const TGearRun& r) {
    std::string s;
    for (const std::string& l : r.Lines) s += l + "\n";
    return s;
}

// Tooth numbers 1 .. 58, each once, in order around the circle.
void ExpectNumbered(const TCyfGear& g) {
    ASSERT_EQ(g.Teeth.size(), 58u);
    std::vector<int> seen(59, 0);
    for (std::size_t k = 0; k < g.Teeth.size(); ++k) {
        const TCyfGearTooth& t = g.Teeth[k];
        ASSERT_GE(t.No, 1);
        ASSERT_LE(t.No, 58);
        ++seen[static_cast<std::size_t>(t.No)];
        if (k > 0) {
            EXPECT_GT(t.Centre, g.Teeth[k - 1].Centre);
            EXPECT_EQ(t.No, g.Teeth[k - 1].No % 58 + 1);
        }
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), 58);
    EXPECT_LT(g.Teeth.back().Centre - g.Teeth.front().Centre, 360);
}

const TCyfGearTooth& ToothNo(const TCyfGear& g, int no) {
    return *std::find_if(g.Teeth.begin(), g.Teeth.end(),
                         [no](const TCyfGearTooth& t) { return t.No == no; });
}

TEST(CyfGearEngineTest, AnInductiveWheelGivesNumberedTeethAmplitudesAndPictures) {
    const TGearRun r = Analyse(GearEngine(), test::EfficacySeconds());
    const TCyfGear& g = r.Gear;
    ASSERT_GT(g.Idle.Count(), 0u) << Text(r);
    ASSERT_GT(g.Max.Count(), 0u) << Text(r);
    // 100 kHz at 800 rpm: 20.8 samples per degree, above 30 per 2 degrees: 0.2 degrees.
    EXPECT_EQ(g.Idle.Count(),
              static_cast<std::size_t>(std::nearbyint(2 * (360.0 / 58 + 180) / 0.2)));
    EXPECT_TRUE(g.Analogue);
    ExpectNumbered(g);
    ASSERT_TRUE(r.Calibrated) << Text(r);
    ASSERT_EQ(g.Dev.Count(), 58u);
    ASSERT_EQ(g.Amp.Count(), 58u);
    for (const TCyfGearTooth& t : g.Teeth) {
        if (t.No == 58) continue;  // the gap interval spans three pitches
        EXPECT_NEAR(t.Dev, 0, 0.5) << t.No;
        EXPECT_LT(t.Start, t.Centre);
        EXPECT_GT(t.End, t.Centre);
    }
    EXPECT_NEAR(ToothNo(g, 58).Dev, 0, 0.5);  // three pitches against three pitches
    // The amplitude of a normal tooth: about twice the peak at idle.
    EXPECT_NEAR(ToothNo(g, 20).Amp, 3, 0.5);
    EXPECT_NEAR(g.AmpScale.Mean, 3, 0.5);
    EXPECT_GE(g.AmpScale.Top, 1.2 * g.AmpScale.LargestKept);
    for (std::size_t k = 0; k < g.Amp.Count(); ++k)
        EXPECT_NEAR(g.Amp.Y[k], g.Teeth[k].Amp * g.AmpScale.Scale + g.AmpScale.Origin, 1e-9);
    // The fastest revolution swings wider than idle.
    const auto span = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    EXPECT_GT(span(g.Max.Y), 2 * span(g.Idle.Y));
    // Saved and opened again, the reference curve is the idle picture exactly.
    const test::TempDir dir;
    ASSERT_TRUE(SaveCpsFile(dir / "idle.cps", g.Idle));
    TCyfSeries etalon;
    ASSERT_TRUE(LoadCpsFile(dir / "idle.cps", etalon));
    EXPECT_EQ(etalon.X, g.Idle.X);
    EXPECT_EQ(etalon.Y, g.Idle.Y);
}

TEST(CyfGearEngineTest, ASelectionOnlyAnalysisPicturesTheSelection) {
    const CrankConfig c = GearEngine();
    const CrankSignal sig = GenerateCrank(c, test::EfficacySeconds());
    // The same signal cut where the selection starts.
    const std::size_t from = 70000;
    CrankSignal cut;
    cut.Volts.assign(sig.Volts.begin() + from, sig.Volts.end());
    cut.Sync.assign(sig.Sync.begin() + from, sig.Sync.end());
    const TGearRun selected = Analyse(sig, c.Rate, static_cast<double>(from) / c.Rate);
    const TGearRun alone = Analyse(cut, c.Rate);
    ASSERT_GT(alone.Gear.Idle.Count(), 0u) << Text(alone);
    ASSERT_EQ(selected.Gear.Idle.Count(), alone.Gear.Idle.Count()) << Text(selected);
    // The crank chain of a record that starts elsewhere settles a little differently: the
    // curves agree closely, a picture of another part of the record would not.
    double diff = 0;
    for (std::size_t k = 0; k < alone.Gear.Idle.Count(); ++k)
        diff += std::fabs(selected.Gear.Idle.Y[k] - alone.Gear.Idle.Y[k]);
    EXPECT_LT(diff / static_cast<double>(alone.Gear.Idle.Count()), 0.02);
}

TEST(CyfGearEngineTest, APlantedPitchErrorIsFoundAtItsTooth) {
    CrankConfig c = GearEngine();
    c.EdgeShift.assign(60, 0.0);
    c.EdgeShift[20] = 0.03;  // position 19 -> 20 three per cent longer, 20 -> 21 shorter
    const TGearRun r = Analyse(c, test::EfficacySeconds());
    const TCyfGear& g = r.Gear;
    ExpectNumbered(g);
    ASSERT_TRUE(r.Calibrated) << Text(r);
    EXPECT_NEAR(ToothNo(g, 20).Dev, 3, 0.5);
    EXPECT_NEAR(ToothNo(g, 21).Dev, -3, 0.5);
    for (const TCyfGearTooth& t : g.Teeth) {
        if (t.No != 20 && t.No != 21 && t.No != 58) {
            EXPECT_NEAR(t.Dev, 0, 0.5) << t.No;
        }
    }
}

TEST(CyfGearEngineTest, AHalfPitchGapTakesTheHalfPitchCandidates) {
    CrankConfig c = GearEngine();
    c.EdgeShift.assign(60, 0.0);
    c.EdgeShift[0] = -0.5;  // the gap spans 2.5 pitches, the tooth after it 1.5
    const TGearRun r = Analyse(c, test::EfficacySeconds());
    const TCyfGear& g = r.Gear;
    ExpectNumbered(g);
    ASSERT_TRUE(r.Calibrated) << Text(r);
    EXPECT_NEAR(ToothNo(g, 58).Dev, 0, 1);
    EXPECT_NEAR(ToothNo(g, 1).Dev, 0, 1);
}

TEST(CyfGearEngineTest, AHallSensorGetsQuarterPitchTeethWithoutAmplitudes) {
    CrankConfig c = GearEngine();
    c.Sensor = CrankSensor::Hall;
    const TGearRun r = Analyse(c, test::EfficacySeconds());
    const TCyfGear& g = r.Gear;
    ASSERT_GT(g.Idle.Count(), 0u) << Text(r);
    EXPECT_FALSE(g.Analogue);
    ExpectNumbered(g);
    EXPECT_EQ(g.Amp.Count(), 0u);
    for (const TCyfGearTooth& t : g.Teeth) {
        EXPECT_NEAR(t.Centre - t.Start, 1.5, 1e-9);
        EXPECT_NEAR(t.End - t.Centre, 1.5, 1e-9);
    }
    ASSERT_TRUE(r.Calibrated) << Text(r);
    ASSERT_EQ(g.Dev.Count(), 58u);
    for (const TCyfGearTooth& t : g.Teeth) {
        if (t.No != 58) {
            EXPECT_NEAR(t.Dev, 0, 0.5) << t.No;
        }
    }
}

// ---- Markers and read-outs ----

TEST(CyfGearMarkerTest, TheAngleOfABoxPositionWrapsAt180) {
    // Where the box lies from the circle's centre (y down) and the angle it gives: the TDC
    // (angle 0) where the gear chart draws it, at series angle 180, to the left.
    struct Row {
        double dx, dy, angle;
    } rows[] = {
        {-50, 0, 0},        {0, 50, 90},      {0, -50, -90}, {50, 0, 180},
        {50, -1, -178.854}, {50, 1, 178.854}, {-30, 30, 45}, {30, -30, -135},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(GearMarkerAngle(r.dx, r.dy), r.angle, 1e-3) << r.dx << "," << r.dy;
    // Every angle placed on the circle comes back.
    for (const double a : {-179.5, -114.0, -45.0, 0.0, 33.3, 120.0, 179.5}) {
        double dx = 0, dy = 0;
        GearMarkerOffset(a, 80, dx, dy);
        EXPECT_NEAR(std::hypot(dx, dy), 80, 1e-9);
        EXPECT_NEAR(GearMarkerAngle(dx, dy), a, 1e-9);
    }
}

TEST(CyfGearMarkerTest, PictureMarkersFollowOnlyAfterTheirOwnPlacing) {
    TGearMarkerSync sync;
    EXPECT_FALSE(sync.CpsMarkerChanged());
    EXPECT_FALSE(sync.CpsMarkerChanged());
    EXPECT_TRUE(sync.CpsMarkerChanged());
    EXPECT_TRUE(sync.CpsMarkerChanged());
    EXPECT_EQ(sync.Tag, 0);
}

TEST(CyfGearMarkerTest, AnglesPopupsLabelsAndSizes) {
    const TGearAngleReadOut r = GearAngleReadOut(-114.5, 12.4);
    EXPECT_EQ(r.A1, "-115°");
    EXPECT_EQ(r.A2, "12°");
    EXPECT_EQ(r.Diff, "127°");
    EXPECT_EQ(GearAngleReadOut(kCyfNaN, 3).A2, "");
    // Right clicks: plot from 100 to 500.
    struct Click {
        int x, axis;
    } clicks[] = {{480, 1}, {520, 1}, {479, 0}, {120, 2}, {80, 2}, {121, 0}, {300, 0}};
    for (const Click& c : clicks) EXPECT_EQ(GearPopupAxis(c.x, 100, 500), c.axis) << c.x;
    // Right-axis labels: chart value back in signal units, or tenths of the left axis' span.
    TCyfAmpScale s;
    s.Scale = 4;
    s.Origin = -10;
    EXPECT_DOUBLE_EQ(GearRightLabelValue(-2, s, -10, 10), 2);
    s.Scale = 0;
    EXPECT_DOUBLE_EQ(GearRightLabelValue(0, s, -10, 10), 5);
    struct Size {
        int R, side;
    } sizes[] = {{50, 10}, {104, 10}, {105, 10}, {115, 12}, {200, 20}, {300, 30}, {900, 30}};
    for (const Size& z : sizes) EXPECT_EQ(GearCpsPictureSide(z.R), z.side) << z.R;
    EXPECT_DOUBLE_EQ(GearArrowRadius(100, true), 120);
    EXPECT_DOUBLE_EQ(GearArrowRadius(100, false), 110);
}

TEST(CyfGearLegendTest, ADoubleClickMakesOneSeriesOfItsChartBold) {
    std::array<bool, 6> bold{};
    GearPanelDblClick(bold, gcCpsRpmMax);
    EXPECT_EQ(bold, (std::array<bool, 6>{false, false, false, false, true, false}));
    GearPanelDblClick(bold, gcGearAmp);  // the other chart keeps its bold series
    EXPECT_EQ(bold, (std::array<bool, 6>{false, true, false, false, true, false}));
    GearPanelDblClick(bold, gcCpsEtalon);
    EXPECT_EQ(bold, (std::array<bool, 6>{false, true, false, false, false, true}));
    GearPanelDblClick(bold, gcCpsEtalon);  // the bold one again: all of its chart normal
    EXPECT_EQ(bold, (std::array<bool, 6>{false, true, false, false, false, false}));
    GearPanelDblClick(bold, gcGearImage);  // the gear drawing has no bold state
    GearPanelDblClick(bold, gcCpsTooth);
    EXPECT_EQ(bold, (std::array<bool, 6>{false, true, false, false, false, false}));
    EXPECT_STREQ(GearPanelName(gcCpsEtalon), "pnCpsEtalon");
    EXPECT_EQ(GearPanelAxis(gcCpsTooth), 3);
}

TEST(CyfGearMarkerTest, TheMarkerSymbolTakesTheMarkerColourOnItsRedPixels) {
    // The registered picture: a black digit on white. White has red, so the ground takes
    // the marker colour and the digit the grey.
    const TBitmap b = RecolouredMarkerSymbol(2, clBlue, clSilver);
    ASSERT_EQ(b.Width(), 7);
    ASSERT_EQ(b.Height(), 9);
    EXPECT_EQ(b.Pixel(0, 0), clBlue);
    EXPECT_EQ(b.Pixel(1, 7), clSilver);  // the foot of the 2
    int grey = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) grey += b.Pixel(x, y) == clSilver;
    EXPECT_EQ(grey, 14);  // the strokes of the 2
}

TCyfGear SixTeeth(bool calibrated) {
    TCyfGear g;
    for (int k = 0; k < 6; ++k) {
        TCyfGearTooth t;
        t.No = k + 1;
        t.Centre = -150 + 60 * k;
        t.Amp = k + 1;
        t.Dev = 0.5 * k;
        g.Teeth.push_back(t);
    }
    g.Calibrated = calibrated;
    return g;
}

TEST(CyfGearMarkerTest, ReadingsTakeTheNearestToothAndInterpolateAcrossTheWrap) {
    const TCyfGear g = SixTeeth(true);
    struct Row {
        double angle, no, amp, dev;
    } rows[] = {
        {-150, 1, 1, 0},
        {-120, 1, 1.5, 0.25},                  // halfway to tooth 2
        {0, 3, 3.5, 1.25},                     // a tie goes to the earlier tooth
        {170, 6, 6 - 5.0 / 3, 2.5 - 2.5 / 3},  // past the last tooth towards the first
        {-170, 1, 6 - 5.0 * 2 / 3, 2.5 - 2.5 * 2 / 3},
    };
    for (const Row& r : rows) {
        const TGearReading x = GearReading(g, r.angle);
        EXPECT_EQ(x.No, r.no) << r.angle;
        EXPECT_NEAR(x.Amp, r.amp, 1e-9) << r.angle;
        EXPECT_NEAR(x.Dev, r.dev, 1e-9) << r.angle;
    }
    EXPECT_TRUE(std::isnan(GearReading(SixTeeth(false), 0).Dev));
    EXPECT_TRUE(std::isnan(GearReading(TCyfGear(), 0).No));
}

TEST(CyfGearMarkerTest, ReadOutTexts) {
    struct Row {
        double v;
        const char* unit;
        const char* text;
    } rows[] = {
        {12.345, "В", "12,3 В"}, {-12.35, "%", "-12,3 %"}, {9.994, "В", "9,99 В"},
        {-0.5, "%", "-0,50 %"},  {0, "", "0,00"},          {kCyfNaN, "В", "-"},
    };
    for (const Row& r : rows) EXPECT_EQ(GearValueText(r.v, r.unit), r.text) << r.v;
    const TCyfGear g = SixTeeth(true);
    const TGearReadOut no = GearReadOut(g, -150, 30, TGearValue::Tooth, "");
    EXPECT_EQ(no.M1, "1");
    EXPECT_EQ(no.M2, "4");
    EXPECT_EQ(no.Diff, "3");
    const TGearReadOut amp = GearReadOut(g, -120, 150, TGearValue::Amp, "В");
    EXPECT_EQ(amp.M1, "1,50 В");
    EXPECT_EQ(amp.M2, "6,00 В");
    EXPECT_EQ(amp.Diff, "4,50 В");
    const TGearReadOut dev = GearReadOut(SixTeeth(false), 0, 30, TGearValue::Dev, "%");
    EXPECT_EQ(dev.M1, "-");
    EXPECT_EQ(dev.Diff, "-");
    const TGearReadOut none = GearReadOut(TCyfGear(), 0, 30, TGearValue::Amp, "В");
    EXPECT_EQ(none.M1, "-");
}

TEST(CyfGearLegendTest, TheBoxesFollowTheBuildersAndClicks) {
    TCyfGearLegend l;
    l.Clear();
    for (int b = 0; b < kGearCheckCount; ++b)
        EXPECT_TRUE(l.Enabled[static_cast<std::size_t>(b)]) << b;
    // The idle picture alone: only its box (and the reference curve's) enabled.
    TCyfGear g = SixTeeth(false);
    g.Teeth.clear();
    g.Idle.X = {0};
    g.Idle.Y = {0};
    l.FollowBuild(g);
    const std::array<bool, kGearCheckCount> idleOnly{false, false, false, false,
                                                     false, true,  false, true};
    EXPECT_EQ(l.Enabled, idleOnly);
    // The tables of an uncalibrated analogue gear.
    g = SixTeeth(false);
    g.Idle.X = {0};
    g.Idle.Y = {0};
    g.Max = g.Idle;
    g.Amp.X = {1};
    g.Amp.Y = {1};
    l.FollowBuild(g);
    const std::array<bool, kGearCheckCount> tables{true, true, true, false, true, true, true, true};
    EXPECT_EQ(l.Enabled, tables);
    // Unchecking the gear drawing disables its numbers; the picture curves keep one checked.
    EXPECT_FALSE(l.Click(gcGearImage, false, true, g, true));
    EXPECT_FALSE(l.Enabled[gcGearTooth]);
    l.Click(gcCpsEtalon, false, true, g, true);
    l.Click(gcCpsRpmMax, false, true, g, true);
    l.Click(gcCpsRpmIdle, false, true, g, true);
    EXPECT_TRUE(l.Checked[gcCpsRpmIdle]);
    EXPECT_FALSE(l.Checked[gcCpsRpmMax]);
    // Checking the empty reference curve asks for a file; a loaded one does not.
    EXPECT_TRUE(l.Click(gcCpsEtalon, true, true, g, true));
    EXPECT_FALSE(l.Click(gcCpsEtalon, true, true, g, false));
    // Results without tooth tables leave the tooth-mark box disabled.
    TCyfGear noTables;
    l.Click(gcCpsRpmIdle, true, true, noTables, false);
    EXPECT_FALSE(l.Enabled[gcCpsTooth]);
    l.DisableAll();
    EXPECT_TRUE(l.Enabled[gcCpsEtalon]);
    EXPECT_FALSE(l.Enabled[gcCpsRpmIdle]);
}

TEST(CyfCpsFileTest, TheDialogsFoldersNamesAndMessageBoxes) {
    const test::TempDir dir;
    const std::string program = dir.path() + "/";
    // The default folder is created under the program folder; a remembered one is kept.
    EXPECT_EQ(CpsEtalonDir("", program), program + "Etalon/CPS/");
    EXPECT_TRUE(DirectoryExists(program + "Etalon/CPS/"));
    EXPECT_EQ(CpsEtalonDir(dir.path(), program), program);
    EXPECT_EQ(CpsEtalonDir(dir / "gone", program), program + "Etalon/CPS/");
    EXPECT_EQ(CpsProposedPath("/f/", "/data/run 1.vx4"), "/f/run 1.cps");
    EXPECT_EQ(CpsProposedPath("/f/", ""), "/f/Безымянный.cps");

    TCyfSeries idle;
    idle.X = {-1.5, 0, 2.25};
    idle.Y = {0.5, -1, 3};
    const std::string path = dir / "a.cps";
    EXPECT_TRUE(SaveCpsEtalon(path, idle).Ok);
    TCyfSeries etalon;
    EXPECT_TRUE(OpenCpsEtalon(path, etalon).Ok);
    EXPECT_EQ(etalon.Y, idle.Y);

    test::TempDir::WriteBytes(dir / "plain", "x");
    const TCpsFileOutcome w = SaveCpsEtalon(dir / "plain/b.cps", idle);
    EXPECT_FALSE(w.Ok);
    EXPECT_EQ(w.Caption, "Ошибка записи");
    EXPECT_EQ(w.Text.find("Не удалось произвести запись данных в выбранный файл:\r\n" +
                          (dir / "plain/b.cps") + "\r\nВозможно, недостаточно свободного"),
              0u);
    // A refused file: the read box, the curve as it was.
    test::TempDir::WriteBytes(dir / "bad.cps", Head(0x7FFFFFFF) + "1234567");
    const TCpsFileOutcome r = OpenCpsEtalon(dir / "bad.cps", etalon);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Caption, "Ошибка чтения");
    EXPECT_EQ(r.Text.find("Не удалось произвести чтение данных из выбранного файла:\r\n" +
                          (dir / "bad.cps")),
              0u);
    EXPECT_EQ(etalon.Y, idle.Y);
}

// ---- The tab ----

class CyfGearTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        run = Analyse(GearEngine(), test::EfficacySeconds());
        ASSERT_EQ(run.Gear.Teeth.size(), 58u) << Text(run);
        host.Hooks.SaveDialog = [this](const std::string&, const std::string&) {
            ++dialogs;
            return std::optional<std::string>(savePath);
        };
        host.Hooks.ChooseFile = [this](bool save, const std::string&) {
            ++dialogs;
            return std::optional<std::string>(save ? savePath : openPath);
        };
        host.Hooks.ShowMessage = [this](bool error, const std::string& text) {
            EXPECT_TRUE(error);
            boxTexts.push_back(text);
            return true;
        };
        host.Folder = dir.path() + "/";
        tab = std::make_unique<TCyfGearTab>(settings, host);
        tab->OnReadOut = [this](const TGearAngleReadOut& r) { readOut = r; };
        tab->resize(900, 760);
        tab->show();
        tab->ShowGear(run.Gear, true);
        QApplication::processEvents();
    }
    void Shot(const char* name) { tab->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name); }
    // Whether a pure black pixel of the gear chart lies on the ray of a tooth angle between
    // the two radii (fractions of the circle's radius).
    bool BlackOnRay(const QImage& img, double angle, double from, double to) const {
        const TPolarSeries& s = *tab->srGearTooth;
        const double a = (angle + 180) * std::numbers::pi / 180;
        const double R = s.CircleRadius();
        for (double f = from; f <= to; f += 0.25 / R) {
            const int x = s.CircleXCenter() + static_cast<int>(std::lround(f * R * std::cos(a)));
            const int y = s.CircleYCenter() - static_cast<int>(std::lround(f * R * std::sin(a)));
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40) return true;
        }
        return false;
    }
    static void Click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    }

    test::TempDir dir;
    TGearRun run;
    TCyfWindowSettings settings;
    std::unique_ptr<TCyfGearTab> tab;
    std::string openPath, savePath;
    int dialogs = 0;
    test::TFakeHost host;
    std::vector<std::string> boxTexts;
    bool& synchro = settings.Buttons.GearMarkerSynchro;
    TGearAngleReadOut readOut;
};

TEST_F(CyfGearTabTest, TheGearOutlineHasItsTeethAndAnOpenGap) {
    // The amplitude and deviation curves off: only the outline is black around the circle.
    Click(tab->Boxes[gcGearAmp]);
    Click(tab->Boxes[gcGearDev]);
    EXPECT_FALSE(tab->Legend().Checked[gcGearAmp]);
    EXPECT_FALSE(tab->srGearAmp->Active());
    const QImage img = tab->chGear->grab().toImage();
    Shot("CyfGearTab.png");
    ASSERT_GT(tab->srGearTooth->CircleRadius(), 100);
    const TCyfGearTooth& t = ToothNo(tab->Gear(), 20);
    EXPECT_TRUE(BlackOnRay(img, t.Centre, 0.91, 0.94)) << "the tooth top";
    EXPECT_FALSE(BlackOnRay(img, t.Centre, 0.80, 0.86)) << "inside the root circle";
    // Halfway through the gap: the root arc, no tooth top.
    const TCyfGearTooth& last = ToothNo(tab->Gear(), 58);
    const TCyfGearTooth& first = ToothNo(tab->Gear(), 1);
    double gap = (last.Centre + first.Centre + (first.Centre < last.Centre ? 360 : 0)) / 2;
    EXPECT_TRUE(BlackOnRay(img, gap, 0.86, 0.89)) << "the root arc";
    EXPECT_FALSE(BlackOnRay(img, gap, 0.90, 0.95)) << "the gap is open";
    // The circle labels count from the TDC.
    std::vector<std::string> labels;
    const auto own = tab->srGearTooth->OnGetCircleLabel;
    tab->srGearTooth->OnGetCircleLabel = [&](TPolarSeries& s, double angle, std::string& text) {
        own(s, angle, text);
        labels.push_back(text);
    };
    tab->chGear->Invalidate();
    tab->chGear->grab();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "180°"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "-150°"), labels.end());
    EXPECT_EQ(labels.size(), 12u);
    // Without the gear drawing nothing is drawn there.
    Click(tab->Boxes[gcGearImage]);
    EXPECT_FALSE(tab->Boxes[gcGearTooth]->isEnabled());
    EXPECT_FALSE(BlackOnRay(tab->chGear->grab().toImage(), t.Centre, 0.91, 0.94));
}

TEST_F(CyfGearTabTest, AnOpenedReferenceCurveIsDrawnAndABadFileChangesNothing) {
    savePath = dir / "idle.cps";
    Click(tab->btCpsEtalonSave);
    ASSERT_EQ(dialogs, 1);
    EXPECT_TRUE(boxTexts.empty());
    EXPECT_TRUE(DirectoryExists(dir.path() + "/Etalon/CPS/"));
    EXPECT_EQ(settings.CpsEtalonSaveDir, dir.path() + "/");
    openPath = savePath;
    Click(tab->btCpsEtalonOpen);
    ASSERT_EQ(tab->Etalon().Count(), run.Gear.Idle.Count());
    EXPECT_EQ(tab->Etalon().Y, run.Gear.Idle.Y);
    EXPECT_TRUE(tab->Boxes[gcCpsEtalon]->isChecked());
    // The idle and fastest curves off: the reference curve shows in its colour.
    Click(tab->Boxes[gcCpsRpmIdle]);
    Click(tab->Boxes[gcCpsRpmMax]);
    const QImage img = tab->chCps->grab().toImage();
    Shot("CyfGearTabEtalon.png");
    int magenta = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() > 200) ++magenta;
        }
    EXPECT_GT(magenta, 200);
    // The last picture curve stays checked.
    Click(tab->Boxes[gcCpsEtalon]);
    EXPECT_TRUE(tab->Boxes[gcCpsEtalon]->isChecked());
    // A refused file: the read box, the curve as it was.
    const std::string bad = dir / "bad.cps";
    test::TempDir::WriteBytes(bad, Head(0x7FFFFFFF) + "1234567");
    openPath = bad;
    Click(tab->btCpsEtalonOpen);
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(boxTexts[0], Format(cyf_gear_text::kReadText, {bad}));
    EXPECT_EQ(tab->Etalon().Y, run.Gear.Idle.Y);
    // The boxes come back from the settings (a workspace read).
    settings.GrCps[gcCpsRpmMax] = true;
    settings.GrCps[gcGearAmp] = false;
    tab->ShowSettings();
    EXPECT_TRUE(tab->Boxes[gcCpsRpmMax]->isChecked());
    EXPECT_TRUE(tab->srCpsRpmMax->Active());
    EXPECT_FALSE(tab->Boxes[gcGearAmp]->isChecked());
    EXPECT_FALSE(tab->srGearAmp->Active());
    // A save that cannot be written: the write box.
    test::TempDir::WriteBytes(dir / "plain", "x");
    savePath = dir / "plain/x.cps";
    Click(tab->Boxes[gcCpsRpmIdle]);
    Click(tab->btCpsEtalonSave);
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_EQ(boxTexts[1], Format(cyf_gear_text::kWriteText, {savePath}));
}

// The centre of a gear marker box and where the chart draws the tooth of an angle.
QPoint BoxCentre(const TBoxToolEx& b) {
    return QPoint((b.BoxRect.Left + b.BoxRect.Right) / 2, (b.BoxRect.Top + b.BoxRect.Bottom) / 2);
}
QPoint OnCircle(const TPolarSeries& s, double angle, double fraction = 1) {
    double dx = 0, dy = 0;
    GearMarkerOffset(angle, fraction * s.CircleRadius(), dx, dy);
    return QPoint(s.CircleXCenter() + static_cast<int>(std::lround(dx)),
                  s.CircleYCenter() + static_cast<int>(std::lround(dy)));
}

TEST_F(CyfGearTabTest, AGearMarkerDraggedAroundTheCircleMovesThePictureMarkerWithSynchronisation) {
    tab->Axes[0]->SetVisibleMarkerBox(true);
    tab->Axes[1]->SetVisibleMarkerBox(true);
    tab->chGear->grab();
    const TPolarSeries& s = *tab->srGearTooth;
    ASSERT_GT(s.CircleRadius(), 100);
    // The boxes start on the circle at -114 and 0 degrees, on the rays the chart draws
    // those teeth on.
    const TPoint ray = s.CalcXY(-114 + 180, tab->chGear->LeftAxis()->Maximum());
    EXPECT_LE(std::abs(BoxCentre(*tab->btxGear1).x() - ray.X), 1);
    EXPECT_LE(std::abs(BoxCentre(*tab->btxGear1).y() - ray.Y), 1);
    EXPECT_LE((BoxCentre(*tab->btxGear2) - OnCircle(s, 0)).manhattanLength(), 2);
    // The box is filled in the first picture marker's colour.
    const QImage before = tab->chGear->grab().toImage();
    EXPECT_EQ(before.pixelColor(tab->btxGear1->BoxRect.Left + 1, tab->btxGear1->BoxRect.Top + 1),
              QColor(255, 0, 0));

    // Around the circle with the real mouse, synchronisation on.
    synchro = true;
    const auto drag = [&](double from, double to) {
        QPoint at = BoxCentre(*tab->btxGear1);
        QTest::mousePress(tab->chGear, Qt::LeftButton, Qt::NoModifier, at);
        const int steps = 12;
        for (int k = 1; k <= steps; ++k) {
            at = OnCircle(s, from + (to - from) * k / steps);
            QTest::mouseMove(tab->chGear, at);
        }
        QTest::mouseRelease(tab->chGear, Qt::LeftButton, Qt::NoModifier, at);
        tab->chGear->grab();
    };
    drag(-114, 60);
    EXPECT_NEAR(tab->GearMarkerAngle(0), 60, 0.6);
    EXPECT_DOUBLE_EQ(tab->mrtxCpsM1->Value(), tab->GearMarkerAngle(0));
    EXPECT_EQ(tab->mrtxCpsM2->Value(), 0) << "marker 2 follows its gear marker";
    EXPECT_EQ(readOut.A1, Format("%.0f", {tab->GearMarkerAngle(0)}) + "°");
    EXPECT_EQ(readOut.A2, "0°");
    // The box sits on the circle at its new angle; the tooth box reads the nearest tooth.
    EXPECT_LE((BoxCentre(*tab->btxGear1) - OnCircle(s, tab->GearMarkerAngle(0))).manhattanLength(),
              2);
    const TGearReading near = GearReading(run.Gear, tab->GearMarkerAngle(0));
    EXPECT_EQ(tab->Axes[0]->MarkerBox()->ValueM1(), std::to_string(static_cast<int>(near.No)));
    EXPECT_EQ(tab->Axes[1]->MarkerBox()->ValueM1(), GearValueText(near.Amp, "В"));
    // Across the wrap at 180.
    drag(60, 200);
    EXPECT_NEAR(tab->GearMarkerAngle(0), -160, 0.6);
    EXPECT_DOUBLE_EQ(tab->mrtxCpsM1->Value(), tab->GearMarkerAngle(0));
    tab->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/CyfGearMarkers.png");

    // Without synchronisation the picture marker stays.
    synchro = false;
    const double cps1 = tab->mrtxCpsM1->Value();
    drag(-160, -30);
    EXPECT_NEAR(tab->GearMarkerAngle(0), -30, 0.6);
    EXPECT_EQ(tab->mrtxCpsM1->Value(), cps1);
}

TEST_F(CyfGearTabTest, PictureMarkersLeadTheGearMarkersAfterTheirFirstTwoChanges) {
    synchro = true;
    tab->mrtxCpsM1->ChangeValue(10);
    tab->mrtxCpsM2->ChangeValue(20);
    EXPECT_EQ(tab->GearMarkerAngle(0), kGearMarker1Start);
    EXPECT_EQ(readOut.A1, "10°");
    tab->mrtxCpsM1->ChangeValue(-150);
    EXPECT_EQ(tab->GearMarkerAngle(0), -150);
    EXPECT_EQ(tab->GearMarkerAngle(1), 20);
    EXPECT_EQ(readOut.Diff, "170°");
    // Beyond half a turn the gear angle wraps.
    tab->mrtxCpsM2->ChangeValue(185);
    EXPECT_EQ(tab->GearMarkerAngle(1), -175);
}

TEST_F(CyfGearTabTest, RightClicksOpenTheAxisPopupsAndPanelsCarryTheirSeriesColours) {
    std::vector<int> opened;
    for (int a = 0; a < 6; ++a)
        tab->Axes[static_cast<std::size_t>(a)]->OnBasicPopupMenu =
            [&opened, a](TAxisControlToolEx*) { opened.push_back(a); };
    tab->chGear->grab();
    const TRect plot = tab->chGear->ChartRect();
    const int y = (plot.Top + plot.Bottom) / 2 + 30;
    for (const int x : {plot.Right - 10, plot.Left + 10, (plot.Left + plot.Right) / 2 + 40}) {
        QTest::mouseClick(tab->chGear, Qt::RightButton, Qt::NoModifier, QPoint(x, y));
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }
    EXPECT_EQ(opened, (std::vector<int>{1, 2, 0}));
    // A panel's right click opens its series' popup.
    opened.clear();
    QWidget* max = tab->Panels[gcCpsRpmMax];
    QTest::mouseClick(max, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    EXPECT_EQ(opened, (std::vector<int>{4}));
    // Colours: the series' colour, black text on bright ones, white on dark ones.
    struct Panel {
        int box;
        QColor back, text;
    } panels[] = {
        {gcGearAmp, QColor(0, 0, 255), Qt::white},
        {gcGearDev, QColor(255, 0, 0), Qt::white},
        {gcCpsEtalon, QColor(255, 0, 255), Qt::black},
        {gcCpsTooth, QColor(0, 128, 0), Qt::white},
    };
    for (const Panel& p : panels) {
        const QPalette pal = tab->Panels[static_cast<std::size_t>(p.box)]->palette();
        EXPECT_EQ(pal.color(QPalette::Window), p.back) << p.box;
        EXPECT_EQ(pal.color(QPalette::WindowText), p.text) << p.box;
    }
    // Four panels a row, equal widths, the check box in the middle.
    const QWidget* first = tab->Panels[gcGearTooth];
    const QWidget* fifth = tab->Panels[gcCpsTooth];
    EXPECT_EQ(fifth->x(), first->x());
    EXPECT_GT(fifth->y(), first->y());
    EXPECT_LE(std::abs(tab->Panels[gcGearAmp]->width() - first->width()), 1);
    const QCheckBox* box = tab->Boxes[gcGearDev];
    EXPECT_LE(std::abs(box->geometry().center().x() - tab->Panels[gcGearDev]->width() / 2), 1);
    // A double click makes the series bold, once more makes it normal.
    QTest::mouseDClick(max, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(tab->Axes[4]->SeriesWidth(), 2);
    EXPECT_EQ(tab->srCpsRpmMax->Pen.Width, 2);
    EXPECT_TRUE(tab->Boxes[gcCpsRpmMax]->font().bold());
    QTest::mouseDClick(max, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(tab->Axes[4]->SeriesWidth(), 1);
    EXPECT_FALSE(tab->Boxes[gcCpsRpmMax]->font().bold());
}

TEST_F(CyfGearTabTest, TheAxisToolsSwitchTheGearChartAndItsPictures) {
    const auto grey = [](const QImage& img, QPoint at, int r) {
        int n = 0;
        for (int y = at.y() - r; y <= at.y() + r; ++y)
            for (int x = at.x() - r; x <= at.x() + r; ++x) {
                const QColor c = img.pixelColor(x, y);
                n +=
                    c.red() == c.green() && c.green() == c.blue() && c.red() > 100 && c.red() < 240;
            }
        return n;
    };
    const TPolarSeries& s = *tab->srGearTooth;
    QImage img = tab->chGear->grab().toImage();
    tab->chGear->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/CyfGearPictures.png");
    // The arrow at -25 degrees (screen) on 1.2 R.
    const int R = s.CircleRadius();
    const QPoint arrow(
        s.CircleXCenter() +
            static_cast<int>(std::lround(1.2 * R * std::cos(-25 * std::numbers::pi / 180))),
        s.CircleYCenter() -
            static_cast<int>(std::lround(1.2 * R * std::sin(-25 * std::numbers::pi / 180))));
    EXPECT_GT(grey(img, arrow, 2), 5);
    // The sensor picture's grey body on the TDC side of the circle.
    const auto sensor = [&](bool labels) {
        const int side = GearCpsPictureSide(R);
        const int right = s.CircleXCenter() -
                          static_cast<int>(std::lround(GearArrowRadius(R, labels))) + side / 2;
        return QPoint(right - side, s.CircleYCenter() + side);
    };
    EXPECT_GT(grey(img, sensor(true), 2), 15);
    // The right axis labels the rings in volts, in the amplitude's colour, left of the centre.
    const TCyfAmpScale& a = tab->Gear().AmpScale;
    ASSERT_GT(a.Scale, 0);
    EXPECT_EQ(tab->chGear->RightAxis()->LabelText(a.Origin + a.Scale * 1.5), "1,5");
    const auto blueLeft = [&](const QImage& im) {
        int n = 0;
        for (int y = s.CircleYCenter() - R / 2; y < s.CircleYCenter(); ++y)
            for (int x = s.CircleXCenter() - 40; x < s.CircleXCenter() - 1; ++x) {
                const QColor c = im.pixelColor(x, y);
                n += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        return n;
    };
    EXPECT_GT(blueLeft(img), 10);
    // Options and switches off: no arrow, no amplitude labels, no circle labels.
    settings.Options.GearArrow = false;
    settings.Options.GearCps = false;
    tab->Axes[1]->SetVisibleLabel(false);
    tab->Axes[0]->SetVisibleLabel(false);
    EXPECT_FALSE(s.CircleLabels);
    EXPECT_EQ(settings.GearAxes[0].VisibleLabel, false);
    img = tab->chGear->grab().toImage();
    EXPECT_EQ(grey(img, arrow, 2), 0);
    EXPECT_EQ(grey(img, sensor(false), 2), 0);
    EXPECT_EQ(grey(img, sensor(true), 2), 0);
    EXPECT_EQ(blueLeft(img), 0);
    // One grid switch for the amplitude and deviation rings.
    tab->Axes[1]->SetVisibleGrid(false);
    EXPECT_FALSE(tab->Axes[2]->VisibleGrid());
    EXPECT_FALSE(tab->chGear->LeftAxis()->Grid.Visible);
    // A colour from the tool reaches the series and its panel.
    tab->Axes[5]->SetColor(clYellow);
    EXPECT_EQ(tab->srCpsEtalon->LineColor(), clYellow);
    EXPECT_EQ(tab->Panels[gcCpsEtalon]->palette().color(QPalette::Window), QColor(255, 255, 0));
    EXPECT_EQ(settings.GearAxes[5].Color, clYellow);
}

// Where a gear tool's box sits on its chart, as fractions of the chart's size.
struct TBoxAt {
    int axis;
    double left, top;
};

TChart* ChartOf(TCyfGearTab& t, int axis) {
    return axis < 3 ? t.chGear : t.chCps;
}

TEST_F(CyfGearTabTest, AWorkspaceKeepsWhereTheToolBoxesWerePut) {
    const TBoxAt put[] = {{0, 0.30, 0.60}, {1, 0.55, 0.05}, {2, 0.62, 0.70},
                          {3, 0.08, 0.10}, {4, 0.40, 0.20}, {5, 0.25, 0.45}};
    for (const TBoxAt& b : put)
        tab->Axes[static_cast<std::size_t>(b.axis)]->SetVisibleMarkerBox(true);
    tab->chGear->grab();
    tab->chCps->grab();
    const auto box = [](TCyfGearTab& t, int axis) {
        return t.Axes[static_cast<std::size_t>(axis)]->MarkerBox();
    };
    const auto pixel = [](double f, int size) { return static_cast<int>(std::lround(f * size)); };
    for (const TBoxAt& b : put) {
        const TChart* c = ChartOf(*tab, b.axis);
        box(*tab, b.axis)->SetLeftEx(pixel(b.left, c->width()));
        box(*tab, b.axis)->SetTopEx(pixel(b.top, c->height()));
    }
    tab->chGear->grab();
    tab->chCps->grab();
    tab->CollectState();
    IniFile ini("");
    WriteCyfSettings(ini, settings);
    for (const TBoxAt& b : put) {
        const std::string key =
            std::string(kCyfGearAxisNames[static_cast<std::size_t>(b.axis)]) + ".MarkerBox.";
        const TChart* c = ChartOf(*tab, b.axis);
        EXPECT_DOUBLE_EQ(ini.ReadFloat("Cyf", key + "Left", -1),
                         1.0 * pixel(b.left, c->width()) / c->width())
            << key;
        EXPECT_DOUBLE_EQ(ini.ReadFloat("Cyf", key + "Top", -1),
                         1.0 * pixel(b.top, c->height()) / c->height())
            << key;
        box(*tab, b.axis)->SetLeftEx(2);
        box(*tab, b.axis)->SetTopEx(2);
    }
    // The workspace read back puts every box where it was.
    TCyfWindowSettings read;
    ReadCyfSettings(ini, read, true);
    settings = read;
    tab->ShowSettings();
    tab->chGear->grab();
    tab->chCps->grab();
    for (const TBoxAt& b : put) {
        const TChart* c = ChartOf(*tab, b.axis);
        EXPECT_NEAR(box(*tab, b.axis)->LeftEx, pixel(b.left, c->width()), 0.5) << b.axis;
        EXPECT_NEAR(box(*tab, b.axis)->TopEx, pixel(b.top, c->height()), 0.5) << b.axis;
    }
    tab->chCps->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/CyfGearBoxesRestored.png");
    // A window of another size, made with those settings before it was laid out, takes the
    // same fractions of its own charts.
    TCyfWindowSettings other = read;
    test::TFakeHost none;
    TCyfGearTab small(other, none);
    small.resize(640, 560);
    small.show();
    small.ShowGear(run.Gear, true);
    QApplication::processEvents();
    small.chGear->grab();
    small.chCps->grab();
    ASSERT_NE(small.chCps->width(), tab->chCps->width());
    for (const TBoxAt& b : put) {
        const TChart* c = ChartOf(small, b.axis);
        const TCyfBoxKeys& k = read.GearAxes[static_cast<std::size_t>(b.axis)].MarkerBox;
        EXPECT_NEAR(box(small, b.axis)->LeftEx, k.Left * c->width(), 0.51) << b.axis;
        EXPECT_NEAR(box(small, b.axis)->TopEx, k.Top * c->height(), 0.51) << b.axis;
    }
}

TEST_F(CyfGearTabTest, AHiddenToolBoxWithoutAStoredPlaceGoesBackToItsStart) {
    const auto box = [this](int axis) {
        return tab->Axes[static_cast<std::size_t>(axis)]->MarkerBox();
    };
    tab->chGear->grab();
    tab->chCps->grab();
    // Where they start: the gear tools' at the gear chart's left, the picture tools' beside
    // their axis.
    tab->Axes[1]->SetVisibleMarkerBox(true);
    tab->Axes[4]->SetVisibleMarkerBox(true);
    tab->chGear->grab();
    tab->chCps->grab();
    const TPoint gearStart{box(1)->LeftEx, box(1)->TopEx};
    const TPoint cpsStart{box(4)->LeftEx, box(4)->TopEx};
    EXPECT_EQ(gearStart.X, static_cast<int>(std::lround(0.01 * tab->chGear->width())));
    for (const int a : {1, 4}) {
        box(a)->SetLeftEx(150);
        box(a)->SetTopEx(90);
    }
    tab->CollectState();
    EXPECT_GT(settings.GearAxes[4].MarkerBox.Left, 0);
    // A workspace of boxes hidden and never placed.
    for (const int a : {1, 4}) {
        settings.GearAxes[static_cast<std::size_t>(a)].VisibleMarkerBox = false;
        settings.GearAxes[static_cast<std::size_t>(a)].MarkerBox.Left = -1;
        settings.GearAxes[static_cast<std::size_t>(a)].MarkerBox.Top = -1;
    }
    tab->ApplyState();
    tab->Axes[1]->SetVisibleMarkerBox(true);
    tab->Axes[4]->SetVisibleMarkerBox(true);
    tab->chGear->grab();
    tab->chCps->grab();
    EXPECT_EQ(box(1)->LeftEx, gearStart.X);
    EXPECT_EQ(box(1)->TopEx, gearStart.Y);
    EXPECT_EQ(box(4)->LeftEx, cpsStart.X);
    EXPECT_EQ(box(4)->TopEx, cpsStart.Y);
    // A shown box without a stored place stays where it is.
    box(4)->SetLeftEx(150);
    tab->chCps->grab();
    settings.GearAxes[4].VisibleMarkerBox = true;
    settings.GearAxes[4].MarkerBox.Left = settings.GearAxes[4].MarkerBox.Top = -1;
    tab->ApplyState();
    tab->chCps->grab();
    EXPECT_EQ(box(4)->LeftEx, 150);
}

// ---- The legend panels of the efficacy window's charts ----

TEST(CyfLegendPanelTest, APanelTakesItsSeriesColourWithReadableText) {
    QWidget panel;
    QCheckBox box(&panel);
    struct Row {
        TColor colour;
        QColor text;
    } rows[] = {
        {RGB(0, 0, 255), Qt::white},
        {RGB(255, 255, 0), Qt::black},
        {RGB(128, 128, 128), Qt::white},  // brightness 128 is not above it
        {RGB(129, 129, 129), Qt::black},
    };
    for (const Row& r : rows) {
        PaintLegendPanel(&panel, &box, r.colour, CyfTextColor(r.colour));
        for (const QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&box)}) {
            const QPalette p = w->palette();
            EXPECT_EQ(p.color(QPalette::Window), ToQColor(r.colour));
            EXPECT_EQ(p.color(QPalette::Button), ToQColor(r.colour));
            for (const auto role : {QPalette::WindowText, QPalette::ButtonText})
                EXPECT_EQ(p.color(role), r.text) << r.colour << " role " << role;
        }
        // The mark on the white indicator stays dark whatever the panel's colour.
        EXPECT_EQ(box.palette().color(QPalette::Text),
                  QApplication::palette().color(QPalette::Text));
    }
}

TEST(CyfLegendPanelTest, TheMouseBringsToTopMakesBoldAndOpensThePopup) {
    std::vector<std::string> did;
    TLegendPanelActions a;
    a.ToTop = [&did](int p) { did.push_back("top " + std::to_string(p)); };
    a.Bold = [&did](int p) { did.push_back("bold " + std::to_string(p)); };
    a.Popup = [&did](int p, const QPoint& g) {
        did.push_back("popup " + std::to_string(p) + " at " + std::to_string(g.x()) + "," +
                      std::to_string(g.y()));
    };
    struct Row {
        QEvent::Type type;
        Qt::MouseButton button;
        bool taken;
        const char* did;
    } rows[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, false, "top 5"},  // the check box still gets it
        {QEvent::MouseButtonPress, Qt::RightButton, false, ""},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, true, "bold 5"},
        {QEvent::MouseButtonDblClick, Qt::RightButton, true, ""},
        {QEvent::MouseButtonRelease, Qt::RightButton, true, "popup 5 at 310,220"},
        {QEvent::MouseButtonRelease, Qt::LeftButton, false, ""},
        {QEvent::MouseMove, Qt::NoButton, false, ""},
    };
    for (const Row& r : rows) {
        did.clear();
        QMouseEvent e(r.type, QPointF(4, 3), QPointF(310, 220), r.button, r.button, Qt::NoModifier);
        EXPECT_EQ(LegendPanelMouse(&e, 5, a), r.taken) << r.type << " " << r.button;
        EXPECT_EQ(did.empty() ? std::string() : did.front(), r.did) << r.type << " " << r.button;
    }
    // A legend without actions takes the same events and does nothing.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(4, 3), QPointF(0, 0), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(LegendPanelMouse(&dbl, 0, TLegendPanelActions{}));
}

}  // namespace
}  // namespace vx
