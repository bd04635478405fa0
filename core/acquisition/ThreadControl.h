// The control thread: turns what the writer did into the oscilloscope's events, delivered
// in the main thread (DeliverEvent), holds events 2 and 3 back for 25 ms after each so
// the main thread is not flooded, and ends the registration when it is stopped, an error
// is set, or the reader or the writer has finished: it stops and joins them in its own
// thread, and its last call into the main thread (FinishRegistration) gives the link its
// connection back and reports the end.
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
    // In the main thread, once the reader and the writer are joined: takes the lent
    // connection back into the link and, 20 ms later, reports (0 and) 4.
    static void FinishRegistration(TRegRun& run);

private:
    bool Continue() const;
    // Stops the reader and the writer, waits for them and lets go of the ring and the
    // recorder's write handle.
    void StopWorkers();
    // Waits ms, less when the registration is stopped meanwhile.
    void Pause(int ms);

    std::shared_ptr<TRegRun> run_;
};

}  // namespace vx
