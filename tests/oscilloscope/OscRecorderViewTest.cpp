// A recorder file in the window, zoomed and paged through with the wheel: every view is
// unpacked into the memory of the stretch shown before, and the series hold exactly what a
// fresh unpacking of their stretch gives.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <chrono>
#include <thread>

#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "oscilloscope/signal/RecorderMemory.h"
#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/Packer.h"
#include "tests/oscilloscope/OscFileFixture.h"

namespace vx {
namespace {

class OscRecorderView : public test::OscFileFixture {
protected:
    // Eight channels of 2^17 scans, each a sawtooth of its own slope and phase.
    std::string WriteRecorder() {
        const std::array<int, 8> channels = {0, 1, 2, 3, 4, 5, 6, 7};
        TAdcPrm h = MakeAdcPrm(channels, 20000);
        h.Recorder = 1;
        const std::int64_t packets = (std::int64_t{1} << 17) * 8 / kPacketSamples;
        SetRecord(h, 0, packets);
        TPackSource src;
        src.Code = [](int channel, int, std::int64_t scan) {
            return static_cast<std::uint16_t>((scan * (channel + 3) + channel * 500) & 0xFFF);
        };
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(h.PacketBytes) *
                                        static_cast<std::size_t>(packets));
        for (std::int64_t p = 0; p < packets; ++p)
            PackPayload(h, src, p, bytes.data() + static_cast<std::size_t>(p) * h.PacketBytes);

        TDataFileContent c;
        c.Kind = TSignalKind::Recorder;
        c.Header = h;
        c.View.DataStart = 0;
        c.View.DataEnd = static_cast<double>(h.Samples) / h.Rate;
        c.View.ViewStartFrac = 0.25;
        c.View.ViewLengthFrac = 0.25;
        c.View.Rate = h.Rate;
        c.View.TriggerCh = kTriggerOff;
        c.Channels.OnOff = {1, 1, 1, 1, 1, 1, 1, 1, 0};
        for (int i = 0; i < 8; ++i) {
            TChannelView v;
            v.Index = static_cast<std::uint8_t>(i);
            v.Range = 10;
            v.EndPosition = 100;
            v.Minimum = -10;
            v.Maximum = 10;
            v.Scale = 1;
            v.Shift = 0.5;
            c.Channels.Views.push_back(v);
        }
        const TMemorySource samples(bytes);
        c.Samples = {0, samples.Size()};
        TVectorSink sink;
        EXPECT_TRUE(WriteDataFileContent(c, samples, sink).Ok);
        return Put("recorder.vx4", sink.Bytes());
    }

    // The series against a fresh unpacking of the stretch they say they hold.
    void ExpectSeriesOfTheirStretch(const char* where) {
        const TOscState& st = unit_->State;
        TChannelSensors sensors{};
        for (std::size_t i = 0; i < sensors.size(); ++i) sensors[i] = win_->Controls.Ch[i].Sensor;
        TUnpackedSignal sig;
        ASSERT_TRUE(UnpackSignal(st.FrameSource(), st.UnpackedFirst, st.UnpackedEnd,
                                 GetSensorCoefs(sensors), unit_->Options.Insignificant, sig))
            << where;
        for (std::size_t ch = 0; ch < kAnalogChannels; ++ch) {
            const TFastLineSeries& s = *win_->srCh[ch];
            const std::span<const double> ys = s.YValues.Span();
            ASSERT_TRUE(std::equal(ys.begin(), ys.end(), sig.Series[ch].Y.begin(),
                                   sig.Series[ch].Y.end()))
                << where << " ch " << ch;
            EXPECT_EQ(s.XValues[0], sig.Series[ch].FirstX) << where;
        }
        // The synchronisation series as well.
        const TFastLineSeries& sync = *win_->srTh0;
        const std::span<const double> ys = sync.YValues.Span();
        ASSERT_FALSE(ys.empty()) << where;
        ASSERT_TRUE(std::equal(ys.begin(), ys.end(), sig.Series[kSyncChannel].Y.begin(),
                               sig.Series[kSyncChannel].Y.end()))
            << where << " sync";
        EXPECT_EQ(sync.XValues[0], sig.Series[kSyncChannel].FirstX) << where;
        EXPECT_EQ(sync.XValues.Rule().Step, sig.Series[kSyncChannel].StepX) << where;
    }

