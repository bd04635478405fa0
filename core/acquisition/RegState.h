// The state of one registration, shared by its three threads, the main thread and the
// oscilloscope. A fresh one is made by every StartAdc, so nothing of an earlier
// registration leaks into the next.
//
// Who writes what (every flag is an atomic; release stores pair with acquire loads):
//   reader: the complete-packet counter, reader finished;
//   writer: triggered, frame done, frame held, the running header's counts (under the
//           spin lock), writer finished;
//   oscilloscope: the restart request and its trigger settings (under the spin lock),
//           the stop request (StopAdc), the error code 140;
//   control thread: reader/writer running (cleared when the registration ends), then it
//           joins them;
//   main thread: the 25 ms hold, frame delivered, and the link (given before the threads
//           start, taken back after they are joined);
//   any side: the error byte, first failure wins.
// Whoever changes what a thread waits for signals that thread's wake-up afterwards; the
// threads wait on their wake-ups and never poll.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "core/acquisition/AdcRing.h"
#include "core/acquisition/StartBlock.h"
#include "core/acquisition/TriggerSearch.h"
#include "core/general/MainThread.h"
#include "core/samples/AdcPrm.h"

namespace vx {

class DevLink;

// The oscilloscope's event method, always called in the main thread.
using TDeviceEvent = std::function<void(std::uint8_t event)>;

enum : std::uint8_t {
    kEventError = 0,      // the error byte is set; comes right before kEventFinished
    kEventTriggered = 1,  // the trigger point was found, the frame or record prepared
    kEventRecorder = 2,   // the recorder stream grew
    kEventFrame = 3,      // a frame is complete
    kEventFinished = 4,   // the registration has ended
};

// Error codes of StartAdc, the writer and the oscilloscope (the reader's are in
// SeqTracker.h).
enum : std::uint8_t {
    kErrNoRing = 100,
    kErrTempFile = 101,
    kErrTempFileRead = 102,
    // The header cannot be started: no channel, a rate that is not positive, a rate
    // outside what the clock dividers hold, a frame without length, a trigger channel
    // that is not scanned, or a pre-trigger longer than the ring holds.
    kErrBadHeader = 103,
    // StartAdc while a registration still runs (before its event 4).
    kErrBusy = 104,
    kErrNoFrameBuffer = 130,
    kErrRecorderWrite = 131,
    kErrTooManySamples = 132,
    kErrFrameAppend = 140,  // the oscilloscope could not append a frame to its file
};

// "Не удалось запустить процесс регистрации, код ошибки: 101".
std::string StartErrorText(std::uint8_t code);
// "Аварийное завершение процесса регистрации, код ошибки: 115 (11)": the socket error
// number only for the codes that keep one.
std::string AbortErrorText(std::uint8_t code, int socketError);
// Codes that come with the socket's error number: 110-113, 115, 118, 120.
bool KeepsSocketError(std::uint8_t code);

struct TRegistrationOptions {
    // Ring slots (a power of two); 0: 65536 with command 7, 32768 with command 8.
    std::uint32_t RingSlots = 0;
    // A recorder registration ends with 132 past this many samples.
    std::uint64_t SampleLimit = 4200000000u;
    // Waits before the second and third attempt to create the temporary file.
    int FileRetryMs[2] = {100, 1000};
    // Called by the writer before each pass (tests hold the writer back with it).
    std::function<void()> WriterPass;
};

struct TRegStats {
    std::uint64_t PacketsReceived = 0;  // datagrams taken by the reader
    std::uint64_t ResendsSent = 0;      // command 9 frames
    std::uint64_t Dropped = 0;          // packets not wanted (duplicates, late copies)
    std::uint32_t Counter = 0;          // complete packets
    std::uint64_t Wakes = 0;            // the reader's receive rounds
    std::int64_t ReaderCpuNs = 0;       // the reader thread's CPU time, when it ended
};

// The spin lock of the running header: an exchange of 1 until the old value is 0, given
// back by storing 0.
class TSpinLock {
public:
    void lock() {
        while (word_.exchange(1, std::memory_order_acquire) != 0) {
            while (word_.load(std::memory_order_relaxed) != 0) std::this_thread::yield();
        }
    }
    void unlock() { word_.store(0, std::memory_order_release); }

private:
    std::atomic<std::uint32_t> word_{0};
};

// What a thread waits for: whoever changes it signals afterwards. The waiter takes
// Seen() before it looks at what to wait for, and waits only while nothing was signalled
// since, so a signal between the look and the wait is never lost.
class TWakeup {
public:
    std::uint64_t Seen() const { return count_.load(std::memory_order_acquire); }
    void Signal() {
        {
            std::lock_guard lock(mutex_);
            count_.fetch_add(1, std::memory_order_acq_rel);
        }
        cv_.notify_all();
    }
    void Wait(std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return Seen() != seen; });
    }
    // False when the time ran out without a signal.
    bool WaitUntil(std::uint64_t seen, std::chrono::steady_clock::time_point until) {
        std::unique_lock lock(mutex_);
        return cv_.wait_until(lock, until, [&] { return Seen() != seen; });
    }

