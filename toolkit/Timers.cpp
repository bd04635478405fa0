#include "toolkit/Timers.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

namespace vx {

namespace {

// Stopped timers are kept for reuse rather than freed: a tick may stop its own timer, and
// a QTimer must not be deleted from inside its own signal.
class TQtTimers final : public TTimerService {
public:
    TTimerId Start(int periodMs, std::function<void()> tick) override {
        QTimer* timer = nullptr;
        if (idle_.empty()) {
            timer = new QTimer;
            timer->setTimerType(Qt::PreciseTimer);
        } else {
            timer = idle_.back();
            idle_.pop_back();
        }
        const TTimerId id = next_++;
        timer->setInterval(std::max(periodMs, 1));
        // The tick is copied out first: it may stop its own timer.
        QObject::connect(timer, &QTimer::timeout, [fn = std::move(tick)] {
            const auto copy = fn;
            copy();
        });
        timers_[id] = timer;
        timer->start();
        return id;
    }

    void Stop(TTimerId id) override {
        const auto it = timers_.find(id);
        if (it == timers_.end()) return;
        it->second->stop();
        QObject::disconnect(it->second, &QTimer::timeout, nullptr, nullptr);
        idle_.push_back(it->second);
        timers_.erase(it);
    }

    bool Running(TTimerId id) const override { return timers_.count(id) != 0; }

private:
    std::map<TTimerId, QTimer*> timers_;
    std::vector<QTimer*> idle_;
    TTimerId next_ = 1;
};

}  // namespace

TTimerService& DefaultTimers() {
    // Lives as long as the process: its timers belong to the application's event loop.
    static auto* timers = new TQtTimers;
    return *timers;
}

TTimerService::TTimerId TManualTimers::Start(int periodMs, std::function<void()> tick) {
    const TTimerId id = next_++;
    const int period = std::max(periodMs, 1);
    timers_[id] = TTimer{period, now_ + period, std::move(tick)};
    return id;
}

void TManualTimers::Stop(TTimerId id) {
    timers_.erase(id);
}

void TManualTimers::Advance(int ms) {
    const std::int64_t end = now_ + std::max(ms, 0);
    for (;;) {
        // The earliest due timer; ids grow with starting order, so ties go to the older one.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (next == timers_.end() || it->second.due < next->second.due) next = it;
        }
        if (next == timers_.end() || next->second.due > end) break;
        now_ = next->second.due;
        next->second.due += next->second.period;
        const auto tick = next->second.tick;  // the tick may stop its own timer
        tick();
    }
    now_ = end;
}

}  // namespace vx
