// The sequential probe on a model of the spark walk (a spark each 150 samples at 1 kHz
// while the probe is on a lead): the absence timer, the advance to the next cylinder in
// firing order, the end of the move, the rounds of the order; the guiding panel's layout with
// fixed text metrics and its timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "analyses/common/ReplaySource.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/secondary/engine/SecProbe.h"
#include "sim/EngineKinds.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

constexpr double kRate = 1000;
constexpr std::int64_t kPeriod = 150;

// The fields the spark walk and the chain keep for the probe: the samples since the last
// accepted spark, the presence grown by a period at every spark but a chain's first.
struct TProbeSim {
    TSecCalcPrm Prm;
    TSecOptions Options;  // defaults 10, 5 and 2 s
    TContiguousPanel Panel;
    std::int64_t T = 0, Last = 0;
    bool Chain = false;
    bool Running = true;
    std::vector<std::pair<int, int>> Advances;  // index, cylinder

    TProbeSim() {
        Prm.Settings.Mode = kSecModeSequential;
        Prm.Settings.CylinderCount = 4;
        Prm.Settings.FiringOrder = {1, 3, 4, 2};
        Prm.Work.ResultHeader.Rate = kRate;
        Prm.Work.Period = kPeriod;
        Prm.Work.AbsenceLimit = Options.TimeAbsence * 1000;
        Prm.Work.PresenceLimit = Options.TimePresence * 1000;
        Prm.Work.ContShowLimit = Options.TimeContShow * 1000;
        LayoutContiguousOrder(Panel, Prm.Settings, 200, 10,
                              [](std::string_view t) { return static_cast<int>(t.size()) * 7; });
    }
    // seconds of signal in steps of step samples, with sparks or without.
    void Run(double seconds, bool sparks, std::int64_t step = 100) {
        const std::int64_t end = T + static_cast<std::int64_t>(seconds * kRate);
        while (T < end) {
            const std::int64_t to = std::min(end, T + step);
            for (std::int64_t s = T + 1; s <= to; ++s) {
                if (!sparks || s % kPeriod != 0) continue;
                if (Chain) Prm.Work.PresenceTime += kPeriod;
                Chain = true;
                Last = s;
            }
            // Five periods without a spark lose the chain.
            if (to - Last > 5 * kPeriod) Chain = false;
            Prm.Work.AbsenceTime = to - Last;
            T = to;
            std::vector<TSecStep> steps;
            TrackSequentialProbe(Prm, Running, Panel.Visible, steps);
            // The window applies the steps: the panel's marker and timer, the new cylinder.
            for (const TSecStep& step : steps) {
                if (step.Kind == TSecStepKind::UpdateSequential)
                    UpdateContiguousPanel(Panel, Prm, Options);
                if (step.Kind == TSecStepKind::ProbeAdvanced)
                    Advances.emplace_back(step.Index, step.Cylinder);
            }
        }
    }
    int Index() const { return Prm.Settings.TriggerIndex; }
};

