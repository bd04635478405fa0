// The one runner of an analysis window's calculation: the run on the worker pool, the
// progress dialog ("Идет анализ…", "Остановить") shown once the run has taken longer than
// a short delay (or when the run asks for it), the dialog's poll, Stop, and the end in the
// GUI thread. The window gives the work and what to apply at the end; it never waits.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "analyses/common/Progress.h"

class QTimer;
class QWidget;

namespace vx {

class TProgressDialog;

class TAnalysisRunner final : public QObject {
public:
    // The run's side: the sink the engine steps, and the dialog asked for from the worker.
    class TRun {
    public:
        TProgressSink& Sink() { return sink_; }
        // For an engine that keeps its own pace: the count at once, true once stopped.
        bool Report(std::int64_t done, std::int64_t total) { return update_(done, total); }
        // Shows the dialog now (from any thread) rather than after the delay.
        void ShowProgress();

    private:
        friend class TAnalysisRunner;
        TProgressSink::TUpdate update_;
        TProgressSink sink_;
        std::function<void()> show_;
    };
    using TWork = std::function<void(TRun& run)>;
    // cancelled: the user pressed Stop (the window keeps its old state then).
    using TDone = std::function<void(bool cancelled)>;

    explicit TAnalysisRunner(QWidget* owner);
    ~TAnalysisRunner() override;

    // Below zero: the dialog shows only when the run asks for it (its sink's Show).
    int ProgressDelayMs = 300;
    // In the GUI thread when the dialog opens (true) and when it closes at the run's end,
    // before the run's done (false).
    std::function<void(bool shown)> OnDialog;

    // Starts work on the pool; done runs in the GUI thread after it unless the owner has
    // gone. False (and nothing started) while a run is going.
    bool Start(TWork work, TDone done);
    bool Running() const { return job_ != nullptr; }
    TProgressDialog* Progress() const { return dialog_; }
    // Shows the running job's dialog now (nothing without a run).
    void ShowProgress();

private:
    struct TJob;
    void ShowDialog(const std::shared_ptr<TJob>& job);
    void Finish(const std::shared_ptr<TJob>& job);
    void CloseDialog();

    QWidget* owner_;
    std::shared_ptr<TJob> job_;
    TProgressDialog* dialog_ = nullptr;
    QTimer* poll_ = nullptr;
};

}  // namespace vx
