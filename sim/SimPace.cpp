#include "sim/SimPace.h"

#include <algorithm>

namespace vx {

SimPace::SimPace(Clock::time_point start, Seconds period)
    : t0_(start),
      period_(period),
      step_(Span(period / (1 + kCatchUp))),
      jitter_(std::min<Clock::duration>(kJitter, Span(period * kJitterPackets))) {}

SimPace::Clock::time_point SimPace::Next() const {
    const Clock::time_point due = Due();
    return sent_ ? std::max(due, allowed_ + step_) : due;
}

void SimPace::Check(Clock::time_point now) {
    const Clock::time_point due = Due();
    if (now - due > kGiveUp) {
        t0_ += now - due;
        ++givenUp_;
    }
}

void SimPace::Sent(Clock::time_point now) {
    // The catch-up keeps its own steps while the thread wakes a little late, and starts
    // afresh from now after a hold-up, so the debt never goes out in one burst.
    allowed_ = std::max(Next(), now - jitter_);
    sent_ = true;
    ++k_;
}

}  // namespace vx
