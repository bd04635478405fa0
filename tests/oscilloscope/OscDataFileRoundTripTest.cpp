// Data files end to end against the simulated unit on the loopback, in each registration
// mode: channels set up, a ruler shown, Run and Stop with the mouse, Save through the save
// dialog, New, then Open through the open dialog gives back the samples byte for byte, the
// views, the channels' sensors, ranges and captions, and the ruler's place. A damaged copy
// of the file is refused with its message and leaves the signal as it was; a foreign file
// opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <filesystem>

#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/BarMouse.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/files/FileSensorMerge.h"
#include "tests/oscilloscope/ForeignFileBytes.h"
#include "tests/oscilloscope/OscRoundTripFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

using test::DataFileRoundTrip;
using test::kChannels;
using test::kSensorChannel;
using test::SourceBytes;
using test::TShown;

struct TModeCase {
    const char* Name;
    TSignalMode Mode;
};

class DataFileRoundTripModes : public DataFileRoundTrip,
                               public ::testing::WithParamInterface<TModeCase> {};

TEST_P(DataFileRoundTripModes, RunStopSaveNewOpenGiveBackTheSignalAndItsViews) {
    const TModeCase& c = GetParam();
    SetUpChannels();
    Run(c.Mode);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    if (c.Mode == TSignalMode::Frames) {
        // Another frame than the last is shown: the file keeps which one.
        Probe(*win_).cscbMain->SetFrameCurrent(2);
        win_->cscbMainChangeFrame();
        ASSERT_EQ(Probe(*win_).cscbMain->FrameCurrent(), 2);
    }
    SetViewAndRuler();
    // The file keeps the tab the panel shows.
    win_->ChannelTabs().pcCh->setCurrentIndex(kSensorChannel);
    const TShown before = Shown();
    ASSERT_FALSE(before.Bytes.empty());
    ASSERT_TRUE(before.RulerVisible);

    // Save: the dialog's name gets the data filter's extension.
    const std::string base = files_ / (std::string("e2e-") + c.Name);
    const std::string file = base + ".vx4";
    saveAs_ = base;
    Click(win_->FileMenu().btSave);
    ASSERT_TRUE(WaitFor([&] {
        return !win_->FileMenu().Writer().Busy() && !St().SignalUnsaved &&
               std::filesystem::exists(file);
    }));
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    if (c.Mode != TSignalMode::Osc) {
        EXPECT_FALSE(std::filesystem::exists(St().TempFileName)) << "the file is the source now";
        EXPECT_TRUE(DescriptorIsFile(St().AdcPrmFrame.Place.File, file));
    }
    EXPECT_EQ(SourceBytes(St()), before.Bytes);

    // New: the signal goes.
    Click(win_->FileMenu().btNew);
    EXPECT_EQ(St().CurSignalMode, TSignalMode::None);
    EXPECT_EQ(Probe(*win_).srCh[0]->Count(), 0);
    // The channels and the ruler changed meanwhile: the file's set-up has to come back.
    for (int i : kChannels) {
        TOscChannelControls& ch = win_->Controls.Ch[static_cast<std::size_t>(i)];
        ch.Caption = "другой";
        ch.Range = 500;
        ch.Sensor = DefaultSensor();
    }
    win_->ControlsToWidgets();
    win_->ChannelTabs().pcCh->setCurrentIndex(6);
    Probe(*win_).actxCh[kSensorChannel]->SetMinMax(-1, 1);
    Click(win_->Ruler().btRulerVt);
    ASSERT_FALSE(win_->Ruler().rvtxMain->Visible());
    win_->Ruler().rvtxMain->SetPositions(0.05, 0.1);

    // Open brings all of it back.
    ASSERT_TRUE(Open(file)) << win_->FileReader().ReadErrorText;
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    const TShown after = Shown();
    ExpectSameShown(before, after);
    EXPECT_EQ(win_->ChannelTabs().ActiveChannel(), kSensorChannel);
    EXPECT_EQ(win_->ChannelTabs().pcCh->currentWidget(),
              win_->ChannelTabs().pcCh->widget(kSensorChannel));
    EXPECT_NE(FindCatalogueSensor(catalogue_, sensor_.ID), nullptr) << "the file's sensor is known";
    Shot(std::string("osc-datafile-roundtrip-") + c.Name);

    // A damaged copy is refused with its message; the signal stays as it was.
    std::string bytes = test::ReadAll(file);
    bytes.resize(bytes.size() * 2 / 3);
    const std::string damaged = files_ / "damaged.vx4";
    test::WriteAll(damaged, bytes);
    EXPECT_FALSE(Open(damaged));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind(std::string(kReadErrorCaption) + "|", 0), 0u) << boxes_[0];
    ExpectSameShown(before, Shown());
}