private:
    std::atomic<std::uint64_t> count_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
};

struct TRegRun : std::enable_shared_from_this<TRegRun> {
    TRegRun(DevLink& owner, MainThread& main, const TRegistrationOptions& options);
    ~TRegRun();

    // The program's link: only the main thread touches it. The threads work on link, the
    // connection lent for the run and taken back when they have ended.
    DevLink& owner;
    std::unique_ptr<DevLink> link;
    MainThread& main;
    const TRegistrationOptions options;

    TStartTiming timing;
    TDeviceEvent event;
    TAdcRing ring;
    int writeFile = -1;  // recorder: the temporary file, written by the writer

    // The running header and where its samples are; under the spin lock.
    mutable TSpinLock spin;
    TAdcPrm running;
    std::shared_ptr<TFrameBuffer> frame;
    int readFile = -1;  // the oscilloscope's handle of the temporary file (not ours)
    TTriggerSettings restartSettings;

    std::atomic<bool> readerRunning{false}, readerFinished{false};
    // The reader is past CheckConnection, so its socket may be woken.
    std::atomic<bool> readerWakeable{false};
    std::atomic<std::uint32_t> counter{0};
    std::atomic<bool> writerRunning{false}, writerFinished{false};
    std::atomic<bool> restartRequest{false};
    std::atomic<bool> frameHeld{false};
    // Event 3 of the held frame has been delivered: only then may a restart replace it.
    std::atomic<bool> frameDelivered{false};
    std::atomic<bool> controlRunning{false}, controlFinished{false};
    // StopAdc: kept until the registration ends, so it is never lost.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> triggered{false}, frameDone{false};
    std::atomic<bool> held{false}, timerFailed{false};
    std::atomic<std::uint8_t> error{0};
    std::atomic<int> socketError{0};
    // From StartAdc until event 4 is delivered (or the start failed).
    std::atomic<bool> active{false};
    // The registration object is going away: no more calls into the main thread, and a
    // call waiting for it is cancelled.
    std::stop_source closing;

    // The writer's: new packets (reader), a restart request or a delivered frame (main
    // thread), the stop (control thread).
    TWakeup writerWake;
    // The control thread's: the writer's flags and counts, the end of the hold, StopAdc,
    // an error, the reader or the writer finished.
    TWakeup controlWake;
    // The reader's timed waits, cut short by the stop.
    TWakeup readerWake;

    std::atomic<std::uint64_t> packetsReceived{0}, resendsSent{0}, dropped{0}, wakes{0};
    std::atomic<std::int64_t> readerCpuNs{0};

    // The reader and the writer are joined by the control thread; the control thread is
    // handed to the registration's joiner.
    std::thread reader, writer, control;

    // Sets the error byte unless another failure came first; true when this one won.
    // cause says what the failing place saw, for the log.
    bool Fail(std::uint8_t code, int sockErr = 0, std::string_view cause = {});
    std::uint8_t Error() const { return error.load(std::memory_order_acquire); }

    // Runs fn in the main thread and waits for it. False (fn not run) when the
    // registration is closing or the main thread takes no calls; a close cuts the wait.
    bool CallMain(std::function<void(TRegRun&)> fn);
};

}  // namespace vx
