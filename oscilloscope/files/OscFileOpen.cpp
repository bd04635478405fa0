/*
 * Takes one data file from the user's request to the window while the GUI keeps running. Questions
 * about unsaved work and the choice of a file come first, then a background parse, then a
 * finishing step that applies the result and calls the hooks. A shared job carries the path,
 * progress, cancel flag and result between the two threads. While that job is held the object is
 * busy and turns further requests away.
 */
#include "oscilloscope/files/OscFileOpen.h"

#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <filesystem>

#include "app/BackgroundWork.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/signal/OscState.h"

namespace vx {

namespace {
// A read shorter than this shows no progress box.
constexpr int kProgressDelayMs = 400;
constexpr int kProgressPollMs = 50;
}  // namespace

// The worker, the progress box's handlers and job_ share it, so it outlives the opener if need be.
// The atomics cross threads during the read; Result is plain and is taken only once the worker is
// done.
struct TOscFileOpen::TJob {
    std::string Path;
    std::atomic<bool> Cancel{false};
    std::atomic<std::uint64_t> Done{0}, Total{0};
    TParsedDataFile Result;
    QPointer<QProgressDialog> Progress;
    QPointer<QTimer> Poll;
};

QString OpenDialogFilter() {
    return QString::fromUtf8("Данные о сигнале (*.vx4 *.vx *.dat)");
}

TOscFileOpen::TOscFileOpen(TOscFileReader& reader, QWidget* dialogParent)
    : QObject(dialogParent), reader_(reader), parent_(dialogParent) {}

TOscFileOpen::~TOscFileOpen() {
    Cancel();
}

void TOscFileOpen::Cancel() {
    // Only raises the flag: job_ stays, and Busy() with it, until the worker returns and Done
    // runs.
    if (job_) job_->Cancel = true;
}

void TOscFileOpen::btOpenClick() {
    if (Hooks.StopRulerPlay) Hooks.StopRulerPlay();
    if (Busy()) return;
    if (!Hooks.AskBeforeOpen) return ChooseAndOpen();
    QPointer<TOscFileOpen> self(this);
    Hooks.AskBeforeOpen([self] {
        if (self) self->ChooseAndOpen();
    });
}

void TOscFileOpen::ChooseAndOpen() {
    // The questions may have taken a while, and another read can have started since btOpenClick
    // checked.
    if (Busy()) return;
    std::string file;
    if (Hooks.ChooseFile) {
        file = Hooks.ChooseFile(OpenDialogFilter());
    } else {
        file = QFileDialog::getOpenFileName(parent_, QString(), QString::fromStdString(lastFolder_),
                                            OpenDialogFilter())
                   .toStdString();
    }
    if (file.empty()) return;
    lastFolder_ = std::filesystem::path(file).parent_path().string();
    // ask is false because btOpenClick has put the questions already.
    OpenDataFile(file, false);
}

void TOscFileOpen::OpenDataFile(const std::string& path, bool ask) {
    if (Hooks.StopRulerPlay) Hooks.StopRulerPlay();
    if (Busy()) return;
    if (!ask || !Hooks.AskBeforeOpen) return Read(path);
    QPointer<TOscFileOpen> self(this);
    Hooks.AskBeforeOpen([self, path] {
        if (self) self->Read(path);
    });
}

void TOscFileOpen::Read(const std::string& path) {
    // A save the questions started has ended by now; another read may have begun meanwhile.
    if (Busy()) return;
    if (Hooks.PushWorkSpaceHistory) Hooks.PushWorkSpaceHistory();

    auto job = std::make_shared<TJob>();
    job->Path = path;
    job_ = job;
    if (parent_ != nullptr) {
        auto* box = new QProgressDialog(QString::fromUtf8("Чтение файла…"),
                                        QString::fromUtf8("Отмена"), 0, 1000, parent_);
        box->setWindowModality(Qt::WindowModal);
        box->setMinimumDuration(kProgressDelayMs);
        // Reaching 1000 must not close or reset the box; Done removes it.
        box->setAutoClose(false);
        box->setAutoReset(false);
        box->setValue(0);
        connect(box, &QProgressDialog::canceled, this, [job] { job->Cancel = true; });
        auto* poll = new QTimer(box);
        connect(poll, &QTimer::timeout, box, [job, box] {
            const std::uint64_t total = job->Total;
            // Per mille of the bytes: 3 MiB of 12 MiB shows 250. The total is 0 until the first
            // report, hence the guard against dividing by it.
            if (total > 0) box->setValue(static_cast<int>(job->Done * 1000 / total));
        });
        poll->start(kProgressPollMs);
        job->Progress = box;
        job->Poll = poll;
    }
    QPointer<TOscFileOpen> self(this);
    RunInBackground(
        [job] {
            job->Result =
                ParseDataFile(job->Path, [&j = *job](std::uint64_t done, std::uint64_t total) {
                    // Done is stored before Total, so a poll that sees a total also has its count.
                    j.Done = done;
                    j.Total = total;
                    return !j.Cancel;
                });
            if (job->Cancel) job->Result.Cancelled = true;
        },
        [self, job] {
            if (self) self->Done(job);
        });
}

void TOscFileOpen::Done(const std::shared_ptr<TJob>& job) {
    if (job != job_) return;
    // Released before the hooks run, so OnOpened finds Busy() false and may start the next open.
    job_.reset();
    if (job->Progress) job->Progress->deleteLater();
    // A cancel that arrives after the parse has finished still drops the result, with no error
    // box.
    if (job->Cancel) {
        if (OnOpened) OnOpened(false);
        return;
    }
    const TReadDataFileSet parts =
        Hooks.ReadDataFileMode ? Hooks.ReadDataFileMode() : kDefaultReadDataFileSet;
    const std::string path = job->Path;
    const bool ok = reader_.Apply(std::move(job->Result), parts);
    const std::string name = std::filesystem::path(path).filename().string();
    if (ok) {
        if (Hooks.SetCaption) Hooks.SetCaption(name);
        if (Hooks.AddRecentFile) Hooks.AddRecentFile(path);
        if (Hooks.Opened) Hooks.Opened(path);
    } else if (reader_.ReadFailed) {
        if (Hooks.ErrorBox) Hooks.ErrorBox(kReadErrorCaption, reader_.ReadErrorText);
        if (Hooks.DeleteRecentFile) Hooks.DeleteRecentFile(path);
        // The caption is reset only when the window holds no signal; otherwise the present one
        // keeps its name.
        if (reader_.State().CurSignalMode == TSignalMode::None && Hooks.SetCaption)
            Hooks.SetCaption("Безымянный");
    }
    if (OnOpened) OnOpened(ok);
}

}  // namespace vx
