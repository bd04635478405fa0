#include "core/acquisition/Registration.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/link/DevLink.h"
#include "core/acquisition/RegLog.h"
#include "core/acquisition/ThreadControl.h"
#include "core/acquisition/ThreadReadAdc.h"
#include "core/acquisition/ThreadWriteAdc.h"
#include "platform/Log.h"

namespace vx {

namespace {

// Slots the reader may run ahead of the writer's need beyond a pre-trigger: a batch, the
// gap list and what arrives while the writer sleeps.
constexpr std::int64_t kRingMargin = 192;

}  // namespace

TRegistration::TRegistration(DevLink& link, MainThread& main, TRegistrationOptions options)
    : link_(link), main_(main), options_(std::move(options)) {}

TRegistration::~TRegistration() {
    if (!run_) return;
    // No more events: the control thread ends the registration in its own thread.
    run_->closing.store(true, std::memory_order_release);
    run_->stopRequested.store(true, std::memory_order_release);
    run_->CancelCall();
    JoinPrevious();
}

void TRegistration::JoinPrevious() {
    if (run_ && run_->control.joinable()) run_->control.join();
}

std::uint8_t TRegistration::Refuse(TRegRun& run, std::uint8_t code, std::string_view cause) {
    run.Fail(code, 0, cause);
    run.ring.Release();
    if (run.writeFile >= 0) {
        ::close(run.writeFile);
        run.writeFile = -1;
    }
    return code;
}

bool TRegistration::CreateFile(TRegRun& run, const std::string& name, bool recorder,
                               TAdcPlace& place) {
    int fd = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(options_.FileRetryMs[attempt - 1]));
        ::unlink(name.c_str());
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) break;
    }
    if (fd < 0) {
        run.Fail(kErrTempFile, 0, FileErrorText("create", name, errno));
        return false;
    }
    if (!recorder) {
        place.File = fd;
        return true;
    }
    run.writeFile = fd;
    const int reading = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (reading < 0) {
        run.Fail(kErrTempFileRead, 0, FileErrorText("open for reading", name, errno));
        return false;
    }
    place.File = reading;
    return true;
}

std::uint8_t TRegistration::StartAdc(TAdcPrm& h, TAdcPlace& place, const std::string& fileName,
                                     TDeviceEvent onEvent) {
    if (run_ && run_->active.load(std::memory_order_acquire)) return LogRegError(kErrBusy, 0, {});
    JoinPrevious();
    auto run = std::make_shared<TRegRun>(link_, main_, options_);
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
        if (prePackets + kRingMargin >= static_cast<std::int64_t>(slots))
            return Refuse(*run, kErrBadHeader,
                          LogFormat("pre-trigger of %lld packets, ring of %u",
                                    static_cast<long long>(prePackets), slots));
    }

    h.Rate = t.Rate;
    h.SyncRate = t.SyncRate;
    h.PacketBytes = t.Payload;
    h.SyncBytes = t.SyncBytes;

    if (!run->ring.Reserve(slots, t.PacketSize))
        return Refuse(*run, kErrNoRing, LogFormat("%u slots of %u bytes", slots, t.PacketSize));
    if (!fileName.empty() && !CreateFile(*run, fileName, h.Recorder == 1, place)) {
        place.File = -1;
        return Refuse(*run, run->Error());
    }

    run->running = h;
    run->readFile = h.Recorder == 1 ? place.File : -1;
    run->event = std::move(onEvent);
    run->readerRunning.store(true, std::memory_order_seq_cst);
    run->writerRunning.store(true, std::memory_order_seq_cst);
    run->controlRunning.store(true, std::memory_order_release);
    run->active.store(true, std::memory_order_release);
    LogRegStart(h, t, fileName);
    // Started in the order reader, writer, control; each holds the run while it lives.
    run->reader = std::thread([run] { TThreadReadAdc(run).Execute(); });
    run->writer = std::thread([run] { TThreadWriteAdc(run).Execute(); });
    run->control = std::thread([run] { TThreadControl(run).Execute(); });
    return 0;
}

void TRegistration::StopAdc() {
    if (run_ && run_->active.load(std::memory_order_acquire))
        run_->stopRequested.store(true, std::memory_order_release);
}

void TRegistration::RequestRestart(const TAdcPrm& oscHeader) {
    if (!run_) return;
    {
        std::lock_guard lock(run_->spin);
        run_->restartSettings = TriggerSettingsOf(oscHeader);
    }
    run_->restartRequest.store(true, std::memory_order_release);
}

TRunningCopy TRegistration::CopyRunningHeader() const {
    TRunningCopy c;
    if (!run_) return c;
    int file;
    {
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

TRegStats TRegistration::Stats() const {
    TRegStats s;
    if (!run_) return s;
    s.PacketsReceived = run_->packetsReceived.load(std::memory_order_relaxed);
    s.ResendsSent = run_->resendsSent.load(std::memory_order_relaxed);
    s.Dropped = run_->dropped.load(std::memory_order_relaxed);
    s.Counter = run_->counter.load(std::memory_order_acquire);
    s.ReaderCpuNs = run_->readerCpuNs.load(std::memory_order_relaxed);
    return s;
}

TStartTiming TRegistration::Timing() const {
    return run_ ? run_->timing : TStartTiming{};
}

}  // namespace vx
