// The sensor catalogue a run folder beside the simulated unit is given: read back through
// the catalogue's reader, each sensor turns the volts the unit reads for a kind's code into
// the quantity the kind was made of; a folder's own catalogue is never replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analyses/tools/SimSensors.h"
#include "catalogue/CatalogueFiles.h"
#include "charts/framework/knob/KnobSeries.h"
#include "charts/tools/ScrollBarModel.h"
#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"
#include "oscilloscope/panel/ChannelSetup.h"
#include "oscilloscope/registration/ControlPrm.h"
#include "platform/Files.h"
#include "sim/ElectricalGenerator.h"
#include "sim/EngineKinds.h"
#include "sim/SecondaryIgnition.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// The unit's 1 V range through its nominal calibration: 2.5 V over 4096 codes divided by
// the range's factor, 0 V at code 2048, a rising code a falling voltage.
double UnitVolts(double code) {
    return (2048 - code) * 2.5 / 4096 / 1.157635468;
}

double Read(const TSensorData& s, double volts) {
    return (volts - s.MinOut) * (s.MaxIn - s.MinIn) / (s.MaxOut - s.MinOut) + s.MinIn;
}

TEST(SimSensors, SeededCatalogueReadsEachKindInItsUnits) {
    test::TempDir dir;
    ASSERT_EQ(SeedSensorCatalogue(dir.path()), TSeedResult::Written);
    TCategorys read;
    std::uint8_t version = 0;
    ASSERT_TRUE(LoadSensorFile(read, dir.path() + "/Sensors.sns", version));
    ASSERT_EQ(read.size(), 1u);
    const TSensors& sensors = read[0].Sensors;
    ASSERT_EQ(sensors.size(), 5u);
    std::set<std::string> ids;
    for (const TSensorData& s : sensors) {
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(s.Conversion, 1) << "linear";
        EXPECT_EQ(s.Category, read[0].ID);
        EXPECT_EQ(s.ID.size(), 32u);
        EXPECT_EQ(s.ID.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        ids.insert(s.ID);
    }
    EXPECT_EQ(ids.size(), sensors.size()) << "every sensor its own ID";

    // Value of a code or of a voltage at the sensor, from the simulator's descriptions.
    const struct {
        std::size_t Sensor;
        const char* Unit;
        int Prefix;
        double Volts;
        double Expected;
    } cases[] = {
        {0, "бар", 0, UnitVolts(2048 + 100 * 7.5), 7.5},   // 100 codes a bar above 2048
        {0, "бар", 0, UnitVolts(2048 - 100 * 0.5), -0.5},  // the intake stroke
        {0, "бар", 0, -1.05448, 20},                       // the README's figure
        {1, "А", 0, 0.4, 200},                             // 2 mV a A
        {1, "А", 0, 0.006, 3},                             // the clamp at rest
        {2, "В", 0, 0.25, 12.5},                           // 1 V per 10 V above 10 V
        {2, "В", 0, -0.08, 9.2},
        {3, "В", 3, UnitVolts(2048 + 100 * 10), -10},    // breakdown, 100 codes a kV
        {3, "В", 3, UnitVolts(2048 + 100 * 1.5), -1.5},  // burn
        {4, "В", 0, 0.37, 0.37},                         // plain volts
        {4, "В", 0, -12.5, -12.5},
    };
    for (const auto& c : cases) {
        const TSensorData& s = sensors[c.Sensor];
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(s.Unit, c.Unit);
        EXPECT_EQ(s.Prefix, c.Prefix);
        EXPECT_NEAR(Read(s, c.Volts), c.Expected, 1e-4);
    }
}

// The README's recipes beside the simulated unit, their channel steps in the README's order
// from a fresh program folder (knobs at 1, no sensors), each channel carried over to the
// next recipe as it was left: the sensor chosen from the seeded catalogue (the knob keeps
// its value, snapped to the nearest entry of the sensor's series) and the knob set to the
// value the README names. Every channel a recipe analyses then records at the range its
// signal kind is made for and reads the simulated truth.
class TRecipeChannels {
public:
    TRecipeChannels() { SetClbrDefaults(clbr_, ""); }

    // The sensor named from the seeded catalogue ("" for none, the right button's reset).
    void Sensor(int ch, const std::string& name) {
        TSensorData sensor = DefaultSensor();
        if (!name.empty()) {
            bool found = false;
            const TCategorys seeded = SimulatorSensors();
            for (const TSensorData& s : seeded[0].Sensors)
                if (s.Name == name) {
                    sensor = s;
                    found = true;
                }
            ASSERT_TRUE(found) << name;
        }
        TOscChannelControls& c = controls_.Ch[static_cast<std::size_t>(ch)];
        c.Sensor = sensor;
        const TChannelSetup setup = SetupChannelFromSensor(sensor);
        state_.ChScale[static_cast<std::size_t>(ch)] = setup.Scale;
        TKnobSeriesParams p;
        p.ValueDown = setup.Knob.Down;
        p.ValueUp = setup.Knob.Up;
        p.Step = setup.Knob.Step;
        entries_[static_cast<std::size_t>(ch)].clear();
        for (const TSeriesValue& v : GenerateKnobSeries(p).Items)
            entries_[static_cast<std::size_t>(ch)].push_back(v.Value);
        const std::vector<double>& e = entries_[static_cast<std::size_t>(ch)];
        ASSERT_FALSE(e.empty());
        c.RangeSeriesLast = e.back();
        c.RangeSign = setup.Knob.Sign;
        // The knob keeps its value, snapped into the new series.
        double best = e.front();
        for (const double v : e)
            if (std::fabs(v - c.Range) < std::fabs(best - c.Range)) best = v;
        c.Range = best;
    }
    // The knob set to a value it shows.
    void Knob(int ch, double value) {
        const std::vector<double>& e = entries_[static_cast<std::size_t>(ch)];
        bool shown = e.empty() && value == 1;
        for (const double v : e) shown = shown || std::fabs(v - value) < 1e-9 * value;
        EXPECT_TRUE(shown) << "channel " << ch + 1 << " has no knob position " << value;
        controls_.Ch[static_cast<std::size_t>(ch)].Range = value;
    }
    // The header the controls give: range index and the channel's reading of a code.
    void Check(int ch, const char* kind, double code, double truth, double tolerance) {
        SCOPED_TRACE(testing::Message() << "channel " << ch + 1 << ", " << kind);
        TOscOptions options;
        TScrollBarModel bar;
        TOscControls controls = controls_;
        controls.Ch[static_cast<std::size_t>(ch)].On = true;
        const TControlPrmResult r = UpdateControlPrm({controls, options, clbr_}, state_, bar);
        const EngineKind* k = FindEngineKind(kind);
        ASSERT_NE(k, nullptr);
        std::uint8_t made = 0;
        GetRangeCode(made, k->RangeVolts);
        std::size_t index = 0;
        const std::uint8_t code8 = r.Header.RangeCode(ch);
        for (std::size_t i = 0; i < kRangeTable.size(); ++i)
            if (kRangeTable[i].Code == code8) index = i;
        EXPECT_EQ(index, std::size_t{made}) << "recorded at range code " << int(code8);
        const double volts = code * r.Header.Gain[static_cast<std::size_t>(ch)] +
                             r.Header.Offset[static_cast<std::size_t>(ch)];
        const TSensorData& s = controls_.Ch[static_cast<std::size_t>(ch)].Sensor;
        const double value = s.ID.empty() ? volts : Read(s, volts);
        EXPECT_NEAR(value, truth, tolerance);
    }

private:
    TOscControls controls_;
    TOscState state_;
    TClbrData clbr_;
    std::array<std::vector<double>, kOscChannels> entries_;
};

TEST(SimSensors, TheReadmeRecipesInTurnReadTheSimulatedTruth) {
    TRecipeChannels c;
    const auto volts1V = [](int ch, double v) { return NominalCode(ch, v); };
    // 1. Cylinder pressure: channel 1 "Давление 0-20 бар" at 10; the crank on channel 3.
    c.Sensor(0, "Давление 0-20 бар");
    c.Knob(0, 10);
    c.Check(0, "pressure", 2048 + kPressureCodesPerBar * 7.5, 7.5, 1e-3);
    c.Check(2, "crank", volts1V(2, 0.3), 0.3, 1e-3);
    // 2. Cylinder comparison: channel 2 as it is.
    c.Check(1, "vacuum", volts1V(1, 0.1), 0.1, 1e-3);
    // 3. Secondary ignition: channel 4 "Вторичное напряжение" at 10 (kV).
    c.Sensor(3, "Вторичное напряжение");
    c.Knob(3, 10);
    c.Check(3, "secondary", SecondaryCode(-10), -10, 0.01);
    c.Check(3, "secondary", SecondaryCode(-1.5), -1.5, 0.01);
    // 4. Cylinder efficacy: channel 1 back to plain volts at 1, the phase on channel 2.
    c.Sensor(0, "Напряжение, В");
    c.Knob(0, 1);
    c.Check(0, "efficacy", volts1V(0, -0.2), -0.2, 1e-3);
    c.Check(1, "phase", volts1V(1, 0.2), 0.2, 1e-3);
    // 5. Electrical equipment: the clamp at 500 (A) on 5, the probe at 20 (V) on 6.
    c.Sensor(4, "Токовые клещи 2 мВ/А");
    c.Knob(4, 500);
    c.Check(4, "current", volts1V(4, 300.0 / kClampSlope), 300, 0.5);
    c.Sensor(5, "Щуп АКБ 1:10 от 10 В");
    c.Knob(5, 20);
    c.Check(5, "battery", volts1V(5, (12.6 - kProbeOffset) / kProbeSlope), 12.6, 0.01);
    // 6. Spectrum analyser: channel 7 as it is.
    c.Check(6, "tones", volts1V(6, 0.5), 0.5, 1e-3);
}

TEST(SimSensors, AFolderWithACatalogueKeepsIt) {
    test::TempDir dir;
    const std::string path = dir.path() + "/Sensors.sns";
    // The user's own (here one empty category), and a damaged file alike.
    TCategorys own(1);
    own[0].Name = "Мои";
    for (bool damaged : {false, true}) {
        if (damaged) {
            ASSERT_TRUE(WriteFileAtomic(path, "not a catalogue"));
        } else {
            ASSERT_TRUE(SaveSensorFile(own, path));
        }
        std::string before;
        ASSERT_TRUE(ReadWholeFile(path, before));
        EXPECT_EQ(SeedSensorCatalogue(dir.path()), TSeedResult::Kept);
        std::string after;
        ASSERT_TRUE(ReadWholeFile(path, after));
        EXPECT_EQ(after, before);
    }
    // Once seeded, a second seeding changes nothing either.
    test::TempDir fresh;
    ASSERT_EQ(SeedSensorCatalogue(fresh.path()), TSeedResult::Written);
    EXPECT_EQ(SeedSensorCatalogue(fresh.path()), TSeedResult::Kept);
}

}  // namespace
}  // namespace vx
