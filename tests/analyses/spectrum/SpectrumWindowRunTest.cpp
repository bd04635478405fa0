// The spectrum window's runs on the worker, made long by holding every worker busy: the
// progress dialog shows, the window answers the mouse meanwhile, a request made then runs
// once the run has ended, and the dialog's Stop keeps the spectrum shown. Pictures go to
// test-output/.
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "analyses/spectrum/SpaWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/SmallDialogs.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "tests/analyses/spectrum/SpectrumWindowFixture.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

// Every worker of the pool busy until Release: a run started meanwhile waits its turn, so it
// goes on for as long as the test likes.
class THeldWorkers {
public:
    THeldWorkers() : count_(QThread::idealThreadCount()) {
        for (int i = 0; i < count_; ++i)
            RunInBackground([this] {
                ++started_;
                while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
    }
    THeldWorkers(const THeldWorkers&) = delete;
    THeldWorkers& operator=(const THeldWorkers&) = delete;
    ~THeldWorkers() {
        Release();
        WaitForBackgroundWork();
    }
    bool AllBusy() {
        return QTest::qWaitFor([this] { return started_.load() == count_; }, 10000);
    }
    void Release() { release_ = true; }

private:
    const int count_;
    std::atomic<int> started_{0};
    std::atomic<bool> release_{false};
};

bool DialogShown(const TfmSpa& w) {
    return QTest::qWaitFor([&w] { return w.Progress() != nullptr && w.Progress()->isVisible(); },
                           10000);
}

TEST_F(SpaForm, ALongRunShowsItsDialogAndARequestMadeMeanwhileRunsAfterIt) {
    Make();
    const int first = w->Runs();
    ASSERT_FALSE(w->btYdB->Down());
    ASSERT_GT(w->Engine().FftPeak, 0);
    THeldWorkers held;
    ASSERT_TRUE(held.AllBusy());
    tones.View(0, 8192);
    unit->Notify(ncode::ViewRebuild);
    EXPECT_EQ(w->Runs(), first + 1);
    EXPECT_TRUE(w->Calculating());
    ASSERT_TRUE(DialogShown(*w));
    EXPECT_EQ(w->Progress()->lbCaption->text(), QString::fromUtf8("Идет анализ…"));
    EXPECT_EQ(w->Progress()->btCancel->text(), QString::fromUtf8("Остановить"));

    // The window answers meanwhile: the log axis at once; the dB scale waits for its run.
    QTest::mouseClick(w->btXLg, Qt::LeftButton);
    EXPECT_TRUE(w->chFft->BottomAxis()->Logarithmic());
    QTest::mouseClick(w->btYdB, Qt::LeftButton);
    EXPECT_TRUE(w->btYdB->Down());
    EXPECT_EQ(w->Runs(), first + 1);
    EXPECT_EQ(w->Engine().Window.N, 16384);
    SaveShot(*w->Progress(), "spectrum-window-long-run.png");

    held.Release();
    Settle();
    // The held run, then the dB scale's: the 8192 samples shown in dB (the peak at 0 dB).
    EXPECT_EQ(w->Runs(), first + 2);
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_EQ(w->Engine().Window.N, 8192);
    const std::vector<double>& y = w->Engine().FftY;
    ASSERT_FALSE(y.empty());
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 0, 1e-9);
    EXPECT_EQ(w->srFft->Count(), static_cast<int>(y.size()));
}

TEST_F(SpaForm, StopKeepsTheSpectrumShownAndTheNextRequestComputesAgain) {
    Make();
    const int first = w->Runs();
    const std::vector<double> shown = w->Engine().FftY;
    ASSERT_GT(w->Engine().FftPeak, 0);
    {
        THeldWorkers held;
        ASSERT_TRUE(held.AllBusy());
        QTest::mouseClick(w->btYdB, Qt::LeftButton);
        ASSERT_TRUE(DialogShown(*w));
        QTest::mouseClick(w->Progress()->btCancel, Qt::LeftButton);
        EXPECT_FALSE(w->Progress()->btCancel->isEnabled());
        held.Release();
        Settle();
    }
    EXPECT_EQ(w->Runs(), first + 1);
    EXPECT_EQ(w->Progress(), nullptr);
    EXPECT_EQ(w->Engine().FftY, shown);
    EXPECT_EQ(w->srFft->Count(), static_cast<int>(shown.size()));

    // The same window asked again is computed, now in the dB scale the button shows.
    unit->Notify(ncode::ViewRebuild);
    Settle();
    EXPECT_EQ(w->Runs(), first + 2);
    const std::vector<double>& y = w->Engine().FftY;
    ASSERT_EQ(y.size(), shown.size());
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), 0, 1e-9);
}

}  // namespace
}  // namespace vx
