// vextor4-analyse: its arguments, and the dump of data files of both generations, whose
// values come out the same whatever chunks the replay cuts the record into.
#include <gtest/gtest.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/datafile/Golden.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// Each row gives the words and what they must parse to. "random" alone means size 65536 with seed
// 1, "random:77" changes the seed only, and the option may stand before the command. In the rows
// that must fail, the last three columns are fillers that are not compared.
TEST(AnalyseArgs, CommandsAndChunks) {
    using K = TChunking::TKind;
    const struct {
        std::vector<std::string_view> Args;
        bool Ok;
        K Kind;
        std::int64_t Size;
        std::uint64_t Seed;
    } cases[] = {
        {{"dump", "a.vx4"}, true, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "whole"}, true, K::Whole, 0, 0},
        {{"--chunks", "4096", "dump", "a.vx4"}, true, K::Fixed, 4096, 0},
        {{"dump", "a.vx4", "--chunks", "random"}, true, K::Random, 65536, 1},
        {{"dump", "a.vx4", "--chunks", "random:77"}, true, K::Random, 65536, 77},
        {{"dump", "a.vx4", "--chunks", "0"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "12x"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks", "random:"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--chunks"}, false, K::Whole, 0, 0},
        {{"dump"}, false, K::Whole, 0, 0},
        {{"spark", "a.vx4"}, false, K::Whole, 0, 0},
        {{"dump", "a.vx4", "--fast"}, false, K::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Args.size() << " " << c.Args.back());
        TAnalyseArgs a;
        std::string error;
        // Has to be an ASSERT: with the wrong outcome the checks below would compare fields that
        // the parse never filled.
        ASSERT_EQ(ParseAnalyseArgs(c.Args, a, error), c.Ok) << error;
        if (!c.Ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(a.File, "a.vx4");
        EXPECT_EQ(a.Chunks.Kind, c.Kind);
        EXPECT_EQ(a.Chunks.Size, c.Size);
        EXPECT_EQ(a.Chunks.Seed, c.Seed);
    }
}

// Parses and runs the tool as its command line would, and returns the text. A failed run adds
// "error: " and the reason after whatever was printed, so tests can search one string. When the
// arguments themselves fail, rc is not written.
std::string Dump(const std::string& path, const char* chunks, int* rc = nullptr) {
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs({"dump", path, "--chunks", chunks}, a, error)) return "args: " + error;
    const int r = RunAnalyse(a, out, error);
    if (rc != nullptr) *rc = r;
    return r == 0 ? out : out + "error: " + error;
}

// The lines of the values, which must not depend on the chunks.
std::string ValueLines(const std::string& dump) {
    std::string out;
    std::size_t at = 0;
    while (at < dump.size()) {
        const std::size_t end = dump.find('\n', at);
        // On a last line without a line break end is npos, and substr then takes everything that
        // is left. The break below is needed in that case, since npos + 1 is 0 and the loop would
        // start over.
        const std::string line = dump.substr(at, end - at);
        if (line.starts_with("values ")) out += line + "\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Three stored files are dumped whole and then in other chunkings: one sample source, different
// cuts. Only the "values " lines are compared, as the rest of the dump, such as its count of
// chunks, may differ.
TEST(AnalyseDump, HeaderChannelsSamplesAndTheSameValuesForEveryChunking) {
    test::TempDir dir;
    for (const char* golden : {"recorder.golden", "record.golden", "earlier_recorder.golden"}) {
        SCOPED_TRACE(golden);
        const std::vector<std::uint8_t> bytes = test::LoadGolden(golden);
        const std::string path = dir / (std::string(golden) + ".vx4");
        test::TempDir::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
        TDataFileContent c;
        TMemorySource mem(bytes);
        // Reads the same bytes from memory without going through the tool, so the expected number
        // of samples comes from the file's header and not from the dump under test.
        ASSERT_TRUE(ReadDataFileContent(mem, c));

        const std::string whole = Dump(path, "whole");
        EXPECT_NE(whole.find("samples: " + std::to_string(c.Header.Samples) + "\n"),
                  std::string::npos)
            << whole;
        EXPECT_NE(whole.find("channel 1: "), std::string::npos);
        EXPECT_NE(whole.find("channel 9: "), std::string::npos);
        EXPECT_NE(whole.find("trigger marker: "), std::string::npos);
        EXPECT_NE(whole.find("chunks: 1\n"), std::string::npos) << whole;
        // Guards the loop below: if the dump had no value lines, comparing empty text with empty
        // text would pass and prove nothing.
        ASSERT_FALSE(ValueLines(whole).empty()) << whole;
        // Size 1 puts a cut between any two neighbouring samples, 7 is an odd size that shifts
        // against even block lengths, and random:3 varies the cuts with a fixed seed, so a failure
        // can be repeated.
        for (const char* chunks : {"1", "7", "random:3"}) {
            SCOPED_TRACE(chunks);
            EXPECT_EQ(ValueLines(Dump(path, chunks)), ValueLines(whole));
        }
    }
}

// The first file exists but has foreign content, the second is not there at all; a failed run is
// expected to return 1. Since rc starts at 0, the first check also shows that the arguments parsed
// and the run was reached.
TEST(AnalyseDump, AFileThatIsNotOursFails) {
    test::TempDir dir;
    test::TempDir::WriteBytes(dir / "x.vx4", "not a data file at all");
    int rc = 0;
    const std::string out = Dump(dir / "x.vx4", "whole", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("error: "), std::string::npos);
    Dump(dir / "missing.vx4", "whole", &rc);
    EXPECT_EQ(rc, 1);
}

}  // namespace
}  // namespace vx
