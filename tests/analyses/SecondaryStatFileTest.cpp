// The statistics side against a saved data file: Calc on a generated record, the same
// record saved by the program's writer and read back into a fresh side, Calc again: the
// bars, histories and pie hold the same values and draw the same pixels.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/tools/AnalyseTool.h"
#include "charts/pack/Chart.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// An analysis of a record as the oscilloscope shows it after loading it: the negative
// probe on the first channel that is on, its axis from the file's view.
struct TFileCalc {
    // Members are destroyed in reverse order, so the analysis in A goes before the list it was
    // built on and the input it was given.
    TAnalyseInput In;
    TResultList List;
    std::unique_ptr<TSecAnalysis> A;

    // Returns an empty string on success and otherwise the reason, so a failed comparison with ""
    // prints why the run went wrong.
    std::string Run(const std::vector<std::string_view>& args) {
        TAnalyseArgs a;
        std::string error;
        if (!ParseAnalyseArgs(args, a, error) || !LoadInput(a, In, error)) return error;
        TSecDriverHooks d;
        std::int64_t clock = 0;
        // Answers 60, 120, 180 and so on, from the start again in each run, so real elapsed time
        // cannot make the two runs differ.
        d.Clock = [clock]() mutable { return clock += 60; };
        TSecHooks h;
        h.Now = [] { return std::string("12:00:00"); };
        A = std::make_unique<TSecAnalysis>(List, d, h);
        TSecCalcInput& s = A->Engine().Input;
        const TAdcPrm& hd = In.Content.Header;
        s.Snapshot.Header = hd;
        s.Snapshot.Source = In.Record;
        // Set after Source, because assigning the whole source replaces its header too.
        s.Snapshot.Source.Header = hd;
        s.Snapshot.SignalMode = kSnapModeRecorder;
        s.Snapshot.SyncOn = hd.SyncBytes > 0;
        // The lowest channel that is on wins; -1 means none found yet, and if it stays so, channel
        // 0 is used.
        int neg = -1;
        for (int ch = 0; ch < 8; ++ch) {
            const bool on = hd.ChannelOn[static_cast<std::size_t>(ch)] != 0;
            s.Snapshot.ChannelOn[static_cast<std::size_t>(ch)] = on;
            if (on && neg < 0) neg = ch;
        }
        s.Settings.NegChannel = s.Settings.PosChannel = static_cast<std::uint8_t>(std::max(neg, 0));
        // The fallback axis is symmetric about zero: an offset of 1.08 or -1.08 gives -1.08 to
        // 1.08. A matching view from the file replaces it below.
        const double scale = std::fabs(hd.Offset[s.Settings.NegChannel]);
        s.NegAxisMin = -scale;
        s.NegAxisMax = scale;
        // A view counts only if its maximum is above its minimum, so an empty or reversed one
        // leaves the fallback in place.
        for (const TChannelView& v : In.Content.Channels.Views)
            if (v.Index == s.Settings.NegChannel && v.Maximum > v.Minimum) {
                s.NegAxisMin = v.Minimum;
                s.NegAxisMax = v.Maximum;
            }
        s.RateKnob = hd.Rate;
        A->StatOptions.FailRpmIdle = true;
        A->Engine().CalcClick(false, false);
        return A->Engine().HasResults == 1 ? "" : "no result";
    }
};

// Both sides go through the same steps at the same size, which the pixel comparison needs; pending
// events are handled before the analysis is set.
std::unique_ptr<TSecStatSide> Side(const TSecAnalysis& a, TManualTimers& timers) {
    auto side = std::make_unique<TSecStatSide>(nullptr, timers);
    side->resize(420, 760);
    side->show();
    QApplication::processEvents();
    side->SetAnalysis(&a);
    return side;
}

TEST(SecStatFile, ASavedRecordReopenedGivesTheSameStatistics) {
    const std::vector<std::string_view> preset{"secondary", "--sim", "--signal 0=secondary",
                                               "--rate", "1000000", "--seconds", "4"};
    TFileCalc first;
    ASSERT_EQ(first.Run(preset), "");
    // With too few frames the comparisons below could pass on nearly empty charts.
    ASSERT_GT(first.A->Engine().Prm.Results.FrameCount, 10);

    // Saved by the program's writer, read back as a file.
    std::vector<std::uint8_t> packets(AnnouncedSampleBytes(first.In.Content.Header));
    // pread takes the bytes at the record's own offset without moving the file position; a short
    // read stops the test before a partly filled buffer is saved.
    ASSERT_EQ(::pread(first.In.Record.Place.File, packets.data(), packets.size(),
                      first.In.Record.Place.FileOffset),
              static_cast<ssize_t>(packets.size()));
    TDataFileContent content = first.In.Content;
    // The writer now takes the samples from the memory buffer, where they start at 0, whatever
    // their place in the loaded input was.
    content.Samples = {0, packets.size()};
    TMemorySource samples(packets);
    TVectorSink sink;
    ASSERT_TRUE(WriteDataFileContent(content, samples, sink));
    test::TempDir dir;
    const std::string path = dir / "вторичка.vx4";
    test::TempDir::WriteBytes(path, std::string(sink.Bytes().begin(), sink.Bytes().end()));
    TFileCalc again;
    ASSERT_EQ(again.Run({"secondary", path}), "");

    // Declared before the two sides, which are given it by reference, so it outlives them.
    TManualTimers timers;
    const auto a = Side(*first.A, timers);
    const auto b = Side(*again.A, timers);
    for (int p = 0; p < kSecStatPanels; ++p) {
        SCOPED_TRACE(p);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < a->BarChart(p)->Series(k)->Count(); ++j)
                EXPECT_EQ(a->BarChart(p)->Series(k)->YValues.Value(j),
                          b->BarChart(p)->Series(k)->YValues.Value(j));
        for (int s = 0; s <= kSecSlots; ++s) {
            const TChartSeries* x = a->LineChart(p)->Series(s);
            const TChartSeries* y = b->LineChart(p)->Series(s);
            // Asserted rather than expected, since the loop below indexes both series by the count
            // of the first.
            ASSERT_EQ(x->Count(), y->Count()) << s;
            for (int i = 0; i < x->Count(); ++i) {
                EXPECT_EQ(x->XValues.Value(i), y->XValues.Value(i));
                EXPECT_EQ(x->YValues.Value(i), y->YValues.Value(i));
            }
        }
    }
    EXPECT_GT(a->LineChart(0)->Series(0)->Count(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a->PieChart()->Series(0)->YValues.Value(i), b->PieChart()->Series(0)->YValues.Value(i));
    // The same pixels: bars, then histories.
    for (bool lines : {false, true}) {
        // Both sides switch and the events are handled before any grab, so each pair is captured
        // in the same mode.
        a->SetLineChart(lines);
        b->SetLineChart(lines);
        QApplication::processEvents();
        for (int p = 0; p < kSecStatPanels; ++p) {
            QWidget* wa = lines ? static_cast<QWidget*>(a->LineChart(p)) : a->BarChart(p);
            QWidget* wb = lines ? static_cast<QWidget*>(b->LineChart(p)) : b->BarChart(p);
            EXPECT_EQ(wa->grab().toImage(), wb->grab().toImage()) << p << (lines ? " lines" : " bars");
        }
    }
}

}  // namespace
}  // namespace vx
