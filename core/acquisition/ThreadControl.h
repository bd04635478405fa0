// The control thread: turns what the writer did into the oscilloscope's events, delivered
// in the main thread (DeliverEvent), holds events 2 and 3 back for 25 ms after each so
// the main thread is not flooded, and ends the registration (FinishRegistration) when it
// is stopped, an error is set, or the reader or the writer has finished.
#pragma once

#include <cstdint>
#include <memory>

#include "core/acquisition/RegState.h"

namespace vx {

class TThreadControl {
public:
    explicit TThreadControl(std::shared_ptr<TRegRun> run) : run_(std::move(run)) {}
    void Execute();

    // In the main thread: the event method, then for events 2 and 3 the 25 ms hold.
    static void DeliverEvent(TRegRun& run, std::uint8_t event);
    // In the main thread: stops and joins the reader and the writer, releases the ring,
    // closes the recorder's write handle and, 20 ms later, reports (0 and) 4. Without
    // events when the registration object is going away.
    static void FinishRegistration(TRegRun& run, bool events);

private:
    bool Continue() const;

    std::shared_ptr<TRegRun> run_;
};

}  // namespace vx
