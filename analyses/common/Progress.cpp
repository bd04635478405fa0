/*
 * Thins an engine's progress calls by a clock before they reach the update handler, and latches
 * the handler's cancel answer. The latch holds until Start runs again, which the constructor and
 * Show both do.
 */
#include "analyses/common/Progress.h"

#include <chrono>
#include <utility>

namespace vx {

TProgressSink::TProgressSink(TUpdate update, TClock clock)
    : update_(std::move(update)), clock_(clock ? std::move(clock) : TClock(SteadyMilliseconds)) {
    Start();
}

void TProgressSink::Start() {
    cancelled_ = false;
    last_ = clock_ ? clock_() : 0;
}

void TProgressSink::Show(std::int64_t total) {
    if (show_) show_(total);
    Start();
}

bool TProgressSink::Step(std::int64_t done, std::int64_t total) {
    if (cancelled_) return false;
    if (!update_ || !clock_) return true;
    const std::int64_t now = clock_();
    // Strictly more than the interval: after an update at tick 100, tick 150 is skipped and 151
    // passes.
    if (now - last_ <= kProgressPollMs) return true;
    last_ = now;
    if (update_(done, total)) cancelled_ = true;
    return !cancelled_;
}

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vx
