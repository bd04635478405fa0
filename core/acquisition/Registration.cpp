/*
 * Starts, steers and ends one registration at a time for the main thread. StartAdc checks the
 * header, reserves the ring and creates the file, then Launch lends the connection and starts
 * three threads. What those threads share lives in a TRegRun held by shared pointers, so a run can
 * outlive this object or overlap with the next start. Stop and restart requests set a flag in the
 * run and then signal the thread concerned. When the file cannot be created at once, the rest of
 * the start happens in RetryFile's callback.
 */
#include "core/acquisition/Registration.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <utility>

#include "core/acquisition/RegLog.h"
#include "core/acquisition/ThreadControl.h"
#include "core/acquisition/ThreadReadAdc.h"
#include "core/acquisition/ThreadWriteAdc.h"
#include "core/link/DevLink.h"
#include "platform/Files.h"
#include "platform/Log.h"

namespace vx {

namespace {

// Slots the reader may run ahead of the writer's need beyond a pre-trigger: a batch, the
// gap list and what arrives before the writer wakes.
constexpr std::int64_t kRingMargin = 192;

}  // namespace

TRegistration::TRegistration(DevLink& link, MainThread& main, ThreadJoiner& joiner,
                             TRegistrationOptions options)
    : link_(link), main_(main), joiner_(joiner), options_(std::move(options)) {}

// Does not wait for the threads, which hold the run themselves. While a start is still pending
// there are no threads yet, and the closing request makes RetryFile's callback return without
// launching or calling onStarted.
TRegistration::~TRegistration() {
    if (!run_) return;
    // No more events: a call waiting for the main thread is cancelled, and the control
    // thread ends the registration in its own thread.
    run_->closing.request_stop();
    run_->stopRequested.store(true, std::memory_order_release);
    run_->controlWake.Signal();
    HandPrevious();
}

// Needed before run_ is let go or replaced, because destroying a std::thread that is still
// joinable ends the program. After a refused start the thread is an empty one.
void TRegistration::HandPrevious() {
    if (run_) joiner_.Hand(std::move(run_->control));
}

// Undoes a start whose threads were never launched and returns the code for callers to pass on. If
// active was already set, it is cleared last, so Running() stays true until the ring and the file
// are released.
std::uint8_t TRegistration::Refuse(TRegRun& run, std::uint8_t code, std::string_view cause) {
    run.Fail(code, 0, cause);
    run.ring.Release();
    if (run.writeFile >= 0) {
        ::close(run.writeFile);
        run.writeFile = -1;
    }
    run.active.store(false, std::memory_order_release);
    return code;
}

// In a frame registration the one descriptor goes to the caller. A recorder gets two: the run's
// own for writing and a read-only one for the caller. On ReadFailed the writing descriptor stays
// in the run, and Refuse closes it.
TRegistration::FileAttempt TRegistration::CreateFile(TRegRun& run, const std::string& name,
                                                     TAdcPlace& place) {
    // A new file, never the old one truncated: results of an earlier record may still read it.
    const int fd = CreateFileAnew(name);
    if (fd < 0) return FileAttempt::Failed;
    if (run.running.Recorder != 1) {
        place.File = fd;
        return FileAttempt::Created;
    }
    run.writeFile = fd;
    const int reading = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (reading < 0) return FileAttempt::ReadFailed;
    place.File = reading;
    run.readFile = reading;
    return FileAttempt::Created;
}

// StartAdc makes the first try itself and passes attempt 1 here, so a file gets at most three
// tries: at once, after FileRetryMs[0] and after a further FileRetryMs[1].
bool TRegistration::RetryFile(const std::shared_ptr<TRegRun>& run, std::string name, int attempt,
                              TStartResult onStarted) {
    std::weak_ptr<TRegRun> weak = run;
    auto again = [this, weak, name, attempt, onStarted] {
        // The registration object holds the run until it goes away, and marks it
        // closing then: a live run that is not closing means this object is alive.
        auto r = weak.lock();
        if (!r || r->closing.stop_requested()) return;
        TAdcPlace place;
        std::uint8_t code = 0;
        const FileAttempt result = CreateFile(*r, name, place);
        // Read before another call can overwrite errno.
        const int err = errno;
        switch (result) {
            case FileAttempt::Created:
                Launch(*r, name);
                break;
            case FileAttempt::ReadFailed:
                code = Refuse(*r, kErrTempFileRead, FileErrorText("open for reading", name, err));
                place = TAdcPlace{};
                break;
            case FileAttempt::Failed:
                // Once a further attempt is scheduled this one ends silently; onStarted hears only
                // the final outcome.
                if (attempt < 2 && RetryFile(r, name, attempt + 1, onStarted)) return;
                code = Refuse(*r, kErrTempFile, FileErrorText("create", name, err));
                break;
        }
        if (onStarted) onStarted(code, place);
    };
    // Without a timer the attempt comes at once; without a main thread, not at all.
    return main_.StartTimer(options_.FileRetryMs[attempt - 1], again) || main_.Post(again);
}

void TRegistration::Launch(TRegRun& r, const std::string& fileName) {
    auto run = r.shared_from_this();
    LogRegStart(run->running, run->timing, fileName);
    run->link = link_.Lend();
    // All three flags are raised before any thread exists, so none can be taken for finished
    // merely because it has not started yet. stopRequested is left alone, which keeps a stop made
    // while the file was pending.
    run->readerRunning.store(true, std::memory_order_seq_cst);
    run->writerRunning.store(true, std::memory_order_seq_cst);
    run->controlRunning.store(true, std::memory_order_release);
    // Started in the order reader, writer, control; each holds the run while it lives.
    run->reader = std::thread([run] { TThreadReadAdc(run).Execute(); });
    run->writer = std::thread([run] { TThreadWriteAdc(run).Execute(); });
    // Started last, when the reader and writer handles are already stored for it to join.
    run->control = std::thread([run] { TThreadControl(run).Execute(); });
}

std::uint8_t TRegistration::StartAdc(TAdcPrm& h, TAdcPlace& place, const std::string& fileName,
                                     TDeviceEvent onEvent, TStartResult onStarted) {
    if (run_ && run_->active.load(std::memory_order_acquire)) return LogRegError(kErrBusy, 0, {});
    HandPrevious();
    auto run = std::make_shared<TRegRun>(link_, main_, options_);
    // Stored before the checks, so that Error() and Timing() describe this start even when it is
    // refused.
    run_ = run;
    place = TAdcPlace{};

    run->timing = MakeStartTiming(h);
    const TStartTiming& t = run->timing;
    if (!t.Valid()) return Refuse(*run, kErrBadHeader, RefusalText(t.Refusal));
    if (h.Recorder == 1 ? fileName.empty() : h.RecordLength < 1)
        return Refuse(*run, kErrBadHeader,
                      h.Recorder == 1 ? "recorder without a file" : "frame without length");
    const std::uint32_t slots = options_.RingSlots != 0 ? options_.RingSlots : t.RingSlots;
    if (h.TriggerOn) {
        if (h.TriggerPos != kSyncChannel && h.TriggerPos >= h.ScanCount)
            return Refuse(
                *run, kErrBadHeader,
                LogFormat("trigger at position %u, %u scanned", h.TriggerPos, h.ScanCount));
        // The ring must hold the pre-trigger while the search runs ahead of it.
        const std::int64_t prePackets =
            static_cast<std::int64_t>(h.PreTrigger) * h.ScanCount / kSamplesPerPacket;
        // prePackets is rounded down. With a ring of 32768 slots the longest pre-trigger that
        // passes is 32575 packets, as 32575 + 192 is 32767; 32576 is refused.
        if (prePackets + kRingMargin >= static_cast<std::int64_t>(slots))
            return Refuse(*run, kErrBadHeader,
                          LogFormat("pre-trigger of %lld packets, ring of %u",
                                    static_cast<long long>(prePackets), slots));
    }

    // Written back before h is copied into the run, so that the caller's header and the running
    // one agree. Refusals above this point leave h unchanged, later ones do not.
    h.Rate = t.Rate;
    h.SyncRate = t.SyncRate;
    h.PacketBytes = t.Payload;
    h.SyncBytes = t.SyncBytes;

    if (!run->ring.Reserve(slots, t.PacketSize))
        return Refuse(*run, kErrNoRing, LogFormat("%u slots of %u bytes", slots, t.PacketSize));
    run->running = h;
    run->event = std::move(onEvent);
    // Raised before the file is tried, because StopAdc ignores a run that is not active, and a
    // stop during the retries must be recorded.
    run->active.store(true, std::memory_order_release);
    if (!fileName.empty()) {
        const FileAttempt result = CreateFile(*run, fileName, place);
        const int err = errno;
        switch (result) {
            case FileAttempt::Created:
                break;
            case FileAttempt::ReadFailed:
                place = TAdcPlace{};
                return Refuse(*run, kErrTempFileRead,
                              FileErrorText("open for reading", fileName, err));
            case FileAttempt::Failed:
                if (RetryFile(run, fileName, 1, std::move(onStarted))) return kStartPending;
                return Refuse(*run, kErrTempFile, FileErrorText("create", fileName, err));
        }
    }
    Launch(*run, fileName);
    return 0;
}

void TRegistration::StopAdc() {
    if (!run_ || !run_->active.load(std::memory_order_acquire)) return;
    run_->stopRequested.store(true, std::memory_order_release);
    run_->controlWake.Signal();
}

void TRegistration::RequestRestart(const TAdcPrm& oscHeader) {
    if (!run_) return;
    {
        std::lock_guard lock(run_->spin);
        run_->restartSettings = TriggerSettingsOf(oscHeader);
    }
    // Set after the settings are stored, so a writer that sees the request also finds them. A
    // second request before the first is taken replaces its settings.
    run_->restartRequest.store(true, std::memory_order_release);
    run_->writerWake.Signal();
}

TRunningCopy TRegistration::CopyRunningHeader() const {
    TRunningCopy c;
    if (!run_) return c;
    int file;
    {
        // Header, frame and file are taken under one lock, so that they belong together.
        std::lock_guard lock(run_->spin);
        c.Header = run_->running;
        c.Frame = run_->frame;
        file = run_->readFile;
    }
    if (c.Frame) {
        c.Place.Memory = c.Frame->Data();
        c.Place.MemorySize = c.Frame->Size();
    }
    c.Place.File = c.Header.Recorder == 1 ? file : -1;
    return c;
}

void TRegistration::SetError(std::uint8_t code, std::string_view cause) {
    if (run_ && code != 0) run_->Fail(code, 0, cause);
}

std::uint8_t TRegistration::Error() const {
    return run_ ? run_->Error() : 0;
}

int TRegistration::SocketError() const {
    return run_ ? run_->socketError.load(std::memory_order_acquire) : 0;
}

bool TRegistration::Running() const {
    return run_ && run_->active.load(std::memory_order_acquire);
}

// The counters are loaded one by one while the threads may be changing them, so the values need
// not belong to the same moment.
TRegStats TRegistration::Stats() const {
    TRegStats s;
    if (!run_) return s;
    s.PacketsReceived = run_->packetsReceived.load(std::memory_order_relaxed);
    s.ResendsSent = run_->resendsSent.load(std::memory_order_relaxed);
    s.Dropped = run_->dropped.load(std::memory_order_relaxed);
    s.Counter = run_->counter.load(std::memory_order_acquire);
    s.Wakes = run_->wakes.load(std::memory_order_relaxed);
    s.ReaderCpuNs = run_->readerCpuNs.load(std::memory_order_relaxed);
    return s;
}

TStartTiming TRegistration::Timing() const {
    return run_ ? run_->timing : TStartTiming{};
}

}  // namespace vx