INSTANTIATE_TEST_SUITE_P(Modes, DataFileRoundTripModes,
                         ::testing::Values(TModeCase{"osc", TSignalMode::Osc},
                                           TModeCase{"frames", TSignalMode::Frames},
                                           TModeCase{"recorder", TSignalMode::Recorder}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The values of channel ch over samples [first, end) of the signal shown.
std::vector<double> ChannelValues(const TOscState& st, int ch, std::int64_t first,
                                  std::int64_t end) {
    TUnpackPrm prm;
    prm.First = first;
    prm.End = end;
    prm.Wanted[static_cast<std::size_t>(ch)] = 1;
    TUnpackResult r;
    if (!Unpack(st.FrameSource(), prm, r)) return {};
    const TValues& v = r.Values[static_cast<std::size_t>(ch)];
    return {v.begin(), v.end()};
}

// A stretch of a recording dragged out on the chart turns "Участок" on, which saves just
// that stretch: opened again, the file holds the stretch's samples from its start, and
// the second half of the stretch saved from the chart's menu holds the second half.
TEST_F(DataFileRoundTrip, TheSelectedStretchIsSavedAndOpensAlone) {
    SetUpChannels();
    Run(TSignalMode::Recorder);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    TOscFileMenu& menu = win_->FileMenu();
    EXPECT_FALSE(menu.btSaveSelect->isEnabled()) << "no selection yet";
    EXPECT_FALSE(menu.SaveSelectEnabled());

    // The whole record on the screen, then a selection dragged over its second quarter.
    TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    bar.SetView(bar.DataMin, bar.DataMax);
    win_->cscbMainSetAxisMinMaxEvent();
    Settle();
    const double d0 = bar.DataMin, d1 = bar.DataMax, span = d1 - d0;
    const TChart& chart = *Probe(*win_).chMain;
    const int y = (chart.ChartRect().Top + chart.ChartRect().Bottom) / 2;
    const auto at = [&](double t) { return QPoint(chart.BottomAxis()->CalcXPosValue(t), y); };
    const QPoint from = at(d0 + 0.25 * span), to = at(d0 + 0.5 * span);
    // A plain left press held a moment starts a selection (a quick drag zooms); the hold's
    // steps read the cursor, which follows the mouse.
    TChart* c = Probe(*win_).chMain;
    QCursor::setPos(c->mapToGlobal(from));
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    QTest::qWait(ChartHoldTimeSel + 200);
    for (int x = from.x() + 10; x < to.x(); x += 10) {
        QCursor::setPos(c->mapToGlobal(QPoint(x, y)));
        QTest::mouseMove(c, QPoint(x, y));
    }
    QCursor::setPos(c->mapToGlobal(to));
    QTest::mouseMove(c, to);
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
    Settle();
    const TSelectedToolEx& sel = *Probe(*win_).stxMain;
    ASSERT_TRUE(sel.Selected());
    EXPECT_NEAR(sel.SelMin(), d0 + 0.25 * span, 0.01 * span);
    EXPECT_NEAR(sel.SelMax(), d0 + 0.5 * span, 0.01 * span);
    EXPECT_TRUE(menu.btSaveSelect->isEnabled());
    EXPECT_TRUE(menu.SaveSelectEnabled()) << "the File menu's item";

    const TAdcPrm whole = St().AdcPrmFrame.Header;
    const auto sample = [&](double t) {
        return static_cast<std::int64_t>(std::nearbyint((t - d0) / span * whole.Samples));
    };
    struct TStretch {
        const char* Name;
        double From, To;
        std::function<void()> Save;
    };
    const TStretch stretches[] = {
        {"the button", sel.SelMin(), sel.SelMax(), [&] { Click(menu.btSaveSelect); }},
        {"the chart's menu", (sel.SelMin() + sel.SelMax()) / 2, sel.SelMax(),
         [&] {
             Probe(*win_).stxMain->SetSelection(true, (sel.SelMin() + sel.SelMax()) / 2,
                                                sel.SelMax());
             Probe(*win_).cscbMain->PopupCommands().OnSaveSelect(Probe(*win_).cscbMain);
         }},
    };
    const std::string original = St().TempFileName;
    for (const TStretch& c : stretches) {
        SCOPED_TRACE(c.Name);
        const std::int64_t first = sample(c.From), end = sample(c.To);
        const std::string base = files_ / (std::string("stretch-") + c.Name);
        saveAs_ = base;
        c.Save();
        ASSERT_TRUE(WaitFor(
            [&] { return !menu.Writer().Busy() && std::filesystem::exists(base + ".vx4"); }));
        ASSERT_TRUE(boxes_.empty()) << boxes_.front();
        EXPECT_TRUE(DescriptorIsFile(St().AdcPrmFrame.Place.File, original))
            << "a stretch leaves the source";

        test::ReadBack back(base + ".vx4");
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.c.Kind, TSignalMode::Recorder);
        EXPECT_EQ(back.c.Header.Samples, static_cast<std::uint32_t>(end - first));
        EXPECT_EQ(back.c.Header.FirstSample, whole.FirstSample + first);
    }
    // The last one opened through the reader: just the stretch, from its start.
    const std::int64_t first = sample(stretches[1].From), end = sample(stretches[1].To);
    const std::vector<double> want = ChannelValues(St(), kChannels[0], first, end);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(end - first));
    ASSERT_TRUE(Open(files_ / "stretch-the chart's menu.vx4")) << win_->FileReader().ReadErrorText;
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Recorder);
    ASSERT_EQ(St().AdcPrmFrame.Header.Samples, static_cast<std::uint32_t>(end - first));
    EXPECT_EQ(ChannelValues(St(), kChannels[0], 0, end - first), want);
    test::ExpectSame(bar.DataMin, 0, "data start");
    test::ExpectSame(bar.DataMax - bar.DataMin, (end - first - 1) / whole.Rate, "data length");
}

TEST_F(DataFileRoundTrip, AForeignFileOpensThroughOpen) {
    test::ForeignFile f;
    f.ch1 = std::vector<double>{0, 1, 2, 3, 2, 1};
    f.ch2 = std::vector<double>{-1, 0, 1, 0, -1, 0};
    const std::string path = files_ / "foreign.dat";
    const std::vector<std::uint8_t> bytes = f.Bytes();
    test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(Open(path)) << win_->FileReader().ReadErrorText;
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(St().CurSignalMode, TSignalMode::Osc);
    EXPECT_EQ(St().FileOrigin, kOriginForeign);
    EXPECT_GT(Probe(*win_).srCh[0]->Count(), 0);
    EXPECT_GT(Probe(*win_).srCh[1]->Count(), 0);
}

}  // namespace
}  // namespace vx
