// A short fuzz run of the settings the program reads at start ("Vexor4.ini" and the car
// list), seeded with the golden files our own writers made. A fixed number of inputs from a
// fixed seed; each must start and stop the program without a fault (the sanitizers of CI
// watch), and so must what the program saved of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "main/Program.h"
#include "tests/platform/Mutate.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

std::string Golden(const std::string& name) {
    return TempDir::ReadBytes(std::string(VX_TEST_DATA_DIR) + "/app/" + name);
}

TEST(ReaderFuzz, SettingsShortRun) {
    const std::string ini = Golden("Vexor4.ini"), cars = Golden("Car.ini");
    std::mt19937_64 rng(55);
    for (int i = 0; i < 40 && !HasFailure(); ++i) {
        TempDir folder;
        std::filesystem::create_directories(folder / "Options");
        std::string seed = ini;
        for (std::size_t p = seed.find("@FOLDER@"); p != std::string::npos;
             p = seed.find("@FOLDER@", p))
            seed.replace(p, 8, folder.path());
        TempDir::WriteBytes(folder / "Vexor4.ini", test::Mutate(seed, rng));
        TempDir::WriteBytes(folder / "Options/Car.ini", test::Mutate(cars, rng));
        {
            TProgram program(folder.path() + "/");
            program.Start();
            ASSERT_TRUE(program.Stop()) << "input " << i;
        }
        // What the program saved starts it again.
        {
            TProgram program(folder.path() + "/");
            program.Start();
            ASSERT_TRUE(program.Stop()) << "input " << i;
        }
    }
}

}  // namespace
}  // namespace vx
