// The reader's rules for earlier-generation recorder files, and the chart that draws once
// a file has been applied instead of at every setting.
#include <fstream>
#include <sstream>

#include "charts/framework/ChartToolsEx.h"
#include "tests/datafile/Golden.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

using OscFileReaderRules = test::OscFileFixture;

// An earlier recorder stream; its synchronisation channel (8) stores the range 2.5 and
// an axis from -1 to 10. Version 1 of its header block keeps the marker-pair bit.
std::vector<std::uint8_t> EarlierRecorder(int headerVersion, int markers) {
    std::ostringstream s;
    s << "magic VEXTOR\n"
         "block 3 0 104\n49 f64 500\n88 f64 0.5\n"
         "block 80 0 272\n0 u8 1\nat 11\n0 u8 8\n32 f64 2.5\n74 u8 1\n76 text \"+5\"\n"
         "90 f64 0\n98 f64 1\n106 f64 10\n114 f64 -1\n138 f64 1\n"
      << "block 98 " << headerVersion << " 329\n"
      << "0 u8 1\n1 u8 1\n18 f64 500\n55 u8 " << markers
      << "\n56 u8 3\n57 u8 0\n"
         "65 f64 0.2\n193 f64 0.004\n321 u32 12\n325 u32 8\n"
         "block 114 0 12\n0 ramp 12\n";
    return test::AssembleGolden(s.str());
}

TEST_F(OscFileReaderRules, EarlierRecorderWithMarkerPairsCentresTheSyncAxis) {
    struct Case {
        const char* what;
        int version, markers;
        double min, max;
    };
    const Case cases[] = {
        {"marker pairs kept (version 1)", 1, 6, -2.5, 2.5},
        {"version 0 drops the bit", 0, 6, -1, 10},
        {"no marker pairs", 1, 4, -1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Read(Put("old.vx", EarlierRecorder(c.version, c.markers))))
            << Reader().ReadErrorText;
        EXPECT_EQ(unit_->State.CurSignalMode, TSignalMode::Recorder);
        const TAxisControlToolEx& sync = *Probe(*win_).actxCh[kAnalogChannels];
        EXPECT_EQ(sync.Minimum(), c.min);
        EXPECT_EQ(sync.Maximum(), c.max);
    }

    // The rule belongs to earlier recorder files only.
    TDataFileContent content;
    content.Generation = TGeneration::Current;
    content.Kind = TSignalMode::Recorder;
    content.OldRecorderHeader.Markers = 2;
    TChannelView v;
    v.Index = kAnalogChannels;
    v.Range = 3;
    v.Minimum = -1;
    v.Maximum = 1;
    content.Channels.Views.push_back(v);
    EarlierRecorderSyncAxis(content);
    EXPECT_EQ(content.Channels.Views[0].Maximum, 1);
    content.Generation = TGeneration::Earlier;
    EarlierRecorderSyncAxis(content);
    EXPECT_EQ(content.Channels.Views[0].Maximum, 3);
    EXPECT_EQ(content.Channels.Views[0].Minimum, -3);
}

TEST_F(OscFileReaderRules, ToolsRepaintOnceAfterTheFileIsApplied) {
    const std::string path = Put("record.vx4", test::LoadGolden("record.golden"));
    TChart& chart = *Probe(*win_).chMain;
    chart.BufferedDisplay = true;
    int draws = 0;
    auto previous = chart.OnAfterDraw;
    chart.OnAfterDraw = [&](TChart& ch, TCanvas& canvas) {
        ++draws;
        if (previous) previous(ch, canvas);
    };
    TChartToolsEx& tools = TChartToolsEx::Of(chart);
    ASSERT_TRUE(tools.AutoRepaint);
    // Without a chart update in between: only what the reader draws itself counts.
    ASSERT_TRUE(Reader().ReadDataFile(path, kDefaultReadDataFileSet)) << Reader().ReadErrorText;
    EXPECT_LE(draws, 1);
    EXPECT_TRUE(tools.AutoRepaint) << "the tools repaint again afterwards";

    // A damaged file resumes the tools as well.
    std::vector<std::uint8_t> bytes = test::LoadGolden("record.golden");
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(Reader().ReadDataFile(Put("bad.vx4", bytes), kDefaultReadDataFileSet));
    EXPECT_TRUE(tools.AutoRepaint);
    chart.OnAfterDraw = previous;
    QApplication::processEvents();
    Shot("osc-file-read-once");
}

}  // namespace
}  // namespace vx
