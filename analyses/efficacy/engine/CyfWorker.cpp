#include "analyses/efficacy/engine/CyfWorker.h"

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
        job = nullptr;
        lock.lock();
        error_ = error;
        has_ = false;
        done_.notify_one();
    }
}

}  // namespace vx
