// The real-time schedule of a simulated unit's stream: packet k is due k packet periods
// after the start. A unit's converter never pauses, so a stream whose thread was held up
// (a loaded machine) sends the packets it owes and regains its schedule instead of going
// on late for good, which would leave every receiver that much further behind the clock
// with each hold-up. It catches up at no more than twice its pace, so the receiver never
// gets a long burst at loopback speed. Only a hold-up longer than kGiveUp (a suspended
// machine, a stopped process) moves the schedule on to now.
#pragma once

#include <chrono>
#include <cstdint>

namespace vx {

class SimPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kGiveUp{1000};

    using Seconds = std::chrono::duration<double>;

    SimPace(Clock::time_point start, Seconds period) : t0_(start), period_(period) {}

    // When the next packet may go out: its due time, or while catching up, half a period
    // after the one before.
    Clock::time_point Next() const;
    // To be called at now before a packet is sent: a schedule more than kGiveUp behind
    // goes on from now.
    void Check(Clock::time_point now);
    // Packet k was sent at now.
    void Sent(Clock::time_point now);

    std::uint32_t Packet() const { return k_; }
    // Counted from the start in the period's own precision, so no rounding adds up.
    Clock::time_point Due() const {
        return t0_ + std::chrono::duration_cast<Clock::duration>(period_ * k_);
    }
    // How often the schedule gave a hold-up up.
    std::uint32_t GivenUp() const { return givenUp_; }

private:
    Clock::time_point t0_;
    Seconds period_;
    Clock::time_point last_{};
    bool sent_ = false;
    std::uint32_t k_ = 0;
    std::uint32_t givenUp_ = 0;
};

}  // namespace vx
