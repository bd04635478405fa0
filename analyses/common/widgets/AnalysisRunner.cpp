/*
 * Runs one piece of work at a time on a background pool while the GUI thread polls its counters
 * into a progress dialog. Start builds a job shared by both sides: the worker writes the progress
 * atomics and reads the stop flags, the timer reads the progress, and the dialog's button sets
 * Cancel. At the end the job is released and the dialog closed before the window's done is called,
 * so done may start the next run.
 */
#include "analyses/common/widgets/AnalysisRunner.h"

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/BackgroundWork.h"
#include "app/SmallDialogs.h"

namespace vx {

namespace {

constexpr int kBarRange = 1000;

}  // namespace

// What the worker and the GUI thread share for one run. The worker touches the atomics and
// the run's sink only.
struct TAnalysisRunner::TJob {
    std::atomic<std::int64_t> Done{0};
    std::atomic<std::int64_t> Total{0};
    std::atomic<bool> Cancel{false};
    // Set by the runner's destructor; it stops the run as Cancel does, but also suppresses the
    // done callback.
    std::atomic<bool> Abandoned{false};
    TRun Run;
};

void TAnalysisRunner::TRun::ShowProgress() {
    if (show_) show_();
}

TAnalysisRunner::TAnalysisRunner(QWidget* owner) : QObject(owner), owner_(owner) {
    poll_ = new QTimer(this);
    poll_->setInterval(static_cast<int>(kProgressPollMs));
    connect(poll_, &QTimer::timeout, this, [this] {
        if (!job_ || dialog_ == nullptr) return;
        // A total of 0, as before the first report, counts as 1 to keep the division defined; 30
        // of 120 gives 30 * 1000 / 120 = 250 on the bar.
        const std::int64_t total = std::max<std::int64_t>(1, job_->Total.load());
        const std::int64_t done = job_->Done.load() * kBarRange / total;
        dialog_->pbProgress->setValue(
            static_cast<int>(std::clamp<std::int64_t>(done, 0, kBarRange)));
    });
}

TAnalysisRunner::~TAnalysisRunner() {
    // A run still going stops at its next step and is dropped.
    if (job_) job_->Abandoned = true;
}

bool TAnalysisRunner::Start(TWork work, TDone done) {
    if (job_) return false;
    auto job = std::make_shared<TJob>();
    // The callbacks stored inside the job use this raw pointer, since a shared one would make the
    // job own itself and never be freed.
    TJob* j = job.get();
    job->Run.update_ = [j](std::int64_t d, std::int64_t total) {
        j->Done = d;
        j->Total = total;
        return j->Cancel.load() || j->Abandoned.load();
    };
    job->Run.sink_ = TProgressSink(job->Run.update_, SteadyMilliseconds);
    QPointer<TAnalysisRunner> self(this);
    const std::weak_ptr<TJob> weak = job;
    job->Run.show_ = [self, weak] {
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak] {
                if (self == nullptr) return;
                // The run may have ended, or another begun, before this queued call arrives; only
                // the job still current gets a dialog.
                if (auto running = weak.lock(); running && running == self->job_)
                    self->ShowDialog(running);
            },
            Qt::QueuedConnection);
    };
    // A run that asks for its dialog gets it.
    job->Run.sink_.SetShow([j](std::int64_t) { j->Run.ShowProgress(); });
    job_ = job;
    if (ProgressDelayMs == 0)
        ShowDialog(job);
    else if (ProgressDelayMs > 0)
        QTimer::singleShot(ProgressDelayMs, this, [this, weak] {
            if (auto running = weak.lock(); running && running == job_) ShowDialog(running);
        });
    RunInBackground(
        [job, work = std::move(work)] {
            job->Run.sink_.Start();
            work(job->Run);
        },
        [self, job, done = std::move(done)] {
            if (self == nullptr || job->Abandoned) return;
            self->Finish(job);
            // Cancel is read after the work has returned, so a Stop pressed after its last step
            // still reports the run as cancelled.
            if (done) done(job->Cancel.load());
        });
    return true;
}

void TAnalysisRunner::ShowProgress() {
    if (job_) ShowDialog(job_);
}

void TAnalysisRunner::ShowDialog(const std::shared_ptr<TJob>& job) {
    if (dialog_ != nullptr) return;
    dialog_ = new TProgressDialog(owner_);
    dialog_->lbCaption->setText(QString::fromUtf8("Идет анализ…"));
    dialog_->btCancel->setText(QString::fromUtf8("Остановить"));
    dialog_->pbProgress->setRange(0, kBarRange);
    TProgressDialog* d = dialog_;
    // The button only raises the flag; the work ends when it next reports and acts on the answer.
    // The weak pointer keeps the dialog from prolonging the job's life.
    connect(d->btCancel, &QPushButton::clicked, d, [d, weak = std::weak_ptr<TJob>(job)] {
        if (auto running = weak.lock()) running->Cancel = true;
        d->Cancelled = true;
        // A second press means nothing more.
        d->btCancel->setEnabled(false);
    });
    dialog_->show();
    poll_->start();
    if (OnDialog) OnDialog(true);
}

void TAnalysisRunner::CloseDialog() {
    poll_->stop();
    // A run that ended before its dialog opened leaves here, so OnDialog(false) follows only an
    // earlier OnDialog(true).
    if (dialog_ == nullptr) return;
    dialog_->hide();
    dialog_->deleteLater();
    dialog_ = nullptr;
    if (OnDialog) OnDialog(false);
}

void TAnalysisRunner::Finish(const std::shared_ptr<TJob>& job) {
    if (job_ == job) job_.reset();
    CloseDialog();
}

}  // namespace vx
