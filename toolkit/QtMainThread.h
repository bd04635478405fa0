// The program's main thread: the thread of the Qt application object. Calls and timers
// from any thread arrive as queued events on an object of that thread and run in its
// event loop. The GUI thread never waits here; a worker's Invoke waits, and ends with
// false as soon as its stop token is stopped or the main thread closes.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "core/general/MainThread.h"

class QObject;

namespace vx {

class QtMainThread final : public MainThread {
public:
    // In the GUI thread, once the application object exists.
    QtMainThread();
    // Closes first; in the GUI thread.
    ~QtMainThread() override;
    QtMainThread(const QtMainThread&) = delete;
    QtMainThread& operator=(const QtMainThread&) = delete;

    bool Invoke(std::function<void()> fn, std::stop_token stop = {}) override;
    bool Post(std::function<void()> fn) override;
    bool StartTimer(int ms, std::function<void()> fn) override;

    // Takes no more calls: waiting Invoke callers return false, queued calls and timers
    // are dropped. In the GUI thread.
    void Close();
    bool InGuiThread() const { return std::this_thread::get_id() == gui_; }

private:
    struct State;
    // Queues fn on the context object unless closed; false when closed.
    bool Queue(std::function<void()> fn);

    const std::thread::id gui_;
    std::shared_ptr<State> state_;  // shared with the queued calls
    QObject* context_;              // lives in the GUI thread
};

}  // namespace vx
