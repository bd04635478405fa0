// How an engine reports progress and learns that the user asked it to stop. The engine
// calls Step as often as it likes; the sink passes the call on to the window (which moves
// its progress dialog, lets the application handle its events and reads the dialog's
// cancel flag) at most every 50 ms, so a tight loop does not spend its time repainting.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace vx {

inline constexpr std::int64_t kProgressPollMs = 50;

class TProgressSink {
public:
    // update(done, total): shows the progress and returns true when the user cancelled.
    // clock: a monotonic millisecond tick.
    using TUpdate = std::function<bool(std::int64_t done, std::int64_t total)>;
    using TClock = std::function<std::int64_t()>;
    // show(total): the run is long enough for the window to show its progress dialog.
    using TShow = std::function<void(std::int64_t total)>;

    TProgressSink() = default;
    TProgressSink(TUpdate update, TClock clock);

    // Starts the 50 ms count from now (as the dialog's show stores its tick).
    void Start();
    // An engine that shows its progress only for long runs says so here: the window's
    // show handler (if any) opens the dialog, and the 50 ms count starts.
    void SetShow(TShow show) { show_ = std::move(show); }
    void Show(std::int64_t total);
    // False once the user asked to stop (and from then on).
    bool Step(std::int64_t done, std::int64_t total);
    bool Cancelled() const { return cancelled_; }

private:
    TUpdate update_;
    TClock clock_;
    TShow show_;
    std::int64_t last_ = 0;
    bool cancelled_ = false;
};

// A monotonic millisecond clock for the sink.
std::int64_t SteadyMilliseconds();

}  // namespace vx
