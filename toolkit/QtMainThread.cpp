#include "toolkit/QtMainThread.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace vx {

struct QtMainThread::State {
    std::mutex mutex;
    bool closed = false;
    // Invoke calls not yet run, to be cancelled by Close.
    std::vector<std::weak_ptr<InvokeTicket>> tickets;

    bool Closed() {
        std::lock_guard lock(mutex);
        return closed;
    }
};

QtMainThread::QtMainThread()
    : gui_(std::this_thread::get_id()), state_(std::make_shared<State>()), context_(new QObject) {}

QtMainThread::~QtMainThread() {
    Close();
    // Takes its queued calls and timers with it.
    delete context_;
}

void QtMainThread::Close() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    for (const std::weak_ptr<InvokeTicket>& t : state_->tickets)
        if (auto ticket = t.lock()) ticket->Cancel();
    state_->tickets.clear();
}

bool QtMainThread::Queue(std::function<void()> fn) {
    // Under the lock, so that the context object outlives the posting (the destructor
    // closes under the same lock before it deletes the object).
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return false;
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        context_,
        [state, fn = std::move(fn)] {
            if (!state->Closed()) fn();
        },
        Qt::QueuedConnection);
    return true;
}

bool QtMainThread::Invoke(std::function<void()> fn, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    if (InGuiThread()) {
        if (state_->Closed()) return false;
        fn();
        return true;
    }
    auto ticket = std::make_shared<InvokeTicket>();
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed) return false;
        std::erase_if(state_->tickets,
                      [](const std::weak_ptr<InvokeTicket>& t) { return t.expired(); });
        state_->tickets.push_back(ticket);
    }
    const bool queued = Queue([ticket, fn = std::move(fn)] {
        if (!ticket->Begin()) return;
        fn();
        ticket->Finish();
    });
    if (!queued) return false;
    return ticket->Wait(stop);
}

bool QtMainThread::Post(std::function<void()> fn) {
    return Queue(std::move(fn));
}

bool QtMainThread::StartTimer(int ms, std::function<void()> fn) {
    ms = std::max(ms, 0);
    std::shared_ptr<State> state = state_;
    auto fire = [state, fn = std::move(fn)] {
        if (!state->Closed()) fn();
    };
    if (InGuiThread()) {
        if (state_->Closed()) return false;
        QTimer::singleShot(ms, context_, std::move(fire));
        return true;
    }
    // The timer is made in the GUI thread; it counts from now, not from its arrival.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(ms);
    QObject* context = context_;
    return Queue([context, due, fire = std::move(fire)]() mutable {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
        QTimer::singleShot(static_cast<int>(std::max<long long>(left.count(), 0)), context,
                           std::move(fire));
    });
}

}  // namespace vx
