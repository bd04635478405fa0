// A recorder file in the window, zoomed and paged through with the wheel: every view is
// unpacked into the memory of the stretch shown before, and the series hold exactly what a
// fresh unpacking of their stretch gives. A long view of a stopped record is drawn from
// per-column summaries: the same picture, and every reader of values finds what it found
// in the whole unpacking.
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/EtalonCreateModel.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/SeriesSignal.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/OscRecorderView.h"
#include "oscilloscope/OscWindowReach.h"
#include "oscilloscope/autotune/AutotuneContext.h"
#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/panel/ZeroOffset.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "oscilloscope/signal/RecorderMemory.h"
#include "sim/Packer.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

class OscRecorderView : public test::OscFileFixture {
protected:
    // Eight channels of 2^17 scans (or as many as given), each a sawtooth of its own slope
    // and phase (or the codes given, with synchronisation bytes).
    std::string WriteRecorder(std::function<std::uint16_t(int, int, std::int64_t)> code = {},
                              std::int64_t scans = std::int64_t{1} << 17) {
        const std::array<int, 8> channels = {0, 1, 2, 3, 4, 5, 6, 7};
        TAdcPrm h = MakeAdcPrm(channels, 20000);
        h.Recorder = 1;
        const std::int64_t packets = scans * 8 / kPacketSamples;
        SetRecord(h, 0, packets);
        TPackSource src;
        src.Code = [](int channel, int, std::int64_t scan) {
            return static_cast<std::uint16_t>((scan * (channel + 3) + channel * 500) & 0xFFF);
        };
        if (code) {
            src.Code = std::move(code);
            // With codes of its own, synchronisation bytes too: marks over a little noise.
            src.Sync = [](std::int64_t i) {
                return static_cast<std::uint8_t>((i / 3) % 11 == 0 ? 180 + i % 5 : (i * 29) % 13);
            };
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(h.PacketBytes) *
                                        static_cast<std::size_t>(packets));
        for (std::int64_t p = 0; p < packets; ++p)
            PackPayload(h, src, p, bytes.data() + static_cast<std::size_t>(p) * h.PacketBytes);

        TDataFileContent c;
        c.Kind = TSignalMode::Recorder;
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
            const TFastLineSeries& s = *Probe(*win_).srCh[ch];
            const std::span<const double> ys = s.YValues.Span();
            ASSERT_TRUE(
                std::equal(ys.begin(), ys.end(), sig.Series[ch].Y.begin(), sig.Series[ch].Y.end()))
                << where << " ch " << ch;
            EXPECT_EQ(s.XValues[0], sig.Series[ch].FirstX) << where;
        }
        // The synchronisation series as well.
        const TFastLineSeries& sync = *Probe(*win_).srTh0;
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
        QWidget* bar = Probe(*win_).cscbMain;
        const QPointF at = bar->rect().center();
        QWheelEvent e(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
        Probe(*win_).chMain->repaint();
    }
};

TEST_F(OscRecorderView, PagingReusesTheStretchMemoryWithTheSameValues) {
    // The whole unpacking of every view, as a live record has it.
    win_->RecorderView().Enabled = false;
    ASSERT_TRUE(Read(WriteRecorder())) << Reader().ReadErrorText;
    const TOscState& st = unit_->State;
    ASSERT_EQ(st.CurSignalMode, TSignalMode::Recorder);
    Probe(*win_).chMain->repaint();
    ExpectSeriesOfTheirStretch("opened");
    TScrollBarModel& model = Probe(*win_).cscbMain->Model();
    const double period = 1 / st.AdcPrmFrame.Header.Rate;
    for (const double samples : {3000.0, 20000.0}) {
        // Zoomed to the length first (a longer stretch takes fresh memory), then paged on:
        // the same length again, into the same memory.
        model.SetView(model.DataMin + 1000.5 * period, model.DataMin + (1000.5 + samples) * period);
        Probe(*win_).chMain->repaint();
        ExpectSeriesOfTheirStretch("zoomed");
        for (int page = 0; page < 2; ++page) {
            const std::uint32_t before = st.UnpackedFirst;
            const std::array<const double*, 3> memory = {Probe(*win_).srCh[0]->YValues.Data(),
                                                         Probe(*win_).srCh[7]->YValues.Data(),
                                                         Probe(*win_).srTh0->YValues.Data()};
            PageOn();
            EXPECT_GT(st.UnpackedFirst, before) << "paged on";
            EXPECT_EQ(Probe(*win_).srCh[0]->YValues.Data(), memory[0]) << samples;
            EXPECT_EQ(Probe(*win_).srCh[7]->YValues.Data(), memory[1]) << samples;
            EXPECT_EQ(Probe(*win_).srTh0->YValues.Data(), memory[2]) << samples;
            ExpectSeriesOfTheirStretch("paged");
        }
    }
    Shot("osc-recorder-paged");
}

