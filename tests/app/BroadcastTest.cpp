/*
 * Checks how notification codes travel through the program. A table hands each code to its
 * registered receivers in turn, a window unit answers it according to whether its window exists,
 * and the main unit turns some codes into locking or unlocking of menu items. The tests record the
 * effects in logs and compare contents and order, because a car or a data file's block must be
 * applied after the settings. A unit without a window remembers such work and does it when its
 * settings are loaded.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Broadcast.h"
#include "app/MainUnit.h"
#include "app/WindowUnit.h"

namespace vx {
namespace {

// Indexed by the numeric value of TNotifyUnit, so the order must follow that enumeration. A
// surplus name fails to compile, but a missing one would leave a null pointer that breaks the
// string built from it.
constexpr const char* kUnitNames[kNotifyUnitCount] = {
    "Main",       "Osc", "Secondary", "Options",   "Remark",     "Cyf",  "CylinderCompare",
    "CylinderPx", "Spa", "Power",     "SelectCar", "ZeroOffset", "Debug"};

TEST(Broadcast, EveryReceiverInOrderAndNestedBroadcastsCompleteFirst) {
    TUnitTable units;
    std::vector<std::string> log;
    for (int i = 0; i < kNotifyUnitCount; ++i) {
        if (i == static_cast<int>(TNotifyUnit::Remark)) continue;  // an empty slot is skipped
        // The index is captured by value because the loop goes on changing it; the log and the
        // table are shared by reference, which lets a receiver broadcast from inside a broadcast.
        units.SetReceiver(static_cast<TNotifyUnit>(i), [&, i](std::uint8_t code) {
            log.push_back(std::string(kUnitNames[i]) + ":" + std::to_string(code));
            // The secondary window answers a selection change with a broadcast of its own.
            if (i == static_cast<int>(TNotifyUnit::Secondary) && code == ncode::SelectionChanged)
                units.NotifyAll(ncode::WindowsDisabled);
        });
    }
    // Main, Osc and Secondary get 21. Secondary then sends 11 from within its receiver, and all
    // twelve units, itself included, see it before the nine remaining ones get 21: 3 + 12 + 9 = 24
    // entries. The nesting ends there because Secondary answers only the selection change.
    units.NotifyAll(ncode::SelectionChanged);
    const std::vector<std::string> expected = {
        "Main:21",       "Osc:21",        "Secondary:21",
        "Main:11",       "Osc:11",        "Secondary:11",
        "Options:11",    "Cyf:11",        "CylinderCompare:11",
        "CylinderPx:11", "Spa:11",        "Power:11",
        "SelectCar:11",  "ZeroOffset:11", "Debug:11",
        "Options:21",    "Cyf:21",        "CylinderCompare:21",
        "CylinderPx:21", "Spa:21",        "Power:21",
        "SelectCar:21",  "ZeroOffset:21", "Debug:21"};
    EXPECT_EQ(log, expected);

    // Without a creator the request simply fails; with one, the creator's own result is passed on.
    EXPECT_FALSE(units.CreateWindow(TNotifyUnit::Osc));
    units.SetCreator(TNotifyUnit::Osc, [] { return true; });
    EXPECT_TRUE(units.CreateWindow(TNotifyUnit::Osc));
}

// A unit that writes what the pattern asks of it into a log.
class TProbeUnit final : public TWindowUnit {
public:
    // The log is held by reference and must outlive the unit.
    TProbeUnit(const TMainConfig& config, TTraits traits, std::vector<std::string>& log)
        : TWindowUnit(config, traits), log_(log) {}
    // Flipped by the tests to pretend that the window was created or is gone; HasWindow reports it
    // unchanged.
    bool Window = false;

protected:
    bool HasWindow() const override { return Window; }
    void ReadOptions(const IniFile& ini) override { log_.push_back("options<" + Tag(ini)); }
    void WriteOptions(IniFile& ini) const override {
        ini.WriteString("Probe", "Options", "1");
        log_.push_back("options>" + Tag(ini));
    }
    void ReadSettings(const IniFile& ini) override { log_.push_back("settings<" + Tag(ini)); }
    void WriteSettings(IniFile& ini) override { log_.push_back("settings>" + Tag(ini)); }
    void ApplyHint() override { log_.push_back("hint"); }
    void ApplyCar() override { log_.push_back("car"); }
    void ApplyFileOptions() override {
        // Logs only when a block was really pending, and clears the flag itself, so a second call
        // leaves no trace.
        if (!FileOptionsPending) return;
        FileOptionsPending = false;
        log_.push_back("file");
    }
    void SetWindowEnabled(bool enabled) override { log_.push_back(enabled ? "on" : "off"); }
    void ApplyTexts() override { log_.push_back("texts"); }

private:
    // Tells the two sources apart by file name: a default-built IniFile has none and counts as the
    // workspace.
    static std::string Tag(const IniFile& ini) { return ini.FileName().empty() ? "ws" : "main"; }
    std::vector<std::string>& log_;
};

// Opens the main configuration in a folder that is not expected to exist, so stored settings of a
// real installation do not reach the tests. Units are locals of the test bodies and so go before
// the config and log they refer to.
class WindowUnitTest : public ::testing::Test {
protected:
    WindowUnitTest() {
        config.ProgramFolder = "/nonexistent-folder/";
        config.OpenMainIni();
    }
    // Empties the log while returning it, so each check sees only what happened since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    TMainConfig config;
    std::vector<std::string> log;
};

TEST_F(WindowUnitTest, CarChosenBeforeTheWindowIsAppliedAtItsFirstShow) {
    TProbeUnit unit(config, {.KeepsCar = true}, log);
    // With no window the load reads the options alone; the settings wait for the first show.
    unit.Notify(ncode::LoadSettings);
    unit.Notify(ncode::CarChosen);
    // The car left no log entry: it is only remembered, as there is no window to apply it to.
    EXPECT_EQ(Take(), (std::vector<std::string>{"options<main"}));
    EXPECT_TRUE(unit.CarPending());

    unit.Window = true;  // created
    unit.Shown();
    // The settings come first, so that the waiting car is applied on top of them and not
    // overwritten.
    EXPECT_EQ(Take(), (std::vector<std::string>{"settings<main", "car", "texts"}));
    EXPECT_FALSE(unit.CarPending());
    EXPECT_TRUE(unit.SettingsLoaded());
    unit.Shown();
    // Settings and car are not applied again on a later show; only the hint state is refreshed.
    EXPECT_EQ(Take(), (std::vector<std::string>{"hint"}));
    unit.Notify(ncode::CarChosen);
    EXPECT_EQ(Take(), (std::vector<std::string>{"car"}));

    // A unit that takes no car keeps none pending.
    TProbeUnit spectrum(config, {}, log);
    spectrum.Notify(ncode::CarChosen);
    EXPECT_FALSE(spectrum.CarPending());
}

TEST_F(WindowUnitTest, CodesWithAndWithoutTheWindow) {
    struct Case {
        std::uint8_t code;
        std::vector<std::string> noWindow;
        std::vector<std::string> window;
    };
    // Each row gives the expected log twice, first with no window, then with one. An empty list
    // means that the code must have no logged effect in that state.
    const Case cases[] = {
        {ncode::LoadSettings, {"options<main"}, {"settings<main"}},
        {ncode::OptionsApplied, {}, {"hint"}},
        {ncode::SaveSettings, {"options>main"}, {"settings>main"}},
        {ncode::WindowsEnabled, {}, {"on"}},
        {ncode::WindowsDisabled, {}, {"off"}},
        {ncode::LanguageChanged, {}, {}},  // the language stays the same
        {ncode::Reserved, {}, {}},
        {ncode::SignalChanged, {}, {}},
        {static_cast<std::uint8_t>(ncode::SaveSettings | 0x80),
         {},
         {"settings>main"}},  // only the window masks bit 7
    };
    TProbeUnit unit(config, {.KeepsCar = true}, log);
    unit.Window = true;
    // Gets the first-show work over with before the table starts; Take then discards its log,
    // which would otherwise end up in the first row's result.
    unit.Shown();
    Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        unit.Window = false;
        unit.Notify(c.code);
        EXPECT_EQ(Take(), c.noWindow);
        unit.Window = true;
        unit.Notify(c.code);
        EXPECT_EQ(Take(), c.window);
    }
}

TEST_F(WindowUnitTest, WorkspaceIsTakenOnceAndNothingHappensWithoutAnIni) {
    TProbeUnit unit(config, {.KeepsFileOptions = true}, log);
    IniFile workspace;
    // The unit keeps just the address, so the workspace has to live until a load has taken it.
    unit.PendingWorkspace = &workspace;
    // The first load uses the workspace and clears the pointer, the second falls back to the main
    // configuration. Window is still false here: a direct call reads the settings without asking
    // for a window.
    unit.LoadSettings(nullptr);
    unit.LoadSettings(nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"settings<ws", "settings<main"}));
    EXPECT_EQ(unit.PendingWorkspace, nullptr);

    // A data file's settings block is dropped by code 2, window or not.
    unit.FileOptionsPending = true;
    unit.Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit.FileOptionsPending);

    // From here on there is no source and no target, and all four calls must leave the log empty.
    config.CloseMainIni();
    unit.Notify(ncode::LoadSettings);
    unit.Notify(ncode::SaveSettings);
    unit.LoadSettings(nullptr);
    unit.SaveSettings(nullptr);
    EXPECT_TRUE(Take().empty());
}

// With neither a workspace nor the main configuration nothing is read, but the car chosen
// and the data file's block read before the window existed still reach it.
TEST_F(WindowUnitTest, LoadWithoutAnIniStillAppliesThePendingCarAndFileBlock) {
    // The pass with the configuration has to come first, since closing it is not undone for the
    // next pass.
    for (const bool withIni : {true, false}) {
        SCOPED_TRACE(withIni);
        if (!withIni) config.CloseMainIni();
        TProbeUnit unit(config, {.KeepsCar = true, .KeepsFileOptions = true}, log);
        unit.Notify(ncode::CarChosen);
        unit.FileOptionsPending = true;
        Take();
        unit.Window = true;
        unit.LoadSettings(nullptr);
        // The car goes before the file's block in both passes. When settings are read they precede
        // both, so neither is overwritten by them.
        std::vector<std::string> expected = {"car", "file"};
        if (withIni) expected.insert(expected.begin(), "settings<main");
        EXPECT_EQ(Take(), expected);
        EXPECT_FALSE(unit.CarPending());
        EXPECT_FALSE(unit.FileOptionsPending);
        // Applying the pending work does not count as loading: without a configuration the flag
        // stays false even though car and block were used up.
        EXPECT_EQ(unit.SettingsLoaded(), withIni);
    }
}

TEST(MainNotify, RegistrationLocksTheFileAnalysisToolsAndAboutItems) {
    TMainConfig config;
    TMainUnit main(config);
    std::vector<std::pair<std::set<TMainMenuItem>, bool>> calls;
    std::vector<bool> enabled;
    // The items are copied into a set because the span is only a view of the caller's data; a set
    // also makes the comparison independent of their order.
    main.WindowHooks.SetItemsEnabled = [&](std::span<const TMainMenuItem> items, bool on) {
        calls.push_back({{items.begin(), items.end()}, on});
    };
    main.WindowHooks.SetEnabled = [&](bool on) { enabled.push_back(on); };
    // The first two codes lock and unlock the items, the next two disable and enable the window,
    // and the last two must reach neither hook.
    for (std::uint8_t code : {ncode::RegStarted, ncode::RegStopped, ncode::WindowsDisabled,
                              ncode::WindowsEnabled, ncode::LoadSettings, ncode::Reserved})
        main.Notify(code);

    using I = TMainMenuItem;
    // One set serves both calls, so whatever is locked at the start of a registration is unlocked
    // at its end.
    const std::set<I> locked = {I::FileNew,
                                I::FileOpen,
                                I::FileSave,
                                I::FileSaveFast,
                                I::FileSaveSelect,
                                I::RecentSeparator,
                                I::Recent1,
                                I::Recent2,
                                I::Recent3,
                                I::Recent4,
                                I::Recent5,
                                I::Recent6,
                                I::Recent7,
                                I::Recent8,
                                I::Recent9,
                                I::AnalyzeEfficacy,
                                I::AnalyzeCompare,
                                I::AnalyzePressure,
                                I::AnalyzeSpectrum,
                                I::AnalyzeElectrical,
                                I::ToolsLoadWorkspace,
                                I::ToolsLoadViewOptions,
                                I::ToolsLoadAxisPositions,
                                I::ToolsSaveSettings,
                                I::ToolsOptions,
                                I::ToolsZeroOffset,
                                I::HelpAbout};
    // Fatal, as the calls are indexed next. Exactly two also proves that the four other codes
    // touch no menu item.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, locked);
    EXPECT_FALSE(calls[0].second);
    EXPECT_EQ(calls[1].first, locked);
    EXPECT_TRUE(calls[1].second);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    // Code 6 is the show's business, not the receiver's.
    EXPECT_FALSE(main.MainOptionsLoaded);
}

}  // namespace
}  // namespace vx
