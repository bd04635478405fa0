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

void TThreadControl::Execute() {
    TRegRun& r = *run_;
    const bool recorder = r.running.Recorder == 1;  // fixed for the registration
    std::int32_t reported = 0;
    while (Continue()) {
        std::uint8_t event = 0;
        const bool held = r.held.load(std::memory_order_acquire);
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
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        r.CallMain([event](TRegRun& run) { DeliverEvent(run, event); });
        if (r.timerFailed.load(std::memory_order_acquire) &&
            !r.stopRequested.load(std::memory_order_acquire) &&
            (event == kEventRecorder || event == kEventFrame))
            std::this_thread::sleep_for(std::chrono::milliseconds(kHoldFailedMs));
    }
    r.controlRunning.store(false, std::memory_order_release);
    r.controlFinished.store(true, std::memory_order_release);
    if (!r.CallMain([](TRegRun& run) { FinishRegistration(run, true); }))
        FinishRegistration(r, false);
}

void TThreadControl::DeliverEvent(TRegRun& run, std::uint8_t event) {
    if (run.event) run.event(event);
    if (event == kEventFrame) run.frameDelivered.store(true, std::memory_order_release);
    if (event != kEventRecorder && event != kEventFrame) return;
    run.timerFailed.store(false, std::memory_order_release);
    std::weak_ptr<TRegRun> self = run.weak_from_this();
    const bool started = run.main.StartTimer(kHoldMs, [self] {
        if (auto r = self.lock()) r->held.store(false, std::memory_order_release);
    });
    if (started)
        run.held.store(true, std::memory_order_release);
    else
        run.timerFailed.store(true, std::memory_order_release);
}

void TThreadControl::FinishRegistration(TRegRun& run, bool events) {
    const char* reason = RegEndReason(run);
    run.readerRunning.store(false, std::memory_order_seq_cst);
    run.writerRunning.store(false, std::memory_order_seq_cst);
    // A reader blocked in its receive wakes now, not a packet's duration later.
    if (run.readerWakeable.load(std::memory_order_seq_cst)) run.link.Socket(0).Wake();
    if (run.reader.joinable()) run.reader.join();
    if (run.writer.joinable()) run.writer.join();
    LogRegEnd(run, reason);
    run.link.Socket(0).ClearWake();
    run.ring.Release();
    if (run.writeFile >= 0) {
        ::close(run.writeFile);
        run.writeFile = -1;
    }
    if (!events) {
        run.active.store(false, std::memory_order_release);
        return;
    }
    std::weak_ptr<TRegRun> self = run.weak_from_this();
    auto report = [self] {
        auto r = self.lock();
        if (!r || r->closing.load(std::memory_order_acquire)) return;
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
