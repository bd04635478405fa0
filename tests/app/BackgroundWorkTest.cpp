// The program's worker pool beside Qt's global pool: the raster painter splits a paint over
// the global pool and waits for it on the GUI thread, so a long job of the program must not
// hold that pool's threads (on one processor it has a single one).
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/BackgroundWork.h"

namespace vx {
namespace {

TEST(BackgroundWork, ALongJobLeavesQtsGlobalPoolToThePainting) {
    QThreadPool& global = *QThreadPool::globalInstance();
    const int threads = global.maxThreadCount();
    global.setMaxThreadCount(1);  // as on one processor
    std::atomic<bool> release{false}, started{false};
    RunInBackground([&] {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // What a paint hands to the global pool is done while the job still runs.
    std::atomic<bool> painted{false};
    global.start([&] { painted = true; });
    EXPECT_TRUE(global.waitForDone(10000));
    EXPECT_TRUE(painted);
    EXPECT_FALSE(release);
    release = true;
    WaitForBackgroundWork();
    global.setMaxThreadCount(threads);
}

}  // namespace
}  // namespace vx
