// The comparison's two questions (the whole record though nothing is selected, a run on
// without the first-cylinder marks) come from the window once no run is going: the worker
// never waits for the answer. Yes runs the analysis on the same record with the answer, No
// leaves the window as a refused run does. A long run shows its progress dialog and holds
// the other windows off (11) until the window has its end (10).
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/CmpWindow.h"
#include "sim/CompareRecord.h"
#include "tests/analyses/compare/CompareWindowFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

using namespace cmptest;

// Injector pulses with one lone first-cylinder mark: too few marks to identify cylinders.
std::unique_ptr<TRecord> OneMark() {
    CmpSimRecord r = MakeCmpInjectors(CmpEngine{}, CmpInjectors{}, kRate, 3);
    std::fill(r.Sync.begin(), r.Sync.end(), 128);
    for (std::size_t i = 9000; i < 9020; ++i) r.Sync[i] = 40;
    return Pack(r, 50);
}

TEST_F(CmpWindow, QuestionsComeWhileNoRunIsGoingAndYesRunsWithTheAnswer) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TRecord>()> Record;
        int Type;
        bool SelectionOnly;
        bool Answer;
        const char* Question;
        bool Result;
    };
    const TCase cases[] = {
        {"nothing selected, Yes: the whole record", Intake, 1, true, true,
         "Выполнить анализ всего записанного сигнала?", true},
        {"nothing selected, No: no analysis", Intake, 1, true, false,
         "Выполнить анализ всего записанного сигнала?", false},
        {"one mark, Yes: cylinders not identified", OneMark, 2, false, true,
         "Продолжить анализ без идентификации цилиндров?", true},
        {"one mark, No: no analysis", OneMark, 2, false, false,
         "Продолжить анализ без идентификации цилиндров?", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        record = c.Record();
        Make();
        w->cbSigType->setCurrentIndex(c.Type);
        w->btCalcSelect->SetDown(c.SelectionOnly);
        asked.clear();
        askedDuringRun.clear();
        shown.clear();
        answer = c.Answer;
        const int before = done;
        ASSERT_TRUE(CalcByButton());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(c.Question), std::string::npos) << asked[0];
        EXPECT_FALSE(askedDuringRun[0]) << "asked while a run waited for the answer";
        // One end for the click, whatever the answer.
        QTest::qWait(50);
        EXPECT_EQ(done, before + 1);
        EXPECT_FALSE(w->Calculating());
        EXPECT_TRUE(w->btCalc->isEnabled());
        EXPECT_EQ(w->HasResults(), c.Result);
        if (c.Result) {
            EXPECT_TRUE(std::isnan(w->Result().SelectionStart)) << "the whole record";
            EXPECT_EQ(w->Result().CylindersIdentified, c.Type != 2);
            EXPECT_EQ(w->cbCylinderOrder->FrameColor() == clRed, c.Type == 2);
        } else {
            EXPECT_NE(w->cbCylinderOrder->FrameColor(), clRed);
        }
        w.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
    }
}

TEST_F(CmpWindow, ALongRunShowsItsDialogAndHoldsTheOtherWindowsOffTillItEnds) {
    constexpr double kFast = 1e6;
    CmpSimRecord r = MakeCmpSlotSines(CmpEngine{}, CmpSlotSines{}, kFast, 5.1);
    r.Signal.resize(kCmpProgressSamples + 1);
    r.Sync.resize(kCmpProgressSamples + 1);
    record = Pack(r, 1000, kFast);
    struct TCode {
        std::uint8_t Code;
        bool Running, Dialog;
        bool operator==(const TCode&) const = default;
    };
    std::vector<TCode> codes;
    int focused = 0;
    host.Hooks.Broadcast = [&](std::uint8_t code) {
        codes.push_back({code, w->Calculating(), w->Progress() != nullptr});
    };
    host.Hooks.FocusPanel = [&] { ++focused; };
    Make();
    w->cbSigType->setCurrentIndex(0);
    ASSERT_TRUE(CalcByButton());
    EXPECT_TRUE(w->HasResults());
    EXPECT_EQ(codes, (std::vector<TCode>{{11, true, true}, {10, false, false}}));
    EXPECT_EQ(focused, 1);
    EXPECT_TRUE(shown.empty());

    // Under the threshold: no dialog, no broadcast.
    codes.clear();
    record = Intake();
    w->cbSigType->setCurrentIndex(1);
    ASSERT_TRUE(CalcByButton());
    EXPECT_TRUE(w->HasResults());
    EXPECT_TRUE(codes.empty());
}

}  // namespace
}  // namespace vx
