// The sensor catalogue a run folder beside the simulated unit is given: read back through
// the catalogue's reader, each sensor turns the volts the unit reads for a kind's code into
// the quantity the kind was made of; a folder's own catalogue is never replaced.
#include <gtest/gtest.h>

#include <set>

#include "analyses/tools/SimSensors.h"
#include "catalogue/CatalogueFiles.h"
#include "platform/Files.h"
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
    ASSERT_EQ(sensors.size(), 4u);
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
    };
    for (const auto& c : cases) {
        const TSensorData& s = sensors[c.Sensor];
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(s.Unit, c.Unit);
        EXPECT_EQ(s.Prefix, c.Prefix);
        EXPECT_NEAR(Read(s, c.Volts), c.Expected, 1e-4);
    }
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
