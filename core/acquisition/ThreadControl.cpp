/*
 * Each pass of Execute turns the flags and packet count in the shared TRegRun into at most one
 * event and hands it to the main thread through CallMain, or sleeps on controlWake when there is
 * none. DeliverEvent runs there and sets held, which its timer clears again, so frame and recorder
 * news collects meanwhile. Once Continue fails, StopWorkers must join both workers before
 * FinishRegistration gives the connection back.
 */
#include "core/acquisition/ThreadControl.h"

#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/acquisition/RegLog.h"
#include "core/link/DevLink.h"

namespace vx {

namespace {

constexpr int kHoldMs = 25;
constexpr int kHoldFailedMs = 20;
constexpr int kFinishDelayMs = 20;

}  // namespace

bool TThreadControl::Continue() const {
    const TRegRun& r = *run_;
    return !r.stopRequested.load(std::memory_order_acquire) && r.Error() == 0 &&
           !r.readerFinished.load(std::memory_order_acquire) &&
           !r.writerFinished.load(std::memory_order_acquire);
}

// The deadline is fixed once, so wake-ups for other reasons do not lengthen the pause.
void TThreadControl::Pause(int ms) {
    TRegRun& r = *run_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const std::uint64_t seen = r.controlWake.Seen();
        if (r.stopRequested.load(std::memory_order_acquire)) return;
        if (!r.controlWake.WaitUntil(seen, until)) return;
    }
}

void TThreadControl::Execute() {
    TRegRun& r = *run_;
    const bool recorder = r.running.Recorder == 1;  // fixed for the registration
    // Highest packet count already announced: if Packets goes from 3 to 7 during a hold, one event
    // covers all four.
    std::int32_t reported = 0;
    for (;;) {
        // Taken before the look, so that a change after it ends the wait below.
        const std::uint64_t seen = r.controlWake.Seen();
        if (!Continue()) break;
        std::uint8_t event = 0;
        const bool held = r.held.load(std::memory_order_acquire);
        // A trigger ignores the hold. The frame flag below is tested after held, so it stays set
        // until the hold ends.
        if (r.triggered.exchange(false, std::memory_order_acq_rel)) {
            event = kEventTriggered;
        } else if (!held && r.frameDone.exchange(false, std::memory_order_acq_rel)) {
            event = kEventFrame;
        } else if (!held && recorder) {
            std::int32_t packets;
            {
                std::lock_guard lock(r.spin);
                packets = r.running.Packets;
            }
            if (packets > reported) {
                reported = packets;
                event = kEventRecorder;
            }
        }
        if (event == 0) {
            r.controlWake.Wait(seen);
            continue;
        }
        r.CallMain([event](TRegRun& run) { DeliverEvent(run, event); });
        // Without a timer no hold was set, so this thread does the pacing itself.
        if (r.timerFailed.load(std::memory_order_acquire) &&
            !r.stopRequested.load(std::memory_order_acquire) &&
            (event == kEventRecorder || event == kEventFrame))
            Pause(kHoldFailedMs);
    }
    r.controlRunning.store(false, std::memory_order_release);
    r.controlFinished.store(true, std::memory_order_release);
    StopWorkers();
    if (!r.CallMain([](TRegRun& run) { FinishRegistration(run); }))
        r.active.store(false, std::memory_order_release);
}

void TThreadControl::StopWorkers() {
    TRegRun& r = *run_;
    // Taken before the shutdown below, which makes the reader set readerFinished whatever the
    // cause was.
    const char* reason = RegEndReason(r);
    // Pairs with StartStream, which stores readerWakeable and then loads readerRunning. Sequential
    // consistency guarantees that one side sees the other's store; otherwise the reader could
    // block unwoken until its receive time-out.
    r.readerRunning.store(false, std::memory_order_seq_cst);
    r.writerRunning.store(false, std::memory_order_seq_cst);
    r.readerWake.Signal();
    r.writerWake.Signal();
    // A reader blocked in its receive wakes now, not a packet's duration later.
    if (r.readerWakeable.load(std::memory_order_seq_cst)) r.link->Socket(0).Wake();
    // The reader receives straight into ring slots, so the ring may go only after this join.
    if (r.reader.joinable()) r.reader.join();
    if (r.writer.joinable()) r.writer.join();
    LogRegEnd(r, reason);
    r.link->Socket(0).ClearWake();
    r.ring.Release();
    if (r.writeFile >= 0) {
        ::close(r.writeFile);
        r.writeFile = -1;
    }
}

void TThreadControl::DeliverEvent(TRegRun& run, std::uint8_t event) {
    if (run.event) run.event(event);
    if (event == kEventFrame) {
        // Set only after the event method has returned.
        run.frameDelivered.store(true, std::memory_order_release);
        run.writerWake.Signal();
    }
    if (event != kEventRecorder && event != kEventFrame) return;
    run.timerFailed.store(false, std::memory_order_release);
    // A weak pointer, so a pending timer does not keep the registration alive.
    std::weak_ptr<TRegRun> self = run.weak_from_this();
    const bool started = run.main.StartTimer(kHoldMs, [self] {
        if (auto r = self.lock()) {
            r->held.store(false, std::memory_order_release);
            r->controlWake.Signal();
        }
    });
    if (started)
        run.held.store(true, std::memory_order_release);
    else
        run.timerFailed.store(true, std::memory_order_release);
}

void TThreadControl::FinishRegistration(TRegRun& run) {
    run.owner.TakeBack(*run.link);
    std::weak_ptr<TRegRun> self = run.weak_from_this();
    auto report = [self] {
        auto r = self.lock();
        if (!r || r->closing.stop_requested()) return;
        // Cleared before the events, so their handler already finds the registration inactive.
        r->active.store(false, std::memory_order_release);
        if (r->event) {
            if (r->Error() != 0) r->event(kEventError);
            r->event(kEventFinished);
        }
        // The last frame is the oscilloscope's now: it keeps it or lets it go.
        std::lock_guard lock(r->spin);
        r->frame.reset();
    };
    // The end must be reported even when no timer can be had.
    if (!run.main.StartTimer(kFinishDelayMs, report)) run.main.Post(report);
}

}  // namespace vx
