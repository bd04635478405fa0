#include "core/acquisition/RegState.h"

#include <unistd.h>

#include "core/acquisition/RegLog.h"
#include "core/acquisition/SeqTracker.h"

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

TRegRun::~TRegRun() {
    // The owner joins every thread before it lets go; a thread that would still run here
    // is joined rather than left to terminate the program.
    for (std::thread* t : {&reader, &writer, &control}) {
        if (!t->joinable()) continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach();
        else
            t->join();
    }
    if (writeFile >= 0) ::close(writeFile);
}

bool TRegRun::Fail(std::uint8_t code, int sockErr, std::string_view cause) {
    std::uint8_t earlier = 0;
    if (!error.compare_exchange_strong(earlier, code, std::memory_order_acq_rel)) {
        LogRegError(code, sockErr, cause, earlier);
        return false;
    }
    // Read after the registration has ended (event 4), when every thread is joined.
    if (KeepsSocketError(code)) socketError.store(sockErr, std::memory_order_release);
    LogRegError(code, sockErr, cause);
    return true;
}

struct TRegRun::Ticket {
    enum State { Pending, Running, Done, Cancelled };
    std::mutex mutex;
    std::condition_variable cv;
    State state = Pending;
};

bool TRegRun::CallMain(std::function<void(TRegRun&)> fn) {
    auto ticket = std::make_shared<Ticket>();
    {
        std::lock_guard lock(callMutex_);
        if (closing.load(std::memory_order_acquire)) return false;
        ticket_ = ticket;
    }
    std::weak_ptr<TRegRun> self = weak_from_this();
    const bool posted = main.Post([self, ticket, fn = std::move(fn)] {
        {
            std::lock_guard lock(ticket->mutex);
            if (ticket->state != Ticket::Pending) return;
            ticket->state = Ticket::Running;
        }
        if (auto run = self.lock()) fn(*run);
        std::lock_guard lock(ticket->mutex);
        ticket->state = Ticket::Done;
        ticket->cv.notify_all();
    });
    bool ran = false;
    if (posted) {
        std::unique_lock lock(ticket->mutex);
        ticket->cv.wait(lock, [&] {
            return ticket->state == Ticket::Done || ticket->state == Ticket::Cancelled;
        });
        ran = ticket->state == Ticket::Done;
    }
    std::lock_guard lock(callMutex_);
    ticket_.reset();
    return ran;
}

void TRegRun::CancelCall() {
    std::shared_ptr<Ticket> ticket;
    {
        std::lock_guard lock(callMutex_);
        ticket = ticket_;
    }
    if (!ticket) return;
    std::unique_lock lock(ticket->mutex);
    if (ticket->state == Ticket::Pending) {
        ticket->state = Ticket::Cancelled;
        ticket->cv.notify_all();
        return;
    }
    // Running in another thread than ours: let it finish.
    ticket->cv.wait(
        lock, [&] { return ticket->state == Ticket::Done || ticket->state == Ticket::Cancelled; });
}

}  // namespace vx