TEST(SecondaryProbe, PullsShowTheTimerAndTenSecondsAdvance) {
    TProbeSim p;
    p.Run(3, true);
    EXPECT_EQ(p.Prm.Work.PresenceReached, 1);
    EXPECT_FALSE(p.Panel.Visible);
    // A 3 s pull: the red absence timer, the cylinder kept.
    p.Run(3, false);
    EXPECT_TRUE(p.Panel.Visible);
    EXPECT_EQ(p.Index(), 0);
    EXPECT_FALSE(p.Panel.Green);
    EXPECT_EQ(p.Panel.TimeCaption, "Время отсутствия сигнала  ");
    EXPECT_EQ(p.Panel.TimerText, "3 сек  из  10 сек");
    EXPECT_EQ(p.Panel.MarkerText, "1");
    EXPECT_EQ(p.Panel.MarkerLeft, p.Panel.MarkerX[0]);
    EXPECT_TRUE(p.Advances.empty());
    // Past 10 s: the next cylinder of 1-3-4-2, the presence timer in green.
    p.Run(7.1, false);
    ASSERT_EQ(p.Advances, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(p.Prm.Settings.TriggerCylinder, 3);
    EXPECT_TRUE(p.Panel.Green);
    EXPECT_EQ(p.Panel.TimeCaption, "Время присутствия сигнала  ");
    EXPECT_EQ(p.Panel.TimerText, "0 сек  из  5 сек");
    EXPECT_EQ(p.Panel.MarkerText, "3");
    EXPECT_EQ(p.Panel.MarkerLeft, p.Panel.MarkerX[1]);
    // The probe on the new lead: the timer counts up, past 5 s the panel goes.
    p.Run(3, true);
    EXPECT_TRUE(p.Panel.Visible);
    EXPECT_EQ(p.Panel.TimerText, "3 сек  из  5 сек");
    p.Run(2.5, true);
    EXPECT_FALSE(p.Panel.Visible);
    EXPECT_EQ(p.Prm.Work.Moving, 0);
    EXPECT_EQ(p.Index(), 1);
    EXPECT_EQ(p.Advances.size(), 1u);
}

// The simulator's lead kind (8 s on a lead, 12 s off) over two whole rounds and more: the
// expected cylinder goes round the order again after the last one instead of sticking
// on it, and the absence panel shows after every lead, the last one's too.
TEST(SecondaryProbe, TheProbeGoesRoundTheOrderAgain) {
    TProbeSim p;
    std::vector<bool> panelAfterStay;
    for (int k = 0; k < 9; ++k) {
        p.Run(kLeadPresence, true);
        p.Run(3, false);
        panelAfterStay.push_back(p.Panel.Visible);
        p.Run(kLeadAbsence - 3, false);
    }
    EXPECT_EQ(p.Advances,
              (std::vector<std::pair<int, int>>{
                  {1, 3}, {2, 4}, {3, 2}, {0, 1}, {1, 3}, {2, 4}, {3, 2}, {0, 1}, {1, 3}}));
    EXPECT_EQ(panelAfterStay, std::vector<bool>(9, true));
    EXPECT_EQ(p.Prm.Work.AllDone, 1);  // every cylinder seen once at least
    EXPECT_EQ(p.Index(), 1);

    // Started on the third cylinder: the one before it ends the first round.
    TProbeSim q;
    q.Prm.Settings.TriggerIndex = 2;
    q.Prm.Settings.TriggerCylinder = 4;
    q.Prm.Work.StartIndex = 2;
    for (int k = 0; k < 5; ++k) {
        q.Run(6, true);
        q.Run(11, false);
        if (k < 2) {
            EXPECT_EQ(q.Prm.Work.AllDone, 0);
        }
    }
    EXPECT_EQ(q.Advances,
              (std::vector<std::pair<int, int>>{{3, 2}, {0, 1}, {1, 3}, {2, 4}, {3, 2}}));
    EXPECT_EQ(q.Prm.Work.AllDone, 1);
}

// A round of the leads is done when the probe has been moved onto the last lead of the
// order it has not visited yet (the lead before the one it started on), i.e. after n - 1
// moves, and not one move earlier: a row on each side, for every start and several orders.
TEST(SecondaryProbe, ARoundIsDoneWhenTheProbeReachesItsLastLead) {
    const struct {
        std::vector<std::uint8_t> Order;
        int Start;
    } cases[] = {
        {{1, 3, 4, 2}, 0}, {{1, 3, 4, 2}, 2}, {{1, 3, 4, 2}, 3},
        {{1, 2}, 0},       {{1, 2}, 1},       {{1, 5, 3, 6, 2, 4}, 4},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.Order.size());
        SCOPED_TRACE(testing::Message() << n << " cylinders from index " << c.Start);
        TProbeSim p;
        p.Prm.Settings.CylinderCount = static_cast<std::uint8_t>(n);
        p.Prm.Settings.FiringOrder = {};
        std::copy(c.Order.begin(), c.Order.end(), p.Prm.Settings.FiringOrder.begin());
        p.Prm.Settings.TriggerIndex = static_cast<std::uint8_t>(c.Start);
        p.Prm.Settings.TriggerCylinder = c.Order[static_cast<std::size_t>(c.Start)];
        p.Prm.Work.StartIndex = static_cast<std::uint8_t>(c.Start);
        std::vector<int> done{p.Prm.Work.AllDone};  // before the first move, after each
        for (int k = 0; k < n; ++k) {
            p.Run(6, true);
            p.Run(11, false);
            done.push_back(p.Prm.Work.AllDone);
        }
        ASSERT_EQ(p.Advances.size(), static_cast<std::size_t>(n));
        // The (n - 1)-th move puts the probe on the lead before its start.
        EXPECT_EQ(p.Advances[static_cast<std::size_t>(n - 2)].first, (c.Start + n - 1) % n);
        std::vector<int> want;
        for (int moves = 0; moves <= n; ++moves) want.push_back(moves >= n - 1 ? 1 : 0);
        EXPECT_EQ(done, want);
    }
}

