// A registration: one uninterrupted stream of sample packets from the measuring unit,
// run by three threads (TThreadReadAdc, TThreadWriteAdc, TThreadControl) and reported to
// the oscilloscope's event method in the main thread:
//   1 triggered, 2 the recorder stream grew, 3 a frame is complete,
//   0 the registration ended with an error (right before 4), 4 the registration ended.
//
// The program keeps one TRegistration beside its link; tests make fresh ones. All calls
// are made in the main thread, which never waits here: the threads are joined by the
// control thread and the joiner, and the temporary file's retries run from timers.
// While a registration runs, the link's connection is lent to it (DevLink::Lend) and
// comes back before event 4. The owner keeps the main thread serving calls until
// event 4; a registration destroyed while it runs stops at once without further events
// and closes the connection it was lent (never destroy it from inside its event method,
// except on event 4).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/acquisition/AdcRing.h"
#include "core/acquisition/RegState.h"
#include "core/acquisition/SeqTracker.h"
#include "core/general/MainThread.h"
#include "core/general/ThreadJoiner.h"
#include "core/samples/AdcPrm.h"

namespace vx {

class DevLink;

// What the oscilloscope copies of the running header: the header with its counts, and
// where the samples are (Place.Memory in Frame, or Place.File for a recorder).
struct TRunningCopy {
    TAdcPrm Header;
    TAdcPlace Place;
    std::shared_ptr<TFrameBuffer> Frame;  // keeps Place.Memory valid
};

// StartAdc: the temporary file could not be created at once; the attempts go on from
// timers and the outcome comes through the start callback.
inline constexpr std::uint8_t kStartPending = 255;

// The outcome of a start that was pending: 0 (the threads run) or 101-102, and the
// place of the temporary file as StartAdc gives it otherwise.
using TStartResult = std::function<void(std::uint8_t code, const TAdcPlace& place)>;

class TRegistration {
public:
    // The joiner takes the threads of registrations that have ended or are let go.
    TRegistration(DevLink& link, MainThread& main, ThreadJoiner& joiner,
                  TRegistrationOptions options = {});
    ~TRegistration();
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;

    // Starts a registration from the oscilloscope's header h and writes back the achieved
    // rate, the synchronisation rate, the payload and S. With a file name the temporary
    // file is created anew and its handle given in place.File (the caller owns it: in a
    // recorder registration it is a second handle, for reading, while the writer appends
    // through its own). Returns the error byte: 0 when the threads run, else 100-104 and
    // nothing runs. When the file cannot be created at once, the attempts go on after
    // FileRetryMs (the main thread does not wait for them) and StartAdc returns
    // kStartPending: the registration counts as running, and onStarted tells later, in
    // the main thread, whether the threads run (0, with the file's place) or the start
    // failed (101 or 102, nothing runs, no events). A stop meanwhile is kept.
    std::uint8_t StartAdc(TAdcPrm& h, TAdcPlace& place, const std::string& fileName,
                          TDeviceEvent onEvent, TStartResult onStarted = {});
    // Asks the registration to end; the end comes later as event 4. Never lost: a stop
    // before the threads are under way ends them as soon as they are.
    void StopAdc();
    // The next frame, with the trigger settings (bytes 58-70) of the oscilloscope's
    // header. Frame buffers are shared, so the writer simply lets go of the finished
    // one; whoever still holds it keeps it.
    void RequestRestart(const TAdcPrm& oscHeader);
    // The running header under the spin lock, with the current frame buffer or the
    // recorder file.
    TRunningCopy CopyRunningHeader() const;
    // The oscilloscope's own failure during a registration (140): ends it like a thread
    // error. The first code set stays; cause goes to the log.
    void SetError(std::uint8_t code, std::string_view cause = {});

    // The error byte of the last registration (0: none) and the socket error number kept
    // with codes 110-113, 115, 118 and 120.
    std::uint8_t Error() const;
    int SocketError() const;
    // From a successful (or pending) StartAdc until event 4, or a failed pending start.
    bool Running() const;
    TRegStats Stats() const;
    // The start block and clock settings of the last StartAdc.
    TStartTiming Timing() const;

private:
    enum class FileAttempt { Created, Failed, ReadFailed };

    // The previous registration's control thread goes to the joiner.
    void HandPrevious();
    std::uint8_t Refuse(TRegRun& run, std::uint8_t code, std::string_view cause = {});
    FileAttempt CreateFile(TRegRun& run, const std::string& name, TAdcPlace& place);
    // The next attempt at the file, from a timer; attempt 1 or 2. False when it cannot
    // be scheduled.
    bool RetryFile(const std::shared_ptr<TRegRun>& run, std::string name, int attempt,
                   TStartResult onStarted);
    // Lends the connection and starts the reader, the writer and the control thread.
    void Launch(TRegRun& run, const std::string& fileName);

    DevLink& link_;
    MainThread& main_;
    ThreadJoiner& joiner_;
    const TRegistrationOptions options_;
    std::shared_ptr<TRegRun> run_;
};

}  // namespace vx
