// The analysis windows' runner on a plain widget: the delayed progress dialog, Stop, a run
// that asks for the dialog itself, an owner closed while its run goes on, and a GUI thread
// that keeps handling its events while the run waits on the worker.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "app/BackgroundWork.h"
#include "app/SmallDialogs.h"

namespace vx {
namespace {

// What a test run does on the worker: steps the sink until released or stopped.
struct TGate {
    std::atomic<bool> Release{false};
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Started{false};
};

// How a run asks for its dialog: not at all, through the run, or through its sink as an
// engine does.
enum class TAsk { None, Run, Sink };

TAnalysisRunner::TWork Stepping(const std::shared_ptr<TGate>& gate, TAsk ask = TAsk::None) {
    return [gate, ask](TAnalysisRunner::TRun& run) {
        gate->Started = true;
        if (ask == TAsk::Run) run.ShowProgress();
        if (ask == TAsk::Sink) run.Sink().Show(100);
        // Bounded: a test that fails never leaves a worker spinning.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::int64_t done = 0;
        while (!gate->Release && std::chrono::steady_clock::now() < end) {
            if (!run.Sink().Step(++done % 100, 100)) {
                gate->Stopped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
}

class AnalysisRunnerTest : public ::testing::Test {
protected:
    void TearDown() override {
        gate->Release = true;
        WaitForBackgroundWork();
        QCoreApplication::processEvents();
    }
    bool Ends() {
        return QTest::qWaitFor([&] { return ended.has_value(); }, 30000);
    }
    TAnalysisRunner::TDone Done() {
        return [this](bool cancelled) { ended = cancelled; };
    }

    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    TAnalysisRunner* runner = new TAnalysisRunner(owner.get());
    std::shared_ptr<TGate> gate = std::make_shared<TGate>();
    std::optional<bool> ended;
};

TEST_F(AnalysisRunnerTest, TheDialogShowsOnlyOnceTheDelayHasPassedOrTheRunAsks) {
    struct TCase {
        const char* Name;
        int DelayMs;
        TAsk Ask;
        int RunMs;  // the run's length before release
        bool Shown;
    };
    const TCase cases[] = {
        {"a short run ends before the delay", 2000, TAsk::None, 0, false},
        {"a long run passes the delay", 50, TAsk::None, 600, true},
        {"no delay: at once", 0, TAsk::None, 0, true},
        {"never by itself", -1, TAsk::None, 600, false},
        {"the run asks for it", -1, TAsk::Run, 600, true},
        {"the engine asks through the sink", -1, TAsk::Sink, 600, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        gate = std::make_shared<TGate>();
        ended.reset();
        runner->ProgressDelayMs = c.DelayMs;
        // The window hears the dialog open and close, the close before the run's end.
        std::vector<std::string> heard;
        runner->OnDialog = [&](bool open) {
            heard.push_back(open ? "open" : (ended.has_value() ? "close after the end" : "close"));
        };
        bool shown = false;
        ASSERT_TRUE(runner->Start(Stepping(gate, c.Ask), Done()));
        EXPECT_TRUE(runner->Running());
        EXPECT_FALSE(runner->Start(Stepping(gate), Done())) << "one run at a time";
        QTimer::singleShot(c.RunMs, [g = gate] { g->Release = true; });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (runner->Progress() != nullptr && runner->Progress()->isVisible()) shown = true;
                return ended.has_value();
            },
            30000));
        EXPECT_EQ(shown, c.Shown);
        const std::vector<std::string> expected =
            c.Shown ? std::vector<std::string>{"open", "close"} : std::vector<std::string>{};
        EXPECT_EQ(heard, expected);
        EXPECT_FALSE(*ended);
        EXPECT_FALSE(gate->Stopped);
        EXPECT_FALSE(runner->Running());
        EXPECT_EQ(runner->Progress(), nullptr) << "the end closes the dialog";
    }
}

TEST_F(AnalysisRunnerTest, StopEndsTheRunAsCancelled) {
    runner->ProgressDelayMs = 0;
    ASSERT_TRUE(runner->Start(Stepping(gate), Done()));
    TProgressDialog* dialog = runner->Progress();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->lbCaption->text(), "Идет анализ…");
    EXPECT_EQ(dialog->btCancel->text(), "Остановить");
    EXPECT_EQ(dialog->pbProgress->maximum(), 1000);
    // The poll moves the bar from the sink's count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->pbProgress->value() > 0; }, 10000));
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    dialog->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/runner-progress.png");
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->btCancel->isEnabled());
    ASSERT_TRUE(Ends());
    EXPECT_TRUE(*ended);
    EXPECT_TRUE(gate->Stopped) << "the sink told the run to stop";
    EXPECT_EQ(runner->Progress(), nullptr);

    // The next run starts afresh.
    ended.reset();
    gate = std::make_shared<TGate>();
    gate->Release = true;
    ASSERT_TRUE(runner->Start(Stepping(gate), Done()));
    ASSERT_TRUE(Ends());
    EXPECT_FALSE(*ended);
}

TEST_F(AnalysisRunnerTest, AClosedOwnerStopsItsRunAndHearsNoEnd) {
    runner->ProgressDelayMs = 0;
    ASSERT_TRUE(runner->Start(Stepping(gate), Done()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Started.load(); }, 10000));
    owner.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Stopped.load(); }, 10000));
    WaitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended.has_value());
}

TEST_F(AnalysisRunnerTest, TheGuiThreadKeepsRunningWhileTheRunWaits) {
    runner->ProgressDelayMs = -1;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner->Start(Stepping(gate), Done()));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    // The run holds on until the GUI's own timer lets it go: a GUI thread waiting for the
    // run would never get there.
    QTimer::singleShot(100, [g = gate] { g->Release = true; });
    ASSERT_TRUE(Ends());
    EXPECT_FALSE(*ended);
}

}  // namespace
}  // namespace vx
