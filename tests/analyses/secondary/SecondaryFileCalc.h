// The secondary analysis of a data file as the window runs it once the oscilloscope shows
// the file (the negative probe on the first channel that is on, its axis from the file's
// view), and the same record written again by the program's data-file writer.
#pragma once

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx::test {

struct TSecFileCalc {
    TAnalyseInput In;
    TResultList List;
    std::unique_ptr<TSecAnalysis> A;

    // The tool's arguments ("secondary", a file or "--sim" and its options); "" when the
    // analysis has a result, else what went wrong.
    std::string Run(const std::vector<std::string_view>& args) {
        TAnalyseArgs a;
        std::string error;
        if (!ParseAnalyseArgs(args, a, error) || !LoadInput(a, In, error)) return error;
        A = std::make_unique<TSecAnalysis>(List);
        TSecCalcInput& s = A->Engine().Input;
        const TAdcPrm& hd = In.Content.Header;
        s.Snapshot.Header = hd;
        s.Snapshot.Source = In.Record;
        s.Snapshot.Source.Header = hd;
        s.Snapshot.SignalMode = TSignalMode::Recorder;
        s.Snapshot.SyncOn = hd.SyncBytes > 0;
        int neg = -1;
        for (int ch = 0; ch < 8; ++ch) {
            const bool on = hd.ChannelOn[static_cast<std::size_t>(ch)] != 0;
            s.Snapshot.ChannelOn[static_cast<std::size_t>(ch)] = on;
            if (on && neg < 0) neg = ch;
        }
        s.Settings.NegChannel = s.Settings.PosChannel = static_cast<std::uint8_t>(std::max(neg, 0));
        const double scale = std::fabs(hd.Offset[s.Settings.NegChannel]);
        s.NegAxisMin = -scale;
        s.NegAxisMax = scale;
        for (const TChannelView& v : In.Content.Channels.Views)
            if (v.Index == s.Settings.NegChannel && v.Maximum > v.Minimum) {
                s.NegAxisMin = v.Minimum;
                s.NegAxisMax = v.Maximum;
            }
        s.RateKnob = hd.Rate;
        A->StatOptions.FailRpmIdle = true;
        RunRecord(*A);
        return A->Engine().HasResults == 1 ? "" : "no result";
    }

    // The loaded record as the program's writer saves it (empty on failure).
    std::string SavedBytes() const {
        std::vector<std::uint8_t> packets(AnnouncedSampleBytes(In.Content.Header));
        if (::pread(In.Record.Place.File, packets.data(), packets.size(),
                    In.Record.Place.FileOffset) != static_cast<ssize_t>(packets.size()))
            return {};
        TDataFileContent content = In.Content;
        content.Samples = {0, packets.size()};
        TMemorySource samples(packets);
        TVectorSink sink;
        if (!WriteDataFileContent(content, samples, sink)) return {};
        return std::string(sink.Bytes().begin(), sink.Bytes().end());
    }
};

}  // namespace vx::test
