#include "sim/SimPace.h"

#include <algorithm>

namespace vx {

SimPace::Clock::time_point SimPace::Next() const {
    const Clock::time_point due = Due();
    return sent_ ? std::max(due, last_ + std::chrono::duration_cast<Clock::duration>(period_ / 2))
                 : due;
}

void SimPace::Check(Clock::time_point now) {
    const Clock::time_point due = Due();
    if (now - due > kGiveUp) {
        t0_ += now - due;
        ++givenUp_;
    }
}

void SimPace::Sent(Clock::time_point now) {
    last_ = now;
    sent_ = true;
    ++k_;
}

}  // namespace vx