    // One notch of the wheel over the scroll bar with Ctrl: a page on.
    void PageOn() {
        QWidget* bar = win_->cscbMain;
        const QPointF at = bar->rect().center();
        QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
        win_->chMain->repaint();
    }
};

TEST_F(OscRecorderView, PagingReusesTheStretchMemoryWithTheSameValues) {
    ASSERT_TRUE(Read(WriteRecorder())) << Reader().ReadErrorText;
    const TOscState& st = unit_->State;
    ASSERT_EQ(st.CurSignalMode, kSignalRecorder);
    win_->chMain->repaint();
    ExpectSeriesOfTheirStretch("opened");
    TScrollBarModel& model = win_->cscbMain->Model();
    const double period = 1 / st.AdcPrmFrame.Header.Rate;
    for (const double samples : {3000.0, 20000.0}) {
        // Zoomed to the length first (a longer stretch takes fresh memory), then paged on:
        // the same length again, into the same memory.
        model.SetView(model.DataMin + 1000.5 * period,
                      model.DataMin + (1000.5 + samples) * period);
        win_->chMain->repaint();
        ExpectSeriesOfTheirStretch("zoomed");
        for (int page = 0; page < 2; ++page) {
            const std::uint32_t before = st.UnpackedFirst;
            const std::array<const double*, 3> memory = {win_->srCh[0]->YValues.Data(),
                                                         win_->srCh[7]->YValues.Data(),
                                                         win_->srTh0->YValues.Data()};
            PageOn();
            EXPECT_GT(st.UnpackedFirst, before) << "paged on";
            EXPECT_EQ(win_->srCh[0]->YValues.Data(), memory[0]) << samples;
            EXPECT_EQ(win_->srCh[7]->YValues.Data(), memory[1]) << samples;
            EXPECT_EQ(win_->srTh0->YValues.Data(), memory[2]) << samples;
            ExpectSeriesOfTheirStretch("paged");
        }
    }
    Shot("osc-recorder-paged");
}

// A view longer than any before takes the arrays made ready for the longest view while a
// shorter one was shown, and keeps them through shorter views after it.
TEST_F(OscRecorderView, LongViewsTakeArraysMadeReadyAhead) {
    const std::string file = WriteRecorder();
    TRecorderMemory& memory = win_->RecorderMemory();
    const auto openAndWait = [&] {
        ASSERT_TRUE(Read(file)) << Reader().ReadErrorText;
        win_->chMain->repaint();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (memory.ReadyCount() < kAnalogChannels && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(memory.ReadyCount(), std::size_t{kAnalogChannels});
    };
    openAndWait();
    // A new signal lets them go.
    win_->Control().ClearData(false);
    EXPECT_EQ(memory.ReadyCount(), 0u);
    openAndWait();

    TScrollBarModel& model = win_->cscbMain->Model();
    model.SetView(model.DataMin, model.DataMax);
    win_->chMain->repaint();
    EXPECT_EQ(unit_->State.UnpackedEnd, unit_->State.AdcPrmFrame.Header.Samples);
    EXPECT_EQ(memory.ReadyCount(), 0u);
    EXPECT_FALSE(memory.Preparing());
    ExpectSeriesOfTheirStretch("whole record");
    const double* whole = win_->srCh[2]->YValues.Data();

    const double period = 1 / unit_->State.AdcPrmFrame.Header.Rate;
    model.SetView(model.DataMin + 500 * period, model.DataMin + 3500 * period);
    win_->chMain->repaint();
    EXPECT_EQ(win_->srCh[2]->YValues.Data(), whole);
    ExpectSeriesOfTheirStretch("zoomed in");
    Shot("osc-recorder-zoomed-in");
}

}  // namespace
}  // namespace vx
