// vextor4-analyse spectrum: the tones of the simulated unit, from the preset itself and from
// a data file written of it and read back, show both tones as peaks and the spectrogram's
// automatic range.
#include <gtest/gtest.h>
#include <unistd.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

std::string RunTool(const std::vector<std::string>& words, int* rc = nullptr) {
    std::vector<std::string_view> args(words.begin(), words.end());
    TAnalyseArgs a;
    std::string error, out;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    const int r = RunAnalyse(a, out, error);
    if (rc) *rc = r;
    return r == 0 ? out : "error: " + error;
}

// The preset's record written as a data file.
bool WriteTonesFile(const std::string& path, std::string& error) {
    std::vector<std::string_view> args = {"dump", "--sim", "--signal 6=tones", "--seconds", "2"};
    TAnalyseArgs a;
    if (!ParseAnalyseArgs(args, a, error)) return false;
    TAnalyseInput in;
    if (!LoadInput(a, in, error)) return false;
    TDataFileContent c = in.Content;
    std::vector<std::uint8_t> bytes(AnnouncedSampleBytes(c.Header));
    if (::pread(in.Record.Place.File, bytes.data(), bytes.size(), 0) !=
        static_cast<ssize_t>(bytes.size())) {
        error = "the record could not be read";
        return false;
    }
    c.Samples = {0, bytes.size()};
    TMemorySource samples(bytes);
    TVectorSink sink;
    const TWriteResult w = WriteDataFileContent(c, samples, sink);
    if (!w) {
        error = w.Reason;
        return false;
    }
    test::TempDir::WriteBytes(path, std::string(sink.Bytes().begin(), sink.Bytes().end()));
    return true;
}

TEST(AnalyseSpectrum, PresetAndDataFileShowBothTones) {
    test::TempDir dir;
    const std::string path = dir / "tones.vx4";
    std::string error;
    ASSERT_TRUE(WriteTonesFile(path, error)) << error;
    const std::vector<std::vector<std::string>> inputs = {
        {"spectrum", "--sim", "--signal 6=tones", "--seconds", "2"}, {"spectrum", path}};
    std::string previous;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.back());
        int rc = -1;
        const std::string out = RunTool(input, &rc);
        EXPECT_EQ(rc, 0) << out;
        for (const char* line :
             {"channel 7: samples 1808..18192 (N 16384) at 10000 Hz\n", "  peak: 1250 Hz ",
              "  peak: 3125 Hz ", "  spectrogram: 125 frames, auto range "}) {
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }
        // The same figures from either input.
        const std::string figures = out.substr(out.find("channel 7"));
        if (!previous.empty()) {
            EXPECT_EQ(figures, previous);
        }
        previous = figures;
    }
    // A record shorter than 256 samples: the window's error, no figures.
    const std::string shortRun =
        RunTool({"spectrum", "--sim", "--signal 6=tones", "--seconds", "0.02"});
    EXPECT_NE(shortRun.find("channel 7: Не достаточно данных"), std::string::npos) << shortRun;
}

}  // namespace
}  // namespace vx
