// The program's main (GUI) thread as seen from core/: worker threads hand it calls, and
// one-shot timers run there. main/ implements it with Qt; tests, benchmarks and console
// programs use LoopMainThread, whose calls run wherever its owner pumps it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

class MainThread {
public:
    virtual ~MainThread() = default;
    // Runs fn in the main thread and returns after it ran. Called in the main thread it
    // runs fn at once. False (fn not run) when the main thread takes no more calls.
    virtual bool Invoke(std::function<void()> fn) = 0;
    // Queues fn for the main thread; false when it takes no more calls.
    virtual bool Post(std::function<void()> fn) = 0;
    // Runs fn once in the main thread, ms from now; false when no timer can be had.
    virtual bool StartTimer(int ms, std::function<void()> fn) = 0;
};

// A main thread made of a queue: the thread that creates it is the main thread, and its
// calls and timers run while that thread sits in Pump.
class LoopMainThread final : public MainThread {
public:
    LoopMainThread();
    ~LoopMainThread() override;
    LoopMainThread(const LoopMainThread&) = delete;
    LoopMainThread& operator=(const LoopMainThread&) = delete;

    bool Invoke(std::function<void()> fn) override;
    bool Post(std::function<void()> fn) override;
    bool StartTimer(int ms, std::function<void()> fn) override;

    // Runs queued calls and due timers for ms milliseconds (0: only what is due now).
    // Only in the owning thread.
    void Pump(int ms);
    // Pumps until done() holds (checked after every call run, and at least every ms) or
    // timeoutMs passed; true when done() held.
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
    // Takes no more calls: waiting Invoke callers return false, queued calls and timers
    // are dropped.
    void Close();
    // Tests: StartTimer fails while set.
    void SetTimersFail(bool fail);

    bool InOwnerThread() const { return std::this_thread::get_id() == owner_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Clock::time_point due;
        std::uint64_t order;
        std::function<void()> fn;
    };
    // Runs one due call or timer; false when none was due.
    bool RunOne();

    const std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    std::vector<Timer> timers_;
    std::uint64_t order_ = 0;
    bool closed_ = false;
    bool timersFail_ = false;
};

}  // namespace vx
