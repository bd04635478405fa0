// The toolkit from more than one thread, on the real Qt event loop: the main thread that
// workers hand calls and timers to, and text measured by workers while the GUI thread
// measures too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/QtMainThread.h"
#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the GUI thread's event loop until done() holds, at most ms; true when it held.
bool RunUntil(const std::function<bool()>& done, int ms) {
    QTimer tick;  // wakes the loop now and then, so that done() is looked at
    tick.start(2);
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() >= until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

TEST(QtMainThread, CallsAndTimersRunInTheGuiThread) {
    QtMainThread main;
    const auto gui = std::this_thread::get_id();
    std::vector<std::string> order;  // touched in the GUI thread only
    auto note = [&](const char* what) {
        EXPECT_EQ(std::this_thread::get_id(), gui) << what;
        order.push_back(what);
    };
    std::atomic<int> invoked{-1};
    std::thread worker([&] {
        EXPECT_TRUE(main.Post([&] { note("post"); }));
        EXPECT_TRUE(main.StartTimer(60, [&] { note("worker's timer, 60 ms"); }));
        invoked.store(main.Invoke([&] { note("invoke"); }) ? 1 : 0);
    });
    EXPECT_TRUE(main.StartTimer(20, [&] { note("timer, 20 ms"); }));
    EXPECT_TRUE(RunUntil([&] { return order.size() == 4; }, 10000));
    worker.join();
    EXPECT_EQ(invoked.load(), 1);
    EXPECT_EQ(order, (std::vector<std::string>{"post", "invoke", "timer, 20 ms",
                                               "worker's timer, 60 ms"}));

    bool ran = false;
    EXPECT_TRUE(main.Invoke([&] { ran = true; }));
    EXPECT_TRUE(ran) << "in the GUI thread a call runs at once";
}

// The GUI thread stops a worker that waits in Invoke, inside one of its own events and
// without going back to its loop: the worker's call is cancelled and it ends.
TEST(QtMainThread, StoppingAWaitingWorkerNeverDeadlocks) {
    QtMainThread main;
    std::stop_source stop;
    std::atomic<int> calls{0};
    std::atomic<int> lastResult{-1};
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    std::thread worker([&] {
        while (!stop.stop_requested())
            lastResult.store(main.Invoke([&] { calls.fetch_add(1); }, stop.get_token()) ? 1 : 0);
        std::lock_guard lock(mutex);
        finished = true;
        cv.notify_all();
    });
    ASSERT_TRUE(RunUntil([&] { return calls.load() >= 3; }, 10000));
    bool stopped = false;
    bool handled = false;
    QTimer::singleShot(0, [&] {
        // The worker is back in Invoke by now, waiting for this thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
        std::unique_lock lock(mutex);
        stopped = cv.wait_for(lock, std::chrono::seconds(10), [&] { return finished; });
        handled = true;
    });
    EXPECT_TRUE(RunUntil([&] { return handled; }, 20000));
    EXPECT_TRUE(stopped) << "the worker's wait did not end";
    if (!stopped) main.Close();  // lets the worker go, so that the join ends
    worker.join();
    EXPECT_EQ(lastResult.load(), 0) << "the call in progress was cancelled";
    const int seen = calls.load();
    RunUntil([] { return false; }, 30);
    EXPECT_EQ(calls.load(), seen) << "a cancelled call never runs later";
}

TEST(QtMainThread, CallsAfterCloseAreRefused) {
    QtMainThread main;
    std::atomic<bool> ran{false};
    EXPECT_TRUE(main.Post([&] { ran.store(true); }));
    EXPECT_TRUE(main.StartTimer(0, [&] { ran.store(true); }));
    std::atomic<int> waiting{-1};
    std::thread worker([&] { waiting.store(main.Invoke([&] { ran.store(true); }) ? 1 : 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    main.Close();
    worker.join();
    EXPECT_EQ(waiting.load(), 0) << "a waiting caller is let go";
    EXPECT_FALSE(main.Post([&] { ran.store(true); }));
    EXPECT_FALSE(main.StartTimer(0, [&] { ran.store(true); }));
    EXPECT_FALSE(main.Invoke([&] { ran.store(true); }));
    std::thread late([&] {
        EXPECT_FALSE(main.Invoke([&] { ran.store(true); }));
        EXPECT_FALSE(main.StartTimer(0, [&] { ran.store(true); }));
    });
    late.join();
    RunUntil([] { return false; }, 30);
    EXPECT_FALSE(ran.load()) << "queued calls and timers are dropped";
}

// More fonts than the metrics cache keeps, so that it is emptied while other threads
// measure: every thread gets the widths the GUI thread got alone.
TEST(TextMetrics, WorkersMeasureWhileTheGuiThreadDoes) {
    TQtTextMetrics metrics;
    std::vector<TFont> fonts;
    for (const char* name : {"Tahoma", "Arial"})
        for (int style = 0; style < 4; ++style)
            for (int px = 6; px < 46; ++px) {
                TFont f;
                f.Name = name;
                f.Size = -px;
                f.Style = static_cast<TFontStyles>(style);
                fonts.push_back(f);
            }
    const std::string text = "Напряжение 12,5 В";
    std::vector<int> want;
    for (const TFont& f : fonts) want.push_back(metrics.TextWidth(f, text));
    std::atomic<int> wrong{0};
    auto measure = [&] {
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < fonts.size(); ++i)
                if (metrics.TextWidth(fonts[i], text) != want[i] ||
                    metrics.Metrics(fonts[i]).Height <= 0)
                    wrong.fetch_add(1);
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) workers.emplace_back(measure);
    measure();
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace vx
