// The link's slow steps on their own thread: results come back through the main thread,
// the link's copy of section "IP" is merged there, and a close asked for during a step
// waits for it. The link has no adapters, so nothing touches the network.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/MainStartup.h"
#include "core/general/MainThread.h"
#include "main/DeviceWorker.h"
#include "platform/Log.h"
#include "tests/platform/ScopedProgramLog.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

TEST(DeviceWorker, SearchAndIdentityReportThroughTheMainThread) {
    test::TempDir locks;
    DevLinkOptions options;
    options.lockFolder = locks.path();
    // The search is held at its adapter list until the test lets it go, so the steps
    // below meet it running whatever the machine's speed.
    std::atomic<bool> hold{false};
    options.listAdapters = [&hold] {
        while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<TAdapterInfo>{};
    };
    DevLink link(options);
    LoopMainThread main;
    TDeviceWorker worker(link, main);

    IniFile config;
    config.WriteString("IP", "AdapterName", "eth9");
    config.WriteString("Main", "FileListCount", "0");
    std::vector<std::string> merged;
    int reports = 0;
    bool found = true;
    hold = true;
    ASSERT_TRUE(worker.InitDevice(
        &config, [&](const IniFile& linkIni) { merged = linkIni.ReadSection("IP"); },
        [&](bool f, std::string) {
            ++reports;
            found = f;
        }));
    // One step at a time.
    EXPECT_FALSE(worker.InitDevice(&config, {}, {}) && worker.Busy());
    worker.CloseDevice();  // deferred while the search runs
    hold = false;
    ASSERT_TRUE(main.PumpUntil([&] { return reports > 0; }, 20000));
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(found);
    EXPECT_FALSE(worker.Busy());
    EXPECT_EQ(merged, std::vector<std::string>{"AdapterName"});
    EXPECT_EQ(config.ReadString("IP", "AdapterName", ""), "eth9");  // the caller's object untouched

    // Without a calibration block the identity is read again, and stays empty.
    bool answered = false;
    TDeviceIdentity identity;
    identity.Missing = false;
    worker.ReadIdentity([&](TDeviceIdentity id) {
        identity = id;
        answered = true;
    });
    ASSERT_TRUE(main.PumpUntil([&] { return answered; }, 20000));
    EXPECT_TRUE(identity.Missing);
    EXPECT_TRUE(identity.Mac.empty());
    worker.Finish();
    EXPECT_FALSE(worker.Busy());
}

// Without a usable adapter the start-up box and the log name the cause instead of an empty
// text ("...инициализацию устройства: .").
TEST(DeviceWorker, NoAdapterNamesTheCauseInTheBoxAndTheLog) {
    test::TempDir dir;
    test::ScopedProgramLog programLog(dir.path());
    ASSERT_TRUE(programLog.Open());
    DevLinkOptions options;
    options.lockFolder = dir.path();
    options.listAdapters = [] { return std::vector<TAdapterInfo>{}; };
    DevLink link(options);
    LoopMainThread main;
    TDeviceWorker worker(link, main);
    std::optional<std::string> error;
    ASSERT_TRUE(worker.InitDevice(nullptr, {}, [&](bool, std::string e) { error = e; }));
    ASSERT_TRUE(main.PumpUntil([&] { return error.has_value(); }, 20000));
    worker.Finish();
    CloseProgramLog();

    EXPECT_EQ(*error, kNoAdapterText);
    EXPECT_NE(InitErrorText(*error).find(std::string("устройства: ") + kNoAdapterText + "."),
              std::string::npos);
    std::ifstream in(dir / kLogFileName);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find(std::string("no measuring unit: ") + kNoAdapterText),
              std::string::npos)
        << log.str();
}

}  // namespace
}  // namespace vx
