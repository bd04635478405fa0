// Joins threads on a thread of its own, so that whoever lets go of a thread that is
// still ending (the main thread above all) never waits for it. Its destructor waits for
// every thread handed to it: the program keeps one for its whole run, and the threads it
// takes must be on their way to an end.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vx {

class ThreadJoiner {
public:
    ThreadJoiner() = default;
    ~ThreadJoiner();
    ThreadJoiner(const ThreadJoiner&) = delete;
    ThreadJoiner& operator=(const ThreadJoiner&) = delete;

    // Takes the thread and returns at once; one that is not joinable is dropped.
    void Hand(std::thread thread);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::thread> threads_;
    bool closing_ = false;
    std::thread joiner_;  // started by the first Hand
};

}  // namespace vx
