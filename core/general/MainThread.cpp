/*
 * Carries calls from worker threads to the thread that owns the loop. Invoke queues a call
 * together with a ticket and waits on that ticket, while the owner's pumping takes calls and due
 * timers off under the lock and runs them outside it. The ticket's state settles who wins when a
 * stop or Close meets a call about to start. Where both locks are held, the loop's is taken before
 * the ticket's.
 */
#include "core/general/MainThread.h"

#include <algorithm>
#include <tuple>

namespace vx {

bool InvokeTicket::Begin() {
    std::lock_guard lock(mutex_);
    // Begin and Cancel both leave Pending under the same lock, so only one of them can win.
    if (state_ != Pending) return false;
    state_ = Running;
    return true;
}

void InvokeTicket::Finish() {
    std::lock_guard lock(mutex_);
    state_ = Done;
    cv_.notify_all();
}

void InvokeTicket::Cancel() {
    std::lock_guard lock(mutex_);
    if (state_ != Pending) return;
    state_ = Cancelled;
    cv_.notify_all();
}

bool InvokeTicket::Wait(const std::stop_token& stop) {
    // Runs at once when the stop was requested already.
    std::stop_callback onStop(stop, [this] { Cancel(); });
    // Locked only after onStop exists: its constructor may call Cancel at once, which takes this
    // mutex. On return the lock goes first, so a Cancel still running can finish before onStop is
    // destroyed.
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return state_ == Done || state_ == Cancelled; });
    return state_ == Done;
}

LoopMainThread::LoopMainThread() : owner_(std::this_thread::get_id()) {}

LoopMainThread::~LoopMainThread() {
    Close();
}

bool LoopMainThread::Invoke(std::function<void()> fn, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    // Queueing here would make the owner wait for a call that only it can run.
    if (InOwnerThread()) {
        fn();
        return true;
    }
    auto ticket = std::make_shared<InvokeTicket>();
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // Tickets of calls that are over have no owner left; dropping them here keeps the list
        // from growing.
        std::erase_if(tickets_, [](const std::weak_ptr<InvokeTicket>& t) { return t.expired(); });
        tickets_.push_back(ticket);
        calls_.push_back([ticket, fn = std::move(fn)] {
            // A cancelled call stays queued, but its fn is not run, as the caller may be gone by
            // then.
            if (!ticket->Begin()) return;
            fn();
            ticket->Finish();
        });
        wake_.notify_all();
    }
    return ticket->Wait(stop);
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
    // A call already running ignores the cancel, so its caller still gets true.
    for (const std::weak_ptr<InvokeTicket>& t : tickets_)
        if (auto ticket = t.lock()) ticket->Cancel();
    tickets_.clear();
    wake_.notify_all();
}

bool LoopMainThread::RunOne() {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        if (!calls_.empty()) {
            // Moved out so that fn runs without the lock and may itself post calls or start
            // timers. Timers get their turn only when no call is queued.
            fn = std::move(calls_.front());
            calls_.pop_front();
        } else {
            const auto now = Clock::now();
            auto due = timers_.end();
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
        // Checked after the queue has been drained, so a timeout of 0 still runs what is due.
        if (now >= end) return false;
        // Sleep until the next timer, a new call, or the end; at most a few ms so that
        // done() conditions set by other threads, which nothing signals here, are seen
        // soon.
        auto until = std::min(end, now + std::chrono::milliseconds(2));
        for (const Timer& t : timers_) until = std::min(until, t.due);
        wake_.wait_until(lock, until, [&] { return !calls_.empty() || closed_; });
        if (closed_) return done();
    }
}

}  // namespace vx
