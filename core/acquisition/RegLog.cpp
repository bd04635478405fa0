/*
 * Builds the registration's log lines and the plain-text meanings of its error codes and refusals.
 * The start line comes from the header and its timing, the error lines from whoever reports a
 * failure, and the end line from the counters in the run's shared state. Logging changes nothing
 * in the registration: the functions only read what they are given, and they skip building text
 * while the log is off.
 */
#include "core/acquisition/RegLog.h"

#include "core/acquisition/RegState.h"
#include "core/acquisition/SeqTracker.h"
#include "platform/Log.h"

namespace vx {

namespace {

constexpr const char* kArea = "reg";

}  // namespace

// Covers the codes of RegState.h and those the reader takes from SeqTracker.h in one table. A code
// without a case still gives a printable string, so the result can go straight into a %s.
const char* RegErrorMeaning(std::uint8_t code) {
    switch (code) {
        case kErrNoRing:
            return "ring buffer not available";
        case kErrTempFile:
            return "temporary file cannot be created";
        case kErrTempFileRead:
            return "temporary file cannot be opened for reading";
        case kErrBadHeader:
            return "the header cannot be started";
        case kErrBusy:
            return "a registration is still running";
        case kErrCheckConnection:
            return "connection check failed";
        case kErrStartNotSent:
            return "start block not sent";
        case kErrStartNotSentAgain:
            return "start block not sent the second time";
        case kErrNoStartAnswer:
            return "no answer to the second start block";
        case kErrBadStartAnswer:
            return "wrong answer to the start block";
        case kErrReceive:
            return "packet receive failed or timed out";
        case kErrTooManyWaiting:
            return "too many packets waiting while packets are missing";
        case kErrTooManyMissing:
            return "more missing packets than the gap list holds";
        case kErrResendNotSent:
            return "resend request not sent";
        case kErrResendLate:
            return "a missing packet was not sent again in time";
        case kErrResendAgainNotSent:
            return "repeated resend request not sent";
        case kErrSequenceWrap:
            return "sequence number wrapped";
        case kErrUnitStopped:
            return "the unit stopped the registration";
        case kErrRingOverrun:
            return "the writer fell a whole ring behind";
        case kErrNoFrameBuffer:
            return "frame buffer not available";
        case kErrRecorderWrite:
            return "recorder write incomplete";
        case kErrTooManySamples:
            return "too many samples recorded";
        case kErrFrameAppend:
            return "the oscilloscope could not append a frame";
        default:
            return "unknown code";
    }
}

// The switch has no default, so a compiler that checks enum switches can point out a refusal added
// without a text. The return after it catches values outside the enumeration.
const char* RefusalText(StartRefusal refusal) {
    switch (refusal) {
        case StartRefusal::None:
            return "none";
        case StartRefusal::Channels:
            return "channel counts or scan list out of range";
        case StartRefusal::Rate:
            return "rate not positive";
        case StartRefusal::SlowRate:
            return "rate too slow for the clock dividers";
        case StartRefusal::FastChannels:
            return "fast mode with more enabled channels than a channel word holds";
    }
    return "unknown";
}

void LogRegStart(const TAdcPrm& h, const TStartTiming& t, const std::string& fileName) {
    if (!LogOn()) return;
    std::string scan;
    // Bounded by the list's size as well as by ScanCount, so a count larger than the array cannot
    // read past its end. Entries 0, 2 and 5 become "0 2 5".
    for (int i = 0; i < h.ScanCount && i < static_cast<int>(h.ScanList.size()); ++i)
        scan += (i > 0 ? " " : "") + std::to_string(h.ScanList[i]);
    // The inner LogFormat result is a temporary that lives until this whole statement ends, so its
    // c_str() stays valid while the outer call formats. Storing that pointer for later use would
    // leave it dangling.
    std::string text = LogFormat(
        "start: command %u, mode %u, %u on, scan [%s], %.10g scans/s (divider %u, averaging %u), "
        "sync %.10g/s, S %u, %s",
        t.Command, t.AdcMode, h.ChannelsOn, scan.c_str(), t.Rate, t.Divider, t.Averaging,
        t.SyncRate, t.SyncBytes,
        h.Recorder == 1 ? "recorder" : LogFormat("frame of %d", h.RecordLength).c_str());
    if (h.TriggerOn)
        text += LogFormat(", trigger at position %u edge %u level %d pre-trigger %u", h.TriggerPos,
                          h.TriggerFalling, h.TriggerLevel, h.PreTrigger);
    text += fileName.empty() ? ", no temporary file" : ", temporary file " + fileName;
    LogInfo(kArea, text);
}

// An error 115 with nothing before it is logged as an error, with its socket error number. A 131
// arriving while 115 stands becomes a warning that ends in "after error 115", because the
// registration keeps its first code.
std::uint8_t LogRegError(std::uint8_t code, int socketError, std::string_view cause,
                         std::uint8_t earlier) {
    // The code is returned even when nothing is logged, so a caller can return this result
    // directly whatever the log's state.
    if (!LogOn() || code == earlier) return code;
    std::string text = LogFormat("error %u (%s)", code, RegErrorMeaning(code));
    if (earlier != 0) text += LogFormat(" after error %u", earlier);
    if (!cause.empty()) {
        text += ": ";
        text += cause;
    }
    if (KeepsSocketError(code)) text += "; socket error " + ErrorNumberText(socketError);
    if (earlier == 0)
        LogError(kArea, text);
    else
        LogWarning(kArea, text);
    return code;
}

// The order of the tests decides the reason when several flags are set: a run that failed with 131
// and was also asked to stop reports "error", and a requested stop hides that the reader has
// finished as well.
const char* RegEndReason(const TRegRun& run) {
    if (run.Error() != 0) return "error";
    if (run.stopRequested.load(std::memory_order_acquire)) return "stop";
    if (run.readerFinished.load(std::memory_order_acquire)) return "reader ended";
    if (run.writerFinished.load(std::memory_order_acquire)) return "writer ended";
    return "closed";
}

void LogRegEnd(const TRegRun& run, const char* reason) {
    if (!LogOn()) return;
    const std::uint8_t code = run.Error();
    // The casts match the arguments to %llu and %lld, which a variadic format cannot convert by
    // itself. The CPU time is cut to whole milliseconds, so 2999999 ns shows as 2.
    std::string text = LogFormat(
        "end (%s): code %u, %llu packets received, %u complete, %llu resends, %llu dropped, "
        "reader CPU %lld ms",
        reason, code,
        static_cast<unsigned long long>(run.packetsReceived.load(std::memory_order_relaxed)),
        run.counter.load(std::memory_order_acquire),
        static_cast<unsigned long long>(run.resendsSent.load(std::memory_order_relaxed)),
        static_cast<unsigned long long>(run.dropped.load(std::memory_order_relaxed)),
        static_cast<long long>(run.readerCpuNs.load(std::memory_order_relaxed) / 1000000));
    // Only a warning for a failed run, since Fail has already logged the code that won as an
    // error.
    if (code != 0)
        LogWarning(kArea, text);
    else
        LogInfo(kArea, text);
}

}  // namespace vx
