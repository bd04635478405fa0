// One of the efficacy analysis' other threads: it runs one job at a time beside the
// analysis' own thread (a part of the next chunk's reading while the crank chain seeks the
// current one, a part of a chunk read in its turn, phase blocks). The engine keeps its
// workers for its life, as starting a thread per chunk would cost more than the hand-over.
// The thread that hands a job over waits for it; an exception the job throws is thrown
// again there. The destructor waits for the job in hand and joins the thread, so nothing
// runs on after its owner.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

namespace vx {

class TCyfWorker {
public:
    TCyfWorker();
    ~TCyfWorker();
    TCyfWorker(const TCyfWorker&) = delete;
    TCyfWorker& operator=(const TCyfWorker&) = delete;

    // Hands the job over; one handed over before is waited for first.
    void Start(std::function<void()> job);
    // Returns when the job handed over last is done (at once when there is none), throwing
    // what it threw.
    void Wait();
    // A job is handed over and not yet waited for.
    bool Pending() const { return pending_; }

private:
    void Serve();

    std::mutex m_;
    std::condition_variable wake_, done_;
    std::function<void()> job_;
    bool has_ = false;  // a job waits for the thread or runs
    bool stop_ = false;
    std::exception_ptr error_;
    bool pending_ = false;  // the caller's alone
    std::thread thread_;    // last: it starts once the rest is made
};

// Runs job(0) .. job(n - 1) side by side: job k (k >= 1) on workers[k - 1] where it can be
// handed over there, else on the calling thread, and job 0 on the calling thread. Returns
// once every job is done, throwing the first of what they threw, in the jobs' order.
void RunOnLanes(std::span<TCyfWorker* const> workers, std::size_t n,
                const std::function<void(std::size_t)>& job);

}  // namespace vx
