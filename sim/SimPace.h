// The real-time schedule of a simulated unit's stream: packet k is due k packet periods
// after the start. A unit's converter never pauses, so a stream whose thread was held up
// (a loaded machine) owes the packets of the hold-up and pays them off instead of going on
// late for good, which would leave every receiver further behind the clock with each
// hold-up. It pays them off gently, at no more than kCatchUp above its pace, so a receiver
// that keeps up with the unit's clock keeps up with the simulator too: after a hold-up only
// a few packets (kJitter's worth, the oversleep a due packet meets anyway) go out back to
// back, never the whole debt. A hold-up past kGiveUp (a suspended machine, a stopped
// process) is given up: the schedule goes on from now.
#pragma once

#include <chrono>
#include <cstdint>

namespace vx {

class SimPace {
public:
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;
    static constexpr std::chrono::milliseconds kGiveUp{500};
    // While late, packets go out at most 1/8 faster than the pace.
    static constexpr double kCatchUp = 1.0 / 8;
    // The lateness taken as a thread's wake-up jitter: up to this much behind the catch-up
    // rate is made good at once (at most four packets' worth).
    static constexpr std::chrono::microseconds kJitter{1000};
    static constexpr int kJitterPackets = 4;

    SimPace(Clock::time_point start, Seconds period);

    // When packet Packet() may go out: its due time, or while paying off a hold-up, the
    // next step of the bounded catch-up.
    Clock::time_point Next() const;
    // To be called at now before the packet goes out: a schedule more than kGiveUp behind
    // goes on from now.
    void Check(Clock::time_point now);
    // Packet Packet() went out at now.
    void Sent(Clock::time_point now);

    std::uint32_t Packet() const { return k_; }
    // Counted from the start in the period's own precision, so no rounding adds up.
    Clock::time_point Due() const { return t0_ + Span(period_ * k_); }
    // How often a hold-up was given up.
    std::uint32_t GivenUp() const { return givenUp_; }

private:
    static Clock::duration Span(Seconds s) {
        return std::chrono::duration_cast<Clock::duration>(s);
    }

    Clock::time_point t0_;
    Seconds period_;
    Clock::duration step_;         // the spacing while catching up
    Clock::duration jitter_;       // the lateness behind the catch-up made good at once
    Clock::time_point allowed_{};  // when the last packet was allowed out
    bool sent_ = false;
    std::uint32_t k_ = 0;
    std::uint32_t givenUp_ = 0;
};

}  // namespace vx
