/*
 * Makes a run loop out of the thread that created the object: calls and timers collect under one
 * mutex, and nothing queued runs until the owner pumps. PumpUntil drains the work through RunOne,
 * which takes one item under the lock and runs it outside. One condition variable serves both
 * directions, waking the pump for new calls and the Invoke callers once their call has run or
 * Close came. After Close nothing more is queued.
 */
#include "core/acquisition/MainThread.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace vx {

LoopMainThread::LoopMainThread() : owner_(std::this_thread::get_id()) {}

LoopMainThread::~LoopMainThread() {
    Close();
}

bool LoopMainThread::Invoke(std::function<void()> fn) {
    // The owner must not queue and wait here: only its own pumping would run the call, so it would
    // wait for itself.
    if (InOwnerThread()) {
        fn();
        return true;
    }
    // The call's state outlives a Close that drops it from the queue.
    struct Done {
        bool ran = false;
    };
    auto done = std::make_shared<Done>();
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    calls_.push_back([this, done, fn = std::move(fn)] {
        fn();
        // Locked only after fn has returned, so fn may itself call Post or StartTimer. Setting ran
        // under the mutex keeps the waiting caller from missing the change between its test and
        // its sleep.
        std::lock_guard g(mutex_);
        done->ran = true;
        // The pump and several Invoke callers can sleep on wake_, so a single notification might
        // reach one whose condition is still false.
        wake_.notify_all();
    });
    wake_.notify_all();
    wake_.wait(lock, [&] { return done->ran || closed_; });
    return done->ran;
}

bool LoopMainThread::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    calls_.push_back(std::move(fn));
    wake_.notify_all();
    return true;
}

bool LoopMainThread::StartTimer(int ms, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (closed_ || timersFail_) return false;
    timers_.push_back(
        {Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), order_++, std::move(fn)});
    wake_.notify_all();
    return true;
}

void LoopMainThread::SetTimersFail(bool fail) {
    std::lock_guard lock(mutex_);
    timersFail_ = fail;
}

void LoopMainThread::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    calls_.clear();
    timers_.clear();
    wake_.notify_all();
}

bool LoopMainThread::RunOne() {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        // Queued calls go before timers, even overdue ones; a timer is looked at only when no call
        // waits.
        if (!calls_.empty()) {
            fn = std::move(calls_.front());
            calls_.pop_front();
        } else {
            const auto now = Clock::now();
            auto due = timers_.end();
            // Picks the earliest due timer, and among equal due times the one started first: (5
            // ms, order 3) runs before (5 ms, order 4).
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->due <= now && (due == timers_.end() || std::tie(it->due, it->order) <
                                                                   std::tie(due->due, due->order)))
                    due = it;
            if (due == timers_.end()) return false;
            fn = std::move(due->fn);
            timers_.erase(due);
        }
    }
    fn();
    return true;
}

void LoopMainThread::Pump(int ms) {
    PumpUntil([] { return false; }, ms);
}

bool LoopMainThread::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        while (RunOne())
            if (done()) return true;
        if (done()) return true;
        std::unique_lock lock(mutex_);
        const auto now = Clock::now();
        if (now >= end) return false;
        // Sleep until the next timer, a new call, or the end; at most a few ms so that
        // done() conditions set by other threads are seen soon.
        auto until = std::min(end, now + std::chrono::milliseconds(2));
        for (const Timer& t : timers_) until = std::min(until, t.due);
        wake_.wait_until(lock, until, [&] { return !calls_.empty() || closed_; });
        if (closed_) return done();
    }
}

}  // namespace vx