// A view longer than any before takes the arrays made ready for the longest view while a
// shorter one was shown, and keeps them through shorter views after it.
TEST_F(OscRecorderView, LongViewsTakeArraysMadeReadyAhead) {
    win_->RecorderView().Enabled = false;
    const std::string file = WriteRecorder();
    TRecorderMemory& memory = win_->RecorderMemory();
    const auto openAndWait = [&] {
        ASSERT_TRUE(Read(file)) << Reader().ReadErrorText;
        Probe(*win_).chMain->repaint();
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

    TScrollBarModel& model = Probe(*win_).cscbMain->Model();
    model.SetView(model.DataMin, model.DataMax);
    Probe(*win_).chMain->repaint();
    EXPECT_EQ(unit_->State.UnpackedEnd, unit_->State.AdcPrmFrame.Header.Samples);
    EXPECT_EQ(memory.ReadyCount(), 0u);
    EXPECT_FALSE(memory.Preparing());
    ExpectSeriesOfTheirStretch("whole record");
    const double* whole = Probe(*win_).srCh[2]->YValues.Data();

    const double period = 1 / unit_->State.AdcPrmFrame.Header.Rate;
    model.SetView(model.DataMin + 500 * period, model.DataMin + 3500 * period);
    Probe(*win_).chMain->repaint();
    EXPECT_EQ(Probe(*win_).srCh[2]->YValues.Data(), whole);
    ExpectSeriesOfTheirStretch("zoomed in");
    Shot("osc-recorder-zoomed-in");
}

// What the readers of the series find in the view shown: values at times (marker
// readouts), the exported table, the reference picture's samples, the zero correction's
// channel and mean, the ruler autotune's context and the samples in view (measurements).
struct TReadings {
    std::vector<double> At;
    std::string Table;
    std::vector<int> Etalon;
    std::vector<std::vector<double>> Zero, Tune, InView;
    bool operator==(const TReadings&) const = default;
};

TReadings ReadAll(TfmOsc& w, double lo, double hi) {
    TReadings r;
    std::vector<TChartSeries*> all(Probe(w).srCh.begin(), Probe(w).srCh.end());
    all.push_back(Probe(w).srTh0);
    const double len = hi - lo;
    for (TChartSeries* s : all) {
        for (const double f : {0.0, 0.3, 0.5, 0.77, 1.0}) {
            double index = 0;
            r.At.push_back(GetSeriesValueAt(*s, index, false, lo + f * len));
            r.At.push_back(index);
        }
        const TSampleSpan span = EtalonSampleSpan(*s, lo + 0.4 * len, lo + 0.41 * len);
        r.Etalon.insert(r.Etalon.end(), {span.Start, span.End});
        // The samples in view of a series the chart draws (it finds the visible points).
        if (!s->Active()) continue;
        const auto [first, last] = SignalVisibleRange(*s);
        std::vector<double> ys;
        EXPECT_TRUE(ReadSignal(*s, first, last + 1, ys));
        ys.insert(ys.end(), {double(first), double(last), SignalX(*s, first)});
        r.InView.push_back(std::move(ys));
    }
    r.Table = SeriesToText(all, "t", true, 14, true, lo + 0.5 * len, lo + 0.502 * len);
    for (int ch = 0; ch < kAnalogChannels; ++ch) {
        TZeroChannel z = w.ZeroOffsetHost().Channel(ch);
        std::vector<double> v(z.Y.begin(), z.Y.end());
        z.Linear = true;
        v.insert(v.end(), {z.X0, z.Dt, ZeroOffsetMean(z, std::nullopt, lo, hi)});
        r.Zero.push_back(std::move(v));
        TAutotuneContext ctx;
        std::vector<double> t;
        if (w.Ruler().FillContext(ch, ctx)) {
            t.assign(ctx.Values.begin() + static_cast<std::ptrdiff_t>(ctx.First),
                     ctx.Values.begin() + static_cast<std::ptrdiff_t>(ctx.Last) + 1);
            t.insert(t.end(),
                     {double(ctx.First), double(ctx.Last), ctx.X0, ctx.Dt, double(ctx.Sync.size()),
                      double(ctx.SyncFirst), double(ctx.SyncLast), ctx.SyncX0, ctx.SyncRate});
        }
        r.Tune.push_back(std::move(t));
    }
    return r;
}

// A long view, two channels shifted in time: drawn from summaries of the plot's width, the
// same picture as from every sample, and every reader's result the same.
TEST_F(OscRecorderView, LongViewDrawsFromSummariesWithTheSameReadings) {
    ASSERT_TRUE(Read(WriteRecorder())) << Reader().ReadErrorText;
    TOscState& st = unit_->State;
    win_->Controls.Ch[2].Sensor.XShift = 0.5;
    win_->Controls.Ch[5].Sensor.XShift = -0.25;
    TScrollBarModel& model = Probe(*win_).cscbMain->Model();
    const double period = 1 / st.AdcPrmFrame.Header.Rate;
    struct View {
        double first, samples;
    };
    for (const View v : {View{1000.5, 100000}, View{20000.25, 30000}}) {
        const double lo = model.DataMin + v.first * period;
        const double hi = lo + v.samples * period;
        win_->RecorderView().Enabled = true;
        st.UnpackedEnd = 0;
        model.SetView(lo, hi);
        Probe(*win_).chMain->repaint();
        ASSERT_TRUE(win_->RecorderView().Summarised()) << v.samples;
        const int pixels = std::abs(Probe(*win_).chMain->BottomAxis()->IAxisSize());
        for (const TFastLineSeries* s : Probe(*win_).srCh) {
            EXPECT_LE(s->Count(), 2 * pixels + 8) << "points of the plot's width";
            EXPECT_GT(SignalCount(*s), v.samples);
        }
        const TBitmap summarised = Probe(*win_).chMain->ChartImage();
        const TReadings fromSummary = ReadAll(*win_, lo, hi);
        if (v.samples == 100000) Shot("osc-recorder-summarised");

        win_->RecorderView().Enabled = false;
        st.UnpackedEnd = 0;
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        ASSERT_FALSE(win_->RecorderView().Active());
        ASSERT_GT(Probe(*win_).srCh[0]->Count(), v.samples);
        const TBitmap whole = Probe(*win_).chMain->ChartImage();
        EXPECT_TRUE(summarised.SameImage(whole)) << v.samples;
        const TReadings fromWhole = ReadAll(*win_, lo, hi);
        EXPECT_EQ(fromSummary.At, fromWhole.At) << v.samples;
        EXPECT_EQ(fromSummary.Table, fromWhole.Table) << v.samples;
        EXPECT_EQ(fromSummary.Etalon, fromWhole.Etalon) << v.samples;
        EXPECT_EQ(fromSummary.Zero, fromWhole.Zero) << v.samples;
        EXPECT_EQ(fromSummary.Tune, fromWhole.Tune) << v.samples;
        EXPECT_EQ(fromSummary.InView, fromWhole.InView) << v.samples;
        EXPECT_FALSE(fromWhole.Table.empty());
    }
}

// A summarised view followed by a shorter one inside its stretch shows that one from its
// samples; scrolling a long view makes the summary anew each time, in the same memory.
TEST_F(OscRecorderView, ShortViewAfterALongOneIsUnpackedWhole) {
    ASSERT_TRUE(Read(WriteRecorder())) << Reader().ReadErrorText;
    TOscState& st = unit_->State;
    TScrollBarModel& model = Probe(*win_).cscbMain->Model();
    const double period = 1 / st.AdcPrmFrame.Header.Rate;
    model.SetView(model.DataMin + 100 * period, model.DataMin + 90100 * period);
    Probe(*win_).chMain->repaint();
    ASSERT_TRUE(win_->RecorderView().Summarised());
    const std::uint32_t longFirst = st.UnpackedFirst;
    PageOn();
    EXPECT_TRUE(win_->RecorderView().Summarised());
    EXPECT_GT(st.UnpackedFirst, longFirst);
    model.SetView(model.DataMin + 5000 * period, model.DataMin + 6000 * period);
    Probe(*win_).chMain->repaint();
    EXPECT_FALSE(win_->RecorderView().Summarised());
    EXPECT_EQ(Probe(*win_).srCh[0]->Detail(), nullptr);
    EXPECT_LT(st.UnpackedEnd - st.UnpackedFirst, 1100u);
    ExpectSeriesOfTheirStretch("short after long");
}

// With the record summarised whole, a view's columns come from the summary and the samples
// at their ends (or from the summary alone where the ends cannot matter): the picture is
// the one drawn from every sample, at any zoom, at both ends of the record, with time
// shifts, the insignificance rule (columns of a few blocks whose ends lie near their mean
// and far from it), a falling sensor line and noise whose least and greatest codes recur
// in a column.
TEST_F(OscRecorderView, ViewsFromTheRecordSummaryDrawWhatEverySampleDraws) {
    win_->RecorderView().SetRecordSummaryFrom(0);
    ASSERT_TRUE(Read(WriteRecorder(
        [](int channel, int, std::int64_t scan) {
            const std::uint64_t x = static_cast<std::uint64_t>(scan) * 2654435761u + channel * 131u;
            const auto wave = static_cast<int>((scan / (200 + 50 * channel)) % 64);
            return static_cast<std::uint16_t>(1000 + 20 * (channel % 2 ? wave : 63 - wave) +
                                              (x >> 11) % 9 * 4);
        },
        std::int64_t{1} << 20)))
        << Reader().ReadErrorText;
    TOscState& st = unit_->State;
    win_->Controls.Ch[2].Sensor.XShift = 0.5;
    win_->Controls.Ch[5].Sensor.XShift = -0.25;
    TSensorData& falling = win_->Controls.Ch[3].Sensor;
    falling.Conversion = 1;
    falling.MinIn = 10;
    falling.MaxIn = -10;
    falling.MinOut = -10;
    falling.MaxOut = 10;
    ASSERT_GT(unit_->Options.Insignificant, 0);
    Probe(*win_).chMain->repaint();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!win_->RecorderView().RecordSummarised() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(win_->RecorderView().RecordSummarised());

    TScrollBarModel& model = Probe(*win_).cscbMain->Model();
    const double period = 1 / st.AdcPrmFrame.Header.Rate;
    const double samples = static_cast<double>(st.AdcPrmFrame.Header.Samples);
    const int pixels = std::abs(Probe(*win_).chMain->BottomAxis()->IAxisSize());
    struct View {
        const char* what;
        double first, length;  // samples from the start; a negative first counts from the end
        bool summarised;
    };
    const View views[] = {
        {"the whole record", 0, samples, true},
        {"the start", 0, 100000.5, true},
        {"the end", -60000, 60000, true},
        {"a few hundred samples a column", 33333.3, 250.0 * pixels, true},
        {"about five samples a column", 70000.7, 5.5 * pixels, true},
        {"shorter than the plot is wide", 90000.2, 0.5 * pixels, false},
    };
    for (const View& v : views) {
        const double first = v.first < 0 ? samples + v.first : v.first;
        const double lo = model.DataMin + first * period;
        const double hi = std::min(model.DataMax, lo + v.length * period);
        win_->RecorderView().Enabled = true;
        st.UnpackedEnd = 0;
        model.SetView(lo, hi);
        Probe(*win_).chMain->repaint();
        ASSERT_EQ(win_->RecorderView().Summarised(), v.summarised) << v.what;
        if (v.summarised) {
            EXPECT_TRUE(win_->RecorderView().ReadFromRecordSummary()) << v.what;
        }
        const TBitmap fromSummary = Probe(*win_).chMain->ChartImage();
        if (v.first < 0) Shot("osc-recorder-record-summary-end");

        win_->RecorderView().Enabled = false;
        st.UnpackedEnd = 0;
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        ASSERT_FALSE(win_->RecorderView().Active()) << v.what;
        EXPECT_TRUE(fromSummary.SameImage(Probe(*win_).chMain->ChartImage())) << v.what;
    }
}

}  // namespace
}  // namespace vx
