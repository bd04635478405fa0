// The program's main (GUI) thread as seen from core/: worker threads hand it calls, and
// one-shot timers run there. The program implements it with Qt (toolkit/QtMainThread.h);
// tests, benchmarks and console programs use LoopMainThread, whose calls run wherever
// its owner pumps it.
//
// The main thread never waits for a worker; a worker that waits for the main thread
// (Invoke) gives its stop token, so that the main thread can stop it without either
// waiting for the other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vx {

class MainThread {
public:
    virtual ~MainThread() = default;
    // Runs fn in the main thread and returns after it ran. Called in the main thread it
    // runs fn at once. False (fn not run) when the main thread takes no more calls, or
    // when stop is requested before fn began: a main thread stopping the caller never
    // waits for it, and the caller's wait ends at once.
    virtual bool Invoke(std::function<void()> fn, std::stop_token stop = {}) = 0;
    // Queues fn for the main thread; false when it takes no more calls.
    virtual bool Post(std::function<void()> fn) = 0;
    // Runs fn once in the main thread, ms from now; false when no timer can be had.
    virtual bool StartTimer(int ms, std::function<void()> fn) = 0;
};

// One Invoke on its way to the main thread: queued, then run there, unless the caller's
// stop or the main thread's close cancels it first. Shared by the caller and the queued
// call, so that either may go first. For implementations of MainThread.
class InvokeTicket {
public:
    // In the main thread: true when fn may run now (the call was not cancelled); then
    // Finish must follow.
    bool Begin();
    void Finish();
    // Cancels a call that has not begun; one that runs is left to finish.
    void Cancel();
    // In the caller: waits until the call ran or was cancelled; true when it ran.
    bool Wait(const std::stop_token& stop);

private:
    enum State { Pending, Running, Done, Cancelled };
    std::mutex mutex_;
    std::condition_variable cv_;
    State state_ = Pending;
};

// A main thread made of a queue: the thread that creates it is the main thread, and its
// calls and timers run while that thread sits in Pump.
class LoopMainThread final : public MainThread {
public:
    LoopMainThread();
    ~LoopMainThread() override;
    LoopMainThread(const LoopMainThread&) = delete;
    LoopMainThread& operator=(const LoopMainThread&) = delete;

    bool Invoke(std::function<void()> fn, std::stop_token stop = {}) override;
    bool Post(std::function<void()> fn) override;
    bool StartTimer(int ms, std::function<void()> fn) override;

    // Runs queued calls and due timers for ms milliseconds (0: only what is due now).
    // Only in the owning thread.
    void Pump(int ms);
    // Pumps until done() holds (checked after every call run, and at least every few ms)
    // or timeoutMs passed; true when done() held.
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
    // Invoke calls not yet run, to be cancelled by Close.
    std::vector<std::weak_ptr<InvokeTicket>> tickets_;
    std::uint64_t order_ = 0;
    bool closed_ = false;
    bool timersFail_ = false;
};

}  // namespace vx
