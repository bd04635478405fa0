/*
 * A single long-lived thread takes one job at a time through a slot guarded by m_. Start fills the
 * slot and signals wake_, Serve moves the job out, runs it unlocked and signals done_, and Wait
 * then collects what was thrown. pending_ is used without the lock, so Start, Wait and Pending
 * belong to one owning thread. RunOnLanes spreads numbered jobs over several such threads and the
 * calling one.
 */
#include "analyses/efficacy/engine/CyfWorker.h"

#include <vector>

namespace vx {

TCyfWorker::TCyfWorker() : thread_([this] { Serve(); }) {}

TCyfWorker::~TCyfWorker() {
    {
        const std::lock_guard lock(m_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TCyfWorker::Start(std::function<void()> job) {
    if (pending_) {
        try {
            Wait();
        } catch (...) {
            // What the job before threw concerns nobody now.
        }
    }
    {
        const std::lock_guard lock(m_);
        job_ = std::move(job);
        error_ = nullptr;
        has_ = true;
    }
    pending_ = true;
    wake_.notify_one();
}

void TCyfWorker::Wait() {
    if (!pending_) return;
    std::exception_ptr error;
    {
        std::unique_lock lock(m_);
        // has_ stays true while the job runs, not just until it is picked up, so this waits for
        // the job's end.
        done_.wait(lock, [this] { return !has_; });
        error = std::exchange(error_, nullptr);
    }
    pending_ = false;
    if (error) std::rethrow_exception(error);
}

void TCyfWorker::Serve() {
    std::unique_lock lock(m_);
    for (;;) {
        wake_.wait(lock, [this] { return has_ || stop_; });
        // A job handed over runs even when the owner is closing: someone waits for it.
        if (!has_) return;
        std::function<void()> job = std::move(job_);
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        // Destroys the job's captures before done_ is signalled, so nothing they hold outlives
        // Wait.
        job = nullptr;
        lock.lock();
        error_ = error;
        has_ = false;
        done_.notify_one();
    }
}

void RunOnLanes(std::span<TCyfWorker* const> workers, std::size_t n,
                const std::function<void(std::size_t)>& job) {
    std::vector<std::exception_ptr> errors(n);
    std::vector<bool> handed(n, false);
    const auto here = [&](std::size_t k) {
        try {
            job(k);
        } catch (...) {
            errors[k] = std::current_exception();
        }
    };
    for (std::size_t k = 1; k < n; ++k) {
        // With n = 4 and two workers, jobs 1 and 2 are handed over, then job 3 and job 0 run here
        // before the first Wait.
        if (k <= workers.size()) {
            try {
                workers[k - 1]->Start([&job, k] { job(k); });
                handed[k] = true;
                continue;
            } catch (...) {
                // Not handed over: it runs here.
            }
        }
        here(k);
    }
    if (n > 0) here(0);
    // Every job handed over is waited for before anything it uses goes.
    for (std::size_t k = 1; k < n; ++k) {
        if (!handed[k]) continue;
        try {
            workers[k - 1]->Wait();
        } catch (...) {
            errors[k] = std::current_exception();
        }
    }
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace vx
