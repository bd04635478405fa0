/*
 * Exercises TOscUnit without a real window. Settings text is put into an ini held by the fixture,
 * notify codes go in through OscNotify, and the outcome is read from the options, the state, the
 * ini values written back and a log of callbacks. Each test builds its own fixture, so the
 * settings and the program folder start fresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Broadcast.h"
#include "oscilloscope/OscUnit.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

struct OscUnitFixture : ::testing::Test {
    // Declared before config, so the directory exists when the constructor takes its path and is
    // destroyed only after config.
    TempDir folder;
    TMainConfig config;
    OscUnitFixture() {
        // The file names checked below are this prefix with the name appended directly, so the
        // closing slash is needed.
        config.ProgramFolder = folder.path() + "/";
        config.OpenMainIni();
    }
    IniFile& Ini() { return *config.MainIni(); }
};

TEST_F(OscUnitFixture, OptionsAreClampedWhenReadAndTheRulerTimerWhenApplied) {
    Ini().LoadFromText(
        "[Osc]\r\nRecordOscMax=500000\r\nRecordRecMax=200000000\r\nInsignificant=0,1\r\n"
        "RulerDelay=10\r\n");
    TOscUnit unit(config);
    unit.OscNotify(ncode::LoadSettings);
    // Values beyond a limit move to that limit: 500000 rises to 1000000, 200000000 drops to
    // 100000000, and 0,1, read with a decimal comma, drops to 0.05.
    EXPECT_EQ(unit.Options.RecordOscMax, 1000000);
    EXPECT_EQ(unit.Options.RecordRecMax, 100000000);
    EXPECT_EQ(unit.Options.Insignificant, 0.05);
    EXPECT_EQ(unit.Options.RulerDelay, 10);
    // The stored delay keeps its raw value; only the interval derived from it is held within 50 to
    // 1000, so 10 gives 50 and 5000 gives 1000.
    EXPECT_EQ(RulerTimerInterval(unit.Options), 50);
    unit.Options.RulerDelay = 5000;
    EXPECT_EQ(RulerTimerInterval(unit.Options), 1000);

    // Written back corrected at the next save.
    unit.OscNotify(ncode::SaveSettings);
    EXPECT_EQ(Ini().ReadInteger("Osc", "RecordOscMax", 0), 1000000);
    EXPECT_EQ(Ini().ReadString("Osc", "Insignificant", ""), "0,05");
}

// What each code does before and after the window is attached, as the calls the window
// would see.
TEST_F(OscUnitFixture, NotifyDispatchesByWhetherTheWindowExists) {
    TOscUnit unit(config);
    std::vector<std::string> calls;
    const auto log = [&calls](std::string what) {
        // Each closure keeps its own copy of the text but refers to the shared list, so the list
        // records the order across callbacks.
        return [&calls, what] { calls.push_back(what); };
    };

    Ini().LoadFromText("[Osc]\r\nEquivRpmAngle=360\r\n");
    unit.OscNotify(ncode::CarChosen);
    EXPECT_TRUE(unit.CarPending());
    EXPECT_EQ(unit.Options.EquivRpmAngle, 720);  // code 8 reads nothing
    unit.OscNotify(ncode::LoadSettings);
    EXPECT_EQ(unit.Options.EquivRpmAngle, 360);
    EXPECT_FALSE(unit.SettingsLoaded());  // only the options
    unit.Options.EquivRpmAngle = 180;
    unit.OscNotify(ncode::SaveSettings);
    EXPECT_EQ(Ini().ReadInteger("Osc", "EquivRpmAngle", 0), 180);
    for (std::uint8_t code : {0, 1, 7, 10, 11, 12, 13}) unit.OscNotify(code);

    unit.AttachWindow({
        .RegStarted = log("controls off"),
        .RegStopped = log("controls on"),
        .ReadSettings = [&calls](const IniFile&) { calls.push_back("load"); },
        .WriteSettings = [&calls](IniFile&) { calls.push_back("save"); },
        .ApplyHint = log("hint"),
        .ApplyCar = log("car"),
        .SetEnabled = [&calls](bool on) { calls.push_back(on ? "enable" : "disable"); },
        .ApplyTexts = log("texts"),
    });
    // Attaching alone calls nothing; the car chosen earlier stays pending until the settings are
    // loaded.
    EXPECT_TRUE(calls.empty());
    // Bit 7 is ignored once the window exists.
    for (std::uint8_t code : {0x80, 1, 6, 7, 8, 9, 10, 11, 12, 13, 2, 3, 4, 5, 14, 22})
        unit.OscNotify(code);
    // Sixteen codes yield ten calls, so several reach no callback. The whole list is compared,
    // which fixes the order too.
    const std::vector<std::string> expected = {"controls off", "controls on", "load", "car",
                                               "hint",         "car",         "save", "enable",
                                               "disable",      "texts"};
    EXPECT_EQ(calls, expected);  // the pending car comes with the load, then code 8 again
    EXPECT_TRUE(unit.SettingsLoaded());
    EXPECT_FALSE(unit.CarPending());
}

TEST_F(OscUnitFixture, TheStoreStartsEmptyWithItsTemporaryFileInTheProgramFolder) {
    TOscUnit unit(config);
    EXPECT_EQ(unit.State.TempFileName, folder.path() + "/TempData.tmp");
    EXPECT_EQ(unit.State.CurSignalMode, TSignalMode::None);
    EXPECT_EQ(unit.State.TriggerCh, kTriggerOff);
    EXPECT_EQ(unit.State.ChScale[kChEtalon], (TChannelScale{0, 0, -1000, 1000}));
}

TEST_F(OscUnitFixture, EachCopyClaimsATemporaryFileOfItsOwn) {
    TempDir locks;
    const std::string prefix = folder.path() + "/";
    // Held by pointer so that this copy can end in mid-test while the second lives on.
    auto first = std::make_unique<TOscUnit>(config);
    TOscUnit second(config);
    first->ClaimTempFile(locks.path());
    second.ClaimTempFile(locks.path());
    EXPECT_EQ(first->State.TempFileName, prefix + "TempData.tmp");
    EXPECT_EQ(second.State.TempFileName, prefix + "TempData1.tmp");

    // The first copy ends: its name is free again, the second keeps its own.
    first.reset();
    TTempFileClaim third(locks.path());
    EXPECT_EQ(third.Claim(prefix), prefix + "TempData.tmp");
    TTempFileClaim fourth(locks.path());
    // The third claim holds the plain name and the second unit holds number 1, so the lowest free
    // number is 2.
    EXPECT_EQ(fourth.Claim(prefix), prefix + "TempData2.tmp");
    // Another folder is another file.
    TTempFileClaim elsewhere(locks.path());
    // The lock folder is the same, yet the plain name is free here because claims are told apart
    // by the full path.
    EXPECT_EQ(elsewhere.Claim(locks.path() + "/"), locks.path() + "/TempData.tmp");
}

}  // namespace
}  // namespace vx
