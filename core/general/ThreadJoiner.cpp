/*
 * Queues finished-with threads under a mutex and joins them one after another on a single worker,
 * started on first use.
 */
#include "core/general/ThreadJoiner.h"

#include <utility>

namespace vx {

ThreadJoiner::~ThreadJoiner() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex free, because Run needs it to drain the queue.
    if (joiner_.joinable()) joiner_.join();
}

void ThreadJoiner::Hand(std::thread thread) {
    if (!thread.joinable()) return;
    std::lock_guard lock(mutex_);
    threads_.push_back(std::move(thread));
    if (!joiner_.joinable()) joiner_ = std::thread([this] { Run(); });
    wake_.notify_all();
}

void ThreadJoiner::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || !threads_.empty(); });
        // Closing alone does not end the loop: queued threads are joined first.
        if (threads_.empty()) return;
        std::thread t = std::move(threads_.front());
        threads_.pop_front();
        // Unlocked while joining, so Hand never waits for a thread to end.
        lock.unlock();
        t.join();
        lock.lock();
    }
}

}  // namespace vx
