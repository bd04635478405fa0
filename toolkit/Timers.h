// Periodic timers of the GUI thread, behind an interface so that tests run them on a
// manual clock instead of waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace vx {

class TTimerService {
public:
    using TTimerId = std::uint64_t;  // 0: none
    virtual ~TTimerService() = default;
    // Calls tick every periodMs (at least 1) in the GUI thread until stopped. A tick may stop
    // its own timer or start and stop others.
    virtual TTimerId Start(int periodMs, std::function<void()> tick) = 0;
    // Unknown or stopped ids are ignored.
    virtual void Stop(TTimerId id) = 0;
    virtual bool Running(TTimerId id) const = 0;
};

// Qt's timers of the GUI thread's event loop.
TTimerService& DefaultTimers();

// Timers on a clock that moves only when told: Advance runs every tick that falls due, in
// time order (timers due at the same moment in the order they were started).
class TManualTimers final : public TTimerService {
public:
    TTimerId Start(int periodMs, std::function<void()> tick) override;
    void Stop(TTimerId id) override;
    bool Running(TTimerId id) const override { return timers_.count(id) != 0; }

    void Advance(int ms);
    std::int64_t Now() const { return now_; }
    int RunningCount() const { return static_cast<int>(timers_.size()); }

private:
    struct TTimer {
        int period;
        std::int64_t due;
        std::function<void()> tick;
    };
    std::map<TTimerId, TTimer> timers_;
    TTimerId next_ = 1;
    std::int64_t now_ = 0;
};

}  // namespace vx
