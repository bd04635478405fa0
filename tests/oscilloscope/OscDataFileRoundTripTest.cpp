// Data files end to end against the simulated unit on the loopback, in each registration
// mode: channels set up, a ruler shown, Run and Stop with the mouse, Save through the save
// dialog, New, then Open through the open dialog gives back the samples byte for byte, the
// views, the channels' sensors, ranges and captions, and the ruler's place. A damaged copy
// of the file is refused with its message and leaves the signal as it was; a foreign file
// opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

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
