/*
 * Holds the shared state's behaviour: recording the first failure, calling into the main thread,
 * and cleaning up at the end, along with the user's error texts. Any thread may report through
 * Fail; the first code stays in the error byte and the control thread is woken to act on it. Later
 * failures only reach the log.
 */
#include "core/acquisition/RegState.h"

#include <unistd.h>

#include "core/acquisition/RegLog.h"
#include "core/acquisition/SeqTracker.h"
#include "core/link/DevLink.h"

namespace vx {

std::string StartErrorText(std::uint8_t code) {
    return "Не удалось запустить процесс регистрации, код ошибки: " + std::to_string(code);
}

std::string AbortErrorText(std::uint8_t code, int socketError) {
    std::string text =
        "Аварийное завершение процесса регистрации, код ошибки: " + std::to_string(code);
    if (KeepsSocketError(code)) text += " (" + std::to_string(socketError) + ")";
    return text;
}

bool KeepsSocketError(std::uint8_t code) {
    switch (code) {
        case kErrCheckConnection:
        case kErrStartNotSent:
        case kErrStartNotSentAgain:
        case kErrNoStartAnswer:
        case kErrReceive:
        case kErrResendNotSent:
        case kErrResendAgainNotSent:
            return true;
        default:
            return false;
    }
}

TRegRun::TRegRun(DevLink& owner, MainThread& main, const TRegistrationOptions& options)
    : owner(owner), main(main), options(options) {}

TRegRun::~TRegRun() {
    // Every thread is joined before the last holder lets go; should one still be
    // joinable, it is joined rather than left to terminate the program.
    for (std::thread* t : {&reader, &writer, &control}) {
        if (!t->joinable()) continue;
        // A thread that joins itself gets an exception, which would end the program from a
        // destructor; this happens if the last reference is dropped on one of the three threads.
        if (t->get_id() == std::this_thread::get_id())
            t->detach();
        else
            t->join();
    }
    if (writeFile >= 0) ::close(writeFile);
}

bool TRegRun::Fail(std::uint8_t code, int sockErr, std::string_view cause) {
    std::uint8_t earlier = 0;
    // On failure the exchange puts the standing code into earlier, which the log line needs: after
    // 115, a 131 leaves the byte at 115.
    if (!error.compare_exchange_strong(earlier, code, std::memory_order_acq_rel)) {
        LogRegError(code, sockErr, cause, earlier);
        return false;
    }
    // Read after the registration has ended (event 4), when every thread is joined.
    if (KeepsSocketError(code)) socketError.store(sockErr, std::memory_order_release);
    LogRegError(code, sockErr, cause);
    // Signalled after the error byte is set, so the woken control thread finds it.
    controlWake.Signal();
    return true;
}

bool TRegRun::CallMain(std::function<void(TRegRun&)> fn) {
    // The queued call holds only a weak reference, so it does not keep the run alive; lock() then
    // holds the run while fn works on it.
    std::weak_ptr<TRegRun> self = weak_from_this();
    return main.Invoke(
        [self, fn = std::move(fn)] {
            if (auto run = self.lock()) fn(*run);
        },
        closing.get_token());
}

}  // namespace vx