TEST(SecondaryProbe, TimersCountSamplesNotSteps) {
    // The same signal in steps of 100 and of 7 samples: the same states.
    TProbeSim a, b;
    for (TProbeSim* p : {&a, &b}) {
        const std::int64_t step = p == &a ? 100 : 7;
        p->Run(4, true, step);
        p->Run(10.5, false, step);
        p->Run(1, true, step);
    }
    EXPECT_EQ(a.Advances, b.Advances);
    EXPECT_EQ(a.Panel.TimerText, b.Panel.TimerText);
    EXPECT_EQ(a.Prm.Work.PresenceTime, b.Prm.Work.PresenceTime);
    // Without a running registration the panel stays hidden.
    TProbeSim c;
    c.Running = false;
    c.Run(3, true);
    c.Run(3, false);
    EXPECT_FALSE(c.Panel.Visible);
}

TEST(SecondaryProbe, OrderLabelAndMarkerPositions) {
    const auto fixed = [](std::string_view t) { return static_cast<int>(t.size()) * 7; };
    TContiguousPanel panel;
    TSecSettings s;  // 1-3-4-2
    LayoutContiguousOrder(panel, s, 200, 10, fixed);
    EXPECT_EQ(panel.OrderText, "1  3  4  2");
    EXPECT_EQ(panel.OrderLeft, 65);
    EXPECT_EQ((std::vector<int>(panel.MarkerX.begin(), panel.MarkerX.begin() + 4)),
              (std::vector<int>{63, 84, 105, 126}));
    // Two-digit numbers: the marker under the middle of the number.
    s.CylinderCount = 12;
    s.FiringOrder = {1, 12, 5, 8, 3, 10, 6, 7, 2, 11, 4, 9};
    LayoutContiguousOrder(panel, s, 400, 10, fixed);
    EXPECT_EQ(panel.OrderText, "1  12  5  8  3  10  6  7  2  11  4  9");
    const int left = (400 - 37 * 7) / 2;
    EXPECT_EQ(panel.OrderLeft, left);
    EXPECT_EQ(panel.MarkerX[1], left + 3 * 7 + 7 - 5);
    EXPECT_EQ(panel.MarkerX[11], left + 36 * 7 + 3 - 5);
}

// The engine in the sequential mode on one lead of an 800 rpm engine (a spark each
// 0.15 s) at 500 kHz: 5 s of sparks, a 3.3 s pull, 2.7 s on the next lead. With the
// times 1, 2 and 1 s the pull moves the expected cylinder on once, whether the record is
// analysed in one run or in live steps of random sizes.
TEST(SecondaryProbe, TheEngineAdvancesOnAPullInSignalTime) {
    const SecondaryIgnition p = test::OneLeadThenAPull();
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    const test::TSecRecord rec(r, p.Rate);
    ASSERT_TRUE(rec.Ok());
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live steps" : "record");
        TResultList list;
        std::vector<std::pair<int, int>> advances;
        TSecAnalysis a(list);
        TSecEngine& e = a.Engine();
        rec.SetUp(e);
        e.Input.Settings.Mode = kSecModeSequential;
        e.Input.Options.TimeContShow = 1;
        e.Input.Options.TimeAbsence = 2;
        e.Input.Options.TimePresence = 1;
        const auto take = [&](const TSecRun& run) {
            for (const TSecStep& step : run.Steps)
                if (step.Kind == TSecStepKind::ProbeAdvanced)
                    advances.emplace_back(step.Index, step.Cylinder);
        };
        e.ResetCalc();
        ASSERT_TRUE(e.PrepareCalc(true));
        if (!live) {
            TProgressSink none;
            take(a.RunStarted(none));
        } else {
            e.LiveCalc = 1;
            TChunking chunks;
            chunks.Kind = TChunking::TKind::Random;
            chunks.Size = 200000;
            chunks.Seed = 7;
            TSecChunk current;
            current.RegistrationRunning = false;
            TReplaySource(rec.Source()).Run(chunks, [&](const TReplayChunk& c) {
                current.Source = c.Source;
                take(a.Feed(current));
                return true;
            });
            take(a.End(current));
        }
        EXPECT_EQ(e.Prm.Work.CalcError, 0);
        EXPECT_EQ(advances, (std::vector<std::pair<int, int>>{{1, 3}}));
        EXPECT_EQ(e.Prm.Work.Moving, 0);  // present again on the new lead
        EXPECT_EQ(e.Prm.Work.AllDone, 0);
        EXPECT_GT(e.Prm.Results.FrameCount, 20);
        // The frames after the pull name the new cylinder's position.
        EXPECT_EQ(e.Prm.Results.Frames.back().Cylinder, 1);
        EXPECT_FALSE(a.Panel.Visible);  // no registration runs
    }
}

}  // namespace
}  // namespace vx
