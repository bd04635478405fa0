/*
 * Runs the range search on a worker thread and keeps everything that touches widgets on the GUI
 * thread. Run opens the progress dialog, fetches the link and header, and starts Work, which
 * measures range after range through SearchLfcRange. Work reports back by queued calls: Step for
 * the progress bar, then Finish for the result. The thread counts as running until Finish has
 * joined it, so Finish is also what allows the next Run.
 */
#include "oscilloscope/panel/OscLfcAutotune.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "app/Broadcast.h"
#include "app/SmallDialogs.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"

namespace vx {

// An index outside the table is moved to its nearest end, so -1 gives the first range.
double LfcNominalRange(int index) {
    return kRangeTable[static_cast<std::size_t>(std::clamp(index, 0, kLfcRanges - 1))].Nominal;
}

// The marker is half the range with the sign turned against the pulse: a range of 10 gives -5 for
// positive pulses and 5 for the others.
TLfcApply LfcApplyFor(const TLfcSearch& s, bool triggerOnSync) {
    TLfcApply a;
    a.Caption = kLfcCaption;
    a.Range = LfcNominalRange(s.Index);
    a.PdP = s.Positive;
    a.PdN = !s.Positive;
    a.MoveTrigger = triggerOnSync;
    // The threshold half way into the pulses: below zero for positive ones.
    a.TriggerMarker = (s.Positive ? -0.5 : 0.5) * a.Range;
    return a;
}

TOscLfcAutotune::TOscLfcAutotune(QWidget* owner, TLfcAutotuneHooks hooks)
    : QObject(owner), owner_(owner), hooks_(std::move(hooks)) {}

TOscLfcAutotune::~TOscLfcAutotune() {
    stop_.store(true, std::memory_order_release);
    cancel_.store(true, std::memory_order_release);
    {
        // The lock is taken after stop_ is set. Pause checks stop_ under the same mutex, so it
        // either sees the flag or is already waiting when the notification comes; without the lock
        // the wake-up could be lost.
        const std::lock_guard lock(mutex_);
        wake_.notify_all();
    }
    // The thread uses this object's members, so it must end before they are destroyed. Callbacks
    // still waiting are dropped without a call.
    if (thread_.joinable()) thread_.join();
    delete dialog_.data();
}

void TOscLfcAutotune::Run(std::function<void(TLfcResult)> done) {
    // Queued before the check for a running search, so a second caller joins the search under way
    // and gets its result.
    if (done) waiting_.push_back(std::move(done));
    if (Running()) return;
    focus_ = QApplication::focusWidget();
    cancel_.store(false, std::memory_order_release);
    stop_.store(false, std::memory_order_release);
    auto* d = new TProgressDialog(owner_);
    d->setObjectName("LfcProgress");
    d->lbCaption->setText(QString::fromUtf8(kLfcProgressCaption));
    d->btCancel->setText(QString::fromUtf8(kLfcCancelText));
    d->pbProgress->setRange(0, kLfcRanges);
    connect(d->btCancel, &QPushButton::clicked, this,
            [this] { cancel_.store(true, std::memory_order_release); });
    dialog_ = d;
    d->show();
    if (hooks_.Broadcast) hooks_.Broadcast(ncode::WindowsDisabled);
    // The owner went off with the other windows; the dialog must stay able to cancel.
    d->setEnabled(true);
    // The hooks are called here on the GUI thread; the worker gets only the pointer and its own
    // copy of the header.
    DevLink* link = hooks_.Link ? hooks_.Link() : nullptr;
    TAdcPrm header = hooks_.Header ? hooks_.Header() : TAdcPrm{};
    thread_ = std::thread([this, header, link] { Work(header, link); });
}

void TOscLfcAutotune::Work(TAdcPrm header, DevLink* link) {
    TLfcSearch s;
    if (link == nullptr || !link->CheckConnection()) {
        s.Result = TLfcResult::NoConnection;
    } else {
        std::array<double, kLfcRanges> factor{};
        std::copy(kRangeFactor.begin(), kRangeFactor.end(), factor.begin());
        s = SearchLfcRange([&](int i) { return Measure(*link, header, i); },
                           [this] {
                               // This callback serves two purposes: it posts a progress step to
                               // the GUI thread and tells the search whether Cancel was pressed.
                               QMetaObject::invokeMethod(
                                   this, [this] { Step(); }, Qt::QueuedConnection);
                               return cancel_.load(std::memory_order_acquire);
                           },
                           factor);
    }
    // Posted after the last Step, so the progress calls are handled before the dialog is deleted.
    QMetaObject::invokeMethod(
        this, [this, s] { Finish(s); }, Qt::QueuedConnection);
}

// The header comes by value, so the trial range code stays out of the caller's copy.
TLfcReading TOscLfcAutotune::Measure(DevLink& link, TAdcPrm header, int index) {
    TLfcReading r;
    header.SetRangeCode(kSyncChannel, kRangeTable[static_cast<std::size_t>(index)].Code);
    const auto command = EncodeMeasureSync(header);
    // A late answer of an earlier exchange must not pass for this one.
    link.DrainSocket(0);
    if (!link.SendData(command.data(), static_cast<std::uint16_t>(command.size()), 0, false)) {
        r.Status = TLfcResult::SendFailed;
        return r;
    }
    // Only stop_ ends this wait early. Cancel sets cancel_ alone, so a measurement under way first
    // runs to its end.
    if (!Pause(kMeasureSyncWaitMs)) {
        r.Status = TLfcResult::Cancelled;
        return r;
    }
    std::array<std::uint8_t, kMeasureSyncReplySize> reply{};
    if (!link.RecvData(reply.data(), static_cast<std::uint16_t>(reply.size()), 0)) {
        r.Status = TLfcResult::NoReply;
        return r;
    }
    r.Min = reply[0];
    r.Max = reply[1];
    return r;
}

bool TOscLfcAutotune::Pause(int ms) {
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value, true when stopping, hence the negation: a full wait
    // gives true.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return stop_.load(std::memory_order_acquire); });
}

void TOscLfcAutotune::Step() {
    if (dialog_ != nullptr) dialog_->pbProgress->setValue(dialog_->pbProgress->value() + 1);
}

void TOscLfcAutotune::Finish(TLfcSearch search) {
    // Joining makes Running() false, so a callback below may call Run again.
    if (thread_.joinable()) thread_.join();
    last_ = search.Result;
    if (search.Result == TLfcResult::Ok && hooks_.Apply) hooks_.Apply(search);
    if (hooks_.Broadcast) hooks_.Broadcast(ncode::WindowsEnabled);
    delete dialog_.data();
    // The focus goes back only after the windows were told they are enabled, and only if the
    // widget still exists and accepts it.
    if (focus_ != nullptr && focus_->isEnabled()) {
        focus_->activateWindow();
        focus_->setFocus();
    }
    focus_ = nullptr;
    // A start that waited goes on now; it may run the search again (a later one waits).
    std::vector<std::function<void(TLfcResult)>> waiting;
    // The list is emptied by the swap first, because a callback that calls Run adds to waiting_
    // while this loop is going.
    waiting.swap(waiting_);
    for (auto& done : waiting) done(search.Result);
}

}  // namespace vx
